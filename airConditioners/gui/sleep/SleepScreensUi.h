#pragma once

#include "SleepCurve.h"

#include "kit/NavigationItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AirconMng;
class AlertView;
class AlertViewDelegate;
class Button;
class Label;
class QObject;
class XUIAlertView;

// What the sleep-curve screens share: texts, their alerts, the week-day texts, the right to
// change curves and the units the curve operations address.
class SleepScreensUi {
public:
    SleepScreensUi() = delete;

    static constexpr const char* kCurveRight = "spc001";
    // Dismissing an alert of this tag leaves the screen: it has nothing more to show.
    static constexpr int kLeaveAlertTag = 10001;
    static constexpr double kBarButtonFontSize = 13;
    static constexpr double kBarSpace = -10;

    // The height of a screen's view under the navigation bar, where the screens lay out.
    static double screenHeight();

    static QString text(const char* key);
    static QString text(const std::string& key);

    // The no-right alert (fixed Chinese texts, as the service's other clients show them).
    static XUIAlertView* childUserAlert(AlertViewDelegate* delegate);
    // An alert without title: the message of the key and one "sure" button, not a cancel one.
    static XUIAlertView* showMessage(const char* messageKey, AlertViewDelegate* delegate, int tag = 0);

    // The day texts ("week11" for "1" ... "week77" for "7") of the days in their order, each
    // ending in a blank; other items are skipped.
    static QString dayTexts(const std::optional<SleepCurve::Texts>& days);
    // The list's form: the texts in brackets, or nothing for no day.
    static QString bracketedDayTexts(const std::optional<SleepCurve::Texts>& days);
    // The one-curve screen's form: the texts less their last character in brackets.
    static QString trimmedBracketedDayTexts(const std::optional<SleepCurve::Texts>& days);

    // Whether the logged-in user holds the curve right; the manager itself reports a refusal.
    static bool haveCurveRight();
    // The units the manager addresses now (none without a manager).
    static SleepCurve::AddressedUnits addressedUnits();
    // Whether the logged-in user is the demo account of the settings.
    static bool isDemoUser();
    // Downloads a system curve through the worker hand-off: adds it as an own curve, then stores
    // the mark row tying it to the system curve. `done` gets whether it was added, on the main
    // thread, and is dropped when the owner is gone by then.
    static void downloadSystemCurve(QObject* owner, const SleepCurve::Ptr& system, std::function<void(bool added)> done);

    // A label styled with the system font, a colour and a white shadow offset (0, 1).
    static Label* makeLabel(QWidget* parent, const QRectF& frame, double fontSize, const QColor& color,
                            const char* objectName, bool bold = false);
    static QList<BarButtonItem> itemsWith(Button* button);
};
