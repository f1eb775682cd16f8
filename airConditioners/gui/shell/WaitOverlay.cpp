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
// The box under the extended overlay's parts, when it has one: around the message, the spinner
// and the cancel button with a margin, opaque, so nothing of the screen under it shows through.
constexpr double kBoxMargin = 10;
constexpr double kBoxCornerRadius = 10;
const QColor kBoxColour(40, 40, 40);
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

namespace {
// Which of the overlay's forms a dark view is, kept on the view so that a later show of the
// same form takes it again instead of building a new one.
constexpr const char* kVariantProperty = "waitOverlayVariant";
// Counts the shows of one dark view: a hide whose pause ends after the next show leaves it be.
constexpr const char* kShowProperty = "waitOverlayShow";

enum Variant { kPlain = 0, kExtended = 2, kLandscape = 4, kExtendedOnBox = 6 };

int variantOf(int form, bool cancleBtn)
{
    return form + (cancleBtn ? 1 : 0);
}

bool isVariant(const QWidget* dark, int variant)
{
    return dark->property(kVariantProperty).toInt() == variant;
}

// The overlays a covered view holds: the one showing, one in its pause before it leaves, and
// the one kept hidden for the next show.
QList<QWidget*> overlaysOn(QWidget* view)
{
    QList<QWidget*> found;
    for (QWidget* child : View::subviewsOf(view))
        if (child->objectName() == QLatin1String("waitOverlay"))
            found.append(child);
    return found;
}

// The overlay of that form on the view, to be shown again; overlays of other forms leave.
QWidget* takeOverlay(QWidget* view, int variant)
{
    QWidget* kept = nullptr;
    for (QWidget* dark : overlaysOn(view)) {
        if (!kept && isVariant(dark, variant)) {
            kept = dark;
            continue;
        }
        View::setViewHidden(dark, true);
        View::removeFromSuperview(dark);
        dark->deleteLater();
    }
    return kept;
}

// Shows the dark view (new or kept) on top of the covered view, counting as the overlay.
void present(QWidget* view, View* dark, ActivityIndicatorView* spinner)
{
    dark->setTag(WaitOverlay::kDarkViewTag);
    dark->setProperty(kShowProperty, dark->property(kShowProperty).toULongLong() + 1);
    View::addSubview(view, dark);
    dark->setHidden(false);
    dark->raise();
    spinner->startAnimating();
}

template <class T>
T* partOf(QWidget* dark, int tag)
{
    return qobject_cast<T*>(View::viewWithTag(dark, tag));
}

// Where the parts of an overlay that centres its spinner lie (the plain and landscape forms).
struct CentredLayout {
    explicit CentredLayout(const QRectF& overlayBounds)
        : bounds(overlayBounds),
          spinnerOrigin((bounds.width() - kSpinnerSize) / 2, (bounds.height() - kSpinnerSize) / 2),
          labelOrigin((bounds.width() - kLabelSize.width()) / 2, spinnerOrigin.y() + 24)
    {
    }
    // Lays the dark view, its spinner and its label (when it has one, showing msg) out.
    ActivityIndicatorView* apply(View* dark, const QString& msg) const
    {
        dark->setFrame(bounds);
        auto* spinner = partOf<ActivityIndicatorView>(dark, WaitOverlay::kSpinnerTag);
        spinner->setFrame(QRectF(spinnerOrigin, QSizeF(kSpinnerSize, kSpinnerSize)));
        if (auto* label = partOf<Label>(dark, WaitOverlay::kLabelTag)) {
            label->setFrame(QRectF(labelOrigin, kLabelSize));
            label->setText(msg);
        }
        return spinner;
    }
    QRectF bounds;
    QPointF spinnerOrigin;
    QPointF labelOrigin;
};
}  // namespace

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
    const int variant = variantOf(kPlain, cancleBtn);
    const CentredLayout layout(QRectF(QPointF(0, 0), View::frameOf(view).size()));
    auto* dark = qobject_cast<View*>(takeOverlay(view, variant));
    if (!dark) {
        dark = makeDarkView(this, layout.bounds);
        dark->setProperty(kVariantProperty, variant);
        dark->addSubview(makeSpinner(layout.spinnerOrigin));
        if (cancleBtn) {
            Button* button = makeCancelButton(kPlainButtonOrigin, kLiteralCancelTitle);
            QPointer<Button> pressed(button);
            button->addTarget(Control::TouchUpInside, [this, pressed](Control*) { cancel(pressed); });
            dark->addSubview(button);
        } else {
            dark->addSubview(makeLabel(layout.labelOrigin, msg));
        }
    }
    present(view, dark, layout.apply(dark, msg));
}

