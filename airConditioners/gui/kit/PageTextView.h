#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QTextCursor>
#include <QUrl>

#include <memory>

class PageDocument;
class QTextDocument;

// Shows a page's text document that was laid out elsewhere (PageDocument), without laying it
// out again: it only draws the lines that are in view and scrolls. A tap on a link (a press
// and release without a drag between) reports the link. A drag of the mouse selects text
// (scrolling on at the view's edges), which Ctrl+C copies; Ctrl+A selects it all. A drag of a
// finger scrolls the page; the wheel, the keys and the scroll bar scroll too. Tab and Shift+Tab
// go from link to link (the link reached is drawn marked and scrolled into view; past the last
// one, the focus leaves the view) and Return follows the link reached as a tap does. One of the
// two is drawn at a time: a link reached ends the selection (Tab goes on from the selection, as
// from a cursor), and a press or Ctrl+A lets the link go. The text
// is laid out narrower than the view by the room of the vertical scroll bar, so that the bar
// may come and go without a new layout. When the view's width changes, it says so: the owner
// lays the page out again.
class PageTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageTextView(QWidget* parent = nullptr);
    ~PageTextView() override;

    // The width a page for this view is laid out in.
    qreal layoutWidth() const;
    // Shows the document from the top, or, when keepPlace, where the last one was scrolled to
    // (the same page laid out again).
    void setPage(std::unique_ptr<PageDocument> page, bool keepPlace = false);
    void clear();

    QTextDocument* document() const;
    QString toPlainText() const;
    // The style sheet the pages shown here are laid out with before their own.
    QString defaultStyleSheet() const { return m_defaultStyleSheet; }
    void setDefaultStyleSheet(const QString& sheet) { m_defaultStyleSheet = sheet; }
    // Where the cursor's position is drawn, in the viewport's coordinates; empty when it is not
    // laid out.
    QRect cursorRect(const QTextCursor& cursor) const;
    // Scrolls the anchor of that name to the top.
    void scrollToAnchor(const QString& name);
    // The text selected (as copied), and the address of the link reached with the keys; empty
    // when there is none.
    QString selectedText() const;
    QString focusedLink() const;

signals:
    void anchorClicked(const QUrl& link);
    void layoutWidthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A link of the page: where its text runs, and where it leads.
    struct Link {
        int start = 0;
        int end = 0;
        QString address;
    };
    QPointF offset() const;
    QString anchorAt(const QPoint& viewportPoint) const;
    // The position in the text nearest to the point.
    int positionAt(const QPoint& viewportPoint) const;
    void updateScrollBars();
    const QList<Link>& links() const;
    // The link Tab (next) or Shift+Tab reaches when none is reached yet: from the place the
    // mouse left in the text; -1 or the link count when there is none on that side.
    int linkFromPlace(bool next) const;
    // Marks the link; the selection ends.
    void focusLink(int index);
    void copySelection() const;
    // Scrolls as little as brings the text from start to end into view.
    void revealRange(int start, int end);

    std::unique_ptr<PageDocument> m_page;
    QString m_defaultStyleSheet;
    QPoint m_pressedAt;
    QPoint m_lastDragPoint;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_selecting = false;
    QTextCursor m_selection;
    // Found when first asked for.
    mutable QList<Link> m_links;
    mutable bool m_linksFound = false;
    int m_focusedLink = -1;
};
