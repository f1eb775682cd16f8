#pragma once

#include <QString>

class Aircon;

// The picture a list shows for a bound unit: its kind (desktop unit, purifier), else its
// air conditioner's mounting by kind code.
namespace UnitPicture {

QString of(const Aircon& unit);

}  // namespace UnitPicture
