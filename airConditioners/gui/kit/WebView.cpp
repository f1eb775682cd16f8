#include "WebView.h"

#include "PageTextView.h"
#include "PageWorker.h"
#include "PdfDocumentReader.h"
#include "PdfPagesView.h"
#include "URLCache.h"
#include "URLOpener.h"
#include "WorkThreads.h"

#include "network/PageDownload.h"
#include "network/ReplyDecoder.h"
#include "network/SafeHtml.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QColor>
#include <QStringDecoder>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr const char* kPdfMagic = "%PDF-";
const QColor kNoticePanel(244, 246, 248);
const QColor kNoticeInk(48, 52, 58);
constexpr int kNoticePadding = 14;
// A page's text keeps this far from the view's edges, so it does not read against the
// screen's rim (the text engine's own 4 points put it against the edge).
constexpr double kPageMargin = 15;
// A view not laid out yet is judged as a screen of this size at least: the page reader draws a
// page screen after screen, and a screen of a point would make its every line a screen.
constexpr QSize kLeastJudgedScreen(240, 240);

std::atomic<long long>& pageReadBoundOverrideMs()
{
    static std::atomic<long long> ms{0};
    return ms;
}

std::atomic<long long>& pageLayoutBoundOverrideMs()
{
    static std::atomic<long long> ms{0};
    return ms;
}

bool isWebAddress(const QUrl& url)
{
    return URLOpener::canOpenURL(url);
}

QString mimeTypeOf(const QString& contentType)
{
    return contentType.section(';', 0, 0).trimmed().toLower();
}

QString decodedHtml(const QByteArray& body, const QString& contentType)
{
    if (!ReplyDecoder::charsetOf(contentType.toStdString()).empty()) {
        if (const auto text = ReplyDecoder::decode(body.toStdString(), contentType.toStdString()))
            return QString::fromStdString(*text);
    }
    // No charset in the header: the page's own declaration, else UTF-8.
    QStringDecoder decoder(QStringConverter::encodingForHtml(body).value_or(QStringConverter::Utf8));
    return decoder.decode(body);
}

}  // namespace

WebView::WebView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , m_text(new PageTextView(this))
    , m_layoutBound(new QTimer(this))
    , m_worker(std::make_unique<PageWorker>())
{
    m_layoutBound->setSingleShot(true);
    connect(m_layoutBound, &QTimer::timeout, this, [this] { layoutOverdue(); });
    m_text->setObjectName("webViewText");
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setStyleSheet("PageTextView { background: transparent; border: none; }");
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setGeometry(rect());
    m_text->setHidden(true);
    connect(m_text, &PageTextView::anchorClicked, this, [this](const QUrl& link) { linkActivated(link); });
    connect(m_text, &PageTextView::layoutWidthChanged, this, [this] { layOutAgain(); });
}

WebView::~WebView()
{
    cancelJudgement();
    m_worker->abandon();
}

void WebView::setScalesPageToFit(bool scales)
{
    m_scalesPageToFit = scales;
    if (m_pdfView)
        m_pdfView->setFitsToWidth(scales);
}

void WebView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    m_text->setGeometry(rect());
    if (m_pdfView)
        m_pdfView->setGeometry(rect());
}

void WebView::start(const QUrl& url)
{
    ++m_generation;
    // The last load's work is left: its page read or laid out is never shown.
    dropLayouts();
    m_loading = true;
    m_url = url;
    m_baseURL = url;
    if (m_delegate)
        m_delegate->webViewDidStartLoad(this);
}

