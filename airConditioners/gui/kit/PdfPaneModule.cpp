// The PDF pane of the web view, on Qt PDF: built into libnorvo-air-pdf.so only (see PdfPane.h).
#include "PdfPane.h"

#include <QBuffer>
#include <QMetaObject>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPointer>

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
        m_document->close();
        m_bytes->close();
    }

    QString pageText(int page) { return page >= 0 && page < m_document->pageCount() ? m_document->getAllText(page).text() : QString(); }

private:
    void statusChanged()
    {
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
        document->setZoomMode(fit ? QPdfView::ZoomMode::FitToWidth : QPdfView::ZoomMode::Custom);
}

}  // extern "C"
