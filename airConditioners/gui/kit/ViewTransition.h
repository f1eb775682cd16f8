#pragma once

#include <QObject>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <chrono>

class QVariantAnimation;
class QWidget;

// A push transition over a view, drawn from two pictures of it. push() takes the
// picture of the view as it is now; the caller then changes what the view shows, at once and
// without an animation of its own; on the next turn of the event loop the new picture is taken
// and the new look pushes the old one out, coming in from the given edge. The user's input is
// ignored until it ends. With the kit's animations off (Animations.h) push() does nothing and
// the change shows at once.
//
//   ViewTransition::push(navigation->view(), ViewTransition::Edge::Top, ViewTransition::kDemoSlide);
//   navigation->pushViewController(menu, false);  // slides in from the top
class ViewTransition : public QObject {
    Q_OBJECT
public:
    // The edge the new look comes in from; the old one leaves by the opposite edge.
    enum class Edge { Left, Right, Top, Bottom };

    // The navigation controller's push and pop.
    static constexpr std::chrono::milliseconds kNavigationSlide{300};
    // The slides into and out of the demo mode.
    static constexpr std::chrono::milliseconds kDemoSlide{500};

    // Starts a transition over the area of the view (all of it by default). A transition that
    // still runs over the view is finished first. Returns the new transition, which belongs
    // to the view, or nullptr when animations are off.
    static ViewTransition* push(QWidget* view, Edge from, std::chrono::milliseconds duration, const QRectF& area = {});
    // The transition running over the view, if any.
    static ViewTransition* runningOver(const QWidget* view);
    // Gets the two pictures of a coming transition over an area of that size ready on a worker:
    // fresh memory costs the thread that first writes it, and the transition takes its pictures
    // on the main thread. A transition over an area of another size makes its own; unused ones
    // wait for the next transition.
    static void prepareFor(const QSizeF& area, qreal devicePixelRatio);
    // Canvases made ahead and not taken yet.
    static int canvasesReady();
    // The work name (WorkThreads) of their making.
    static constexpr const char* kPrepareWork = "slide canvases";

    ~ViewTransition() override;

    Edge edge() const { return m_edge; }
    std::chrono::milliseconds duration() const { return m_duration; }
    QRectF area() const { return m_area; }
    // From 0 (the old look in place) to 1 (the new one in place).
    double progress() const { return m_progress; }
    bool isFinished() const { return m_finished; }
    // Where the old and the new picture stand at a progress, relative to the area.
    QPointF oldPictureOffset(double progress) const;
    QPointF newPictureOffset(double progress) const;

    // Ends the transition now: the new look shows and input is taken again.
    void finish();
    // Stops the clock at a progress (the new picture is taken first if it is not yet), so the
    // transition can be looked at; finish() still ends it.
    void holdAt(double progress);

signals:
    // Once, when the new look is in place.
    void finished();

private:
    class Cover;

    ViewTransition(QWidget* view, Edge edge, std::chrono::milliseconds duration, const QRectF& area);
    void start();
    void takeNewPicture();
    void setProgress(double progress);
    // The area of the view as drawn now (as QWidget::grab draws it), on a prepared canvas if
    // one fits.
    QImage picture() const;

    QPointer<QWidget> m_view;
    Edge m_edge;
    std::chrono::milliseconds m_duration;
    QRectF m_area;
    QImage m_oldPicture;
    QImage m_newPicture;
    bool m_hasNewPicture = false;
    double m_progress = 0;
    bool m_finished = false;
    bool m_held = false;
    QPointer<QWidget> m_cover;
    QVariantAnimation* m_animation = nullptr;
};
