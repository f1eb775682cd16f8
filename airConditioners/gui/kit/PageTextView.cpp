/*
 * Draws a laid-out document in a scroll area and turns mouse and key input into selection,
 * scrolling and link signals. setPage() takes ownership of each document and resets or rebuilds
 * what refers to the old one. Text positions and viewport points are converted with offset(),
 * which is simply the scroll bars' values, so moving a bar changes what every later hit test and
 * painting sees. The list of links is built on first use and lasts until the next setPage(). The
 * selection and the reached link share one highlight, so input that sets one clears the other.
 */
#include "PageTextView.h"

#include "PageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTextDocumentFragment>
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
    // Moves without a button pressed arrive too, which mouseMoveEvent() needs to change the cursor
    // over links.
    viewport()->setMouseTracking(true);
    clear();
}

// Defined here, where PageDocument is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
PageTextView::~PageTextView() = default;

qreal PageTextView::layoutWidth() const
{
    // The geometry, not the viewport's: a hidden view's viewport is sized only once shown.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A contents width of 400 with a bar of 16 gives 384; a view narrower than its bar gives 1,
    // not zero or less.
    return std::max(1, contentsRect().width() - bar);
}

void PageTextView::setPage(std::unique_ptr<PageDocument> page, bool keepPlace)
{
    // Read before updateScrollBars(), whose new ranges may clamp the values.
    const QPoint place(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The same page laid out again keeps its selection and the link reached; another drops them.
    const bool sameText = keepPlace && m_page && page && m_page->characterCount() == page->characterCount();
    // Kept as plain numbers, since a cursor belongs to its document and cannot be carried over to
    // the new one.
    const int anchor = m_selection.anchor();
    const int position = m_selection.position();
    const bool selected = sameText && m_selection.hasSelection();
    // Let go before the next line destroys the document it points into.
    m_selection = QTextCursor();
    m_page = std::move(page);
    m_links.clear();
    m_linksFound = false;
    if (selected) {
        m_selection = QTextCursor(m_page.get());
        // Anchor first, then position, so that a backward selection keeps its direction: anchor 20
        // and position 5 still select 5 to 20, with the moving end at 5.
        m_selection.setPosition(anchor);
        m_selection.setPosition(position, QTextCursor::KeepAnchor);
    }
    if (!sameText)
        m_focusedLink = -1;
    updateScrollBars();
    // Only after the ranges are set, as setValue() clamps to them: a place past the end of a
    // shorter page becomes its end.
    horizontalScrollBar()->setValue(keepPlace ? place.x() : 0);
    verticalScrollBar()->setValue(keepPlace ? place.y() : 0);
    viewport()->update();
}

// Shows an empty page rather than none: painting, resizing and hit testing use m_page without a
// null check, which is also why the constructor ends with this call.
void PageTextView::clear()
{
    PageDocument::Request empty;
    empty.content = QString();
    empty.isHtml = false;
    empty.font = font();
    empty.width = layoutWidth();
    setPage(PageDocument::layOut(empty));
}

// The view keeps ownership; the pointer is good only until the next setPage() or clear().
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

// A document 1000.4 high in a view of 600 gives a range of 0 to 401, the fraction rounded up so
// that the last line can be reached. One that fits gives 0 to 0, and the bar hides.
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
    // The selection, and the link reached with the keys, drawn as selected text is.
    QTextCharFormat marked;
    marked.setBackground(palette().brush(QPalette::Highlight));
    marked.setForeground(palette().brush(QPalette::HighlightedText));
    QList<QAbstractTextDocumentLayout::Selection> selections;
    if (m_selection.hasSelection())
        selections.push_back({m_selection, marked});
    // The index can outlive its list, as setPage() may keep it for a new document, so it is
    // checked against the current links. It is kept without the focus but not drawn.
    if (hasFocus() && m_focusedLink >= 0 && m_focusedLink < links().size()) {
        QTextCursor link(m_page.get());
        link.setPosition(links()[m_focusedLink].start);
        link.setPosition(links()[m_focusedLink].end, QTextCursor::KeepAnchor);
        selections.push_back({link, marked});
    }
    // The painter is in document coordinates by now, so the exposed area is moved into them:
    // scrolled down by 300, a strip from 0 to 50 asks for 300 to 350.
    m_page->draw(painter, QRectF(event->rect()).translated(shift), palette(), selections);
}

void PageTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // layoutWidth() leaves room for the bar whether it shows or not, so the bar's coming or going
    // does not emit this. Otherwise a new layout could toggle the bar and set off the next one.
    if (!qFuzzyCompare(layoutWidth(), m_page->layoutWidth()))
        emit layoutWidthChanged();
}

