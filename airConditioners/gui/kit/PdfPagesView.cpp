#include "PdfPagesView.h"

#include "Fonts.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPageGap = 6;
// A picture whose size is within this many pixels of its page's place is drawn as it is: the
// reader rounds its sizes, and scaling by so little would only blur it.
constexpr double kSameSizeSlack = 2;

bool sameZoom(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}
}  // namespace

class PdfPagesView::Content final : public QWidget {
public:
    explicit Content(PdfPagesView* owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < m_owner->m_pages.size(); ++i)
            if (m_owner->m_rects.value(i).intersects(event->rect()))
                m_owner->drawPage(painter, i);
    }

private:
    PdfPagesView* m_owner;
};

PdfPagesView::PdfPagesView(QWidget* parent) : QScrollArea(parent), m_content(new Content(this))
{
    setFrameShape(QFrame::NoFrame);
    // No desktop scroll bars on the phone's screen; the hidden bars still take the wheel.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
}

PdfPagesView::~PdfPagesView() = default;

PdfDocumentReader::Rendering PdfPagesView::renderingFor(const QWidget* pane)
{
    PdfDocumentReader::Rendering rendering;
    const double ratio = pane->devicePixelRatioF();
    rendering.pixelWidth = int(std::ceil(std::max(1, pane->width()) * ratio));
    rendering.leastLetterPixels = Fonts::kLeastReadableSize * ratio;
    return rendering;
}

void PdfPagesView::setPages(QList<Page> pages, const QByteArray& document, const PdfDocumentReader::Rendering& rendering)
{
    ++m_stamp;
    // Destroying the reader of a drawing under way ends it; its answer never comes.
    delete m_drawing;
    m_pages = std::move(pages);
    m_document = document;
    m_rendering = rendering;
    m_sharp.clear();
    m_sharpZoom = 1;
    m_failedZoom = 0;
    m_zoom = 1;
    layoutPages();
    horizontalScrollBar()->setValue(0);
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

double PdfPagesView::pictureZoom(int page) const
{
    return m_sharp.contains(page) ? m_sharpZoom : 1.0;
}

QSizeF PdfPagesView::laidOutSize(int page) const
{
    const Page& shown = m_pages[page];
    const double aspect = shown.picture.isNull() ? 1.0 : double(shown.picture.height()) / shown.picture.width();
    if (m_fitsToWidth || !shown.pointSize.isValid() || shown.pointSize.isEmpty()) {
        // The pane's width, or as much wider as the reader drew the page wider than the pane
        // for its letters; the picture's own proportions (a page taller than the reader draws
        // was cut).
        const double drawnFor = m_document.isEmpty() || shown.picture.isNull() ? shown.picture.width() : m_rendering.pixelWidth;
        const double width = std::max(1, viewport()->width()) * (drawnFor > 0 ? shown.picture.width() / drawnFor : 1.0);
        return QSizeF(width, width * aspect);
    }
    return QSizeF(shown.pointSize.width(), shown.pointSize.width() * aspect);
}

std::pair<int, QPointF> PdfPagesView::placeOf(const QPointF& contentPoint) const
{
    int page = 0;
    while (page + 1 < m_rects.size() && contentPoint.y() >= m_rects[page + 1].top())
        ++page;
    const QRectF rect = m_rects.value(page);
    if (rect.isEmpty())
        return {0, QPointF()};
    return {page, QPointF((contentPoint.x() - rect.left()) / rect.width(), (contentPoint.y() - rect.top()) / rect.height())};
}

void PdfPagesView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    if (sameZoom(zoom, m_zoom))
        return;
    // The reading place: the point of the document at the pane's top left stays there, so the
    // line read and the start of the lines stay in sight.
    const auto [page, within] = placeOf(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    m_zoom = zoom;
    layoutPages();
    const QRectF rect = m_rects.value(page);
    horizontalScrollBar()->setValue(int(std::lround(rect.left() + within.x() * rect.width())));
    verticalScrollBar()->setValue(int(std::lround(rect.top() + within.y() * rect.height())));
    drawSharpPages();
}

std::pair<int, int> PdfPagesView::pagesNearView() const
{
    const QRectF view(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    int first = -1;
    int last = -1;
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].top() < view.bottom() && m_rects[i].bottom() > view.top()) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first < 0)
        return {0, -1};
    first = std::max(0, first - 1);
    last = std::min({int(m_rects.size()) - 1, last + 1, first + kMostSharpPages - 1});
    return {first, last};
}

