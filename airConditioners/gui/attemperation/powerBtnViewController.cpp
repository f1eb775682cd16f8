/*
 * Draws the title as one of three prebuilt looks, each with its own symbol and label, of which one
 * is visible at a time. setPowerTitle picks the look and sets the name, placeLook fits the name
 * into the view's width, and setFrame centres symbol and name as a pair. A resize of the view
 * enters the same path at placeLook, so the title follows the width the bar gives it. m_look ties
 * the steps together: the measuring and placing methods work on the look it names.
 */
#include "powerBtnViewController.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationBar.h"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kIconSize = 20;
constexpr double kIconY = 12;
// The name's line is as tall as the bold font needs (Chinese too).
constexpr double kLabelY = 11;
constexpr double kLabelHeight = 22;
// A name on two lines takes the bar's height, a little clear of its edges.
constexpr double kTwoLinesY = 5;
constexpr double kTwoLinesHeight = 34;
// The width the view starts with, before it is given a name.
constexpr double kStartWidth = 90;
}  // namespace

powerBtnViewController::powerBtnViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("powerBtnViewController");
}

powerBtnViewController::Look powerBtnViewController::makeLook(const char* name, const char* picture)
{
    Look look;
    look.holder = new View(QRectF(0, 0, kStartWidth, kHeight), view());
    look.holder->setObjectName(name);
    look.holder->setAutoresizingMask(View::FlexibleWidth);
    look.icon = new ImageView(Image::named(picture), look.holder);
    look.icon->setObjectName(QString(name) + "Icon");
    look.icon->setFrame(QRectF(0, kIconY, kIconSize, kIconSize));
    look.name = new Label(look.holder);
    look.name->setObjectName(QString(name) + "GroupName");
    look.name->setFont(Fonts::boldSystemFont(kTitleFontSize));
    look.name->setTextColor(QColor(40, 40, 48));
    look.name->setFrame(QRectF(kLabelGap, kLabelY, kStartWidth - kLabelGap, kLabelHeight));
    return look;
}

void powerBtnViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("powerTitleView");
    root->setFrame(QRectF(0, 0, kStartWidth, kHeight));
    root->setBackgroundColor(Qt::transparent);
    m_poweron = makeLook("poweron", "title_power_on");
    m_poweroff = makeLook("poweroff", "title_power_off");
    m_noOnline = makeLook("noOnline", "title_power_none");
    m_enabledStatusView = new View(QRectF(0, 0, kStartWidth, kHeight), root);
    m_enabledStatusView->setObjectName("enabledStatusView");
    m_enabledStatusView->setAutoresizingMask(View::FlexibleWidth);
    m_enabledStatusView->setBackgroundColor(Qt::transparent);
    // Matches the initial m_look, kPoweredOff, so the visible holder and the look that placeLook
    // works on agree before the first setPowerTitle.
    m_poweron.holder->setHidden(true);
    m_noOnline.holder->setHidden(true);
    m_poweroff.holder->setHidden(false);
    // Installed last, once all three looks exist, because a resize leads to placeLook, which uses
    // the shown look's label.
    root->installEventFilter(this);
}

bool powerBtnViewController::eventFilter(QObject* watched, QEvent* event)
{
    // isViewLoaded is asked before view(), so that an event cannot itself cause the view to be
    // loaded. placeLook moves only the icon and the label, not the watched view, so it does not
    // set off another resize here.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        placeLook();
    return ViewController::eventFilter(watched, event);
}

const powerBtnViewController::Look* powerBtnViewController::lookOf(int type) const
{
    switch (type) {
    case kPoweredOn:
        return &m_poweron;
    case kPoweredOff:
        return &m_poweroff;
    case kOffline:
        return &m_noOnline;
    default:
        return nullptr;
    }
}

Label* powerBtnViewController::shownGroupName() const
{
    const Look* look = lookOf(m_look);
    return look ? look->name : nullptr;
}

ImageView* powerBtnViewController::shownIcon() const
{
    const Look* look = lookOf(m_look);
    return look ? look->icon : nullptr;
}

void powerBtnViewController::setPowerTitle(const QString& name, int type)
{
    view();
    const Look* look = lookOf(type);
    // A type without a look, such as 2 or 3, leaves the former name, look and cover untouched.
    if (!look)
        return;
    m_look = type;
    for (const Look* each : {&m_poweron, &m_poweroff, &m_noOnline})
        each->holder->setHidden(each != look);
    // A new title also takes the cover away, so a caller that wants the title disabled must call
    // setTitleEnabled(false) after this.
    m_enabledStatusView->setHidden(true);
    // Each name starts again from the full title font, so the fitting of a long name before it
    // does not carry over to a short one.
    look->name->setFont(Fonts::boldSystemFont(kTitleFontSize));
    look->name->setText(name);
    placeLook();
}

double powerBtnViewController::naturalWidth() const
{
    const Look* look = lookOf(m_look);
    if (!look)
        return kStartWidth;
    const QFontMetricsF metrics(Fonts::boldSystemFont(kTitleFontSize));
    // The added 1 is the point that placeLook takes off again. A name 80.3 wide gives 25 + 81 + 1
    // = 107, and a view 107 wide leaves it 107 - 25 - 1 = 81, enough for one line.
    return kLabelGap + std::ceil(metrics.horizontalAdvance(look->name->text())) + 1;
}

void powerBtnViewController::placeLook()
{
    const Look* look = lookOf(m_look);
    if (!look)
        return;
    // The bar's own rule for a title in the room it has: shrunk a little, or two lines.
    const double room = std::max(0.0, view()->width() - kLabelGap - 1);
    NavigationBar::fitTitleLabel(look->name, room);
    // One line is measured in the font it was fitted to, so the pair is centred by the width
    // really drawn; two lines count as the whole room.
    const double width = look->name->numberOfLines() == 1
                             ? QFontMetricsF(look->name->fittedFont(room)).horizontalAdvance(look->name->text())
                             : room;
    setFrame(int(std::ceil(std::min(width, room))));
}

void powerBtnViewController::setFrame(int width)
{
    const Look* look = lookOf(m_look);
    if (!look)
        return;
    // The symbol and the name together are centred; the fraction is dropped.
    const int x = std::max(0, int((view()->width() - kLabelGap - width) / 2));
    const QRectF icon = look->icon->frame();
    look->icon->setFrame(QRectF(x, icon.y(), icon.width(), icon.height()));
    const bool twoLines = look->name->numberOfLines() > 1;
    look->name->setFrame(QRectF(x + kLabelGap, twoLines ? kTwoLinesY : kLabelY, width + 1,
                                twoLines ? kTwoLinesHeight : kLabelHeight));
    look->name->setTextAlignment(Qt::AlignLeft);
}

void powerBtnViewController::setTitleEnabled(bool enabled)
{
    view();
    // The cover is clear: a disabled title is drawn as it stands; the bar's power button over
    // it, disabled with it, is what refuses the tap.
    m_enabledStatusView->setHidden(enabled);
}
