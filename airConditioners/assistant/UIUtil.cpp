/*
 * Runs the assistant's view animations, shows its tip box and builds its views and buttons. Many
 * of the animation functions fill a Changes, which animateChanges() turns into a step from the
 * view's present values to the new ones; startAnimation() drives that step with a
 * QVariantAnimation. Animations and delay timers are marked children of the view they belong to,
 * and cancelAnimations() and hasRunningAnimation() go by that mark. Apart from delayed fades,
 * start values are read at the call, so a value to begin from has to be set before it.
 * addAnimationFromView() stands apart and leaves the movement to a ViewTransition.
 */
#include "UIUtil.h"

#include "AssistantTimings.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/View.h"
#include "util/AppPaths.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr const char* kAnimationMark = "assistantAnimation";

// Animations and delayed actions are children of the view carrying a mark, so that one cancel
// finds them all and they go with the view.
template <typename T>
T* marked(T* object)
{
    object->setProperty(kAnimationMark, true);
    return object;
}

// Runs step with eased progress from 0 to 1 and then completion. The animation belongs to the
// view, so neither is called once the view is gone.
void startAnimation(View* view, std::chrono::milliseconds duration, std::chrono::milliseconds delay,
                    const std::function<void(double)>& step, const UIUtil::Completion& completion)
{
    auto* animation = marked(new QVariantAnimation(view));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::max<long long>(1, duration.count())));
    // The easing makes progress uneven: a quarter of the time gives 0.125, half of it 0.5.
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, view,
                     [step](const QVariant& value) { step(value.toDouble()); });
    // The mark goes before completion runs, so completion can ask hasRunningAnimation() without
    // finding this animation. Deletion is deferred because the animation is still emitting its
    // signal.
    QObject::connect(animation, &QVariantAnimation::finished, view, [animation, completion] {
        animation->deleteLater();
        animation->setProperty(kAnimationMark, false);
        if (completion)
            completion();
    });
    if (delay.count() <= 0) {
        animation->start();
        return;
    }
    // During the delay the timer and the idle animation both carry the mark; a cancel takes both,
    // so the timer cannot start a deleted animation.
    UIUtil::performAfterDelay(view, delay, [animation] { animation->start(); });
}

// A layer transform as the animations move it: a scale on each axis and a turn.
struct Pose {
    double scaleX = 1;
    double scaleY = 1;
    double angle = 0;

    // Splits a matrix into two scales and a turn. Scale 2 by 3 turned 90 degrees has m11 0, m12 2,
    // m21 -3 and m22 0: scaleX is 2, the determinant 6, and so scaleY 3. Translation and shear are
    // not kept.
    static Pose of(const QTransform& transform)
    {
        Pose pose;
        pose.scaleX = std::hypot(transform.m11(), transform.m12());
        pose.angle = std::atan2(transform.m12(), transform.m11());
        const double determinant = transform.m11() * transform.m22() - transform.m12() * transform.m21();
        // The determinant carries the sign, so a mirrored matrix gets a negative scaleY. With
        // scaleX at zero the second row's length is used, which avoids a division by zero.
        pose.scaleY = pose.scaleX > 0 ? determinant / pose.scaleX : std::hypot(transform.m21(), transform.m22());
        return pose;
    }
    QTransform transform() const
    {
        // Qt applies the later call to the points first: they are scaled, then turned, which is
        // the order of() takes apart. The other order would shear a view with unequal scales.
        QTransform transform;
        transform.rotateRadians(angle);
        transform.scale(scaleX, scaleY);
        return transform;
    }
    Pose towards(const Pose& to, double t) const
    {
        // Angles are blended as plain numbers, not along the shorter way: from 3 to -3 radians the
        // turn passes through 0.
        return {scaleX + (to.scaleX - scaleX) * t, scaleY + (to.scaleY - scaleY) * t, angle + (to.angle - angle) * t};
    }
};

// What one view animation changes; what is not named stays as it is.
struct Changes {
    std::optional<double> alpha;
    std::optional<QPointF> center;
    std::optional<Pose> pose;
    std::optional<QRectF> frame;
};