void WebView::loadRequest(const QUrl& url)
{
    start(url);
    const quint64 generation = m_generation;
    if (!isWebAddress(url)) {
        Log::warn("%s: not an http or https address; nothing is loaded", __func__);
        QMetaObject::invokeMethod(this, [this, generation] {
            if (generation == m_generation)
                fail(WebLoadError::Kind::BadAddress, "not an http or https address");
        }, Qt::QueuedConnection);
        return;
    }
    URLCache& cache = URLCache::shared();
    if (cache.isEnabled()) {
        if (auto cached = cache.cachedResponseForURL(url)) {
            QMetaObject::invokeMethod(this, [this, generation, url, cached = std::move(*cached)] {
                deliver(generation, url, cached.data, cached.contentType, Origin::Cached);
            }, Qt::QueuedConnection);
            return;
        }
    }
    QPointer<WebView> self(this);
    GlobalQueue::async([self, generation, url, address = url.toString(QUrl::FullyEncoded).toStdString()] {
        auto result = std::make_shared<PageDownload::Result>(PageDownload::get(address));
        MainQueue::async([self, generation, url, result] {
            if (!self || generation != self->m_generation)
                return;
            if (!result->ok()) {
                const QString description = result->status == PageDownload::Status::HttpError
                                                ? QString("HTTP status %1").arg(result->httpStatus)
                                                : QString("the page could not be fetched");
                self->fail(WebLoadError::Kind::Network, description);
                return;
            }
            const QByteArray body = QByteArray::fromStdString(result->body);
            const QString contentType = QString::fromStdString(result->contentType);
            self->deliver(generation, url, body, contentType, Origin::Fetched);
        });
    });
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseURL)
{
    start(baseURL);
    presentText(m_generation, baseURL, html.toUtf8(), "text/html; charset=utf-8", true, Origin::Given);
}

bool WebView::isReadingDocument() const
{
    return m_pdfReader && m_pdfReader->isReading();
}

void WebView::setPageReadBoundForTests(std::chrono::milliseconds bound)
{
    pageReadBoundOverrideMs() = bound.count();
}

void WebView::setPageLayoutBoundForTests(std::chrono::milliseconds bound)
{
    pageLayoutBoundOverrideMs() = bound.count();
}

bool WebView::isWorkingOnPage() const
{
    return m_worker->isRunning();
}

void WebView::stopLoading()
{
    ++m_generation;
    m_loading = false;
    dropLayouts();
    delete m_pdfReader;
}

void WebView::deliver(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType, Origin origin)
{
    if (generation != m_generation)
        return;
    const QString mime = mimeTypeOf(contentType);
    if (mime == "application/pdf" || (mime.isEmpty() && body.startsWith(kPdfMagic))) {
        showPdf(url, body, contentType, origin);
        return;
    }
    if (mime == "text/html" || mime == "application/xhtml+xml" || (mime.isEmpty() && body.trimmed().startsWith('<'))) {
        presentText(generation, url, body, contentType, true, origin);
        return;
    }
    if (mime == "text/plain") {
        presentText(generation, url, body, contentType, false, origin);
        return;
    }
    Log::warn("%s: %s is not shown (%s)", __func__, qPrintable(url.toString()), qPrintable(mime));
    notShown(url, origin);
    fail(WebLoadError::Kind::Unsupported, "cannot show " + mime);
}

void WebView::presentText(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType,
                          bool isHtml, Origin origin)
{
    // The page is decoded and reduced to what the text view draws on the view's thread, under the
    // reader's caps; only its safe form, or its plain text, reaches the text view.
    SafeHtml::Limits limits;
    if (const long long overrideMs = pageReadBoundOverrideMs(); overrideMs > 0)
        limits.timeBound = std::chrono::milliseconds(overrideMs);
    WebView* self = this;  // only used by the delivery, which comes while the view lives
    m_worker->run([self, generation, url, body, contentType, isHtml, origin, limits]() -> PageWorker::Result {
        WorkThreads::note(kPageReadWork);
        auto reduced = std::make_shared<SafeHtml::Result>();
        if (std::size_t(body.size()) > limits.maxInputBytes) {
            reduced->status = SafeHtml::Status::TooLarge;
        } else {
            const std::string text = decodedHtml(body, contentType).toStdString();
            if (isHtml) {
                *reduced = SafeHtml::reduce(text, limits);
            } else if (text.size() <= limits.maxTextBytes) {
                reduced->status = SafeHtml::Status::Text;
                reduced->text = SafeHtml::withWordBreaks(text);
            }
        }
        return {[self, generation, url, body, contentType, isHtml, origin, reduced] {
                    self->pageRead(generation, url, body, contentType, isHtml, origin, *reduced);
                },
                nullptr};
    });
}

