// The kit's web view against the cloud stand-in's static pages: what it fetches and shows by
// kind, how loads fail, where pictures come from, where links go and how the cache answers.
#include "DrawnScreen.h"
#include "FakePageReader.h"
#include "GuiTestSupport.h"
#include "HeldWork.h"
#include "HostileDocuments.h"
#include "UserInput.h"

#include "CloudStandin.h"
#include "PublicPages.h"

#include "kit/Fonts.h"
#include "kit/PageJudge.h"
#include "kit/PageWorker.h"
#include "kit/PdfDocumentReader.h"
#include "kit/PdfPagesView.h"
#include "kit/URLCache.h"
#include "kit/URLOpener.h"
#include "kit/WebView.h"
#include "kit/Window.h"
#include "network/SafeHtml.h"
#include "util/LocalizedStrings.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include "kit/PageTextView.h"
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThreadPool>

#include <memory>

using namespace cloudstandin;

namespace {

constexpr int kWaitMs = 15000;
// A document or page the reader takes longer with than this on a busy machine is given up even
// here: the tests of good documents read them under it, those of the bounds set their own.
constexpr std::chrono::milliseconds kUnhurriedReadBound{60000};
constexpr int kReadWaitMs = 90000;

// Writes down every callback in order.
class LoadRecorder : public WebViewDelegate {
public:
    void webViewDidStartLoad(WebView*) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView*) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView*, const WebLoadError& error) override
    {
        events.push_back("fail");
        failures.push_back(error.kind);
        descriptions.push_back(error.description);
    }
    int ended() const { return int(std::count(events.begin(), events.end(), "finish") + failures.size()); }

    std::vector<std::string> events;
    std::vector<WebLoadError::Kind> failures;
    std::vector<QString> descriptions;
};

class WebViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(standin.start());
        URLCache::shared().setEnabled(false);
        URLCache::shared().removeAllCachedResponses();
        PdfDocumentReader::setReadBoundForTests(kUnhurriedReadBound);
        WebView::setPageReadBoundForTests(kUnhurriedReadBound);
        WebView::setPageLayoutBoundForTests(kUnhurriedReadBound);
        WorkThreads::resetForTests();
        URLOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        web = new WebView(QRectF(0, 0, 320, 500));
        web->setDelegate(&recorder);
        Window::mainWindow()->addSubview(web);
        web->show();
    }
    void TearDown() override
    {
        delete web;
        // A page's work the test let go ends before the next test.
        EXPECT_TRUE(QTest::qWaitFor([] { return PageWorker::threadsRunning() == 0; }, kReadWaitMs));
        PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds(0));
        WebView::setPageReadBoundForTests(std::chrono::milliseconds(0));
        WebView::setPageLayoutBoundForTests(std::chrono::milliseconds(0));
        URLOpener::setHandler({});
        URLCache::shared().setEnabled(false);
        URLCache::shared().removeAllCachedResponses();
        standin.stop();
        GuiTest::TearDown();
    }

    QUrl page(const std::string& path) const { return QUrl(QString::fromStdString(standin.baseAddress() + path)); }
    // Loads the address and waits until the load ended one way or the other.
    void load(const QUrl& url)
    {
        const int before = recorder.ended();
        web->loadRequest(url);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > before; }, kReadWaitMs));
    }
    void showHtml(const QString& html, const QUrl& base = {})
    {
        const int before = recorder.ended();
        web->loadHTMLString(html, base);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > before; }, kReadWaitMs));
    }
    QString shownText() const { return web->textView()->document()->toPlainText(); }
    // Where the letter at offset of the first match of word is drawn, in window coordinates.
    QPointF pointOf(const QString& word, int offset) const
    {
        PageTextView* view = web->textView();
        const QTextCursor found = view->document()->find(word);
        EXPECT_FALSE(found.isNull()) << word.toStdString();
        QTextCursor at(view->document());
        at.setPosition(found.selectionStart() + offset);
        return UserInput::pointIn(view->viewport(), QPointF(view->cursorRect(at).center()));
    }
    // Every run of the work on the view's own thread, none on Qt's pool or the main thread.
    static void expectRunsOnTheViewsThread(const char* work)
    {
        EXPECT_GE(WorkThreads::runs(work), 1) << work;
        EXPECT_EQ(WorkThreads::runsOnThreadNamed(work, PageWorker::kThreadName), WorkThreads::runs(work)) << work;
        EXPECT_EQ(WorkThreads::runsOnThreadNamed(work, "Thread (pooled)"), 0) << work;
        EXPECT_EQ(WorkThreads::runsOnMainThread(work), 0) << work;
    }

    CloudStandin standin;
    PublicPages pages{standin};
    LoadRecorder recorder;
    std::vector<QUrl> opened;
    WebView* web = nullptr;
};

TEST_F(WebViewTest, PagesAreFetchedAndShownByTheirKind)
{
    pages.setPage("/public/notes.txt", "<b>plain</b> words", "text/plain; charset=utf-8");
    pages.setPage("/public/latin.htm", "<p>caf\xe9</p>", "text/html; charset=iso-8859-1");
    struct Case {
        const char* path;
        WebView::Content content;
        QString text;  // found in what is shown
    };
    const Case cases[] = {
        {"/public/about_en.htm", WebView::Content::Text, "Norvo Air finds Norvo air conditioners"},
        {"/public/about_ru.htm", WebView::Content::Text, QString::fromUtf8("находит кондиционеры")},
        {"/public/notes.txt", WebView::Content::Text, "<b>plain</b> words"},
        {"/public/latin.htm", WebView::Content::Text, QString::fromUtf8("café")},
        {"/public/air/help_en.pdf", WebView::Content::Pdf, "Norvo Air help"},
        {"/public/air/help_cn.pdf", WebView::Content::Pdf, QString::fromUtf8("诺沃空气使用帮助")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.events.clear();
        load(page(c.path));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
        EXPECT_EQ(pages.hits(c.path), 1);
        EXPECT_EQ(web->content(), c.content);
        EXPECT_FALSE(web->isLoading());
        if (c.content == WebView::Content::Pdf) {
            EXPECT_TRUE(web->pdfView()->isVisible());
            EXPECT_FALSE(web->textView()->isVisible());
            ASSERT_GE(web->pdfPageCount(), 1);
            // The CJK font maps some glyphs to compatibility characters (Kangxi radicals).
            const QString text = web->pdfPageText(0).normalized(QString::NormalizationForm_KC);
            EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
        } else {
            EXPECT_TRUE(web->textView()->isVisible());
            EXPECT_TRUE(!web->pdfView() || !web->pdfView()->isVisible());
            EXPECT_TRUE(shownText().contains(c.text)) << shownText().toStdString();
        }
        settle();
        saveScreenshot(web, QString("web_view_") + QFileInfo(c.path).fileName().replace('.', '_'));
    }
    // Every request was a plain GET of the path.
    for (const auto& request : standin.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.empty());
    }
}

