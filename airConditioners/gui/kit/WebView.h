#pragma once

#include "PageDocument.h"
#include "PageJudge.h"
#include "View.h"

#include "network/SafeHtml.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class PageTextView;
class PageWorker;
class PdfDocumentReader;
class PdfPagesView;
class QTimer;
class WebView;

// Why a load failed.
struct WebLoadError {
    enum class Kind {
        BadAddress,   // not an absolute http or https address
        Network,      // no connection, a time-out, an HTTP error status or a page over the size cap
        Unsupported,  // neither a web page, plain text nor a PDF document
        BadDocument,  // a PDF document that cannot be read, or not within the bound of time
        TooLarge,     // a page too large or too deeply built to show; a notice shows instead
    };
    Kind kind = Kind::Network;
    QString description;
};

// The hooks of a web view's loads; all optional. Every started load ends in exactly one of
// finish or failure, unless stopLoading() or another load came first.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView*) {}
    virtual void webViewDidFinishLoad(WebView*) {}
    virtual void webViewDidFailLoadWithError(WebView*, const WebLoadError&) {}
};

// A web view that runs no scripts: a page is fetched with the app's own HTTP client (http and
// https only, no redirects, on a worker) and shown by its kind: HTML and plain text are read on
// the view's own thread (PageWorker: one job at a time, let go when the page is left), judged by
// the page reader process (PageJudge: laid out and drawn whole there first, under bounds of
// processor time), then laid out on the view's thread at the view's width and font and drawn by
// the text view; PDF documents are rendered page by page by the reader process
// (PdfDocumentReader), which is given up when it takes longer than its bound. A page past the
// layout's bounds shows as its plain text, one whose text is past them too, or whose layout
// takes longer than its bound, shows a notice instead. Pictures of a page come only from http and
// https addresses and only through the picture source the owner gives; without one, or for any
// other address, a picture shows nothing. A tapped link leaves the app through the URL opener
// when it is an http or https address and does nothing otherwise. While the URL cache is on,
// loads are answered from it and fill it: only a page that was shown whole is kept (not one shown
// as its plain text because it was too deep or too large as a page), and a kept copy that fails
// or is cut is dropped.
class WebView : public View {
    Q_OBJECT
public:
    enum class Content { None, Text, Pdf };
    // The name the reading of a page (decoding, reducing to its safe form) is noted under
    // (WorkThreads.h).
    static constexpr const char* kPageReadWork = "web page read";
    // The view's property that says what it shows, for tools that look at it from outside (a
    // benchmark's probe): "page", "text" (a page shown as its plain text), "notice", "pdf", or
    // empty.
    static constexpr const char* kShownAsProperty = "shownAs";
    // The name the layout of a page's text (to be drawn by the text view) is noted under.
    static constexpr const char* kPageLayoutWork = "web page layout";
    // The name the warm-up of the thread that is to lay a page out (on the view's own letters,
    // while the page is judged) is noted under.
    static constexpr const char* kPageWarmUpWork = "web page warm-up";
    // How long a page's layout may take before the notice of a page too large shows instead: one
    // the user can wait out (the layout's bounds keep a page's layout far shorter).
    static constexpr std::chrono::milliseconds kPageLayoutBound{10000};
    // Gets the picture at the address and calls done on the main thread with it (a null image
    // when there is none). The view calls it for http and https addresses only.
    using PictureSource = std::function<void(const QUrl& address, std::function<void(const QImage&)> done)>;

    explicit WebView(const QRectF& frame, QWidget* parent = nullptr);
    ~WebView() override;

    WebViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }
    void setPictureSource(PictureSource source) { m_pictureSource = std::move(source); }
    // A PDF document is scaled to the view's width; otherwise it shows at its own size.
    void setScalesPageToFit(bool scales);
    bool scalesPageToFit() const { return m_scalesPageToFit; }

    // Starts loading the address; a load still running is dropped without a callback.
    void loadRequest(const QUrl& url);
    // Shows the HTML (its safe form, read on the view's thread, as for a fetched page); relative
    // addresses in it are taken against the base address.
    void loadHTMLString(const QString& html, const QUrl& baseURL = {});
    // Drops the running load: none of its callbacks come any more.
    void stopLoading();
    bool isLoading() const { return m_loading; }
    // A PDF document of the running load is being read by the reader process.
    bool isReadingDocument() const;
    // The test hook of the time within which a page is read; zero restores the real bound.
    static void setPageReadBoundForTests(std::chrono::milliseconds bound);
    // The test hook of kPageLayoutBound; zero restores it.
    static void setPageLayoutBoundForTests(std::chrono::milliseconds bound);
    // The view's work on a page (reading, laying out) under way, or abandoned and still running.
    bool isWorkingOnPage() const;

    // What is shown, and where it came from.
    Content content() const { return m_content; }
    QUrl url() const { return m_url; }
    PageTextView* textView() const { return m_text; }
    // The pane of a PDF document (made with the first one); its page count and page text.
    PdfPagesView* pdfView() const { return m_pdfView; }
    int pdfPageCount() const { return int(m_pdfTexts.size()); }
    QString pdfPageText(int page) const;
    // The pictures of the shown page that arrived, by their resolved address.
    const QHash<QUrl, QImage>& pictures() const { return m_pictures; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void start(const QUrl& url);
    // Where a page's bytes came from: the URL cache's copy is dropped when it cannot be shown;
    // fetched bytes are kept once shown while the cache is on; given HTML is never kept.
    enum class Origin { Fetched, Cached, Given };
    void deliver(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType, Origin origin);
    void presentText(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType, bool isHtml,
                     Origin origin);
    void pageRead(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType, bool isHtml,
                  Origin origin, const SafeHtml::Result& reduced);
    // Ends the load with the notice of a page too large to show.
    void tooLargeToShow(const QUrl& url, Origin origin);
    void shown(const QUrl& url, const QByteArray& body, const QString& contentType, Origin origin);
    void notShown(const QUrl& url, Origin origin);
    void finish();
    void fail(WebLoadError::Kind kind, const QString& description);
    // Lays the page out on the view's thread and shows it once laid out; then runs shownThen with
    // how it was shown (the end of the load). What is shown until then stays.
    using LaidOutThen = std::function<void(PageDocument::Shown)>;
    void showText(const QString& text, bool isHtml, LaidOutThen shownThen);
    // Lays the page shown out again (a picture arrived, the width changed), once the layout
    // under way, if any, is done.
    void layOutAgain();
    struct PageText {
        QString text;
        bool isHtml = false;
        QUrl baseURL;  // its pictures' names are resolved against it
    };
    // Has the page reader judge the page, then lays it out as the verdict allows.
    void startLayout(const PageText& page);
    void judged(quint64 stamp, PageDocument::Request request, PageJudge::Verdict verdict);
    void layOutJudged(quint64 stamp, PageDocument::Request request);
    void cancelJudgement();
    void laidOut(quint64 stamp, std::unique_ptr<PageDocument> page);
    void layoutOverdue();
    void dropLayouts();
    void askForPicture(const QUrl& baseURL, const QUrl& name);
    // A notice in place of a page that cannot be shown.
    void showNotice(const QString& text);
    void showPdf(const QUrl& url, const QByteArray& bytes, const QString& contentType, Origin origin);
    void linkActivated(const QUrl& link);
    void clearPage();
    void clearPdf();

    WebViewDelegate* m_delegate = nullptr;
    PictureSource m_pictureSource;
    PageTextView* m_text;
    PdfPagesView* m_pdfView = nullptr;
    QList<QString> m_pdfTexts;
    QPointer<PdfDocumentReader> m_pdfReader;
    Content m_content = Content::None;
    QUrl m_url;
    QUrl m_baseURL;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_scalesPageToFit = true;
    QHash<QUrl, QImage> m_pictures;
    QSet<QUrl> m_pendingPictures;  // resolved addresses asked of the picture source
    // The text of the page shown and of the one being laid out to replace it; every layout
    // carries a stamp, and only the latest one asked is shown.
    PageText m_shownText;
    PageText m_nextText;
    quint64 m_layoutStamp = 0;
    quint64 m_judgement = 0;  // the page reader's ticket of the page being judged
    bool m_layoutPending = false;
    bool m_layOutAgain = false;
    LaidOutThen m_afterLayout;
    QTimer* m_layoutBound;
    // Destroyed first: its jobs' results never reach a view being taken down.
    std::unique_ptr<PageWorker> m_worker;
};