void WebView::pageRead(quint64 generation, const QUrl& url, const QByteArray& body, const QString& contentType,
                       bool isHtml, Origin origin, const SafeHtml::Result& reduced)
{
    if (generation != m_generation)
        return;
    // A page shown as its plain text was cut: keeping it would show the cut page again at every
    // visit, rather than the page once the service serves a readable one.
    const bool whole = reduced.status == SafeHtml::Status::Html || !isHtml;
    // The load ends once its page is laid out and shown.
    auto ended = [this, url, body, contentType, origin, whole](PageDocument::Shown shownAs) {
        if (shownAs == PageDocument::Shown::Nothing) {
            tooLargeToShow(url, origin);
            return;
        }
        if (!whole || shownAs == PageDocument::Shown::PlainText) {
            notShown(url, origin);
            finish();
            return;
        }
        shown(url, body, contentType, origin);
    };
    switch (reduced.status) {
    case SafeHtml::Status::Html:
        showText(QString::fromStdString(reduced.html), true, ended);
        break;
    case SafeHtml::Status::Text:
        showText(QString::fromStdString(reduced.text), false, ended);
        break;
    case SafeHtml::Status::TooLarge:
    case SafeHtml::Status::TimedOut:
        tooLargeToShow(url, origin);
        break;
    }
}

void WebView::tooLargeToShow(const QUrl& url, Origin origin)
{
    Log::warn("WebView: %s is too large or too complex to show", qPrintable(url.toString()));
    notShown(url, origin);
    showNotice(QString::fromStdString(LocalizedStrings::text("pageTooLarge")));
    fail(WebLoadError::Kind::TooLarge, "the page is too large or too complex to show");
}

void WebView::shown(const QUrl& url, const QByteArray& body, const QString& contentType, Origin origin)
{
    if (origin == Origin::Fetched && URLCache::shared().isEnabled())
        URLCache::shared().storeCachedResponse(url, {body, contentType});
    finish();
}

void WebView::notShown(const QUrl& url, Origin origin)
{
    // A kept copy that cannot be shown would fail again at every visit: the next one fetches.
    if (origin == Origin::Cached)
        URLCache::shared().removeCachedResponseForURL(url);
}

void WebView::finish()
{
    m_loading = false;
    if (m_delegate)
        m_delegate->webViewDidFinishLoad(this);
}

void WebView::fail(WebLoadError::Kind kind, const QString& description)
{
    m_loading = false;
    if (m_delegate)
        m_delegate->webViewDidFailLoadWithError(this, {kind, description});
}

void WebView::clearPdf()
{
    m_pdfTexts.clear();
    delete m_pdfReader;
    if (m_pdfView) {
        m_pdfView->clear();
        m_pdfView->setHidden(true);
    }
}

void WebView::clearPage()
{
    dropLayouts();
    m_pictures.clear();
    m_pendingPictures.clear();
    m_text->clear();
    m_shownText = {};
    clearPdf();
    m_content = Content::None;
    setProperty(kShownAsProperty, QString());
}

void WebView::showText(const QString& text, bool isHtml, LaidOutThen shownThen)
{
    // The page shown stays until its successor is laid out; the pictures are the new page's.
    dropLayouts();
    m_pictures.clear();
    m_pendingPictures.clear();
    m_nextText = {text, isHtml, m_baseURL};
    m_afterLayout = std::move(shownThen);
    startLayout(m_nextText);
}

void WebView::layOutAgain()
{
    if (m_layoutPending) {
        m_layOutAgain = true;
        return;
    }
    if (m_content == Content::Text)
        startLayout(m_shownText);
}

void WebView::dropLayouts()
{
    ++m_layoutStamp;
    m_layoutPending = false;
    m_layOutAgain = false;
    m_afterLayout = nullptr;
    m_layoutBound->stop();
    cancelJudgement();
    m_worker->abandon();
}

void WebView::cancelJudgement()
{
    if (m_judgement != 0)
        PageJudge::shared().cancel(std::exchange(m_judgement, 0));
}

