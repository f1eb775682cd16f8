#include "WaitOverlay.h"

#include "appShowIndicatorDelegate.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/SwipeGestureRecognizer.h"

#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QPointer>
#include <QTimer>

namespace {
constexpr double kDarkAlpha = 0.6;
constexpr double kSpinnerSize = 20;
constexpr QSizeF kLabelSize{260, 14};
constexpr QSizeF kButtonSize{80, 40};
constexpr double kLabelFontSize = 12;
constexpr double kButtonFontSize = 10;
constexpr QPointF kPlainButtonOrigin{120, 245};
constexpr double kExtendedTallHeight = 570;
constexpr double kInnerHeight = 367;
constexpr QPointF kInnerLabelOrigin{30, 149};
constexpr QPointF kInnerSpinnerOrigin{150, 173};
constexpr QPointF kInnerButtonOrigin{120, 188};
constexpr int kHidePauseMs = 500;
constexpr int kShortHidePauseMs = 50;
constexpr const char* kLiteralCancelTitle = "取消";
constexpr QSizeF kTitleSize{200, 44};
constexpr double kTitleFontSize = 20;

View* makeDarkView(WaitOverlay* owner, const QRectF& frame)
{
    auto* dark = new View(frame);
    dark->setTag(WaitOverlay::kDarkViewTag);
    dark->setObjectName("waitOverlay");
    dark->setBackgroundColor(Qt::black);
    dark->setAlpha(kDarkAlpha);
    QPointer<WaitOverlay> guard(owner);
    auto* swipe = new SwipeGestureRecognizer([guard](GestureRecognizer*) {
        if (guard)
            guard->oneFingerSwipeDown();
    });
    swipe->setDirection(SwipeGestureRecognizer::Up);
    dark->addGestureRecognizer(swipe);
    return dark;
}

Label* makeLabel(const QPointF& origin, const QString& msg)
{
    auto* label = new Label(QRectF(origin, kLabelSize));
    label->setTag(WaitOverlay::kLabelTag);
    label->setObjectName("waitLabel");
    label->setTextColor(Qt::white);
    label->setFont(Fonts::systemFont(kLabelFontSize));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(msg);
    return label;
}

ActivityIndicatorView* makeSpinner(const QPointF& origin)
{
    auto* spinner = new ActivityIndicatorView();
    spinner->setTag(WaitOverlay::kSpinnerTag);
    spinner->setObjectName("waitSpinner");
    spinner->setFrame(QRectF(origin, QSizeF(kSpinnerSize, kSpinnerSize)));
    return spinner;
}

Button* makeCancelButton(const QPointF& origin, const QString& title)
{
    auto* button = new Button(QRectF(origin, kButtonSize));
    button->setTag(WaitOverlay::kCancelButtonTag);
    button->setObjectName("waitCancelButton");
    button->setTitle(title);
    button->titleLabel()->setFont(Fonts::systemFont(kButtonFontSize));
    return button;
}

// Wires the button to the delegate's cancel, with a guard when the delegate is an object
// that may go away while the overlay shows.
void wireDelegateCancel(Button* button, appShowIndicatorDelegate* delegate, bool preferOnCancelClicked)
{
    QPointer<QObject> guard(dynamic_cast<QObject*>(delegate));
    const bool guarded = guard != nullptr;
    auto alive = [guard, guarded] { return !guarded || guard; };
    if (preferOnCancelClicked && delegate && delegate->answers(appShowIndicatorDelegate::OnCancelClicked)) {
        Log::info("%s cancel clicked is onCancelClicked.", "showIndicatorEx");
        button->addTarget(Control::TouchUpInside, [delegate, alive](Control*) {
            if (alive())
                delegate->onCancelClicked();
        });
    } else if (delegate && delegate->answers(appShowIndicatorDelegate::Cancel)) {
        if (preferOnCancelClicked)
            Log::info("%s cancel clicked is cancel.", "showIndicatorEx");
        button->addTarget(Control::TouchUpInside, [delegate, alive](Control*) {
            if (alive())
                delegate->cancel();
        });
    } else if (preferOnCancelClicked) {
        Log::info("%s cancel clicked is nil.", "showIndicatorEx");
    }
}
}  // namespace

