#pragma once

#include "PdfDocumentReader.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSizeF>

#include <utility>

// The web view's pane of a PDF document: the pages the reader process drew, one under the
// other. Fitted to the width, a page takes the pane's width (wider when the reader drew it
// wider, so that its letters read); otherwise a page shows at its size in points. The pane
// shows no scroll bars, as on the phone: the wheel scrolls (sideways too, on a wheel or pad that
// turns sideways), the mouse drags the pages along, and the arrow keys move them.
//
// The pages are read larger as a pinch would: Ctrl with the wheel in steps, a double click
// between the laid-out size and twice it. A zoom keeps the reading place (the part of the
// document at the pane's top left stays there) and shows the pictures it has, enlarged, at
// once; for pages fitted to the width, the reader then draws the pages in and next to the view
// again at the new size, off this thread as every drawing, and those replace the enlarged ones,
// sharp. One such drawing runs at
// a time; when it ends, the pane asks for what it shows then (the newest zoom and place), and
// an answer for a zoom no longer shown is dropped. Main thread only.
class PdfPagesView : public QScrollArea {
    Q_OBJECT
public:
    struct Page {
        QSizeF pointSize;
        QImage picture;
    };

    explicit PdfPagesView(QWidget* parent = nullptr);
    ~PdfPagesView() override;

    // How a pane of the widget's width has its pages drawn: at its width in the screen's pixels,
    // the body text's letters at least the least readable size high.
    static PdfDocumentReader::Rendering renderingFor(const QWidget* pane);

    // Shows the pages, drawn from the document as asked; a zoom has the pages drawn again from
    // it. Without the document, a zoom only enlarges the pictures.
    void setPages(QList<Page> pages, const QByteArray& document = {}, const PdfDocumentReader::Rendering& rendering = {});
    void clear() { setPages({}); }
    int pageCount() const { return int(m_pages.size()); }
    void setFitsToWidth(bool fits);
    bool fitsToWidth() const { return m_fitsToWidth; }
    // Where page i shows in the pane's content, in points.
    QRectF pageRect(int page) const;
    // How much larger than laid out the pages show (1 to kMaxZoom); new pages start at 1.
    double zoom() const { return m_zoom; }
    // Enlarges the pages, keeping the reading place.
    void setZoom(double zoom);
    // The zoom page i's picture was drawn for: the zoom shown once its sharp drawing is in.
    double pictureZoom(int page) const;
    // A drawing of pages at a zoom is under way.
    bool isDrawing() const { return m_drawing != nullptr; }

    static constexpr double kMaxZoom = PdfReaderProtocol::kMostZoom;
    static constexpr double kZoomStep = 1.25;
    static constexpr double kDoubleClickZoom = 2;
    // The pages drawn sharp at a zoom: those in view and the page before and after, no more.
    static constexpr int kMostSharpPages = 4;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Content;
    void layoutPages();
    // Page i's size at zoom 1, in points.
    QSizeF laidOutSize(int page) const;
    // The page holding the content point, and where in it (0 to 1 of its size).
    std::pair<int, QPointF> placeOf(const QPointF& contentPoint) const;
    // The first and the last page to have sharp at the zoom: in view, and one either side.
    std::pair<int, int> pagesNearView() const;
    // Asks the reader for the pages near the view at the zoom, unless they are in or a
    // drawing is under way (whose end asks again).
    void drawSharpPages();
    void sharpPagesDrawn(quint64 stamp, const PdfDocumentReader::Rendering& rendering, const PdfDocumentReader::Result& result);
    void drawPage(QPainter& painter, int page) const;

    QList<Page> m_pages;
    QList<QRectF> m_rects;
    bool m_fitsToWidth = true;
    double m_zoom = 1;
    QByteArray m_document;
    PdfDocumentReader::Rendering m_rendering;
    // Pages drawn at m_sharpZoom, by page.
    QHash<int, QImage> m_sharp;
    double m_sharpZoom = 1;
    // A zoom the reader could not draw: not asked again.
    double m_failedZoom = 0;
    QPointer<PdfDocumentReader> m_drawing;
    // Names the pages shown: a drawing asked for others is dropped.
    quint64 m_stamp = 0;
    QPoint m_dragFrom;
    bool m_dragging = false;
    Content* m_content;
};
