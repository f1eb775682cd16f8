#pragma once

#include "kit/ViewTransition.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Button;
class ImageView;
class QWidget;
class View;

// The assistant views' animations and the small tip overlay. Animations run on the kit's views
// (alpha and frame in points) and are cancelled together per view; their durations come from
// AssistantTimings, so tests shrink them with the rest.
class UIUtil {
public:
    static constexpr int kTipTag = 9009;
    using Completion = std::function<void()>;
    using Duration = std::chrono::milliseconds;
    // What a view animation calls as it begins and when it ends (either may be empty).
    struct AnimationDelegate {
        Completion started;
        Completion stopped;
    };
    // The alpha a scale or frame animation moves to: out to 0, in to 1, or left alone.
    enum LightState { FadeOut = 0, FadeIn = 1, KeepAlpha = 2 };

    UIUtil() = delete;

    // Animates the view's alpha to the value over the duration, after the delay; the completion
    // runs when it ends (not when cancelled).
    static void animateAlpha(View* view, double to, std::chrono::milliseconds duration,
                             std::chrono::milliseconds delay = std::chrono::milliseconds(0), Completion completion = {});
    // Moves the view's centre to the point over the duration.
    static void animateCenter(View* view, const QPointF& to, std::chrono::milliseconds duration,
                              Completion completion = {});
    // Runs the action after the delay unless the view's pending actions are cancelled first.
    static void performAfterDelay(View* view, std::chrono::milliseconds delay, Completion action);
    // Cancels the view's running animations and pending delayed actions.
    static void cancelAnimations(View* view);
    static bool hasRunningAnimation(View* view);

    // The shake: the view scaled about its centre by the smallest, the largest, the middle
    // scale and back to 1, over 0.5 seconds.
    static void addAnimationShakeInView(View* view, double minScale, double maxScale, double middleScale,
                                        Completion completion);

    // ---- View animations. Each is one animation of the platform's default ease in and out
    // (unless said), cancelled with the view's others; the delegate hears its start and end.

    // Scales the view's transform to `scale` and moves its centre to the point; a light state
    // below KeepAlpha first sets alpha at once to the opposite end (1 to fade out, 0 to fade in).
    static void addAnimationScal(View* view, const QPointF& toPoint, int lightState, AnimationDelegate delegate,
                                 double scale, Duration duration);
    static void addAnimationMove(View* view, AnimationDelegate delegate, const QPointF& toCenter, Duration duration);
    // From alpha 0 set at once: moves the centre to the point while fading in.
    static void addAnimationToShow(View* view, const QPointF& toPoint, AnimationDelegate delegate, Duration duration);
    // From alpha 1 set at once: moves the centre to the point while fading out.
    static void addAnimationToFade(View* view, const QPointF& toPoint, Duration duration);
    // Fades in from alpha 0 set at once; with a delegate, from the alpha the view has.
    static void addAnimationShow(View* view, Duration duration);
    static void addAnimationShow(View* view, AnimationDelegate delegate, Duration duration);
    static void addAnimationFade(View* view, Duration duration, AnimationDelegate delegate = {});
    // Turns the view by the angle (radians, clockwise on the screen), on top of its present
    // transform or in place of it.
    static void addAnimationRotation(View* view, AnimationDelegate delegate, Duration duration, double angle,
                                     bool isBaseCurrent);
    // Moves and sizes the view to the frame; the light flag as the scale animation's state.
    static void addAnimationFrameInView(View* view, int lightFlag, AnimationDelegate delegate, const QRectF& toFrame,
                                        Duration duration);
    // Puts `to` in the place of `from` among their superview's subviews and pushes the new look
    // in from the edge over the superview, with the kit's transition; the completion runs when
    // it is in place (at once when animations are off).
    static void addAnimationFromView(View* from, View* to, Completion completion, Duration duration,
                                     ViewTransition::Edge edge);

    // ---- Views made for the assistant (the caller owns them).

    static View* newViewWithFrame(const QRectF& frame, const QColor& backgroundColor);
    // The picture of the app named with or without ".png". Adapted: the frame, the picture
    // centred at its own size. Not adapted: the picture stretched to the frame. Takes touches.
    static ImageView* newImageViewWithFrame(const QRectF& frame, const QString& imageName, bool autoAdaptState);
    // A clear button: the title in the title colour, the tapped colour while pressed (with a
    // light title shadow), clear where no colour is given; the untapped background for the
    // normal state, the tapped one while pressed or selected; the action on a tap.
    static Button* newActionButtonWithFrame(const QRectF& frame, const QString& title, const QString& tappedImageName,
                                            const QString& unTappedImageName, const std::optional<QColor>& titleColor,
                                            const std::optional<QColor>& tappedColor, const std::optional<QFont>& font,
                                            std::function<void()> action);
    // The path of a file of that name in the app's cache folder.
    static QString getCatchPathByFileName(const QString& fileName);
    // Moves the view's centre to whole points.
    static void roundCenter(View* view);
    // Swaps the normal and the pressed title when both are set, then the two backgrounds
    // when both are set.
    static void exchangeShowInButton(Button* button);

    // ---- The tip box.

    // A dark 120 x 60 box with a 2-point grey border (tag 9009) in the middle of the view,
    // holding a spinner or, with allowDisappear, the tip icon, and the message. It shrinks into
    // place from 3.5 times its size while it fades in, and disappears by itself 1.5 s later
    // when allowed. A box already there is replaced at once.
    static View* showTipMessage(const QString& message, View* view, bool allowDisappear);
    // Lets the view take touches again and shrinks its tip box to a tenth while it fades out,
    // then removes it.
    static void hideTipMessageInView(View* view);
};
