/*
 * Builds styled widgets for the account screens and moves between screens. The makers set frames,
 * fonts, pictures and object names, and take the caller's reaction as a function or a delegate.
 * Some of the results are already children of the view passed in; the others still have to be
 * placed by the caller. Moving to or from a screen goes through the navigation controller of the
 * screen that asks, and the result tells whether there was one.
 */
#include "AccountUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/XUIAlertView.h"

#include "util/LocalizedStrings.h"

#include <QFontMetricsF>

#include <algorithm>

QString AccountUi::text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString AccountUi::text(const std::string& key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

void AccountUi::styleRowText(Label* label, double pointSize)
{
    // Light grey letters over a nearly black shadow 2 below them; the clear background lets the
    // row's picture show through.
    label->setTextColor(grey(200));
    label->setFont(Fonts::systemFont(pointSize));
    label->setShadowColor(grey(30));
    label->setShadowOffset(QPointF(0, 2));
    label->setBackgroundColor(Qt::transparent);
}

XUIAlertView* AccountUi::showAlert(const QString& title, const QString& message, AlertViewDelegate* delegate,
                                   const QString& cancelButton, const QStringList& otherButtons, int tag)
{
    return XUIAlertView::showAlert(title, message, delegate, cancelButton, otherButtons, tag);
}

void AccountUi::releaseAlertSlot(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}

TextField* AccountUi::makeEntry(const QRectF& frame, double pointSize, const QString& objectName)
{
    // Made without a parent, so the caller has to put it into a view, as makeValueEntry does.
    auto* field = new TextField(frame);
    field->setObjectName(objectName);
    field->setBorderStyle(TextField::BorderStyle::None);
    field->setFont(Fonts::systemFont(pointSize));
    field->setStyleSheet("QLineEdit { background: transparent; color: black; border: none; }");
    field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    // Editing starts with a tap only, never because the window came to the front.
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

void AccountUi::setRowPictures(TableViewCell* cell, const QString& normal, const QString& selected)
{
    // Each call makes its own pair of views, so no two cells share one.
    cell->setBackgroundView(new ImageView(Image::named(normal)));
    cell->setSelectedBackgroundView(new ImageView(Image::named(selected)));
}

QWidget* AccountUi::keyboardAccessoryBar(std::function<void()> onCancel)
{
    auto* bar = new View(QRectF(0, 0, 320, 40));
    bar->setObjectName("keyboardAccessoryBar");
    bar->setBackgroundColor(Qt::black);
    bar->setAlpha(0.75);
    const QString title = text("cancel");
    // At least 40 for the title plus 6, which equals the left and right title insets set below (4
    // and 2): a title 30 wide gives 46, one 60 wide gives 66.
    const double width = std::max(40.0, QFontMetricsF(Fonts::systemFont(13)).horizontalAdvance(title)) + 6;
    // The right edge stays at 310, so a longer title grows to the left: a width of 46 starts at
    // 264.
    auto* button = new Button(QRectF(310 - width, 10, width, 25), bar);
    button->setObjectName("keyboardCancelButton");
    button->setTitle(title);
    button->titleLabel()->setFont(Fonts::systemFont(13));
    button->setBackgroundImage(Image::named("button_login_bg2_down").stretchable(88, 45));
    button->setTitleEdgeInsets(QMarginsF(4, 0, 2, 0));
    // The handler keeps its own copy of the function, as it runs long after this call has
    // returned. It is called without a test, so onCancel must not be empty.
    button->addTarget(Control::TouchUpInside, [onCancel](Control*) { onCancel(); });
    return bar;
}

// Takes charge of controller in either case: it is handed to the navigation stack or, without one,
// deleted here. After a false result the caller must not touch it again.
bool AccountUi::push(ViewController* from, ViewController* controller)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation) {
        delete controller;
        return false;
    }
    navigation->pushViewController(controller, true);
    return true;
}

bool AccountUi::pop(ViewController* from)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation)
        return false;
    navigation->popViewController(true);
    return true;
}

// Prefers the navigation controller's view, so that whatever is laid over it is not confined to
// the one screen. Unlike in push and pop, the screen must not be null.
QWidget* AccountUi::overlayView(ViewController* screen)
{
    NavigationController* navigation = screen->navigationController();
    return navigation ? navigation->view() : screen->view();
}

void AccountUi::fillBackground(View* root, const QString& picture)
{
    auto* background = new ImageView(Image::named(picture), root);
    // The size is taken once, so root needs its own size before this call. Qt stacks later
    // children above earlier ones, so the background has to be added before the content.
    background->setFrame(root->bounds());
}

TableView* AccountUi::makeListTable(View* root, const QRectF& frame, TableView::Style style, const QString& objectName,
                                    TableViewDataSource* source, TableViewDelegate* delegate)
{
    auto* table = new TableView(frame, style, root);
    table->setObjectName(objectName);
    // The list ends where the screen ends, whatever height the navigation stack gives it, so
    // its last row can always be scrolled into view.
    table->setAutoresizingMask(View::FlexibleHeight);
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    table->setDataSource(source);
    table->setDelegate(delegate);
    return table;
}

Button* AccountUi::makeBackButton(std::function<void()> onBack)
{
    Button* back = Button::createButtonOfBackType(text("Back_Btn_Nav"), 13);
    back->setObjectName("backButton");
    // The function is moved into the handler, which lives as long as the button needs it, and must
    // not be empty.
    back->addTarget(Control::TouchUpInside, [onBack = std::move(onBack)](Control*) { onBack(); });
    return back;
}

TextField* AccountUi::makeValueEntry(View* root, const QRectF& frame)
{
    TextField* field = makeEntry(frame, 15.8, "textfeild");
    field->setParent(root);
    field->setClearButtonMode(TextField::ViewMode::Never);
    // A widget has one style sheet at a time, so this replaces the one from makeEntry and has to
    // repeat the background and border rules along with the new colour.
    field->setStyleSheet(
        QString("QLineEdit { background: transparent; border: none; color: %1; }").arg(valueColor().name()));
    return field;
}

AccountUi::ClearPicture AccountUi::makeClearPicture(View* root, std::function<void()> onTap)
{
    ClearPicture clear;
    clear.picture = new ImageView(Image::named("icon_delete"), root);
    clear.picture->setObjectName("img");
    clear.picture->setFrame(QRectF(275, 32, 20, 20));
    clear.picture->setHidden(true);
    clear.tapArea = new Control(root);
    clear.tapArea->setObjectName("img_control");
    // The tap area is larger than the picture so that it is easier to hit: 45 by 45 around a
    // picture of 20 by 20, with 10 to 15 to spare on each side. It starts hidden like the picture,
    // until setShown(true).
    View::setFrameOf(clear.tapArea, QRectF(265, 20, 45, 45));
    clear.tapArea->setHidden(true);
    clear.tapArea->addTarget(Control::TouchUpInside, [onTap = std::move(onTap)](Control*) { onTap(); });
    return clear;
}

// Switches both parts together, so a hidden picture leaves no active tap area behind. Both
// pointers must be set, as they are in a value from makeClearPicture.
void AccountUi::ClearPicture::setShown(bool shown) const
{
    picture->setHidden(!shown);
    tapArea->setHidden(!shown);
}