TEST_F(WebViewTest, AFailedLoadEndsWithItsKindAndOtherAddressesAreNeverFetched)
{
    pages.setPage("/public/picture.png", pngBytes(4, 4, Qt::red).toStdString(), "image/png");
    pages.setPage("/public/broken.pdf", "%PDF-1.4 this is not a document", "application/pdf");
    pages.script("/public/gone.htm", StandinReply::raw("gone", 404, "text/plain"));
    pages.script("/public/dropped.htm", StandinReply::drop());
    struct Case {
        QUrl url;
        WebLoadError::Kind kind;
        int requests;
    };
    const Case cases[] = {
        {page("/public/gone.htm"), WebLoadError::Kind::Network, 1},
        // The client asks once more when a connection it reused closes without an answer.
        {page("/public/dropped.htm"), WebLoadError::Kind::Network, 2},
        {page("/public/picture.png"), WebLoadError::Kind::Unsupported, 1},
        {page("/public/broken.pdf"), WebLoadError::Kind::BadDocument, 1},
        {QUrl("file:///etc/hostname"), WebLoadError::Kind::BadAddress, 0},
        {QUrl("javascript:alert(1)"), WebLoadError::Kind::BadAddress, 0},
        {QUrl("ftp://127.0.0.1/public/about_en.htm"), WebLoadError::Kind::BadAddress, 0},
        {QUrl("public/about_en.htm"), WebLoadError::Kind::BadAddress, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        recorder.events.clear();
        recorder.failures.clear();
        standin.clearRequests();
        load(c.url);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0], c.kind);
        if (c.requests == 0)
            EXPECT_EQ(standin.requestCount(), 0u);
        else
            EXPECT_GE(int(standin.requestCount()), 1);
        EXPECT_LE(int(standin.requestCount()), c.requests);
        EXPECT_FALSE(web->isLoading());
    }
}

TEST_F(WebViewTest, PicturesComeOnlyFromWebAddressesThroughThePictureSource)
{
    QTemporaryDir folder;
    const QString localFile = folder.filePath("secret.png");
    QFile file(localFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(40, 40, Qt::green));
    file.close();
    std::vector<QUrl> asked;
    web->setPictureSource([&asked](const QUrl& address, std::function<void(const QImage&)> done) {
        asked.push_back(address);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QMetaObject::invokeMethod(qApp, [done, picture] { done(picture); }, Qt::QueuedConnection);
    });
    const QString web1 = QString::fromStdString(standin.baseAddress()) + "/public/icon.png";
    const QString html = "<p>A<img src=\"" + web1 + "\" width=16 height=16>B"
                         "<img src=\"" + QUrl::fromLocalFile(localFile).toString() + "\" width=16 height=16>C"
                         "<img src=\"" + localFile + "\" width=16 height=16>D"
                         "<img src=\"secret.png\" width=16 height=16>E"
                         "<img src=\"data:image/png;base64," + pngBytes(40, 40, Qt::green).toBase64() + "\">F</p>";
    showHtml(html);
    // The page asks for its pictures once laid out, and is laid out again with the one that
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->pictures().size() == 1; }, kWaitMs));
    auto shownPicture = [&] {
        return web->textView()->document()->resource(QTextDocument::ImageResource, QUrl(web1)).value<QImage>();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPicture().size() == QSize(16, 16); }, kWaitMs));
    settle();
    EXPECT_EQ(asked, (std::vector<QUrl>{QUrl(web1)}));
    QTextDocument* document = web->textView()->document();
    // Every other address shows nothing: a single transparent point, never the file's picture.
    for (const QString& name : {QUrl::fromLocalFile(localFile).toString(), localFile, QString("secret.png")}) {
        SCOPED_TRACE(name.toStdString());
        const QImage nothing = document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_EQ(nothing.size(), QSize(1, 1));
        EXPECT_EQ(qAlpha(nothing.pixel(0, 0)), 0);
    }
    saveScreenshot(web, "web_view_pictures");

    // Without a picture source even web addresses show nothing.
    asked.clear();
    web->setPictureSource({});
    showHtml("<p><img src=\"" + QString::fromStdString(standin.baseAddress()) + "/public/other.png\"></p>");
    settle();  // the page was laid out and shown before its load ended: a picture would have been asked for by then
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(web->pictures().isEmpty());
}

