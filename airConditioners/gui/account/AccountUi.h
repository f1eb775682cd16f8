#pragma once

#include "kit/TableView.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class AlertView;
class AlertViewDelegate;
class Button;
class Control;
class ImageView;
class Label;
class QObject;
class QWidget;
class TableViewCell;
class TextField;
class View;
class ViewController;
class XUIAlertView;

// What the account and family screens share: texts by key, the row and caption looks, the
// alerts.
class AccountUi {
public:
    AccountUi() = delete;

    // The text of a string-table key in the interface language.
    static QString text(const char* key);
    static QString text(const std::string& key);

    // The grey row text with its shadow (200/255, shadow 30/255 offset (0, 2)).
    static void styleRowText(Label* label, double pointSize = 15.8);
    static QColor valueColor() { return QColor(80, 207, 239); }
    static QColor grey(int level) { return QColor(level, level, level); }

    // An XUIAlertView with the screen as delegate, shown at once (dropped when another is on show).
    static XUIAlertView* showAlert(const QString& title, const QString& message, AlertViewDelegate* delegate,
                                   const QString& cancelButton, const QStringList& otherButtons = {}, int tag = 0);
    // The dismissal rule of every delegate of an XUIAlertView: the slot is freed unless the
    // dismissal came from dismissWithNoneClicked itself.
    static void releaseAlertSlot(AlertView* alert, int buttonIndex);

    // The entry fields of the forms: borderless, clear background, no autocorrection, a clear
    // button while editing.
    static TextField* makeEntry(const QRectF& frame, double pointSize, const QString& objectName);
    // A row background picture for a cell (normal and selected).
    static void setRowPictures(TableViewCell* cell, const QString& normal, const QString& selected);
    // The black bar above the keyboard with its one cancel button.
    static QWidget* keyboardAccessoryBar(std::function<void()> onCancel);
    // Pushes the controller on the controller's navigation stack; false when there is none.
    static bool push(ViewController* from, ViewController* controller);
    static bool pop(ViewController* from);

    // Where a screen's waiting overlay goes: over the whole navigation stack, else the screen.
    static QWidget* overlayView(ViewController* screen);
    // The screen's background picture, filling its root view.
    static void fillBackground(View* root, const QString& picture);
    // The list of the family screens: no separators, the background picture behind the rows.
    static TableView* makeListTable(View* root, const QRectF& frame, TableView::Style style, const QString& objectName,
                                    TableViewDataSource* source, TableViewDelegate* delegate);
    // The bar's back button ("backButton") calling onBack.
    static Button* makeBackButton(std::function<void()> onBack);

    // An entry of the one-line forms: the value colour, no clear button of its own.
    static TextField* makeValueEntry(View* root, const QRectF& frame);
    // The delete picture at the end of a form's first row and its wider tap area; both are
    // hidden until editing starts.
    struct ClearPicture {
        ImageView* picture = nullptr;
        Control* tapArea = nullptr;
        void setShown(bool shown) const;
    };
    static ClearPicture makeClearPicture(View* root, std::function<void()> onTap);
};
