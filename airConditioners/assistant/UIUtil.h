#pragma once

#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;
class View;

// The assistant views' animations and the small tip overlay. Animations run on the kit's views
// (alpha and frame in points) and are cancelled together per view; their durations come from
// AssistantTimings, so tests shrink them with the rest.
class UIUtil {
public:
    static constexpr int kTipTag = 9009;
    using Completion = std::function<void()>;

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

    // A dark 120 x 60 box (tag 9009) in the middle of the view with a spinner or, with
    // allowDisappear, an icon, and the message; it disappears by itself 1.5 s later when allowed.
    // A box already there is replaced at once.
    static View* showTipMessage(const QString& message, View* view, bool allowDisappear);
    // Lets the view take touches again and shrinks and fades its tip box away.
    static void hideTipMessageInView(View* view);
};
