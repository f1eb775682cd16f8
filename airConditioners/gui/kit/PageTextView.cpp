#include "PageTextView.h"

#include "PageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

PageTextView::PageTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    clear();
}

PageTextView::~PageTextView() = default;

qreal PageTextView::layoutWidth() const
{
    // The geometry, not the viewport's: a hidden view's viewport is sized only once shown.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(1, contentsRect().width() - bar);
}

void PageTextView::setPage(std::unique_ptr<PageDocument> page, bool keepPlace)
{
    const QPoint place(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_page = std::move(page);
    updateScrollBars();
    horizontalScrollBar()->setValue(keepPlace ? place.x() : 0);
    verticalScrollBar()->setValue(keepPlace ? place.y() : 0);
    viewport()->update();
}

void PageTextView::clear()
{
    PageDocument::Request empty;
    empty.content = QString();
    empty.isHtml = false;
    empty.font = font();
    empty.width = layoutWidth();
    setPage(PageDocument::layOut(empty));
}

QTextDocument* PageTextView::document() const
{
    return m_page.get();
}

QString PageTextView::toPlainText() const
{
    return m_page->toPlainText();
}

QPointF PageTextView::offset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PageTextView::updateScrollBars()
{
    const QSizeF size = m_page->documentLayout()->documentSize();
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
}

void PageTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPointF shift = offset();
    painter.translate(-shift);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(event->rect()).translated(shift);
    painter.setClipRect(context.clip);
    // The document is laid out whole: drawing only reads its lines.
    m_page->documentLayout()->draw(&painter, context);
}

void PageTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (!qFuzzyCompare(layoutWidth(), m_page->layoutWidth()))
        emit layoutWidthChanged();
}

void PageTextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

QString PageTextView::anchorAt(const QPoint& viewportPoint) const
{
    return m_page->documentLayout()->anchorAt(QPointF(viewportPoint) + offset());
}

void PageTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressedAt = event->position().toPoint();
    m_lastDragPoint = m_pressedAt;
    event->accept();
}

void PageTextView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_pressed) {
        viewport()->setCursor(anchorAt(at).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        return;
    }
    if (!m_dragging && (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging) {
        const QPoint moved = at - m_lastDragPoint;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
        m_lastDragPoint = at;
    }
    event->accept();
}

void PageTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const bool tapped = !m_dragging;
    m_dragging = false;
    event->accept();
    if (!tapped)
        return;
    const QString pressed = anchorAt(m_pressedAt);
    if (!pressed.isEmpty() && pressed == anchorAt(event->position().toPoint()))
        emit anchorClicked(QUrl(pressed));
}

QRect PageTextView::cursorRect(const QTextCursor& cursor) const
{
    const QTextBlock block = cursor.block();
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || cursor.document() != m_page.get())
        return {};
    const int position = cursor.position() - block.position();
    const QTextLine line = layout->lineForTextPosition(position);
    if (!line.isValid())
        return {};
    const QRectF blockRect = m_page->documentLayout()->blockBoundingRect(block);
    const QPointF origin = blockRect.topLeft() - layout->boundingRect().topLeft() - offset();
    const qreal x = origin.x() + line.cursorToX(position);
    return QRectF(x, origin.y() + line.y(), 1, line.height()).toAlignedRect();
}

void PageTextView::scrollToAnchor(const QString& name)
{
    for (QTextBlock block = m_page->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (!fragment.fragment().charFormat().anchorNames().contains(name))
                continue;
            QTextCursor at(m_page.get());
            at.setPosition(fragment.fragment().position());
            verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(at).top());
            return;
        }
    }
}
