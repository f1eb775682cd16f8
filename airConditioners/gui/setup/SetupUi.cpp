/*
 * Stateless helpers that give the setup screens a common look: they build labels, buttons and
 * pictures and attach them to the screen, field or cell passed in. Captions for the bar buttons go
 * in as localisation keys and pass through text(), while setTitle takes a finished string. The
 * button helpers return the button so that the caller can adjust it further.
 */
#include "SetupUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/commonObject.h"

#include "util/LocalizedStrings.h"

namespace {
const QSizeF kTitleSize(200, 44);
constexpr double kTitleFontSize = 20;
constexpr double kBarButtonFontSize = 13;
// Negative, so the fixed space placed before a bar button pulls it towards the edge instead of
// pushing it away.
constexpr double kBarSpace = -10;
}  // namespace

namespace SetupUi {

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

void setTitle(ViewController* screen, const QString& title)
{
    auto* label = new Label(QRectF(QPointF(0, 0), kTitleSize));
    label->setObjectName("navigationTitle");
    label->setTextColor(Qt::black);
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    label->setFont(Fonts::systemFont(kTitleFontSize));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(title);
    screen->navigationItem()->setTitleView(label);
}

void fillPageBackground(View* root)
{
    commonObject::fillPageBackground(root);
}

void setFieldOnBackdrop(TextField* field)
{
    field->setBorderStyle(TextField::BorderStyle::None);
    field->setStyleSheet("QLineEdit { background: transparent; color: white; border: none; }");
    // The style sheet's color rule sets the typed text; the placeholder has its own palette role.
    // Starting from the field's current palette leaves the other roles as they are.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(170, 170, 170));
    field->setPalette(palette);
}

void insetTextInItsBox(TextField* field)
{
    // The line edit keeps 2 points of its own on each side.
    constexpr int kBoxedTextInset = 7;
    constexpr int kLineEditMargin = 2;
    // The margins add to the line edit's own, so 7 - 2 = 5 points are set on the left and right to
    // bring the text 7 points in.
    field->setTextMargins(kBoxedTextInset - kLineEditMargin, 0, kBoxedTextInset - kLineEditMargin, 0);
}

Button* setBackButton(ViewController* screen, const char* key, std::function<void()> action)
{
    Button* back = Button::createButtonOfBackType(text(key), kBarButtonFontSize);
    back->setObjectName("backButton");
    // The action is moved into the button's handler and lives there, so whatever it captures has
    // to stay valid as long as the button can be pressed.
    back->addTarget(Control::TouchUpInside, [action = std::move(action)](Control*) { action(); });
    screen->navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(back)});
    return back;
}

Button* setRectButton(ViewController* screen, bool left, const char* key, std::function<void()> action)
{
    Button* button = Button::createButtonOfRectType(text(key), kBarButtonFontSize);
    button->setObjectName(left ? "leftButton" : "rightButton");
    button->addTarget(Control::TouchUpInside, [action = std::move(action)](Control*) { action(); });
    const QList<BarButtonItem> items{BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(button)};
    if (left)
        screen->navigationItem()->setLeftBarButtonItems(items);
    else
        screen->navigationItem()->setRightBarButtonItems(items);
    return button;
}

void setRowBackground(TableViewCell* cell, const QString& normal, const QString& selected)
{
    cell->setBackgroundView(new ImageView(Image::named(normal)));
    cell->setSelectedBackgroundView(new ImageView(Image::named(selected)));
}

QString positionPicture(int row, int count)
{
    // The first row is tested before the last, so a list of one row gets "cell_up". With three
    // rows the results are "cell_up", "cell_mid" and "cell_down".
    if (row == 0)
        return "cell_up";
    if (row == count - 1)
        return "cell_down";
    return "cell_mid";
}

}  // namespace SetupUi