WaitOverlay::WaitOverlay(QObject* parent) : QObject(parent) {}

WaitOverlay::~WaitOverlay() = default;

void WaitOverlay::setRootNavigationController(NavigationController* navigationController)
{
    m_rootNavigationController = navigationController;
}

void WaitOverlay::showIndicator(QWidget* view, const QString& msg, bool cancleBtn)
{
    if (!view) {
        Log::info("%s baseView＝nil.", __func__);
        return;
    }
    if (View::subviewWithTag(view, kDarkViewTag)) {
        Log::info("%s darkView.", __func__);
        return;
    }
    const QRectF bounds(QPointF(0, 0), View::frameOf(view).size());
    View* dark = makeDarkView(this, bounds);
    const QPointF spinnerOrigin((bounds.width() - kSpinnerSize) / 2, (bounds.height() - kSpinnerSize) / 2);
    ActivityIndicatorView* spinner = makeSpinner(spinnerOrigin);
    dark->addSubview(spinner);
    if (cancleBtn) {
        Button* button = makeCancelButton(kPlainButtonOrigin, kLiteralCancelTitle);
        QPointer<Button> pressed(button);
        button->addTarget(Control::TouchUpInside, [this, pressed](Control*) { cancel(pressed); });
        dark->addSubview(button);
    } else {
        dark->addSubview(makeLabel({(bounds.width() - kLabelSize.width()) / 2, spinnerOrigin.y() + 24}, msg));
    }
    View::addSubview(view, dark);
    spinner->startAnimating();
}

QWidget* WaitOverlay::removeExisting(QWidget* view, const char* caller)
{
    QWidget* dark = View::subviewWithTag(view, kDarkViewTag);
    if (dark) {
        Log::info("%s find darkView.", caller);
        View::setViewHidden(dark, true);
        View::removeFromSuperview(dark);
        dark->deleteLater();
        Log::info("%s darkView removeFromSuperview.", caller);
    }
    return dark;
}

void WaitOverlay::showIndicatorEx(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate)
{
    if (!view) {
        Log::info("%s baseView＝nil.", __func__);
        return;
    }
    removeExisting(view, __func__);
    const double height = Screen::isTall() ? kExtendedTallHeight : Screen::kShortHeight;
    View* dark = makeDarkView(this, QRectF(0, 0, Screen::width(), height));
    auto* inner = new View(QRectF(0, (View::frameOf(view).height() - kInnerHeight) / 2, Screen::width(), kInnerHeight));
    inner->setObjectName("waitInnerView");
    dark->addSubview(inner);
    inner->addSubview(makeLabel(kInnerLabelOrigin, msg));
    ActivityIndicatorView* spinner = makeSpinner(kInnerSpinnerOrigin);
    inner->addSubview(spinner);
    View::addSubview(view, dark);
    if (cancleBtn) {
        Button* button = makeCancelButton(kInnerButtonOrigin, QString::fromStdString(LocalizedStrings::text("cancel")));
        wireDelegateCancel(button, delegate, true);
        inner->addSubview(button);
    }
    spinner->startAnimating();
}

