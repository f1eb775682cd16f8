#include "PdfPagesView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPageGap = 6;
}  // namespace

class PdfPagesView::Content final : public QWidget {
public:
    explicit Content(PdfPagesView* owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < m_owner->m_pages.size(); ++i) {
            const QRectF rect = m_owner->m_rects.value(i);
            if (rect.intersects(event->rect()))
                painter.drawImage(rect, m_owner->m_pages[i].picture);
        }
    }

private:
    PdfPagesView* m_owner;
};

PdfPagesView::PdfPagesView(QWidget* parent) : QScrollArea(parent), m_content(new Content(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setWidget(m_content);
}

void PdfPagesView::setPages(QList<Page> pages)
{
    m_pages = std::move(pages);
    m_zoom = 1;
    layoutPages();
    verticalScrollBar()->setValue(0);
}

void PdfPagesView::setFitsToWidth(bool fits)
{
    m_fitsToWidth = fits;
    layoutPages();
}

QRectF PdfPagesView::pageRect(int page) const
{
    return m_rects.value(page);
}

void PdfPagesView::setZoom(double zoom, const QPointF& anchor)
{
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    if (std::abs(zoom - m_zoom) < 1e-6)
        return;
    const QPointF shown(horizontalScrollBar()->value() + anchor.x(), verticalScrollBar()->value() + anchor.y());
    const double ratio = zoom / m_zoom;
    m_zoom = zoom;
    layoutPages();
    horizontalScrollBar()->setValue(int(std::lround(shown.x() * ratio - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(shown.y() * ratio - anchor.y())));
}

void PdfPagesView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / double(QWheelEvent::DefaultDeltasPerStep);
    setZoom(m_zoom * std::pow(kZoomStep, notches), event->position());
    event->accept();
}

void PdfPagesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    setZoom(m_zoom > 1 ? 1 : kDoubleClickZoom, event->position());
    event->accept();
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutPages();
}

void PdfPagesView::layoutPages()
{
    m_rects.clear();
    const double available = std::max(1, viewport()->width()) * m_zoom;
    double y = 0;
    double widest = available;
    for (const Page& page : m_pages) {
        QSizeF size = page.pointSize;
        if (m_fitsToWidth || !size.isValid() || size.isEmpty()) {
            // The picture's own proportions: a page taller than the reader draws was cut.
            const double aspect = page.picture.isNull() ? 1.0 : double(page.picture.height()) / page.picture.width();
            size = QSizeF(available, available * aspect);
        } else {
            size *= m_zoom;
            size.setHeight(size.width() * (page.picture.isNull() ? 1.0 : double(page.picture.height()) / page.picture.width()));
        }
        m_rects.push_back(QRectF(QPointF(0, y), size));
        y += size.height() + kPageGap;
        widest = std::max(widest, size.width());
    }
    m_content->resize(int(std::ceil(widest)), int(std::ceil(std::max(0.0, y - kPageGap))));
    m_content->update();
}
