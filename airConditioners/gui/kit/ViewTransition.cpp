/*
 * Slides one picture of a widget out while another slides in, both painted by a cover laid over
 * the live view. The constructor takes the old picture; a later event loop turn takes the new one
 * and starts an animation, whose values reach the cover through setProgress(). finish() removes
 * the cover and schedules deletion. Ignoring input begins in the constructor and must end once,
 * which m_finished ensures between finish() and the destructor.
 */
#include "ViewTransition.h"

#include "Animations.h"
#include "UserInteraction.h"
#include "WorkThreads.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {
// Canvases made ahead by prepareFor(), for the next transitions; main thread.
QList<QImage>& preparedCanvases()
{
    static QList<QImage> canvases;
    return canvases;
}
constexpr int kCanvasesPerTransition = 2;
}  // namespace

// Laid over the area while the transition runs: the pictures, not the live views, move.
class ViewTransition::Cover : public QWidget {
public:
    Cover(ViewTransition* transition, QWidget* parent) : QWidget(parent), m_transition(transition)
    {
        setObjectName("viewTransitionCover");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const ViewTransition& t = *m_transition;
        // Until the new picture exists, the old one stays in place and hides the change made
        // beneath it.
        if (!t.m_hasNewPicture) {
            painter.drawImage(QPointF(0, 0), t.m_oldPicture);
            return;
        }
        painter.drawImage(t.oldPictureOffset(t.m_progress), t.m_oldPicture);
        painter.drawImage(t.newPictureOffset(t.m_progress), t.m_newPicture);
    }

private:
    ViewTransition* m_transition;
};

ViewTransition* ViewTransition::push(QWidget* view, Edge from, std::chrono::milliseconds duration, const QRectF& area)
{
    if (!view || !Animations::enabled())
        return nullptr;
    // The running transition's cover is a child of the view and would be rendered into the next
    // old picture, so it has to go first.
    if (ViewTransition* running = runningOver(view))
        running->finish();
    auto* transition = new ViewTransition(view, from, duration, area.isEmpty() ? QRectF(view->rect()) : area);
    transition->start();
    return transition;
}

void ViewTransition::prepareFor(const QSizeF& area, qreal devicePixelRatio)
{
    // Canvases are matched by exact pixel size: an area of 320 by 480 at a ratio of 2 needs 640 by
    // 960.
    const QSize pixels = (area * devicePixelRatio).toSize();
    if (pixels.isEmpty() || !Animations::enabled())
        return;
    for (const QImage& canvas : preparedCanvases())
        if (canvas.size() == pixels)
            return;
    GlobalQueue::async([pixels] {
        WorkThreads::note(kPrepareWork);
        QList<QImage> canvases;
        for (int i = 0; i < kCanvasesPerTransition; ++i) {
            canvases << QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            // Constructing a QImage leaves its pixels unwritten; this fill is what makes the
            // worker touch the memory.
            canvases.back().fill(Qt::transparent);
        }
        MainQueue::async([canvases = std::move(canvases)] {
            // Those of an earlier preparation are dropped: only the newest coming one counts.
            preparedCanvases() = canvases;
        });
    });
}

int ViewTransition::canvasesReady()
{
    return int(preparedCanvases().size());
}

QImage ViewTransition::picture() const
{
    const QRect area = m_area.toRect();
    const qreal ratio = m_view->devicePixelRatioF();
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    QImage canvas;
    auto& prepared = preparedCanvases();
    for (qsizetype i = 0; i < prepared.size(); ++i)
        if (prepared[i].size() == pixels) {
            // Taken out of the list, because a canvas still shared with it would detach into fresh
            // memory at the first write.
            canvas = prepared.takeAt(i);
            break;
        }
    if (canvas.isNull())
        canvas = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before rendering, which works in logical coordinates: at a ratio of 2 the view would
    // otherwise fill a quarter of the canvas.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    m_view->render(&canvas, QPoint(), QRegion(area),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return canvas;
}