TEST_F(WebViewTest, ATappedLinkLeavesOnlyForTheWebThroughTheOpener)
{
    const QString base = QString::fromStdString(standin.baseAddress()) + "/public/about_en.htm";
    showHtml("<p style='font-size:20px'><a href='http://www.example.com/a'>first</a></p>"
             "<p style='font-size:20px'><a href='https://www.example.org/b'>second</a></p>"
             "<p style='font-size:20px'><a href='file:///etc/passwd'>third</a></p>"
             "<p style='font-size:20px'><a href='javascript:alert(1)'>fourth</a></p>"
             "<p style='font-size:20px'><a href='air/help_en.pdf'>fifth</a></p>"
             "<p style='font-size:20px'><a href='mailto:someone@example.com'>sixth</a></p>",
             QUrl(base));
    settle();
    PageTextView* browser = web->textView();
    auto tapWord = [&](const QString& word) {
        const QTextCursor found = browser->document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        QTextCursor middle(found);
        middle.setPosition(found.selectionStart() + 2);
        const QRect caret = browser->cursorRect(middle);
        UserInput::tap(UserInput::pointIn(browser->viewport(), QPointF(caret.center())));
        settle();
    };
    for (const char* word : {"first", "second", "third", "fourth", "fifth", "sixth"})
        tapWord(word);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("http://www.example.com/a"), QUrl("https://www.example.org/b"),
                                         QUrl(QString::fromStdString(standin.baseAddress()) + "/public/air/help_en.pdf")}));
    EXPECT_EQ(pages.totalHits(), 0);  // a link never loads in the view itself
}

TEST_F(WebViewTest, TheCacheAnswersWhileOnKeepsCopiesAndForgetsOneAddress)
{
    const QUrl about = page("/public/about_fr.htm");
    const QUrl help = page("/public/air/help_en.pdf");
    load(about);  // cache off: fetched, not kept
    URLCache::shared().setEnabled(true);
    load(about);
    load(help);
    EXPECT_EQ(pages.hits("/public/about_fr.htm"), 2);
    EXPECT_EQ(pages.hits("/public/air/help_en.pdf"), 1);
    EXPECT_FALSE(QDir(URLCache::directory()).isEmpty());

    // While on, kept copies answer; the PDF comes back as a PDF.
    load(about);
    load(help);
    EXPECT_EQ(pages.hits("/public/about_fr.htm"), 2);
    EXPECT_EQ(pages.hits("/public/air/help_en.pdf"), 1);
    EXPECT_EQ(web->content(), WebView::Content::Pdf);
    const auto kept = URLCache::shared().cachedResponseForURL(help);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->contentType, "application/pdf");
    EXPECT_TRUE(kept->data.startsWith("%PDF-"));

    // One address forgotten: fetched again; the other still kept.
    URLCache::shared().removeCachedResponseForURL(help);
    load(help);
    load(about);
    EXPECT_EQ(pages.hits("/public/air/help_en.pdf"), 2);
    EXPECT_EQ(pages.hits("/public/about_fr.htm"), 2);

    // Off: every load fetches, copies stay for later.
    URLCache::shared().setEnabled(false);
    load(about);
    EXPECT_EQ(pages.hits("/public/about_fr.htm"), 3);
    EXPECT_TRUE(URLCache::shared().cachedResponseForURL(about));

    // A failed load keeps nothing.
    URLCache::shared().setEnabled(true);
    pages.script("/public/gone.htm", StandinReply::raw("gone", 404, "text/plain"));
    load(page("/public/gone.htm"));
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(page("/public/gone.htm")));
}

TEST_F(WebViewTest, AStoppedLoadAndALoadReplacedByAnotherNeverCallBack)
{
    pages.script("/public/slow.htm", StandinReply::raw("<p>slow page</p>", 200, "text/html").after(std::chrono::milliseconds(150)));
    pages.script("/public/slower.htm", StandinReply::raw("<p>slower page</p>", 200, "text/html").after(std::chrono::milliseconds(900)));
    web->loadRequest(page("/public/slow.htm"));
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    // A later load started meanwhile runs to its end, long after the stopped one's answer came.
    load(page("/public/slower.htm"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "start", "finish"}));
    EXPECT_TRUE(shownText().contains("slower page"));
    EXPECT_EQ(pages.hits("/public/slow.htm"), 1);

    // A load replaced by another: only the second ends.
    recorder.events.clear();
    web->loadRequest(page("/public/slower.htm"));
    load(page("/public/about_italy.htm"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "start", "finish"}));
    EXPECT_TRUE(shownText().contains("Norvo Air trova"));
}