void WebView::startLayout(const PageText& page)
{
    const quint64 stamp = ++m_layoutStamp;
    m_layoutPending = true;
    PageDocument::Request request;
    request.content = page.text;
    request.isHtml = page.isHtml;
    request.font = m_text->font();
    request.width = m_text->layoutWidth();
    request.defaultStyleSheet = m_text->defaultStyleSheet();
    request.margin = kPageMargin;
    request.baseURL = page.baseURL;
    request.pictures = m_pictures;
    request.ink = m_text->palette().color(QPalette::Text);
    // The text engine of this process never sees a page the reader has not laid out and drawn
    // within its bounds: past them, no count of what a page asks for would stop it.
    cancelJudgement();
    m_judgement = PageJudge::shared().judge(request, size().expandedTo(kLeastJudgedScreen), devicePixelRatioF(),
                                            [this, stamp, request](PageJudge::Verdict verdict) mutable {
                                                m_judgement = 0;
                                                judged(stamp, std::move(request), verdict);
                                            });
    // Meanwhile the thread that lays the page out once it is cleared gets its text engine ready
    // on the view's own letters, as the reader's threads did before the page came.
    m_worker->prepare([sample = PageDocument::warmUp(request)] {
        WorkThreads::note(kPageWarmUpWork);
        PageDocument::layOut(sample);
    });
}

void WebView::judged(quint64 stamp, PageDocument::Request request, PageJudge::Verdict verdict)
{
    if (stamp != m_layoutStamp)
        return;
    switch (verdict) {
    case PageJudge::Verdict::AsPlainText:
        request.plainTextOnly = true;
        [[fallthrough]];
    case PageJudge::Verdict::AsPage:
        layOutJudged(stamp, std::move(request));
        return;
    case PageJudge::Verdict::Refused:
    case PageJudge::Verdict::NotJudged:
        break;
    }
    m_worker->letPreparedGo();
    m_layoutPending = false;
    m_layOutAgain = false;
    // A new page ends in the notice; the page shown, laid out again (with its pictures, at a new
    // width), stays as it was.
    if (const LaidOutThen ended = std::exchange(m_afterLayout, nullptr))
        ended(PageDocument::Shown::Nothing);
}

void WebView::layOutJudged(quint64 stamp, PageDocument::Request request)
{
    const long long boundMs = pageLayoutBoundOverrideMs();
    m_layoutBound->start(boundMs > 0 ? std::chrono::milliseconds(boundMs) : kPageLayoutBound);
    // The text engine may take a second over a page within the layout's bounds: the page is laid
    // out on the view's own thread and handed over laid out whole, so the text view only draws it.
    WebView* self = this;  // only used by the delivery, which comes while the view lives
    m_worker->run([self, stamp, request = std::move(request)]() -> PageWorker::Result {
        WorkThreads::note(kPageLayoutWork);
        auto page = std::make_shared<std::unique_ptr<PageDocument>>(PageDocument::layOut(request));
        QObject* made = page->get();
        return {[self, stamp, page] { self->laidOut(stamp, std::move(*page)); }, made};
    });
}

void WebView::laidOut(quint64 stamp, std::unique_ptr<PageDocument> page)
{
    // A layout asked later (another page, another width) replaces this one.
    if (stamp != m_layoutStamp)
        return;
    m_layoutBound->stop();
    m_layoutPending = false;
    const LaidOutThen ended = std::exchange(m_afterLayout, nullptr);
    const bool samePage = !ended;
    if (page->shown() == PageDocument::Shown::Nothing) {
        m_layOutAgain = false;
        // The page shown laid out again (with its pictures) came out past the bounds: it stays
        // as it was.
        if (ended)
            ended(PageDocument::Shown::Nothing);
        return;
    }
    if (!samePage) {
        clearPdf();
        m_shownText = m_nextText;
    }
    const bool again = m_layOutAgain || !qFuzzyCompare(page->layoutWidth(), m_text->layoutWidth());
    m_layOutAgain = false;
    const QList<QUrl> missing = page->missingPictures();
    const PageDocument::Shown shownAs = page->shown();
    m_text->setPage(std::move(page), samePage);
    m_text->setHidden(false);
    m_content = Content::Text;
    setProperty(kShownAsProperty, shownAs == PageDocument::Shown::Page ? "page" : "text");
    for (const QUrl& name : missing)
        askForPicture(m_shownText.baseURL, name);
    if (ended)
        ended(shownAs);
    if (again && stamp == m_layoutStamp && !m_layoutPending)
        startLayout(m_shownText);
}

