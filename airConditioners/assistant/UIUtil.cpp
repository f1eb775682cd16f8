#include "UIUtil.h"

#include "AssistantTimings.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Label.h"
#include "kit/View.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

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

void startAnimation(View* view, std::chrono::milliseconds duration, std::chrono::milliseconds delay,
                    const std::function<void(double)>& step, const UIUtil::Completion& completion)
{
    auto* animation = marked(new QVariantAnimation(view));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::max<long long>(1, duration.count())));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, view,
                     [step](const QVariant& value) { step(value.toDouble()); });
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
    UIUtil::performAfterDelay(view, delay, [animation] { animation->start(); });
}

}  // namespace

void UIUtil::animateAlpha(View* view, double to, std::chrono::milliseconds duration, std::chrono::milliseconds delay,
                          Completion completion)
{
    if (!view)
        return;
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
    auto* timer = marked(new QTimer(view));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, view, [timer, action] {
        timer->setProperty(kAnimationMark, false);
        timer->deleteLater();
        action();
    });
    timer->start(delay);
}

void UIUtil::cancelAnimations(View* view)
{
    if (!view)
        return;
    for (QObject* child : view->children()) {
        if (!child->property(kAnimationMark).toBool())
            continue;
        child->setProperty(kAnimationMark, false);
        if (auto* timer = qobject_cast<QTimer*>(child))
            timer->stop();
        if (auto* animation = qobject_cast<QVariantAnimation*>(child)) {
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
    auto* box = new View(QRectF(0, 0, 120, 60));
    box->setObjectName(QStringLiteral("tipMessageBox"));
    box->setTag(kTipTag);
    box->setBackgroundColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.9f));
    box->setCenter(QPointF(view->frame().width() / 2, view->frame().height() / 2));
    if (allowDisappear) {
        auto* icon = new View(QRectF(47, 7, 26, 26), box);
        icon->setObjectName(QStringLiteral("tipMessageIcon"));
        icon->setBackgroundColor(QColor(120, 200, 120));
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
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(message);
    view->addSubview(box);
    box->setAlpha(0);
    animateAlpha(box, 1, AssistantTimings::fade());
    if (allowDisappear) {
        QPointer<View> target(view);
        performAfterDelay(view, AssistantTimings::tipAutoHide(), [target] { hideTipMessageInView(target); });
    }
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
    box->setTag(0);
    animateAlpha(box, 0, AssistantTimings::fade(), std::chrono::milliseconds(0), [box] {
        View::removeFromSuperview(box);
        box->deleteLater();
    });
}