void WaitOverlay::showIndicatorEx(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate,
                                  Backdrop backdrop)
{
    if (!view) {
        Log::info("%s baseView＝nil.", __func__);
        return;
    }
    const bool boxed = backdrop == Backdrop::Box;
    const int variant = variantOf(boxed ? kExtendedOnBox : kExtended, cancleBtn);
    const double height = Screen::isTall() ? kExtendedTallHeight : Screen::kShortHeight;
    const QRectF bounds(0, 0, Screen::width(), height);
    const QRectF innerFrame(0, (View::frameOf(view).height() - kInnerHeight) / 2, Screen::width(), kInnerHeight);
    auto* dark = qobject_cast<View*>(takeOverlay(view, variant));
    View* inner = nullptr;
    if (dark) {
        inner = dark->findChild<View*>("waitInnerView");
    } else {
        dark = makeDarkView(this, bounds);
        dark->setProperty(kVariantProperty, variant);
        inner = new View(innerFrame);
        inner->setObjectName("waitInnerView");
        dark->addSubview(inner);
        if (boxed) {
            // The dimming is the dark view's colour rather than its alpha, which would fade the
            // box and let the screen show through it.
            dark->setAlpha(1);
            QColor dimming(Qt::black);
            dimming.setAlphaF(kDarkAlpha);
            dark->setBackgroundColor(dimming);
            QRectF parts(kInnerLabelOrigin, kLabelSize);
            parts |= QRectF(kInnerSpinnerOrigin, QSizeF(kSpinnerSize, kSpinnerSize));
            if (cancleBtn)
                parts |= QRectF(kInnerButtonOrigin, kButtonSize);
            auto* box = new View(parts.adjusted(-kBoxMargin, -kBoxMargin, kBoxMargin, kBoxMargin));
            box->setObjectName("waitBox");
            box->setBackgroundColor(kBoxColour);
            box->setCornerRadius(kBoxCornerRadius);
            inner->addSubview(box);
        }
        inner->addSubview(makeLabel(kInnerLabelOrigin, msg));
        inner->addSubview(makeSpinner(kInnerSpinnerOrigin));
        if (cancleBtn)
            inner->addSubview(makeCancelButton(kInnerButtonOrigin, QString::fromStdString(LocalizedStrings::text("cancel"))));
    }
    dark->setFrame(bounds);
    inner->setFrame(innerFrame);
    partOf<Label>(dark, kLabelTag)->setText(msg);
    if (auto* button = partOf<Button>(dark, kCancelButtonTag)) {
        // The cancel goes to whoever asked for this show.
        button->removeAllTargets();
        wireDelegateCancel(button, delegate, true);
    }
    present(view, dark, partOf<ActivityIndicatorView>(dark, kSpinnerTag));
}

void WaitOverlay::showIndicatorForLandscape(QWidget* view, const QString& msg, bool cancleBtn,
                                            appShowIndicatorDelegate* delegate)
{
    if (!view) {
        Log::info("%s baseView＝nil.", __func__);
        return;
    }
    const int variant = variantOf(kLandscape, cancleBtn);
    // The rotated screen: as wide as the screen is high.
    const CentredLayout layout(QRectF(0, 0, Screen::height(), Screen::width()));
    const QPointF buttonOrigin((layout.bounds.width() - kButtonSize.width()) / 2, layout.spinnerOrigin.y() + 20);
    auto* dark = qobject_cast<View*>(takeOverlay(view, variant));
    if (!dark) {
        dark = makeDarkView(this, layout.bounds);
        dark->setProperty(kVariantProperty, variant);
        dark->addSubview(makeSpinner(layout.spinnerOrigin));
        if (cancleBtn)
            dark->addSubview(makeCancelButton(buttonOrigin, kLiteralCancelTitle));
        else
            dark->addSubview(makeLabel(layout.labelOrigin, msg));
    }
    if (auto* button = partOf<Button>(dark, kCancelButtonTag)) {
        button->setFrame(QRectF(buttonOrigin, kButtonSize));
        button->removeAllTargets();
        wireDelegateCancel(button, delegate, false);
    }
    present(view, dark, layout.apply(dark, msg));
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
    // no longer counts: the screen reads as not waiting. The pause runs on the event loop
    // instead of blocking the main thread. Then the overlay is only hidden, kept for the next
    // show; a show during the pause takes it back and the end of the pause leaves it alone.
    View::setTagOf(dark, 0);
    QPointer<QWidget> leaving(dark);
    const qulonglong show = dark->property(kShowProperty).toULongLong();
    QTimer::singleShot(milliseconds, dark, [leaving, show] {
        if (!leaving || leaving->property(kShowProperty).toULongLong() != show)
            return;
        View::setViewHidden(leaving, true);
        if (auto* spinner = qobject_cast<ActivityIndicatorView*>(View::viewWithTag(leaving, kSpinnerTag)))
            spinner->stopAnimating();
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