void PdfPagesView::drawSharpPages()
{
    if (m_drawing || m_document.isEmpty() || !m_fitsToWidth || m_pages.isEmpty())
        return;
    if (sameZoom(m_zoom, 1)) {
        // The pages as first drawn are sharp at this size.
        m_sharp.clear();
        m_sharpZoom = 1;
        return;
    }
    if (sameZoom(m_zoom, m_failedZoom))
        return;
    const auto [first, last] = pagesNearView();
    if (last < first)
        return;
    bool drawn = sameZoom(m_sharpZoom, m_zoom);
    for (int page = first; drawn && page <= last; ++page)
        drawn = m_sharp.contains(page);
    if (drawn)
        return;
    PdfDocumentReader::Rendering rendering = m_rendering;
    rendering.zoom = m_zoom;
    rendering.firstPage = first;
    rendering.pageCount = last - first + 1;
    auto* reader = new PdfDocumentReader(this);
    m_drawing = reader;
    const quint64 stamp = m_stamp;
    reader->read(m_document, rendering, [this, reader, stamp, rendering](const PdfDocumentReader::Result& result) {
        reader->deleteLater();
        m_drawing.clear();
        sharpPagesDrawn(stamp, rendering, result);
    });
}

void PdfPagesView::sharpPagesDrawn(quint64 stamp, const PdfDocumentReader::Rendering& rendering,
                                   const PdfDocumentReader::Result& result)
{
    if (stamp != m_stamp)
        return;
    if (!result.ok() || result.pages.size() != rendering.pageCount) {
        m_failedZoom = rendering.zoom;
    } else if (sameZoom(rendering.zoom, m_zoom)) {
        if (!sameZoom(m_sharpZoom, m_zoom))
            m_sharp.clear();
        m_sharpZoom = m_zoom;
        // Only the pages near the view are kept sharp: the others go back to their first
        // drawing, so that a long document costs no more at a zoom than a few pages.
        const auto [first, last] = pagesNearView();
        for (auto it = m_sharp.begin(); it != m_sharp.end();)
            it = it.key() < first || it.key() > last ? m_sharp.erase(it) : std::next(it);
        for (int k = 0; k < result.pages.size(); ++k) {
            const int page = rendering.firstPage + k;
            if (page >= m_pages.size())
                break;
            QImage picture = result.pages[k].picture;
            picture.setDevicePixelRatio(m_pages[page].picture.devicePixelRatio());
            m_sharp.insert(page, std::move(picture));
        }
        m_content->update();
    }
    // What the pane shows may have changed meanwhile (a zoom, a scroll): the newest is asked.
    drawSharpPages();
}

void PdfPagesView::drawPage(QPainter& painter, int page) const
{
    const QRectF rect = m_rects.value(page);
    const auto sharp = m_sharp.constFind(page);
    if (sharp != m_sharp.constEnd() && sameZoom(m_sharpZoom, m_zoom)) {
        const QSizeF size = sharp->deviceIndependentSize();
        const double ratio = sharp->devicePixelRatio();
        if (std::abs(size.width() - rect.width()) * ratio <= kSameSizeSlack &&
            std::abs(size.height() - rect.height()) * ratio <= kSameSizeSlack * 4) {
            painter.save();
            painter.setClipRect(rect);
            painter.drawImage(rect.topLeft(), *sharp);
            painter.restore();
        } else {
            painter.drawImage(rect, *sharp);
        }
        return;
    }
    painter.drawImage(rect, m_pages[page].picture);
}

void PdfPagesView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / double(QWheelEvent::DefaultDeltasPerStep);
    setZoom(m_zoom * std::pow(kZoomStep, notches));
    event->accept();
}

void PdfPagesView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    // The pages have no text to select: the mouse drags them along, as a finger would.
    m_dragging = true;
    m_dragFrom = event->position().toPoint();
    event->accept();
}

void PdfPagesView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - m_dragFrom;
    m_dragFrom = at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    event->accept();
}

void PdfPagesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
}

void PdfPagesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    setZoom(m_zoom > 1 ? 1 : kDoubleClickZoom);
    event->accept();
}

void PdfPagesView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    drawSharpPages();
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutPages();
    drawSharpPages();
}

void PdfPagesView::layoutPages()
{
    m_rects.clear();
    double y = 0;
    double widest = std::max(1, viewport()->width());
    for (int i = 0; i < m_pages.size(); ++i) {
        const QSizeF size = laidOutSize(i) * m_zoom;
        m_rects.push_back(QRectF(QPointF(0, y), size));
        y += size.height() + kPageGap;
        widest = std::max(widest, size.width());
    }
    m_content->resize(int(std::ceil(widest)), int(std::ceil(std::max(0.0, y - kPageGap))));
    m_content->update();
}