void PageTextView::scrollContentsBy(int, int)
{
    // Nothing needs moving here: paintEvent() reads the scroll bars' new values itself.
    viewport()->update();
}

QString PageTextView::anchorAt(const QPoint& viewportPoint) const
{
    return m_page->documentLayout()->anchorAt(QPointF(viewportPoint) + offset());
}

int PageTextView::positionAt(const QPoint& viewportPoint) const
{
    // hitTest() answers -1 when it finds no position; 0 is one that a cursor can take.
    return std::max(0, m_page->documentLayout()->hitTest(QPointF(viewportPoint) + offset(), Qt::FuzzyHit));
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
    // A finger's drag scrolls the page; the mouse's selects its text.
    const QPointingDevice* device = event->pointingDevice();
    // A press without a known device counts as the mouse's.
    m_selecting = !device || device->type() != QInputDevice::DeviceType::TouchScreen;
    m_selection = QTextCursor(m_page.get());
    // Even a plain click leaves the cursor here with nothing selected, and linkFromPlace() starts
    // from it at the next Tab.
    m_selection.setPosition(positionAt(m_pressedAt));
    // One highlight at a time: a press starts from its own place, not from the link reached.
    m_focusedLink = -1;
    viewport()->update();
    event->accept();
}

void PageTextView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_pressed) {
        viewport()->setCursor(anchorAt(at).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        return;
    }
    // Once set, this holds until the release, so coming back to the starting point does not turn a
    // drag into a tap.
    if (!m_dragging && (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging && m_selecting) {
        // Past the view's edge, the page scrolls on under the mouse.
        const QRect view = viewport()->rect();
        // The overshoot is the step: a pointer 30 below the edge scrolls 30 further with each move
        // event.
        if (at.y() < view.top())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + at.y() - view.top());
        else if (at.y() > view.bottom())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + at.y() - view.bottom());
        if (at.x() < view.left())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.x() - view.left());
        else if (at.x() > view.right())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.x() - view.right());
        // After the scrolling, because positionAt() uses the new offset to find the text under the
        // pointer.
        m_selection.setPosition(positionAt(at), QTextCursor::KeepAnchor);
        viewport()->update();
    } else if (m_dragging) {
        // The page follows the finger: 15 up gives -15 here, which raises the scroll value by 15.
        // The last point starts at the press, so the distance that began the drag is not lost.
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
    // The press is over before any signal goes out, so a slot that sets another page finds no
    // press or drag still pending.
    m_pressed = false;
    const bool tapped = !m_dragging;
    m_dragging = false;
    event->accept();
    if (!tapped)
        return;
    const QString pressed = anchorAt(m_pressedAt);
    // Both ends must lie on the same address: a press on one link released on a neighbouring one
    // follows neither.
    if (!pressed.isEmpty() && pressed == anchorAt(event->position().toPoint()))
        emit anchorClicked(QUrl(pressed));
}

void PageTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_selection = QTextCursor(m_page.get());
        // With everything selected, no link lies after the selection or before it, so the next Tab
        // or Shift+Tab leaves the view.
        m_selection.select(QTextCursor::Document);
        m_focusedLink = -1;
        viewport()->update();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_focusedLink >= 0 &&
        m_focusedLink < links().size()) {
        event->accept();
        // The QUrl is made before the signal is sent, so a slot may replace the page and its list
        // of links.
        emit anchorClicked(QUrl(links()[m_focusedLink].address));
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PageTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Reached with Tab from outside: the first link (the last one with Shift+Tab).
    if (m_focusedLink < 0 && !links().isEmpty()) {
        // Focus gained in other ways, such as by a click, marks no link.
        if (event->reason() == Qt::TabFocusReason)
            focusLink(0);
        else if (event->reason() == Qt::BacktabFocusReason)
            focusLink(int(links().size()) - 1);
    }
    viewport()->update();
}

bool PageTextView::focusNextPrevChild(bool next)
{
    const int count = int(links().size());
    // With three links and the last one (2) reached, Tab gives 3, the count, and the focus moves
    // on. A page without links gives 0 or -1, which is out of range as well.
    const int target = m_focusedLink < 0 ? linkFromPlace(next) : m_focusedLink + (next ? 1 : -1);
    if (!hasFocus() || target < 0 || target >= count) {
        // Past the last link (or before the first), the focus goes on to the next widget.
        m_focusedLink = -1;
        viewport()->update();
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
    focusLink(target);
    return true;
}

const QList<PageTextView::Link>& PageTextView::links() const
{
    if (m_linksFound)
        return m_links;
    // A flag, not the list's being empty, tells that the search is done, so a page without links
    // is not walked again at each request.
    m_linksFound = true;
    for (QTextBlock block = m_page->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int start = fragment.position();
            // Fragments at 10 to 14 and 14 to 20 with one address become a single link of 10 to
            // 20. In different paragraphs they stay apart, as the paragraph's end takes a position
            // of its own.
            const int end = start + fragment.length();
            // One link may be written in several formats.
            if (!m_links.isEmpty() && m_links.back().address == format.anchorHref() && m_links.back().end == start)
                m_links.back().end = end;
            else
                m_links.push_back({start, end, format.anchorHref()});
        }
    }
    return m_links;
}