// One block of the platform's view animation: the delegate hears the start now and the end
// when the changes are in place.
void animateChanges(View* view, const Changes& to, std::chrono::milliseconds duration,
                    const UIUtil::AnimationDelegate& delegate)
{
    if (!view)
        return;
    const double fromAlpha = view->alpha();
    const QPointF fromCenter = view->center();
    const Pose fromPose = Pose::of(view->transform());
    const QRectF fromFrame = view->frame();
    const auto apply = [view, to, fromAlpha, fromCenter, fromPose, fromFrame](double t) {
        // The frame comes before the centre, so if both are given the centre decides the place and
        // the frame the size.
        if (to.frame)
            view->setFrame(QRectF(fromFrame.topLeft() + (to.frame->topLeft() - fromFrame.topLeft()) * t,
                                  fromFrame.size() + (to.frame->size() - fromFrame.size()) * t));
        if (to.center)
            view->setCenter(fromCenter + (*to.center - fromCenter) * t);
        if (to.pose)
            view->setTransform(fromPose.towards(*to.pose, t).transform());
        if (to.alpha)
            view->setAlpha(fromAlpha + (*to.alpha - fromAlpha) * t);
    };
    if (delegate.started)
        delegate.started();
    // The end values are put in place exactly before stopped hears of it. After cancelAnimations()
    // stopped is not called.
    startAnimation(view, duration, std::chrono::milliseconds(0), apply, [apply, stopped = delegate.stopped] {
        apply(1);
        if (stopped)
            stopped();
    });
}

// Sets the alpha at once, then moves the centre to the point while the alpha goes to the other.
void moveWhileFading(View* view, const QPointF& toPoint, double fromAlpha, double toAlpha,
                     std::chrono::milliseconds duration, const UIUtil::AnimationDelegate& delegate)
{
    if (!view)
        return;
    // Set first, because animateChanges() takes the present alpha as the start of the fade.
    view->setAlpha(fromAlpha);
    Changes changes;
    changes.center = toPoint;
    changes.alpha = toAlpha;
    animateChanges(view, changes, duration, delegate);
}

// The alpha a light state sets at once before the animation, and the one it animates to.
std::optional<double> alphaBefore(int lightState)
{
    // FadeOut begins at 1 and ends at 0; the other states below KeepAlpha begin at 0 and end at 1.
    // From KeepAlpha up, the alpha is left alone.
    if (lightState >= UIUtil::KeepAlpha)
        return std::nullopt;
    return lightState == UIUtil::FadeOut ? 1.0 : 0.0;
}

std::optional<double> alphaAfter(int lightState)
{
    if (lightState >= UIUtil::KeepAlpha)
        return std::nullopt;
    return lightState == UIUtil::FadeOut ? 0.0 : 1.0;
}

// The tip box: dark, with a grey border drawn inside its edge.
class TipBox : public View {
public:
    static constexpr double kBorderWidth = 2;
    using View::View;

protected:
    void drawRect(QPainter& painter, const QRectF&) override
    {
        painter.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f), kBorderWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width to either side of the line, so an inset of 1 keeps the
        // 2-point border inside the bounds.
        const double inset = kBorderWidth / 2;
        painter.drawRect(bounds().adjusted(inset, inset, -inset, -inset));
    }
};

// The scale a tip box grows from, and the one it shrinks to as it goes.
constexpr double kTipScaleIn = 3.5;
constexpr double kTipScaleOut = 0.1;
const QColor kTitleShadow = QColor::fromRgbF(0.682f, 0.691f, 0.749f, 0.8f);

}  // namespace

void UIUtil::animateAlpha(View* view, double to, std::chrono::milliseconds duration, std::chrono::milliseconds delay,
                          Completion completion)
{
    if (!view)
        return;
    // Shared pointers, because std::function copies the step and the copies have to see the same
    // start value.
    auto from = std::make_shared<double>(view->alpha());
    auto started = std::make_shared<bool>(false);
    startAnimation(view, duration, delay, [view, from, started, to](double t) {
        if (!*started) {
            *from = view->alpha();   // a delayed fade starts from the alpha it finds
            *started = true;
        }
        view->setAlpha(*from + (to - *from) * t);
    }, [view, to, completion] {
        view->setAlpha(to);
        if (completion)
            completion();
    });
}

void UIUtil::animateCenter(View* view, const QPointF& to, std::chrono::milliseconds duration, Completion completion)
{
    if (!view)
        return;
    const QPointF from = view->center();
    startAnimation(view, duration, std::chrono::milliseconds(0),
                   [view, from, to](double t) { view->setCenter(from + (to - from) * t); },
                   [view, to, completion] {
                       view->setCenter(to);
                       if (completion)
                           completion();
                   });
}