ViewTransition* ViewTransition::runningOver(const QWidget* view)
{
    if (!view)
        return nullptr;
    // A finished transition remains a child of the view until its deferred deletion runs, so it is
    // passed over.
    for (ViewTransition* transition : view->findChildren<ViewTransition*>(Qt::FindDirectChildrenOnly))
        if (!transition->m_finished)
            return transition;
    return nullptr;
}

ViewTransition::ViewTransition(QWidget* view, Edge edge, std::chrono::milliseconds duration, const QRectF& area)
    : QObject(view), m_view(view), m_edge(edge), m_duration(duration), m_area(area)
{
    setObjectName("viewTransition");
    UserInteraction::beginIgnoringEvents();
    // Taken before the cover exists, so the cover cannot appear in it.
    m_oldPicture = picture();
    m_cover = new Cover(this, view);
    m_cover->setGeometry(m_area.toRect());
    m_cover->raise();
    m_cover->show();
}

ViewTransition::~ViewTransition()
{
    // Freed with its view before the end: nothing is left to show, but input must come back.
    if (!m_finished) {
        m_finished = true;
        UserInteraction::endIgnoringEvents();
    }
}

void ViewTransition::start()
{
    // The caller changes the view after this returns; its new look is complete once the
    // event loop has run the layouts the change asked for.
    QTimer::singleShot(0, this, [this] {
        // finish() may have run before this turn with deletion still pending, and a held
        // transition must not start moving.
        if (m_finished || m_held)
            return;
        takeNewPicture();
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(int(m_duration.count()));
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setProgress(value.toDouble()); });
        connect(m_animation, &QVariantAnimation::finished, this, &ViewTransition::finish);
        m_animation->start();
    });
}

void ViewTransition::takeNewPicture()
{
    if (m_hasNewPicture || !m_view || !m_cover)
        return;
    // render() draws visible children, so the cover is hidden while the picture is taken.
    m_cover->hide();
    m_newPicture = picture();
    // Raised again, as the caller may have added children above the cover since it was made.
    m_cover->raise();
    m_cover->show();
    m_hasNewPicture = true;
}

void ViewTransition::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_cover)
        m_cover->update();
}

QPointF ViewTransition::oldPictureOffset(double progress) const
{
    const double width = m_area.width();
    const double height = m_area.height();
    switch (m_edge) {
    case Edge::Right:
        return {-progress * width, 0};
    case Edge::Left:
        return {progress * width, 0};
    case Edge::Bottom:
        return {0, -progress * height};
    case Edge::Top:
        return {0, progress * height};
    }
    return {};
}

// Stays one full width or height from the old picture, so the two move edge to edge. With
// Edge::Top, a height of 400 and progress 0.25, the new one is at -300 and the old one at 100.
QPointF ViewTransition::newPictureOffset(double progress) const
{
    const double width = m_area.width();
    const double height = m_area.height();
    switch (m_edge) {
    case Edge::Right:
        return {(1 - progress) * width, 0};
    case Edge::Left:
        return {-(1 - progress) * width, 0};
    case Edge::Bottom:
        return {0, (1 - progress) * height};
    case Edge::Top:
        return {0, -(1 - progress) * height};
    }
    return {};
}

void ViewTransition::finish()
{
    if (m_finished)
        return;
    // Set first, so a call from a finished() slot returns at once and the destructor does not end
    // the ignoring again.
    m_finished = true;
    if (m_animation)
        m_animation->stop();
    m_progress = 1;
    // Deleted at once rather than later, as push() renders the view right after finishing a
    // running transition.
    delete m_cover.data();
    UserInteraction::endIgnoringEvents();
    emit finished();
    // Deferred because this can run inside a signal of m_animation, a child that would be
    // destroyed while emitting.
    deleteLater();
}

void ViewTransition::holdAt(double progress)
{
    if (m_finished)
        return;
    // Keeps a start() callback that is still queued from launching the animation over the held
    // progress.
    m_held = true;
    takeNewPicture();
    if (m_animation)
        m_animation->stop();
    setProgress(progress);
}
