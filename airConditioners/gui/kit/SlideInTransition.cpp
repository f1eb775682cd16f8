/*
 * Takes a picture of a view before a change and another after it, then slides the second over the
 * first. The constructor must run before the change and commit after it. Commit stacks both
 * pictures on one layer and moves the newer from x = width to 0.
 */
#include "SlideInTransition.h"

#include "Image.h"
#include "ImageView.h"
#include "View.h"

#include <QVariantAnimation>

namespace {
constexpr const char* kLayerName = "slideInTransition";
}

SlideInTransition::SlideInTransition(QWidget* view) : QObject(view), m_view(view)
{
    if (view)
        m_before = view->grab();
}

SlideInTransition::~SlideInTransition()
{
    if (m_layer)
        m_layer->deleteLater();
}

View* SlideInTransition::runningLayerOn(const QWidget* view)
{
    return view ? view->findChild<View*>(kLayerName, Qt::FindDirectChildrenOnly) : nullptr;
}

void SlideInTransition::commit(std::chrono::milliseconds duration)
{
    if (!m_view) {
        // Without a view no animation would ever finish, so the object frees itself here.
        deleteLater();
        return;
    }
    const QRectF area(QPointF(0, 0), View::frameOf(m_view).size());
    // Grabbed before the layer is created, or the picture would contain the layer too.
    const QPixmap after = m_view->grab();
    m_layer = new View(area, m_view);
    m_layer->setObjectName(kLayerName);
    auto* before = new ImageView(Image(m_before), m_layer);
    before->setFrame(area);
    auto* coming = new ImageView(Image(after), m_layer);
    coming->setObjectName("slideInComing");
    coming->setFrame(area.translated(area.width(), 0));
    m_layer->raise();
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(int(duration.count()));
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    m_slide->setStartValue(area.width());
    m_slide->setEndValue(0.0);
    QPointer<ImageView> slider(coming);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [slider, area](const QVariant& value) {
        if (slider)
            slider->setFrame(area.translated(value.toDouble(), 0));
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        // The layer is the view's child and may already be gone with it.
        if (m_layer)
            m_layer->deleteLater();
        deleteLater();
    });
    m_slide->start();
}
