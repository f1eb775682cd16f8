/*
 * Builds the texts, alerts, labels and bar items the sleep screens use and answers their questions
 * about the user and the addressed units. It keeps no state: the manager, the login and the demo
 * name are looked up again on each call, so an answer holds only for the moment it is given. Both
 * bracketed day forms build on dayTexts. downloadSystemCurve is the one helper that finishes
 * later, through a callback.
 */
#include "SleepScreensUi.h"

#include "SleepCurveManagerLink.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/NavigationBar.h"
#include "kit/Screen.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/Settings.h"

#include <cstdlib>
#include <memory>

namespace {
const char* const kDayKeys[] = {"week11", "week22", "week33", "week44", "week55", "week66", "week77"};
constexpr const char* kNoRightMessage = "您不具有该权限，无法操作";
constexpr const char* kNoRightButton = "确定";
}  // namespace

double SleepScreensUi::screenHeight()
{
    return Screen::height() - Screen::kStatusBarHeight - NavigationBar::kHeight;
}

QString SleepScreensUi::text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString SleepScreensUi::text(const std::string& key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

XUIAlertView* SleepScreensUi::childUserAlert(AlertViewDelegate* delegate)
{
    return XUIAlertView::showAlert(QString(), QString::fromUtf8(kNoRightMessage), delegate, QString::fromUtf8(kNoRightButton));
}

XUIAlertView* SleepScreensUi::showMessage(const char* messageKey, AlertViewDelegate* delegate, int tag)
{
    return XUIAlertView::showAlert(QString(), text(messageKey), delegate, QString(), {text("sure")}, tag);
}

QString SleepScreensUi::dayTexts(const std::optional<SleepCurve::Texts>& days)
{
    QString joined;
    // A missing list and an empty one both end as an empty string, which the bracketed forms then
    // return without brackets.
    if (days)
        for (const auto& day : *days) {
            // atoi gives 0 for text that does not start with a number, so such an item falls
            // outside 1 to 7 and is skipped. "3" gives index 2, the key "week33".
            const int n = std::atoi(day.c_str());
            if (n >= 1 && n <= 7)
                joined += text(kDayKeys[n - 1]);
        }
    return joined;
}

QString SleepScreensUi::bracketedDayTexts(const std::optional<SleepCurve::Texts>& days)
{
    // Each day text ends in a blank that parts it from the next; the last one has no next.
    const QString joined = dayTexts(days).trimmed();
    return joined.isEmpty() ? QString() : QString("(%1)").arg(joined);
}

QString SleepScreensUi::trimmedBracketedDayTexts(const std::optional<SleepCurve::Texts>& days)
{
    const QString joined = dayTexts(days);
    // chopped(1) needs at least one character to take away, so the empty case is answered first.
    return joined.isEmpty() ? QString() : QString("(%1)").arg(joined.chopped(1));
}

bool SleepScreensUi::haveCurveRight()
{
    AirconMng* manager = AppState::shared().pAirconMng();
    // No manager counts as no right.
    return manager && manager->haveOperRightOf(kCurveRight);
}

SleepCurve::AddressedUnits SleepScreensUi::addressedUnits()
{
    AirconMng* manager = AppState::shared().pAirconMng();
    return manager ? SleepCurveManagerLink::addressedUnits(*manager) : SleepCurve::AddressedUnits{};
}

bool SleepScreensUi::isDemoUser()
{
    const auto user = User::getLoginUser();
    return user && user->name() == Settings::shared().demoAccountName();
}

Label* SleepScreensUi::makeLabel(QWidget* parent, const QRectF& frame, double fontSize, const QColor& color,
                                 const char* objectName, bool bold)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(objectName);
    label->setFont(bold ? Fonts::boldSystemFont(fontSize) : Fonts::systemFont(fontSize));
    label->setTextColor(color);
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(Qt::transparent);
    return label;
}

QList<BarButtonItem> SleepScreensUi::itemsWith(Button* button)
{
    return {BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(button)};
}

void SleepScreensUi::downloadSystemCurve(QObject* owner, const SleepCurve::Ptr& system, std::function<void(bool added)> done)
{
    // Both lambdas share this slot: the worker fills it, and it stays alive until the completion
    // has read it.
    auto added = std::make_shared<SleepCurve::Ptr>();
    WorkerHandOff::run(
        owner,
        [system, added] {
            *added = SleepCurve::addNewSleepCurve(system->name(), system->values(), system->executeDays());
            // The mark row carries the ID of the curve just added, so it can only be stored after
            // the add has returned one; a failed add leaves no mark.
            if (*added)
                SleepCurve::saveCurve2Local(system->ID(), system->name(), system->values(), system->executeDays(),
                                            SleepCurve::kDownloadMarkType, (*added)->ID());
        },
        [added, done = std::move(done)] { done(*added != nullptr); });
}