void WaitOverlay::showIndicatorForLandscape(QWidget* view, const QString& msg, bool cancleBtn,
                                            appShowIndicatorDelegate* delegate)
{
    if (!view) {
        Log::info("%s baseView＝nil.", __func__);
        return;
    }
    removeExisting(view, __func__);
    // The rotated screen: as wide as the screen is high.
    const QRectF bounds(0, 0, Screen::height(), Screen::width());
    View* dark = makeDarkView(this, bounds);
    const QPointF spinnerOrigin((bounds.width() - kSpinnerSize) / 2, (bounds.height() - kSpinnerSize) / 2);
    ActivityIndicatorView* spinner = makeSpinner(spinnerOrigin);
    dark->addSubview(spinner);
    if (cancleBtn) {
        Button* button = makeCancelButton({(bounds.width() - kButtonSize.width()) / 2, spinnerOrigin.y() + 20},
                                          kLiteralCancelTitle);
        wireDelegateCancel(button, delegate, false);
        dark->addSubview(button);
    } else {
        dark->addSubview(makeLabel({(bounds.width() - kLabelSize.width()) / 2, spinnerOrigin.y() + 24}, msg));
    }
    View::addSubview(view, dark);
    spinner->startAnimating();
}

void WaitOverlay::setIndicatorText(QWidget* view, const QString& msg)
{
    QWidget* dark = View::subviewWithTag(view, kDarkViewTag);
    auto* label = dark ? qobject_cast<Label*>(View::viewWithTag(dark, kLabelTag)) : nullptr;
    if (!label) {
        Log::info("%s labelRefreshing is nil.", __func__);
        return;
    }
    Log::info("%s find darkView.", __func__);
    Log::info("%s find labelRefreshing.", __func__);
    label->setText(msg);
    Log::info("%s end.", __func__);
}

void WaitOverlay::hideAfter(QWidget* view, int milliseconds, const char* caller)
{
    if (!MainQueue::isMainThread()) {
        QPointer<QWidget> target(view);
        const std::string name = caller;
        MainQueue::async([this, target, milliseconds, name] {
            if (target)
                hideAfter(target, milliseconds, name.c_str());
        });
        return;
    }
    QWidget* dark = View::subviewWithTag(view, kDarkViewTag);
    if (!dark) {
        Log::info("%s darkView is nil.", caller);
        return;
    }
    Log::info("%s find darkView.", caller);
    // The overlay stays in sight for the pause, still swallowing touches, but from now on it
    // no longer counts: a new show makes a new overlay and the screen reads as not waiting.
    // The pause runs on the event loop instead of blocking the main thread.
    View::setTagOf(dark, 0);
    QPointer<QWidget> leaving(dark);
    QTimer::singleShot(milliseconds, dark, [leaving] {
        if (!leaving)
            return;
        View::setViewHidden(leaving, true);
        View::removeFromSuperview(leaving);
        leaving->deleteLater();
    });
    Log::info("%s end.", caller);
}

void WaitOverlay::hideIndicator(QWidget* view)
{
    hideAfter(view, kHidePauseMs, __func__);
}

void WaitOverlay::hideIndicatorForLessTime(QWidget* view)
{
    hideAfter(view, kShortHidePauseMs, __func__);
}

bool WaitOverlay::isHiddenIndicator(QWidget* view) const
{
    QWidget* dark = View::subviewWithTag(view, kDarkViewTag);
    return !dark || View::isHiddenView(dark);
}

void WaitOverlay::cancel(QWidget* pressedButton)
{
    // The overlay is the tagged view that holds the button.
    for (QWidget* w = pressedButton; w; w = w->parentWidget()) {
        if (View::tagOf(w) == kDarkViewTag && w->parentWidget()) {
            hideIndicator(w->parentWidget());
            return;
        }
    }
}

void WaitOverlay::setNavtionTitle(const QString& title)
{
    if (!m_rootNavigationController)
        return;
    ViewController* visible = m_rootNavigationController->visibleViewController();
    if (!visible)
        return;
    auto* label = new Label(QRectF(QPointF(0, 0), kTitleSize));
    label->setObjectName("navigationTitle");
    label->setFont(Fonts::systemFont(kTitleFontSize));
    label->setTextColor(Qt::black);
    label->setShadowColor(Qt::white);
    label->setShadowOffset({0, 1});
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(title);
    visible->navigationItem()->setTitleView(label);
}