TEST_F(WebViewTest, OnlyAbsoluteWebAddressesLeaveTheApp)
{
    struct Case {
        const char* url;
        bool leaves;
    };
    const Case cases[] = {{"http://www.example.com/", true},   {"HTTPS://www.example.com/x?y=1", true},
                          {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
                          {"mailto:a@example.com", false},     {"itms-apps://example.com/app", false},
                          {"/public/about_en.htm", false},     {"http:///no-host", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        EXPECT_EQ(URLOpener::canOpenURL(QUrl(c.url)), c.leaves);
        EXPECT_EQ(URLOpener::openURL(QUrl(c.url)), c.leaves);
        EXPECT_EQ(opened.size(), c.leaves ? 1u : 0u);
    }
    // The handler's own answer is passed on.
    URLOpener::setHandler([](const QUrl&) { return false; });
    EXPECT_FALSE(URLOpener::openURL(QUrl("http://www.example.com/")));
}

TEST_F(WebViewTest, APdfWhosePageTreeLoopsEndsAtTheBoundWithoutStallingAndIsNeverKept)
{
    const std::string path = "/public/air/help_loop.pdf";
    pages.setPage(path, HostileDocuments::cyclicPageTreePdf(), "application/pdf");
    URLCache::shared().setEnabled(true);
    // The reader never ends such a document: the app's own bound ends it. Meanwhile the screen
    // answers: an event posted while the reader runs is handled before the reading ends.
    PdfDocumentReader::setReadBoundForTests(PdfDocumentReader::kReadBound);
    web->loadRequest(page(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->isReadingDocument(); }, kReadWaitMs));
    EXPECT_TRUE(postedEventHandledWhile([&] { return web->isReadingDocument(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0], WebLoadError::Kind::BadDocument);
    EXPECT_EQ(recorder.descriptions[0], "the PDF document was not read in time");
    PdfDocumentReader::setReadBoundForTests(kUnhurriedReadBound);
    EXPECT_FALSE(web->isLoading());
    EXPECT_NE(web->content(), WebView::Content::Pdf);
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(page(path)));

    // Once the service serves a good document at that address, the next visit fetches and shows it.
    QFile good(QString::fromStdString(PublicPages::defaultFolder() + "/air/help_en.pdf"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    pages.setPage(path, good.readAll().toStdString(), "application/pdf");
    recorder.events.clear();
    load(page(path));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(pages.hits(path), 2);
    EXPECT_EQ(web->content(), WebView::Content::Pdf);
    EXPECT_TRUE(web->pdfPageText(0).contains("Norvo Air help"));
    EXPECT_TRUE(URLCache::shared().cachedResponseForURL(page(path)));
    // The reader's answer was read on a worker.
    EXPECT_GE(WorkThreads::runs(PdfDocumentReader::kParseWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PdfDocumentReader::kParseWork), 0);
}

// An office page: A4 with its 10-point body text across the page's whole written width, which
// fitted to the phone's width would read a third smaller than the least readable size.
QByteArray officePageDocument()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(72);
    QString html = "<h2>Care of the unit</h2>";
    for (int i = 0; i < 6; ++i)
        html += "<p>Clean the filter of the indoor unit every two weeks in the cooling season; a blocked filter "
                "wastes power and lets dust into the room. Switch the unit off first, lift the front panel and "
                "take the filter out by its tab.</p>";
    QTextDocument text;
    text.setDefaultFont(QFont("DejaVu Sans", 10));
    text.setHtml(html);
    text.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    text.print(&writer);
    return bytes;
}

// A document whose body text would read smaller than the least readable size at the screen's
// width is drawn large enough for its letters to reach it, wider than the pane; the pane then
// scrolls sideways (no scroll bar: the mouse drags the page along, as a finger would).
TEST_F(WebViewTest, APdfWithSmallBodyTextIsDrawnLargeEnoughToReadAndScrollsSideways)
{
    const std::string path = "/public/air/office.pdf";
    pages.setPage(path, officePageDocument().toStdString(), "application/pdf");
    load(page(path));
    ASSERT_EQ(web->content(), WebView::Content::Pdf);
    PdfPagesView* pane = web->pdfView();
    const QRectF area = UserInput::frameInWindow(pane->viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return DrawnScreen::inkPixels(area) > 0; }, kWaitMs));
    saveScreenshot(Window::mainWindow(), "pdf_small_body_text");
    std::vector<int> letters;
    for (const DrawnScreen::TextLine& line : DrawnScreen::textLines(area))
        letters.push_back(line.letterHeight);
    ASSERT_GE(letters.size(), 8u);
    std::nth_element(letters.begin(), letters.begin() + std::ptrdiff_t(letters.size() / 2), letters.end());
    EXPECT_GE(letters[letters.size() / 2], Fonts::kLeastReadableSize);

    EXPECT_GT(pane->pageRect(0).width(), area.width() + 20);
    for (QScrollBar* bar : pane->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible());
    const QImage before = DrawnScreen::windowPicture().copy(area.toAlignedRect());
    UserInput::drag(area.center(), area.center() - QPointF(100, 0));
    EXPECT_GT(pane->horizontalScrollBar()->value(), 50);
    EXPECT_NE(DrawnScreen::windowPicture().copy(area.toAlignedRect()), before);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PdfDocumentReader::kParseWork), 0);
}

// What the text view was given to lay out: the largest padding, spacing and span of its tables,
// the most items of one list, and the longest run of letters without a place to break.
struct LaidOut {
    qreal padding = 0;
    qreal spacing = 0;
    int span = 0;
    int listItems = 0;
    int longestWord = 0;
};

void measureFrame(QTextFrame* frame, LaidOut& out)
{
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        out.padding = std::max(out.padding, table->format().cellPadding());
        out.spacing = std::max(out.spacing, table->format().cellSpacing());
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                out.span = std::max({out.span, cell.rowSpan(), cell.columnSpan()});
            }
    }
    for (QTextFrame* child : frame->childFrames())
        measureFrame(child, out);
}

LaidOut measure(QTextDocument* document)
{
    LaidOut out;
    measureFrame(document->rootFrame(), out);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList())
            out.listItems = std::max(out.listItems, list->count());
    int run = 0;
    for (const QChar c : document->toPlainText()) {
        run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
        out.longestWord = std::max(out.longestWord, run);
    }
    return out;
}

TEST_F(WebViewTest, PagesThatOnceHeldTheLayoutShowWithWhatTheyAskForCutToTheScreen)
{
    const PagesClearedByTheReader cleared;
    for (const HostileDocuments::LayoutHostilePage& hostile : HostileDocuments::layoutHostilePages()) {
        SCOPED_TRACE(hostile.name);
        pages.setPage("/public/about_en.htm", hostile.html, "text/html");
        recorder.events.clear();
        WorkThreads::resetForTests();
        load(page("/public/about_en.htm"));
        EXPECT_EQ(web->content(), WebView::Content::Text);
        expectRunsOnTheViewsThread(WebView::kPageReadWork);
        if (WorkThreads::runs(WebView::kPageLayoutWork) > 0)
            expectRunsOnTheViewsThread(WebView::kPageLayoutWork);
        if (hostile.tooLargeToShow) {
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
            EXPECT_EQ(shownText().trimmed(), QString::fromStdString(LocalizedStrings::text("pageTooLarge")));
        } else {
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
            EXPECT_TRUE(shownText().contains(QString::fromUtf8(hostile.shownText)));
        }
        // Laid out at the view's width and drawn, as the screen does it; the screen then answers.
        QTextDocument* document = web->textView()->document();
        EXPECT_GT(document->documentLayout()->documentSize().height(), 0);
        EXPECT_FALSE(web->grab().isNull());
        EXPECT_TRUE(postedEventHandledWhile([] { return true; }));
        const LaidOut laidOut = measure(document);
        EXPECT_LE(laidOut.padding, 32);
        EXPECT_LE(laidOut.spacing, 32);
        EXPECT_LE(laidOut.span, 32);
        EXPECT_LE(laidOut.listItems, SafeHtml::Limits{}.maxListItems);
        EXPECT_LE(laidOut.longestWord, 32);
    }
}