void UIUtil::performAfterDelay(View* view, std::chrono::milliseconds delay, Completion action)
{
    if (!view)
        return;
    // As a child of the view the timer dies with it, and the action is then not run; the mark lets
    // cancelAnimations() drop it as well.
    auto* timer = marked(new QTimer(view));
    timer->setSingleShot(true);
    // Not before the delay (a coarse timer may end 5 % early).
    timer->setTimerType(Qt::PreciseTimer);
    // The mark is cleared before the action, so an action that cancels or asks for animations does
    // not meet its own timer. The action must not be empty.
    QObject::connect(timer, &QTimer::timeout, view, [timer, action] {
        timer->setProperty(kAnimationMark, false);
        timer->deleteLater();
        action();
    });
    timer->start(delay);
}

// Leaves the view as the last step drew it; neither completions nor delayed actions run.
void UIUtil::cancelAnimations(View* view)
{
    if (!view)
        return;
    // Objects are deleted later, not at once, because deleting a child would change the list being
    // walked.
    for (QObject* child : view->children()) {
        if (!child->property(kAnimationMark).toBool())
            continue;
        // The object stays a child until the event loop deletes it, so the mark is taken off now
        // to keep hasRunningAnimation() right.
        child->setProperty(kAnimationMark, false);
        if (auto* timer = qobject_cast<QTimer*>(child))
            timer->stop();
        if (auto* animation = qobject_cast<QVariantAnimation*>(child)) {
            // Both connections have the view as their receiver, so this cuts off the step and the
            // completion before the stop.
            QObject::disconnect(animation, nullptr, view, nullptr);
            animation->stop();
        }
        child->deleteLater();
    }
}

bool UIUtil::hasRunningAnimation(View* view)
{
    if (!view)
        return false;
    // Delays count as running too: a pending performAfterDelay() on the view, such as a tip's
    // auto-hide, gives true.
    for (QObject* child : view->children())
        if (child->property(kAnimationMark).toBool())
            return true;
    return false;
}

void UIUtil::addAnimationShakeInView(View* view, double minScale, double maxScale, double middleScale,
                                     Completion completion)
{
    if (!view)
        return;
    const QRectF rest = view->frame();
    // Key values at 0, 1/3, 2/3 and 1 of the time, from the rest size.
    const double keys[] = {minScale, maxScale, middleScale, 1.0};
    startAnimation(view, AssistantTimings::shake(), std::chrono::milliseconds(0), [view, rest, keys](double t) {
        // With keys 0.8, 1.2, 0.9 and 1, t 0.5 is position 1.5: index 1, scale 1.2 - 0.3 * 0.5 =
        // 1.05. At t 1 the position is 3, and the limit of 2 keeps keys[index + 1] inside the
        // array.
        const double position = t * 3;
        const int index = std::min(2, static_cast<int>(position));
        const double scale = keys[index] + (keys[index + 1] - keys[index]) * (position - index);
        QRectF frame(QPointF(0, 0), rest.size() * scale);
        frame.moveCenter(rest.center());
        view->setFrame(frame);
    }, [view, rest, completion] {
        view->setFrame(rest);
        if (completion)
            completion();
    });
}

View* UIUtil::showTipMessage(const QString& message, View* view, bool allowDisappear)
{
    if (!view)
        return nullptr;
    if (QWidget* old = View::subviewWithTag(view, kTipTag)) {
        View::removeFromSuperview(old);
        old->deleteLater();
    }
    auto* box = new TipBox(QRectF(0, 0, 120, 60));
    box->setObjectName(QStringLiteral("tipMessageBox"));
    box->setTag(kTipTag);
    box->setBackgroundColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.9f));
    box->setCenter(QPointF(view->frame().width() / 2, view->frame().height() / 2));
    if (allowDisappear) {
        ImageView* icon = newImageViewWithFrame(QRectF(47, 7, 26, 26), QStringLiteral("tips_image_icon.png"), false);
        icon->setObjectName(QStringLiteral("tipMessageIcon"));
        box->addSubview(icon);
    } else {
        auto* spinner = new ActivityIndicatorView(box);
        spinner->setObjectName(QStringLiteral("tipMessageSpinner"));
        spinner->setFrame(QRectF(50, 10, 20, 20));
        spinner->startAnimating();
    }
    auto* label = new Label(QRectF(0, 30, 120, 30), box);
    label->setObjectName(QStringLiteral("tipMessageLabel"));
    label->setFont(QFont(label->font().family(), 12));
    label->setTextColor(QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    label->setShadowColor(kTitleShadow);
    label->setShadowOffset(QPointF(0.5, 0.5));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(message);
    view->addSubview(box);
    // It shrinks into place while it fades in.
    box->setTransform(QTransform::fromScale(kTipScaleIn, kTipScaleIn));
    // Starts from the scale set above, so that must come first: halfway the scale is 2.25, between
    // 3.5 and 1.
    addAnimationScal(box, box->center(), FadeIn, {}, 1, AssistantTimings::fade());
    if (allowDisappear) {
        QPointer<View> target(view);
        performAfterDelay(view, AssistantTimings::tipAutoHide(), [target] { hideTipMessageInView(target); });
    }
    // The view owns the box. Hiding the tip or showing another one deletes it, so the pointer must
    // not be used after that.
    return box;
}

