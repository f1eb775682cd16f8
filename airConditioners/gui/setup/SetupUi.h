#pragma once

#include <QString>

#include <functional>

class Button;
class Image;
class TableViewCell;
class TextField;
class View;
class ViewController;

// The pieces every setup screen shares: the navigation title label, the bar buttons with
// their fixed spaces, localised texts and the row backgrounds by position.
namespace SetupUi {

QString text(const char* key);
void setTitle(ViewController* screen, const QString& title);
// A back-arrow button on the left calling the action.
Button* setBackButton(ViewController* screen, const char* key, std::function<void()> action);
// A rectangular button on the left or the right calling the action.
Button* setRectButton(ViewController* screen, bool left, const char* key, std::function<void()> action);
// The stretchable pictures of a row: its normal and selected backgrounds.
void setRowBackground(TableViewCell* cell, const QString& normal, const QString& selected);
// The page's dark picture behind everything the screen shows, edge to edge and following the
// page's size: the grey texts and the lists' dark rows are drawn for it.
void fillPageBackground(View* root);
// An entry drawn straight on its dark backdrop picture: no box of its own, light text.
void setFieldOnBackdrop(TextField* field);
// A field drawn as a white box of its own: its text stands inside the box as on the platform's
// boxed fields, not against its left edge.
void insetTextInItsBox(TextField* field);
// "cell_up", "cell_mid" or "cell_down" by the row's place in a list of count rows.
QString positionPicture(int row, int count);

}  // namespace SetupUi