// The first fragment of text in the document: its format as the text view draws it.
QTextCharFormat firstTextFormat(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                return it.fragment().charFormat();
    return {};
}

TEST_F(WebViewTest, APagesStyleSheetIsDrawnAndClampedAsAnInlineStyleIs)
{
    const QColor colour(0xd0, 0x20, 0x90);
    showHtml("<html><head><style>p.note { color: " + colour.name() + "; font-size: 40px }</style></head>"
             "<body><p class=\"note\">WWWW MMMM WWWW</p></body></html>");
    EXPECT_EQ(firstTextFormat(web->textView()->document()).foreground().color(), colour);
    settle();
    const QImage drawn = web->grab().toImage();
    int inColour = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            inColour += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                            std::abs(pixel.blue() - colour.blue()) < 40;
        }
    EXPECT_GT(inColour, 50);

    // Sizes that once held the layout: a sheet gets no more of them than an inline style does.
    const char* declarations[] = {
        "padding: 100000000px",
        "margin: 99999999px 1px",
        "font-size: 100000000px",
        "width: 100000000px; height: 100000000px",
        "line-height: 100000000px",
    };
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        const QString table = "<table><tr><td%1>cell words</td></tr></table><p%1>paragraph words</p>";
        showHtml("<html><body>" + table.arg(QString(" style=\"%1\"").arg(declaration)) + "</body></html>");
        const QSizeF inlineSize = web->textView()->document()->documentLayout()->documentSize();
        const qreal inlineFont = firstTextFormat(web->textView()->document()).font().pixelSize();
        showHtml(QString("<html><head><style>td, p { %1 }</style></head><body>").arg(declaration) + table.arg("") +
                 "</body></html>");
        const QSizeF sheetSize = web->textView()->document()->documentLayout()->documentSize();
        EXPECT_EQ(sheetSize, inlineSize);
        EXPECT_EQ(firstTextFormat(web->textView()->document()).font().pixelSize(), inlineFont);
        EXPECT_LT(sheetSize.height(), 20000);
        EXPECT_LT(sheetSize.width(), 20000);
    }
}

// Pages the text engine takes long over are laid out on a worker: the screen answers while the
// layout is held, the page shows once laid out, and a page laid out for an earlier visit never
// replaces a later one's.
TEST_F(WebViewTest, APageIsLaidOutOffTheScreenThreadAndAnEarlierVisitsPageNeverReplacesALaterOnes)
{
    const PagesClearedByTheReader cleared;
    const std::vector<HostileDocuments::LayoutHostilePage> hostile = HostileDocuments::layoutHostilePages();
    for (const HostileDocuments::LayoutHostilePage& hostilePage : hostile) {
        if (hostilePage.tooLargeToShow)
            continue;
        SCOPED_TRACE(hostilePage.name);
        WorkThreads::resetForTests();
        pages.setPage("/public/about_en.htm", hostilePage.html, "text/html");
        recorder.events.clear();
        {
            HeldWork layout(WebView::kPageLayoutWork);
            web->loadRequest(page("/public/about_en.htm"));
            ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
            EXPECT_TRUE(layout.screenAnswersWhileHeld());
            EXPECT_TRUE(web->isLoading());
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
        EXPECT_TRUE(shownText().contains(QString::fromUtf8(hostilePage.shownText)));
        EXPECT_GE(WorkThreads::runs(WebView::kPageLayoutWork), 1);
        EXPECT_EQ(WorkThreads::runsOnMainThread(WebView::kPageLayoutWork), 0);
        // Shown as laid out: drawing it, from the top and from the bottom, changes nothing the
        // layout holds (every change of the document or its page size is reported as an update).
        QAbstractTextDocumentLayout* layout = web->textView()->document()->documentLayout();
        int laidOutAgain = 0;
        const auto updated = QObject::connect(layout, &QAbstractTextDocumentLayout::update, [&] { ++laidOutAgain; });
        EXPECT_FALSE(web->grab().isNull());
        web->textView()->verticalScrollBar()->setValue(web->textView()->verticalScrollBar()->maximum());
        EXPECT_FALSE(web->grab().isNull());
        EXPECT_TRUE(postedEventHandledWhile([] { return true; }));
        EXPECT_EQ(laidOutAgain, 0);
        QObject::disconnect(updated);
    }

    // A long page held for one visit, a short page asked for by the next: the view does one
    // piece of work on a page at a time, so the later page waits for the layout under way to end,
    // and the short page is what shows.
    WorkThreads::resetForTests();
    recorder.events.clear();
    {
        HeldWork layout(WebView::kPageLayoutWork);
        std::string words;
        for (int i = 0; i < 2000; ++i)
            words += "held words ";
        web->loadHTMLString(QString::fromStdString("<p>" + words + "</p>"));
        ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
        web->loadHTMLString("<p>the later visit</p>");
        EXPECT_TRUE(layout.screenAnswersWhileHeld());
        EXPECT_EQ(WorkThreads::runs(WebView::kPageReadWork), 1);
        EXPECT_EQ(WorkThreads::runs(WebView::kPageLayoutWork), 1);
        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "start", "finish"}));
    EXPECT_EQ(shownText(), "the later visit");
    EXPECT_EQ(WorkThreads::runs(WebView::kPageReadWork), 2);
    EXPECT_EQ(WorkThreads::runs(WebView::kPageLayoutWork), 2);
    expectRunsOnTheViewsThread(WebView::kPageLayoutWork);
}

