#pragma once

#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QSizeF>

// The web view's pane of a PDF document: the pages the reader process rendered, one under the
// other, scrolled vertically. Fitted to the width, each page takes the pane's width; otherwise
// a page shows at its size in points.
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Content;
    void layoutPages();

    QList<Page> m_pages;
    QList<QRectF> m_rects;
    bool m_fitsToWidth = true;
    Content* m_content;
};
