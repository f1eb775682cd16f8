#pragma once

#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QSizeF>

// The web view's pane of a PDF document: the pages the reader process rendered, one under the
// other, scrolled vertically. Fitted to the width, each page takes the pane's width; otherwise
// a page shows at its size in points. The reader enlarges the pages as a pinch would:
// Ctrl with the mouse wheel in steps, a double click between the laid-out size and twice it.
class PdfPagesView : public QScrollArea {
    Q_OBJECT
public:
    struct Page {
        QSizeF pointSize;
        QImage picture;
    };

    explicit PdfPagesView(QWidget* parent = nullptr);

    void setPages(QList<Page> pages);
    void clear() { setPages({}); }
    int pageCount() const { return int(m_pages.size()); }
    void setFitsToWidth(bool fits);
    bool fitsToWidth() const { return m_fitsToWidth; }
    // Where page i shows in the pane's content, in points.
    QRectF pageRect(int page) const;
    // How much larger than laid out the pages show (1 to kMaxZoom); new pages start at 1.
    double zoom() const { return m_zoom; }
    // Enlarges the pages, keeping what shows at the anchor (pane coordinates) in its place.
    void setZoom(double zoom, const QPointF& anchor);

    static constexpr double kMaxZoom = 4;
    static constexpr double kZoomStep = 1.25;
    static constexpr double kDoubleClickZoom = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Content;
    void layoutPages();

    QList<Page> m_pages;
    QList<QRectF> m_rects;
    bool m_fitsToWidth = true;
    double m_zoom = 1;
    Content* m_content;
};