// Pages within every count of the reader and of the layout's budget that still held the text
// engine (a layout that never ended, fonts looked for for seconds on every thread, layouts of
// seconds): each ends, as its page, its text or the notice, after the page reader judged it; the
// page's work and its reader are gone once the page is left.
TEST_F(WebViewTest, PagesPastTheCountedBoundsEndAsThePageItsTextOrTheNoticeAndLeaveNothingAtWork)
{
    const QString notice = QString::fromStdString(LocalizedStrings::text("pageTooLarge"));
    for (const HostileDocuments::LayoutHostilePage& hostile : HostileDocuments::pagesPastTheCountedBounds()) {
        SCOPED_TRACE(hostile.name);
        pages.setPage("/public/about_en.htm", hostile.html, "text/html");
        recorder.events.clear();
        WorkThreads::resetForTests();
        const int readers = PageJudge::shared().readersStarted();
        load(page("/public/about_en.htm"));
        EXPECT_GT(PageJudge::shared().readersStarted(), readers);
        if (hostile.tooLargeToShow) {
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
            EXPECT_EQ(shownText().trimmed(), notice);
        } else {
            EXPECT_TRUE(shownText().contains(QString::fromUtf8(hostile.shownText)) || shownText().trimmed() == notice);
        }
        if (WorkThreads::runs(WebView::kPageLayoutWork) > 0)
            expectRunsOnTheViewsThread(WebView::kPageLayoutWork);
        // Shown and drawn, from the top and from the end.
        EXPECT_FALSE(web->grab().isNull());
        web->textView()->verticalScrollBar()->setValue(web->textView()->verticalScrollBar()->maximum());
        EXPECT_FALSE(web->grab().isNull());
        web->stopLoading();
        EXPECT_FALSE(PageJudge::shared().isJudging());
        EXPECT_FALSE(web->isWorkingOnPage());
    }
}

// A page judged once is laid out at every later visit without a reader; leaving a page while
// its reader is at work kills the reader, and nothing of the page is left at work.
TEST_F(WebViewTest, AJudgedPageCostsNoSecondReaderAndLeavingKillsItsReader)
{
    pages.setPage("/public/about_en.htm", "<h1>About</h1><p>Norvo Air</p>", "text/html");
    PageJudge& judge = PageJudge::shared();
    judge.forgetVerdictsForTests();
    const int readers = judge.readersStarted();
    load(page("/public/about_en.htm"));
    EXPECT_TRUE(shownText().contains("Norvo Air"));
    EXPECT_EQ(judge.readersStarted(), readers + 1);
    load(page("/public/about_en.htm"));
    EXPECT_TRUE(shownText().contains("Norvo Air"));
    EXPECT_EQ(judge.readersStarted(), readers + 1);

    // A page whose fonts keep the reader at work for seconds, left while it is judged.
    pages.setPage("/public/about_en.htm", HostileDocuments::fontsByCascadeHtml(8), "text/html");
    recorder.events.clear();
    web->loadRequest(page("/public/about_en.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return judge.readerProcessId() != 0; }, kReadWaitMs));
    const QString reader = "/proc/" + QString::number(judge.readerProcessId());
    web->stopLoading();
    EXPECT_FALSE(judge.isJudging());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(reader); }, kReadWaitMs));
    EXPECT_FALSE(web->isWorkingOnPage());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
}

// While the reader judges a page, the thread that is to lay it out gets its text engine ready on
// the view's own letters: the cleared page is laid out there, with no second thread started for
// it. A page refused, or left while it is judged, lets that thread go.
TEST_F(WebViewTest, TheThreadThatLaysOutAClearedPageIsReadiedWhileTheReaderJudgesIt)
{
    {
        const PagesClearedByTheReader cleared;
        HeldWork layout(WebView::kPageLayoutWork);
        web->loadHTMLString("<p>a cleared page</p>");
        ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
        expectRunsOnTheViewsThread(WebView::kPageWarmUpWork);
        EXPECT_EQ(WorkThreads::runs(WebView::kPageWarmUpWork), 1);
        // The page's reading is over; the one thread left is the one that warmed up.
        EXPECT_TRUE(QTest::qWaitFor([] { return PageWorker::threadsRunning() == 1; }, kReadWaitMs));
        EXPECT_TRUE(layout.screenAnswersWhileHeld());
        EXPECT_EQ(PageWorker::threadsRunning(), 1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
    EXPECT_EQ(shownText(), "a cleared page");

    struct Case {
        const char* name;
        std::vector<std::string> answers;
        bool left;
    };
    const std::vector<Case> cases = {
        {"refused as a page and as its text", {"O layout", "O screen"}, false},
        {"left while it is judged", {""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        PageJudge::setProgramForTests(fakePageReader(folder, c.answers));
        const auto restore = qScopeGuard([] { PageJudge::setProgramForTests({}); });
        PageJudge::shared().forgetVerdictsForTests();
        WorkThreads::resetForTests();
        recorder.events.clear();
        web->loadHTMLString(QString("<p>%1</p>").arg(c.name));
        ASSERT_TRUE(QTest::qWaitFor([] { return WorkThreads::runs(WebView::kPageWarmUpWork) == 1; }, kReadWaitMs));
        if (c.left) {
            ASSERT_TRUE(QTest::qWaitFor([] { return PageJudge::shared().isJudging(); }, kReadWaitMs));
            web->stopLoading();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return PageWorker::threadsRunning() == 0; }, kReadWaitMs));
        EXPECT_EQ(WorkThreads::runs(WebView::kPageLayoutWork), 0);
    }
}

// Two views visited in quick turns: the text engine works on one page at a time among all the
// views, so a page left while its layout runs never has a second layout beside it.
TEST_F(WebViewTest, ThePageWorkOfAllViewsRunsOneAtATime)
{
    auto* second = new WebView(QRectF(0, 0, 320, 500));
    Window::mainWindow()->addSubview(second);
    second->show();
    const auto cleanUp = qScopeGuard([&] { delete second; });
    LoadRecorder secondRecorder;
    second->setDelegate(&secondRecorder);
    WorkThreads::resetForTests();
    {
        HeldWork layout(WebView::kPageLayoutWork);
        web->loadHTMLString("<p>the first view's page</p>");
        ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
        second->loadHTMLString("<p>the second view's page</p>");
        EXPECT_TRUE(layout.screenAnswersWhileHeld());
        // The second view's page is not even read while the first one's layout runs.
        EXPECT_EQ(WorkThreads::runs(WebView::kPageReadWork), 1);
        web->stopLoading();
        EXPECT_TRUE(layout.screenAnswersWhileHeld());
        EXPECT_EQ(WorkThreads::runs(WebView::kPageReadWork), 1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondRecorder.ended() > 0; }, kReadWaitMs));
    EXPECT_EQ(second->textView()->document()->toPlainText(), "the second view's page");
    EXPECT_EQ(recorder.ended(), 0);
}

// Leaving a page (the load stopped, another load) lets its layout go: it runs to its end on the
// view's thread, keeping none of Qt's pool busy, and its page never shows.
TEST_F(WebViewTest, LeavingAPageLetsItsLayoutGoAndItsPageNeverShows)
{
    struct Case {
        const char* name;
        bool anotherLoad;  // else the load is stopped
    };
    for (const Case c : {Case{"the load stopped", false}, Case{"another load", true}}) {
        SCOPED_TRACE(c.name);
        showHtml("<p>the page before</p>");
        recorder.events.clear();
        WorkThreads::resetForTests();
        {
            HeldWork layout(WebView::kPageLayoutWork);
            web->loadHTMLString("<p>the page left</p>");
            ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
            EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
            if (c.anotherLoad)
                web->loadHTMLString("<p>the later page</p>");
            else
                web->stopLoading();
            EXPECT_EQ(web->isLoading(), c.anotherLoad);
            EXPECT_EQ(WorkThreads::held(WebView::kPageLayoutWork), 1);
        }
        if (c.anotherLoad) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "start", "finish"}));
            EXPECT_EQ(shownText(), "the later page");
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !web->isWorkingOnPage(); }, kReadWaitMs));
            EXPECT_TRUE(postedEventHandledWhile([] { return true; }));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
            EXPECT_EQ(shownText(), "the page before");
        }
        EXPECT_EQ(WorkThreads::runs(WebView::kPageLayoutWork), c.anotherLoad ? 2 : 1);
    }
}

