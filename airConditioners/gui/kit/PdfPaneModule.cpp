// The PDF pane of the web view, on Qt PDF: built into libnorvo-air-pdf.so only (see PdfPane.h).
#include "PdfPane.h"

#include <QBuffer>
#include <QMetaObject>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include <memory>

namespace {

// The document and the bytes it reads from live with the pane.
class DocumentPane final : public QPdfView {
public:
    explicit DocumentPane(QWidget* parent) : QPdfView(parent), m_document(new QPdfDocument(this)), m_bytes(new QBuffer(this))
    {
        setFrameShape(QFrame::NoFrame);
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        // As on the phone: no scroll bars, a finger or the wheel scrolls.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setDocument(m_document);
        connect(m_document, &QPdfDocument::statusChanged, this, [this] { statusChanged(); });
    }

    // The document goes first: closing, it tells the view, which must still be whole then.
    ~DocumentPane() override
    {
        m_loaded = nullptr;
        setDocument(nullptr);
        delete m_document;
    }

    void load(const QByteArray& bytes, PdfPane::Loaded loaded)
    {
        close();
        m_bytes->setData(bytes);
        m_bytes->open(QIODevice::ReadOnly);
        m_document->load(m_bytes);
        m_loaded = std::move(loaded);
        // The document may be read, or refused, at once; the answer still comes later.
        QMetaObject::invokeMethod(this, [this] { statusChanged(); }, Qt::QueuedConnection);
    }

    void close()
    {
        m_loaded = nullptr;
        m_textSpan = QRectF();
        m_document->close();
        m_bytes->close();
    }

    QString pageText(int page) { return page >= 0 && page < m_document->pageCount() ? m_document->getAllText(page).text() : QString(); }

    // Fitting the width means the written width: the pages' blank margins take no room of
    // the narrow screen, so that the text is as large as the screen allows.
    void setFitsWidth(bool fit)
    {
        m_fitsWidth = fit;
        applyZoom();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPdfView::resizeEvent(event);
        // Only a new width asks for a new zoom (a zoom never changes the width: no scroll bars).
        if (viewport()->width() != m_zoomedForWidth)
            applyZoom();
    }

private:
    // The pages looked at for the written width: enough for a help document, bounded for any.
    static constexpr int kPagesMeasured = 8;
    // Room kept beside the text, in the document's points.
    static constexpr double kTextPadding = 8;

    void measureText()
    {
        m_textSpan = QRectF();
        m_pageWidth = 0;
        const int pages = std::min(m_document->pageCount(), kPagesMeasured);
        for (int page = 0; page < pages; ++page) {
            m_pageWidth = std::max(m_pageWidth, double(m_document->pagePointSize(page).width()));
            const QRectF text = m_document->getAllText(page).boundingRectangle();
            if (!text.isEmpty())
                m_textSpan = m_textSpan.isNull() ? text : m_textSpan.united(text);
        }
    }

    void applyZoom()
    {
        m_zoomedForWidth = viewport()->width();
        const double available = viewport()->width() - documentMargins().left() - documentMargins().right();
        const double resolution = logicalDpiX() / 72.0;
        const double left = std::max(0.0, m_textSpan.left() - kTextPadding);
        const double right = std::min(m_pageWidth, m_textSpan.right() + kTextPadding);
        if (!m_fitsWidth || m_textSpan.isEmpty() || available <= 0 || resolution <= 0 || right <= left) {
            setZoomMode(m_fitsWidth ? QPdfView::ZoomMode::FitToWidth : QPdfView::ZoomMode::Custom);
            return;
        }
        const double factor = available / ((right - left) * resolution);
        setZoomMode(QPdfView::ZoomMode::Custom);
        setZoomFactor(factor);
        // The page's left margin scrolls out of sight; what is written starts at the left.
        horizontalScrollBar()->setValue(int(left * resolution * factor));
    }

    void statusChanged()
    {
        if (m_document->status() == QPdfDocument::Status::Ready && m_textSpan.isNull()) {
            measureText();
            applyZoom();
        }
        if (!m_loaded)
            return;
        const QPdfDocument::Status status = m_document->status();
        if (status != QPdfDocument::Status::Ready && status != QPdfDocument::Status::Error)
            return;
        PdfPane::Loaded loaded = std::move(m_loaded);
        m_loaded = nullptr;
        loaded(status == QPdfDocument::Status::Ready ? m_document->pageCount() : 0);
    }

    QPdfDocument* m_document;
    QBuffer* m_bytes;
    PdfPane::Loaded m_loaded;
    bool m_fitsWidth = true;
    QRectF m_textSpan;
    double m_pageWidth = 0;
    int m_zoomedForWidth = -1;
};

DocumentPane* pane(QWidget* widget)
{
    return dynamic_cast<DocumentPane*>(widget);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) QWidget* norvo_air_make_pdf_pane(QWidget* parent)
{
    return new DocumentPane(parent);
}

__attribute__((visibility("default"))) void norvo_air_load_pdf(QWidget* widget, const QByteArray& bytes, PdfPane::Loaded loaded)
{
    if (DocumentPane* document = pane(widget))
        document->load(bytes, std::move(loaded));
}

__attribute__((visibility("default"))) void norvo_air_close_pdf(QWidget* widget)
{
    if (DocumentPane* document = pane(widget))
        document->close();
}

__attribute__((visibility("default"))) QString norvo_air_pdf_page_text(QWidget* widget, int page)
{
    DocumentPane* document = pane(widget);
    return document ? document->pageText(page) : QString();
}

__attribute__((visibility("default"))) void norvo_air_pdf_fit_to_width(QWidget* widget, bool fit)
{
    if (DocumentPane* document = pane(widget))
        document->setFitsWidth(fit);
}

}  // extern "C"
