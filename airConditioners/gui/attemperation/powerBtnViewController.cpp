#include "powerBtnViewController.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kIconSize = 20;
constexpr double kIconY = 12;
constexpr double kLabelGap = 25;
// The name's line is as tall as the bold font needs (Chinese too).
constexpr double kLabelY = 11;
constexpr double kLabelHeight = 22;
// A longer name shrinks to this width, so that it keeps clear of the bar's buttons.
constexpr int kLongestName = 100;
}  // namespace

powerBtnViewController::powerBtnViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("powerBtnViewController");
}

powerBtnViewController::Look powerBtnViewController::makeLook(const char* name, const char* picture)
{
    Look look;
    look.holder = new View(QRectF(0, 0, kViewWidth, kHeight), view());
    look.holder->setObjectName(name);
    look.icon = new ImageView(Image::named(picture), look.holder);
    look.icon->setObjectName(QString(name) + "Icon");
    look.icon->setFrame(QRectF(kBoxOffset, kIconY, kIconSize, kIconSize));
    look.name = new Label(look.holder);
    look.name->setObjectName(QString(name) + "GroupName");
    look.name->setFont(Fonts::boldSystemFont(kTitleFontSize));
    look.name->setTextColor(QColor(40, 40, 48));
    look.name->setFrame(QRectF(kBoxOffset + kLabelGap, kLabelY, kWidth - kLabelGap, kLabelHeight));
    return look;
}

void powerBtnViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("powerTitleView");
    root->setFrame(QRectF(0, 0, kViewWidth, kHeight));
    root->setBackgroundColor(Qt::transparent);
    m_poweron = makeLook("poweron", "title_power_on");
    m_poweroff = makeLook("poweroff", "title_power_off");
    m_noOnline = makeLook("noOnline", "title_power_none");
    m_enabledStatusView = new View(QRectF(0, 0, kViewWidth, kHeight), root);
    m_enabledStatusView->setObjectName("enabledStatusView");
    m_enabledStatusView->setBackgroundColor(Qt::transparent);
    m_poweron.holder->setHidden(true);
    m_noOnline.holder->setHidden(true);
    m_poweroff.holder->setHidden(false);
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
    if (!look)
        return;
    m_look = type;
    for (const Look* each : {&m_poweron, &m_poweroff, &m_noOnline})
        each->holder->setHidden(each != look);
    m_enabledStatusView->setHidden(true);
    look->name->setFont(Fonts::boldSystemFont(kTitleFontSize));
    look->name->setText(name);
    look->name->setAdjustsFontSizeToFitWidth(true);
    look->name->setMinimumFontSize(10);
    setFrame(std::min(kLongestName, int(std::floor(QFontMetricsF(look->name->font()).horizontalAdvance(name)))));
}

void powerBtnViewController::setFrame(int width)
{
    const Look* look = lookOf(m_look);
    if (!look)
        return;
    // The fraction is dropped, as the title was always placed.
    const int x = (int(kWidth) - width) / 2;
    const QRectF icon = look->icon->frame();
    look->icon->setFrame(QRectF(kBoxOffset + x, icon.y(), icon.width(), icon.height()));
    look->name->setFrame(QRectF(kBoxOffset + x + kLabelGap, kLabelY, width + 1, kLabelHeight));
    look->name->setTextAlignment(Qt::AlignLeft);
}

void powerBtnViewController::setTitleEnabled(bool enabled)
{
    view();
    // The cover is clear: a disabled title is drawn as it stands; the bar's power button over
    // it, disabled with it, is what refuses the tap.
    m_enabledStatusView->setHidden(enabled);
}