void UIUtil::hideTipMessageInView(View* view)
{
    if (!view)
        return;
    view->setUserInteractionEnabled(true);
    auto* box = qobject_cast<View*>(View::subviewWithTag(view, kTipTag));
    if (!box)
        return;
    // Without its tag the leaving box is not found again: a second hide does nothing to it, and a
    // new tip can appear beside it.
    box->setTag(0);
    // The box is deleted later because this runs from an animation that is its child.
    addAnimationScal(box, box->center(), FadeOut, {{}, [box] {
                         View::removeFromSuperview(box);
                         box->deleteLater();
                     }},
                     kTipScaleOut, AssistantTimings::fade());
}

// ---- View animations

void UIUtil::addAnimationScal(View* view, const QPointF& toPoint, int lightState, AnimationDelegate delegate,
                              double scale, Duration duration)
{
    if (!view)
        return;
    if (const auto before = alphaBefore(lightState))
        view->setAlpha(*before);
    Changes changes;
    // The scale is the end value, not a factor on the present one, and the angle of 0 turns a
    // rotated view back.
    changes.pose = Pose{scale, scale, 0};
    changes.center = toPoint;
    changes.alpha = alphaAfter(lightState);
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationMove(View* view, AnimationDelegate delegate, const QPointF& toCenter, Duration duration)
{
    Changes changes;
    changes.center = toCenter;
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationToShow(View* view, const QPointF& toPoint, AnimationDelegate delegate, Duration duration)
{
    moveWhileFading(view, toPoint, 0, 1, duration, delegate);
}

void UIUtil::addAnimationToFade(View* view, const QPointF& toPoint, Duration duration)
{
    moveWhileFading(view, toPoint, 1, 0, duration, {});
}

void UIUtil::addAnimationShow(View* view, Duration duration)
{
    if (!view)
        return;
    // This form begins from nothing; the one with a delegate fades on from the alpha the view has.
    view->setAlpha(0);
    addAnimationShow(view, {}, duration);
}

void UIUtil::addAnimationShow(View* view, AnimationDelegate delegate, Duration duration)
{
    Changes changes;
    changes.alpha = 1.0;
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationFade(View* view, Duration duration, AnimationDelegate delegate)
{
    Changes changes;
    changes.alpha = 0.0;
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationRotation(View* view, AnimationDelegate delegate, Duration duration, double angle,
                                  bool isBaseCurrent)
{
    if (!view)
        return;
    // From a current turn of 0.5 radians, an angle of 1 ends at 1.5 with the scale kept; without
    // isBaseCurrent it ends at 1 with the scale back at 1.
    Pose pose = isBaseCurrent ? Pose::of(view->transform()) : Pose{};
    pose.angle += angle;
    Changes changes;
    changes.pose = pose;
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationFrameInView(View* view, int lightFlag, AnimationDelegate delegate, const QRectF& toFrame,
                                     Duration duration)
{
    Changes changes;
    changes.frame = toFrame;
    // Only the end alpha is used here: unlike in addAnimationScal(), a fade goes on from the
    // present alpha.
    changes.alpha = alphaAfter(lightFlag);
    animateChanges(view, changes, duration, delegate);
}

void UIUtil::addAnimationFromView(View* from, View* to, Completion completion, Duration duration,
                                  ViewTransition::Edge edge)
{
    QWidget* superview = from ? from->parentWidget() : nullptr;
    if (!superview || !to) {
        if (completion)
            completion();
        return;
    }
    if (auto* superView = qobject_cast<View*>(superview))
        cancelAnimations(superView);
    // The old look is taken before the views change places.
    ViewTransition* transition = ViewTransition::push(superview, edge, duration);
    if (to->parentWidget() != superview)
        View::addSubview(superview, to);
    // Swap the two places in the stacking order: the upper one goes where the lower one was,
    // the lower one where the upper one was.
    const QList<QWidget*> order = View::subviewsOf(superview);
    // Example, bottom to top: A, from, B, to, C. Putting to under from gives A, to, from, B, C;
    // putting from under C gives A, to, B, from, C.
    const bool fromBelow = order.indexOf(from) < order.indexOf(to);
    QWidget* lower = fromBelow ? static_cast<QWidget*>(from) : to;
    QWidget* upper = fromBelow ? static_cast<QWidget*>(to) : from;
    const qsizetype upperIndex = order.indexOf(upper);
    // Remembered before anything moves; null means the upper view was topmost, and the lower one
    // is then raised to the top.
    QWidget* aboveUpper = upperIndex + 1 < order.size() ? order[upperIndex + 1] : nullptr;
    upper->stackUnder(lower);
    if (aboveUpper)
        lower->stackUnder(aboveUpper);
    else
        lower->raise();
    if (!transition) {
        if (completion)
            completion();
        return;
    }
    if (completion)
        QObject::connect(transition, &ViewTransition::finished, transition, completion);
}

// ---- Views made for the assistant

View* UIUtil::newViewWithFrame(const QRectF& frame, const QColor& backgroundColor)
{
    auto* view = new View(frame);
    view->setBackgroundColor(backgroundColor);
    return view;
}

ImageView* UIUtil::newImageViewWithFrame(const QRectF& frame, const QString& imageName, bool autoAdaptState)
{
    // The name may come with or without its ending: "a" and "a.png" both load "a.png".
    QString name = imageName;
    name.remove(QStringLiteral(".png"));
    const Image image = Image::named(name + QStringLiteral(".png"));
    auto* view = new ImageView(image);
    view->setBackgroundColor(Qt::transparent);
    if (autoAdaptState)
        view->setContentMode(ImageView::ContentMode::Center);
    view->setFrame(frame);
    view->setUserInteractionEnabled(true);
    return view;
}

Button* UIUtil::newActionButtonWithFrame(const QRectF& frame, const QString& title, const QString& tappedImageName,
                                         const QString& unTappedImageName, const std::optional<QColor>& titleColor,
                                         const std::optional<QColor>& tappedColor, const std::optional<QFont>& font,
                                         std::function<void()> action)
{
    auto* button = new Button(frame);
    button->setBackgroundColor(Qt::transparent);
    if (font)
        button->titleLabel()->setFont(*font);
    button->setTitle(title, Control::Normal);
    // A colour left out makes the title invisible in that state, not default-coloured.
    button->setTitleColor(titleColor.value_or(Qt::transparent), Control::Normal);
    button->setTitleColor(tappedColor.value_or(Qt::transparent), Control::Highlighted);
    if (tappedColor) {
        button->setTitleShadowColor(kTitleShadow, Control::Normal);
        button->titleLabel()->setShadowOffset(QPointF(1, 1));
    }
    if (action)
        button->addTarget(Control::TouchUpInside, [action](Control*) { action(); });
    if (!unTappedImageName.isEmpty())
        button->setBackgroundImage(Image::named(unTappedImageName), Control::Normal);
    // The tapped picture also serves the selected state, so a selected button looks pressed.
    if (!tappedImageName.isEmpty()) {
        button->setBackgroundImage(Image::named(tappedImageName), Control::Highlighted);
        button->setBackgroundImage(Image::named(tappedImageName), Control::Selected);
    }
    return button;
}

QString UIUtil::getCatchPathByFileName(const QString& fileName)
{
    return QString::fromStdString(AppPaths::cacheDirectory()) + QLatin1Char('/') + fileName;
}

void UIUtil::roundCenter(View* view)
{
    if (!view)
        return;
    const QPointF center = view->center();
    // A centre of 10.4, 20.5 becomes 10, 21. With an odd width, a whole centre still leaves the
    // side edges on half points.
    view->setCenter(QPointF(std::round(center.x()), std::round(center.y())));
}

void UIUtil::exchangeShowInButton(Button* button)
{
    if (!button)
        return;
    // Both states must have a title of their own, or the titles stay; pictures are judged
    // separately below. A second call restores the first look.
    if (button->hasOwnTitle(Control::Normal) && button->hasOwnTitle(Control::Highlighted)) {
        const QString normal = button->titleForState(Control::Normal);
        button->setTitle(button->titleForState(Control::Highlighted), Control::Normal);
        button->setTitle(normal, Control::Highlighted);
    }
    if (button->hasOwnBackgroundImage(Control::Normal) && button->hasOwnBackgroundImage(Control::Highlighted)) {
        const Image normal = button->backgroundImageForState(Control::Normal);
        button->setBackgroundImage(button->backgroundImageForState(Control::Highlighted), Control::Normal);
        button->setBackgroundImage(normal, Control::Highlighted);
    }
}