void WebView::layoutOverdue()
{
    if (!m_layoutPending)
        return;
    Log::warn("WebView: a page's layout took longer than its bound; it is left");
    const LaidOutThen ended = std::exchange(m_afterLayout, nullptr);
    dropLayouts();
    if (ended)
        ended(PageDocument::Shown::Nothing);
}

void WebView::showNotice(const QString& text)
{
    // The view is transparent and knows nothing of what lies behind it (the About page's is
    // dark): the notice brings its own light panel and dark ink, so it reads on any backdrop.
    const QString html = QString("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"%1\" bgcolor=\"%2\">"
                                 "<tr><td align=\"center\"><font color=\"%3\">%4</font></td></tr></table>")
                             .arg(kNoticePadding)
                             .arg(kNoticePanel.name(), kNoticeInk.name(), text.toHtmlEscaped());
    // The app's own few words: laid out here, shown at once.
    clearPage();
    m_shownText = {html, true, QUrl()};
    PageDocument::Request request;
    request.content = html;
    request.font = m_text->font();
    request.width = m_text->layoutWidth();
    m_text->setPage(PageDocument::layOut(request));
    m_text->setHidden(false);
    m_content = Content::Text;
    setProperty(kShownAsProperty, "notice");
}

void WebView::showPdf(const QUrl& url, const QByteArray& bytes, const QString& contentType, Origin origin)
{
    clearPage();
    m_text->setHidden(true);
    if (!m_pdfView) {
        m_pdfView = new PdfPagesView(this);
        m_pdfView->setObjectName("webViewPdf");
        m_pdfView->setGeometry(rect());
        m_pdfView->setFitsToWidth(m_scalesPageToFit);
        m_pdfView->setHidden(true);
    }
    // The pages are drawn at the width they show, in the screen's pixels, and large enough to read.
    const PdfDocumentReader::Rendering rendering = PdfPagesView::renderingFor(this);
    auto* reader = new PdfDocumentReader(this);
    m_pdfReader = reader;
    const quint64 generation = m_generation;
    reader->read(bytes, rendering, [this, reader, generation, url, bytes, contentType, origin, rendering](const PdfDocumentReader::Result& result) {
        reader->deleteLater();
        m_pdfReader.clear();
        if (generation != m_generation)
            return;
        if (!result.ok()) {
            notShown(url, origin);
            // A document given up after its bound says so, rather than leaving a blank page.
            if (result.status == PdfDocumentReader::Status::TimedOut)
                showNotice(QString::fromStdString(LocalizedStrings::text("pageTooLarge")));
            fail(WebLoadError::Kind::BadDocument, result.status == PdfDocumentReader::Status::TimedOut
                                                      ? "the PDF document was not read in time"
                                                      : "the PDF document cannot be read");
            return;
        }
        QList<PdfPagesView::Page> pages;
        for (const PdfDocumentReader::Page& page : result.pages) {
            QImage picture = page.picture;
            picture.setDevicePixelRatio(devicePixelRatioF());
            pages.push_back({page.pointSize, picture});
            m_pdfTexts.push_back(page.text);
        }
        m_pdfView->setPages(std::move(pages), bytes, rendering);
        m_content = Content::Pdf;
        setProperty(kShownAsProperty, "pdf");
        m_pdfView->setHidden(false);
        shown(url, bytes, contentType, origin);
    });
}

QString WebView::pdfPageText(int page) const
{
    return m_content == Content::Pdf ? m_pdfTexts.value(page) : QString();
}

void WebView::askForPicture(const QUrl& baseURL, const QUrl& name)
{
    const QUrl address = baseURL.resolved(name);
    if (m_pictures.contains(address) || m_pendingPictures.contains(address) || !isWebAddress(address) || !m_pictureSource)
        return;
    m_pendingPictures.insert(address);
    QPointer<WebView> self(this);
    const quint64 generation = m_generation;
    m_pictureSource(address, [self, generation, address](const QImage& picture) {
        if (!self || generation != self->m_generation)
            return;
        self->m_pendingPictures.remove(address);
        self->m_pictures.insert(address, picture);
        if (!picture.isNull())
            self->layOutAgain();
    });
}

void WebView::linkActivated(const QUrl& link)
{
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        m_text->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl address = m_baseURL.resolved(link);
    if (!URLOpener::openURL(address))
        Log::info("%s: a link that does not leave for the web is not followed", __func__);
}