// The view destroyed while its page is laid out does not wait for the layout, which runs to its
// end and lets its thread end.
TEST_F(WebViewTest, AViewDestroyedWhileItsPageIsLaidOutLetsTheLayoutsThreadGo)
{
    HeldWork layout(WebView::kPageLayoutWork);
    web->loadHTMLString("<p>a page whose view goes</p>");
    ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
    EXPECT_GE(PageWorker::threadsRunning(), 1);
    delete web;
    web = nullptr;
    // Still held: the view's end did not wait for it.
    EXPECT_EQ(WorkThreads::held(WebView::kPageLayoutWork), 1);
    layout.release();
    EXPECT_TRUE(QTest::qWaitFor([] { return PageWorker::threadsRunning() == 0; }, kReadWaitMs));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
}

// A layout still at work past its bound ends the load with the notice of a page too large; the
// page laid out later never replaces the notice.
TEST_F(WebViewTest, ALayoutPastItsBoundShowsTheNoticeAndItsPageNeverReplacesIt)
{
    const QString notice = QString::fromStdString(LocalizedStrings::text("pageTooLarge"));
    WebView::setPageLayoutBoundForTests(std::chrono::milliseconds(300));
    {
        HeldWork layout(WebView::kPageLayoutWork);
        web->loadHTMLString("<p>a page laid out too slowly</p>");
        ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended() > 0; }, kReadWaitMs));
        // The bound ended the load while the layout was still at work.
        EXPECT_EQ(WorkThreads::held(WebView::kPageLayoutWork), 1);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0], WebLoadError::Kind::TooLarge);
        EXPECT_EQ(shownText().trimmed(), notice);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !web->isWorkingOnPage(); }, kReadWaitMs));
    EXPECT_TRUE(postedEventHandledWhile([] { return true; }));
    EXPECT_EQ(shownText().trimmed(), notice);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
}

// Text is selected with a drag of the mouse and copied with Ctrl+C; Ctrl+A selects all of it.
TEST_F(WebViewTest, TextIsSelectedByADragAndCopiedWithTheKeys)
{
    showHtml("<p style='font-size:20px'>alpha beta gamma delta</p><p style='font-size:20px'>second line</p>");
    settle();
    PageTextView* view = web->textView();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    auto highlighted = [&] {
        const QImage drawn = web->grab().toImage();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                count += drawn.pixelColor(x, y) == highlight;
        return count;
    };
    EXPECT_EQ(highlighted(), 0);
    UserInput::drag(pointOf("alpha", 0), pointOf("gamma", 5));
    EXPECT_EQ(view->selectedText(), "alpha beta gamma");
    // Drawn as selected text.
    EXPECT_GT(highlighted(), 100);
    QGuiApplication::clipboard()->clear();
    UserInput::keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta gamma");

    UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
    UserInput::keyClick(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta gamma delta\nsecond line");

    // A tap leaves nothing selected.
    UserInput::tap(pointOf("delta", 2));
    EXPECT_TRUE(view->selectedText().isEmpty());
    EXPECT_EQ(highlighted(), 0);
}

// Tab and Shift+Tab go from link to link, the link reached drawn marked and brought into view,
// and Return follows it as a tap does.
TEST_F(WebViewTest, LinksAreReachedWithTabAndFollowedWithReturn)
{
    std::string filler;
    for (int i = 0; i < 40; ++i)
        filler += "<p>line of filler text</p>";
    showHtml(QString::fromStdString("<p style='font-size:20px'>Start <a href='http://www.example.com/one'>one</a> and "
                                    "<a href='https://www.example.org/two'>two</a></p>" + filler +
                                    "<p style='font-size:20px'><a href='http://www.example.net/three'>three</a></p>"));
    settle();
    PageTextView* view = web->textView();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    // The highlight drawn where the word is.
    auto markedAt = [&](const QString& word) {
        const QImage drawn = web->grab().toImage();
        const QPointF centre = web->mapFrom(Window::mainWindow(), pointOf(word, 1));
        int count = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -12; dx <= 12; ++dx) {
                const QPoint at = centre.toPoint() + QPoint(dx, dy);
                count += drawn.rect().contains(at) && drawn.pixelColor(at) == highlight;
            }
        return count;
    };
    UserInput::tap(pointOf("Start", 2));
    ASSERT_TRUE(view->hasFocus());
    EXPECT_TRUE(view->focusedLink().isEmpty());
    EXPECT_EQ(markedAt("one"), 0);

    UserInput::keyClick(Qt::Key_Tab);
    EXPECT_EQ(view->focusedLink(), "http://www.example.com/one");
    EXPECT_GT(markedAt("one"), 20);
    UserInput::keyClick(Qt::Key_Tab);
    EXPECT_EQ(view->focusedLink(), "https://www.example.org/two");
    EXPECT_EQ(markedAt("one"), 0);
    EXPECT_GT(markedAt("two"), 20);
    // The last link is far below: reached, it is scrolled into view.
    UserInput::keyClick(Qt::Key_Tab);
    EXPECT_EQ(view->focusedLink(), "http://www.example.net/three");
    EXPECT_TRUE(view->viewport()->rect().contains(view->viewport()->mapFrom(Window::mainWindow(), pointOf("three", 1)).toPoint()));
    EXPECT_GT(markedAt("three"), 20);
    UserInput::keyClick(Qt::Key_Tab, Qt::ShiftModifier);
    UserInput::keyClick(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(view->focusedLink(), "http://www.example.com/one");
    EXPECT_TRUE(opened.empty());
    UserInput::keyClick(Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("http://www.example.com/one")}));
}