int PageTextView::linkFromPlace(bool next) const
{
    const int count = int(links().size());
    // The cursor is null until a press or Ctrl+A sets it on this page.
    if (m_selection.isNull())
        return next ? 0 : count - 1;
    // From where the mouse left the text, as a desktop text view goes on from its cursor: the
    // first link after the selection, or with Shift+Tab the last one before it.
    if (next) {
        const int from = m_selection.selectionEnd();
        // With links at 10 to 20 and 30 to 40 and a click at 15, Tab reaches the second. Shift+Tab
        // finds none, since the first ends after 15, and the result is -1.
        for (int i = 0; i < count; ++i)
            if (links()[i].start >= from)
                return i;
        return count;
    }
    const int from = m_selection.selectionStart();
    for (int i = count - 1; i >= 0; --i)
        if (links()[i].end <= from)
            return i;
    return -1;
}

void PageTextView::focusLink(int index)
{
    // One highlight at a time: the link reached takes the place of the selection, as in a
    // desktop text view.
    m_selection.clearSelection();
    m_focusedLink = index;
    // Reads m_links directly, so links() must have been called for this page and the index must be
    // within it; the callers here see to both.
    revealRange(m_links[index].start, m_links[index].end);
    viewport()->update();
}

void PageTextView::revealRange(int start, int end)
{
    QTextCursor from(m_page.get());
    from.setPosition(start);
    QTextCursor to(m_page.get());
    to.setPosition(end);
    // These are viewport coordinates, so their distances from the view's edges are the amounts to
    // scroll.
    const QRect first = cursorRect(from);
    const QRect last = cursorRect(to);
    if (first.isNull() || last.isNull())
        return;
    const QRect view = viewport()->rect();
    // The end into view, and the start where both do not fit.
    int down = std::max(0, last.bottom() - view.bottom());
    // In a view of 0 to 599, a link ending at 719 needs 120. One from 100 to 899 would need 300,
    // which pushes its start to -200, so it scrolls by 100 and the start is at the top. A link
    // above the view gets a negative amount.
    if (first.top() - down < view.top())
        down = first.top() - view.top();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + down);
    // Sideways only the start of the range is brought into view.
    if (first.left() < view.left())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + first.left() - view.left());
    else if (first.left() > view.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + first.left() - view.right());
}

QString PageTextView::selectedText() const
{
    // Through the fragment, as QTextCursor::selectedText() gives paragraph ends as U+2029 and not
    // as newlines.
    QString text = m_selection.selection().toPlainText();
    // The places to break given to long words are no part of the page's text.
    text.remove(QChar(0x200B));
    return text;
}

QString PageTextView::focusedLink() const
{
    return m_focusedLink >= 0 && m_focusedLink < links().size() ? links()[m_focusedLink].address : QString();
}

void PageTextView::copySelection() const
{
    // Without a selection the clipboard keeps what it had.
    if (m_selection.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QRect PageTextView::cursorRect(const QTextCursor& cursor) const
{
    const QTextBlock block = cursor.block();
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    // A null cursor has no valid block and ends here too, as does one from a page since replaced,
    // whose positions mean nothing in this one.
    if (!layout || cursor.document() != m_page.get())
        return {};
    // The layout counts from the start of its block: position 120 in a block that starts at 100 is
    // 20.
    const int position = cursor.position() - block.position();
    const QTextLine line = layout->lineForTextPosition(position);
    if (!line.isValid())
        return {};
    const QRectF blockRect = m_page->documentLayout()->blockBoundingRect(block);
    // The block's rectangle and the layout's bounding rectangle share a corner, so the difference
    // is the point that the line positions are counted from, moved here into the viewport.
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
            // The rectangle's top is relative to the viewport: scrolled to 200 with the anchor at
            // 350, the new value is 550. Near the page's end the bar clamps it, and the anchor
            // stays below the top. The first match in the text wins; without one nothing scrolls.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(at).top());
            return;
        }
    }
}
