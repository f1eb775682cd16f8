#pragma once

#include "WeektimingInfo.h"

#include "kit/NavigationItem.h"

#include <QList>
#include <QString>

#include <string>

class AlertView;
class Button;

// What the week-timer screens share: texts by key, their plain failure alerts and the bar
// buttons behind the platform's fixed space.
class WeektimingUi {
public:
    WeektimingUi() = delete;

    static constexpr double kBarButtonFontSize = 13;
    static constexpr double kBarSpace = -10;

    static QString text(const char* key);
    static QString text(const std::string& key);
    // The message key of a failed answer: "workBad" for "ERROR_SERVER" (a transport failure
    // too) and for an answer that named no error, "deviceNotBind" for "ERROR_BIND_NULL" when
    // the operation knows it, else the text.
    static std::string failureKey(const std::string& error, bool knowsUnbound);
    // The plain platform alert of the week-timer screens: no title, the message of the key
    // (the key itself when it has no text), one "sure" button and no delegate.
    static AlertView* showFailureAlert(const std::string& messageKey);
    // A rectangular bar button and the items that put it behind the platform's fixed space.
    static Button* barButton(const QString& title, const char* objectName);
    static QList<BarButtonItem> itemsWith(Button* button);

    // Every unit of every group of the unit manager, kinds mixed, as the tasks' texts read them.
    static std::vector<WeektimingInfo::KnownUnit> knownUnits();
    // The MACs of the manager's units of one kind, group by group.
    static WeektimingInfo::Texts macsOfKind(int kind);
};