TEST_F(WebViewTest, APageShownAsItsTextBecauseItWasCutIsNeverKept)
{
    const std::string path = "/public/air/help_deep.htm";
    const std::string deep = HostileDocuments::nestedTablesHtml(12);
    URLCache::shared().setEnabled(true);
    pages.setPage(path, deep, "text/html");
    load(page(path));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_TRUE(shownText().startsWith("Before the tables"));
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(page(path)));

    // A copy kept earlier that is now cut is dropped: the next visit fetches.
    URLCache::shared().storeCachedResponse(page(path), {QByteArray::fromStdString(deep), "text/html"});
    pages.clearHits();
    load(page(path));
    EXPECT_EQ(pages.hits(path), 0);
    EXPECT_TRUE(shownText().startsWith("Before the tables"));
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(page(path)));

    // The whole page is kept once the service serves one that shows whole.
    pages.setPage(path, HostileDocuments::nestedTablesHtml(2), "text/html");
    load(page(path));
    EXPECT_EQ(pages.hits(path), 1);
    EXPECT_TRUE(URLCache::shared().cachedResponseForURL(page(path)));
}

TEST_F(WebViewTest, AKeptCopyThatFailsIsDroppedAndTheNextLoadFetches)
{
    const std::string path = "/public/air/help_en.pdf";
    URLCache::shared().setEnabled(true);
    struct Case {
        const char* name;
        std::string kept;
        const char* contentType;
    };
    const Case cases[] = {
        {"a looping document", HostileDocuments::cyclicPageTreePdf(), "application/pdf"},
        {"a broken document", "%PDF-1.4 this is not a document", "application/pdf"},
        {"a kind never shown", std::string(pngBytes(4, 4, Qt::red).toStdString()), "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clearHits();
        URLCache::shared().storeCachedResponse(page(path), {QByteArray::fromStdString(c.kept), c.contentType});
        recorder.events.clear();
        // The looping document is ended by the app's own bound.
        PdfDocumentReader::setReadBoundForTests(PdfDocumentReader::kReadBound);
        load(page(path));
        PdfDocumentReader::setReadBoundForTests(kUnhurriedReadBound);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "fail"}));
        EXPECT_EQ(pages.hits(path), 0);
        EXPECT_FALSE(URLCache::shared().cachedResponseForURL(page(path)));
        recorder.events.clear();
        load(page(path));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "finish"}));
        EXPECT_EQ(pages.hits(path), 1);
        EXPECT_EQ(web->content(), WebView::Content::Pdf);
        URLCache::shared().removeAllCachedResponses();
    }
}

TEST_F(WebViewTest, AReaderThatNeverAnswersIsGivenUpAndAStoppedOneIsKilled)
{
    // A stand-in reader that reads the document and then never answers.
    QTemporaryDir folder;
    const QString program = folder.filePath("silent-reader");
    const QString started = folder.filePath("started");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\ncat >/dev/null\necho $$ >> '" + started + "'\nexec sleep 600\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PdfDocumentReader::setProgramForTests(program);
    PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds(800));
    auto restore = qScopeGuard([] {
        PdfDocumentReader::setProgramForTests({});
        PdfDocumentReader::setReadBoundForTests(kUnhurriedReadBound);
    });
    load(page("/public/air/help_en.pdf"));
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0], WebLoadError::Kind::BadDocument);

    auto pidsStarted = [&] {
        QFile file(started);
        if (!file.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        return file.readAll().trimmed().split('\n');
    };
    auto running = [](const QByteArray& pid) { return QFileInfo::exists("/proc/" + QString::fromLatin1(pid)); };
    ASSERT_EQ(pidsStarted().size(), 1);
    // The reader given up is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(pidsStarted()[0]); }, kWaitMs));

    // A load stopped while its reader runs calls nobody and ends the reader too.
    recorder.events.clear();
    web->loadRequest(page("/public/air/help_en.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidsStarted().size() == 2; }, kWaitMs));
    web->stopLoading();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(pidsStarted()[1]); }, kWaitMs));
    settle(1000);  // fixed-wait-ok: longer than the reader's bound; no callback may come in it
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
}

}  // namespace
