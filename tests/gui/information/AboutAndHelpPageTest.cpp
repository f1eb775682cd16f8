// The About and Help page end to end, as a user meets it: the real login road, the settings
// tab's rows and the login screen's help button, the newest help document asked of the cloud
// stand-in and the page fetched from its static pages.
#include "DrawnScreen.h"
#include "FakePageReader.h"
#include "TextFitCheck.h"
#include "AppTestSupport.h"
#include "HeldWork.h"
#include "HostileDocuments.h"
#include "UserInput.h"

#include "DocumentOperations.h"
#include "PublicPages.h"

#include "NewestDoc.h"
#include "settingsAboutOursViewController.h"

#include "shell/AppLoginRoadHandOver.h"
#include "shell/WaitOverlay.h"
#include "shell/mainMenuViewController.h"
#include "shell/settingsViewController.h"

#include "kit/Label.h"
#include "kit/PageWorker.h"
#include "kit/PdfDocumentReader.h"
#include "kit/PdfPagesView.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/URLCache.h"
#include "kit/URLOpener.h"
#include "kit/WebView.h"
#include "kit/Window.h"

#include "network/SafeHtml.h"
#include "util/Log.h"
#include "util/UserDefaults.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThreadPool>

#include <atomic>
#include "kit/PageTextView.h"
#include <QTextDocument>

using namespace cloudstandin;

namespace {

constexpr const char* kHelpCn = "/public/air/help_cn.pdf";
constexpr const char* kHelpEn = "/public/air/help_en.pdf";
// A document or page the reader takes longer with than this on a busy machine is given up even
// here: good documents are read under it, the tests of the bounds set their own.
constexpr std::chrono::milliseconds kUnhurriedReadBound{60000};
constexpr int kReadWaitMs = 90000;

class AboutAndHelpPageTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        source->cloudReachable = true;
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
    }
    void TearDown() override
    {
        URLOpener::setHandler({});
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
        PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds(0));
        WebView::setPageReadBoundForTests(std::chrono::milliseconds(0));
        WebView::setPageLayoutBoundForTests(std::chrono::milliseconds(0));
        URLCache::shared().setEnabled(false);
        URLCache::shared().removeAllCachedResponses();
    }

    static std::string helpDocumentBytes()
    {
        QFile file(QString::fromStdString(PublicPages::defaultFolder()) + "/air/help_en.pdf");
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

    void launchApp()
    {
        AppDelegate::Parts parts = recordedHomeParts();
        parts.menuScreens.aboutPage = [](const std::string& url, const std::string& title, bool isUsingHelp) {
            return settingsAboutOursViewController::page(AppDelegate::appDelegate()->waitOverlay(), url, title, isUsingHelp);
        };
        ASSERT_NO_FATAL_FAILURE(launchWith(parts));
    }
    // The real login road up to the menu.
    void logInToMenu()
    {
        ASSERT_NO_FATAL_FAILURE(launchApp());
        ASSERT_NO_FATAL_FAILURE(logInAsUser());
        standin.clearRequests();
    }

    NavigationController* navigation() const { return app->navigationController(); }
    mainMenuViewController* menu() const { return qobject_cast<mainMenuViewController*>(navigation()->topViewController()); }
    settingsAboutOursViewController* page() const
    {
        return qobject_cast<settingsAboutOursViewController*>(navigation()->topViewController());
    }
    static bool waitFor(const std::function<bool()>& done, int milliseconds = kWaitMs)
    {
        return QTest::qWaitFor(done, milliseconds);
    }
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(UserInput::waitUntilReachable(widget));
        UserInput::tap(widget);
    }

    // The settings tab's row of the About page (row 0) or of help (row 2), as a user reaches it.
    void openFromSettings(int row)
    {
        tap(menu()->tabButtons().back());
        settle();
        auto* table = app->window()->findChild<TableView*>("settingsTable");
        ASSERT_TRUE(table);
        const int section = table->numberOfSections() - 1;
        const QRectF rect = table->rectForRowAtIndexPath({section, row});
        table->setContentOffset(QPointF(0, std::max(0.0, rect.bottom() - table->height())));
        settle();
        tap(table->cellForRowAtIndexPath({section, row}));
        ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    }
    // Waits until the page's load ended and its wait display is gone.
    void waitForPage()
    {
        ASSERT_TRUE(page());
        ASSERT_TRUE(waitFor([&] { return page()->isViewLoaded() && page()->webView()->content() != WebView::Content::None
                                             && !page()->webView()->isLoading() && !page()->waitView(); }, kReadWaitMs));
        settle();
    }
    // The English help document, newest at the service, opened from the settings and read.
    void openEnglishHelpDocument()
    {
        documents.setNewest("enus", {"1", standin.baseAddress() + kHelpEn});
        ASSERT_NO_FATAL_FAILURE(logInToMenu());
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        ASSERT_EQ(page()->webView()->content(), WebView::Content::Pdf);
    }
    void goBack()
    {
        tap(app->window()->findChild<Button*>("backButton"));
        ASSERT_TRUE(waitFor([&] { return page() == nullptr; }));
        settle();
    }
    std::vector<RecordedRequest> docRequests() const
    {
        std::vector<RecordedRequest> out;
        for (const auto& request : standin.requests())
            if (request.operation == NewestDoc::kPath)
                out.push_back(request);
        return out;
    }
    QUrl address(const std::string& path) const { return QUrl(QString::fromStdString(standin.baseAddress() + path)); }
    std::optional<std::string> stored(const std::string& prefix, const std::string& code) const
    {
        return UserDefaults::standard().string(prefix + code);
    }
    QString titleShown() const
    {
        auto* title = qobject_cast<Label*>(page()->navigationItem()->titleView());
        return title ? title->text() : QString();
    }

    DocumentOperations documents{standin};
    PublicPages pages{standin};
    std::vector<QUrl> opened;
};

TEST_F(AboutAndHelpPageTest, HelpTakesTheNewestDocumentKeepsItAndSwitchesOnlyForANewerOne)
{
    struct Case {
        const char* language;
        const char* code;
        const char* document;
    };
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    // The interface language is read at each opening.
    for (const Case& c : {Case{"zh-Hans", "zhcn", kHelpCn}, Case{"fr", "FR", kHelpEn}}) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        pages.clearHits();
        standin.clearRequests();
        const std::string first = standin.baseAddress() + c.document;
        documents.setNewest(c.code, {"5", first});

        // First opening: "0" and the code go out; the newer document is kept and loaded.
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        ASSERT_EQ(docRequests().size(), 1u);
        EXPECT_EQ(docRequests()[0].field("docId"), "0");
        EXPECT_EQ(docRequests()[0].field("language"), c.code);
        EXPECT_EQ(docRequests()[0].field("phoneType"), "ios");
        EXPECT_EQ(stored(NewestDoc::kDocIdKeyPrefix, c.code), "5");
        EXPECT_EQ(stored(NewestDoc::kDocUrlKeyPrefix, c.code), first);
        EXPECT_EQ(pages.hits(c.document), 1);
        EXPECT_EQ(page()->webView()->content(), WebView::Content::Pdf);
        EXPECT_EQ(page()->webView()->url(), QUrl(QString::fromStdString(first)));
        EXPECT_EQ(titleShown(), QString::fromStdString(LocalizedStrings::text("UseHelp")));
        EXPECT_TRUE(URLCache::shared().isEnabled());
        settle(200);  // fixed-wait-ok: lets the pages drawn in the background reach the screenshot; no check reads them
        saveScreenshot(app->window(), QString("help_page_opened_%1").arg(c.language));
        goBack();
        EXPECT_FALSE(URLCache::shared().isEnabled());

        // Next opening: the stored id goes out, the same document comes from the cache.
        standin.clearRequests();
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        ASSERT_EQ(docRequests().size(), 1u);
        EXPECT_EQ(docRequests()[0].field("docId"), "5");
        EXPECT_EQ(pages.hits(c.document), 1);
        EXPECT_EQ(page()->webView()->content(), WebView::Content::Pdf);
        goBack();

        // A newer document: the old one's copy goes from the cache before the new one is kept.
        const std::string path = std::string("/public/air/help_") + c.code + "_6.pdf";
        pages.setPage(path, helpDocumentBytes(), "application/pdf");
        documents.setNewest(c.code, {"6", standin.baseAddress() + path});
        ASSERT_TRUE(URLCache::shared().cachedResponseForURL(address(c.document)));
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        EXPECT_FALSE(URLCache::shared().cachedResponseForURL(address(c.document)));
        EXPECT_EQ(stored(NewestDoc::kDocIdKeyPrefix, c.code), "6");
        EXPECT_EQ(stored(NewestDoc::kDocUrlKeyPrefix, c.code), standin.baseAddress() + path);
        EXPECT_EQ(pages.hits(path), 1);
        EXPECT_EQ(page()->webView()->url(), address(path));
        goBack();
    }
}

TEST_F(AboutAndHelpPageTest, AFailedLoadForgetsTheIdAndAnAddressThatIsNoWebAddressIsNeverLoaded)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    const std::string good = standin.baseAddress() + kHelpEn;
    UserDefaults::standard().setString(NewestDoc::docIdKey(), "3");
    UserDefaults::standard().setString(NewestDoc::docUrlKey(), good);

    // Answers naming an address that is no web address: the stored document stays and loads.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "/public/air/help_en.pdf"}) {
        SCOPED_TRACE(bad);
        documents.setNewest("enus", {"4", bad});
        pages.clearHits();
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        EXPECT_EQ(stored(NewestDoc::kDocIdKeyPrefix, "enus"), "3");
        EXPECT_EQ(stored(NewestDoc::kDocUrlKeyPrefix, "enus"), good);
        EXPECT_EQ(page()->webView()->url(), QUrl(QString::fromStdString(good)));
        EXPECT_EQ(page()->webView()->content(), WebView::Content::Pdf);
        goBack();
    }

    // A newer document that fails to load: the wait display ends and the id is forgotten,
    // the address stays, and the next opening asks with "0".
    pages.script("/public/air/missing.pdf", StandinReply::raw("not here", 404, "text/plain"));
    documents.setNewest("enus", {"8", standin.baseAddress() + "/public/air/missing.pdf"});
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_TRUE(waitFor([&] { return pages.hits("/public/air/missing.pdf") == 1 && !page()->webView()->isLoading(); }));
    settle();
    EXPECT_EQ(page()->waitView(), nullptr);
    EXPECT_FALSE(stored(NewestDoc::kDocIdKeyPrefix, "enus"));
    EXPECT_EQ(stored(NewestDoc::kDocUrlKeyPrefix, "enus"), standin.baseAddress() + "/public/air/missing.pdf");
    saveScreenshot(app->window(), "help_page_failed_load");
    goBack();
    standin.clearRequests();
    pages.clearScripts();
    pages.setPage("/public/air/missing.pdf", helpDocumentBytes(), "application/pdf");
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    ASSERT_EQ(docRequests().size(), 1u);
    EXPECT_EQ(docRequests()[0].field("docId"), "0");
    goBack();

    // The service refusing: the stored address is loaded; with none stored the page stays empty.
    standin.script(NewestDoc::kPath, StandinReply::code("ERROR_SERVER"));
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_EQ(page()->webView()->url(), address("/public/air/missing.pdf"));
    goBack();
    UserDefaults::standard().remove(NewestDoc::docUrlKey());
    pages.clearHits();
    standin.clearRequests();
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_TRUE(waitFor([&] { return docRequests().size() == 1; }));
    // The answer came and was handled once the page's title is set and no load started.
    ASSERT_TRUE(waitFor([&] { return URLCache::shared().isEnabled(); }));
    EXPECT_EQ(page()->webView()->content(), WebView::Content::None);
    EXPECT_EQ(page()->waitView(), nullptr);
    EXPECT_EQ(pages.totalHits(), 0);
    goBack();
}

TEST_F(AboutAndHelpPageTest, LeavingBeforeTheAnswerLoadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    documents.setNewest("enus", {"2", standin.baseAddress() + kHelpEn});
    // The first page's answer comes late; the second page's later still.
    standin.scriptOnce(NewestDoc::kPath, StandinReply::ok({{"isUpdate", "true"}, {"url", standin.baseAddress() + kHelpEn},
                                                           {"language", "enus"}, {"docId", "2"}})
                                             .after(std::chrono::milliseconds(300)));
    standin.scriptOnce(NewestDoc::kPath, StandinReply::ok({{"isUpdate", "true"}, {"url", standin.baseAddress() + "/public/about_en.htm"},
                                                           {"language", "enus"}, {"docId", "3"}})
                                             .after(std::chrono::milliseconds(1200)));
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    QPointer<settingsAboutOursViewController> left = page();
    goBack();
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(docRequests().size(), 2u);
    EXPECT_EQ(pages.hits(kHelpEn), 0);  // the first answer reached no page
    EXPECT_EQ(pages.hits("/public/about_en.htm"), 1);
    EXPECT_EQ(stored(NewestDoc::kDocIdKeyPrefix, "enus"), "3");
    goBack();
}

TEST_F(AboutAndHelpPageTest, AboutShowsThePageOfTheInterfaceLanguageWithoutTheDocumentRoad)
{
    struct Case {
        const char* language;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"zh-Hans", "/public/about_cn.htm", "诺沃空气是一款家用应用"}, {"en", "/public/about_en.htm", "Norvo Air finds"},
        {"it", "/public/about_italy.htm", "Norvo Air trova"},          {"ru", "/public/about_ru.htm", "Norvo Air находит"},
        {"es", "/public/about_sp.htm", "Norvo Air encuentra"},          {"fr", "/public/about_fr.htm", "Norvo Air trouve"},
    };
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        pages.clearHits();
        ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        EXPECT_EQ(pages.hits(c.path), 1);
        EXPECT_EQ(pages.totalHits(), 1);
        EXPECT_TRUE(docRequests().empty());
        EXPECT_FALSE(URLCache::shared().isEnabled());
        EXPECT_TRUE(page()->webView()->textView()->document()->toPlainText().contains(QString::fromUtf8(c.text)));
        EXPECT_EQ(titleShown(), QString::fromStdString(LocalizedStrings::text("AboutUs")));
        saveScreenshot(app->window(), QString("about_page_opened_%1").arg(c.language));

        // Its link leaves for the desktop's browser.
        PageTextView* browser = page()->webView()->textView();
        const QTextCursor link = browser->document()->find("www.example.com/norvo-air");
        ASSERT_FALSE(link.isNull());
        QTextCursor inside(link);
        inside.setPosition(link.selectionStart() + 3);
        // The link is drawn light on the page's dark background.
        const QRectF caret = browser->cursorRect(inside);
        const QRectF linkArea(UserInput::pointIn(browser->viewport(), caret.topLeft()), QSizeF(60, caret.height()));
        const QImage drawn = DrawnScreen::windowPicture();
        int light = 0;
        for (int y = int(linkArea.top()); y < int(linkArea.bottom()); ++y)
            for (int x = int(linkArea.left()); x < int(linkArea.right()); ++x)
                if (drawn.pixelColor(x, y).lightnessF() > 0.6)
                    ++light;
        EXPECT_GT(light, 20);
        opened.clear();
        UserInput::tap(UserInput::pointIn(browser->viewport(), QPointF(browser->cursorRect(inside).center())));
        settle();
        EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("http://www.example.com/norvo-air/")}));
        goBack();
    }
}

// The About page draws one highlight at a time, as a desktop text view does: Tab after a
// mouse selection marks the link that follows and the selection goes; a selection made after
// the link was reached takes the mark from the link.
TEST_F(AboutAndHelpPageTest, AboutDrawsEitherTheSelectionOrTheLinkReachedNeverBoth)
{
    // The link's first line (the link breaks after its "/").
    const QString linkText = "www.example";
    const QString first = "Norvo Air finds";
    const QString second = "It also keeps";
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    PageTextView* browser = page()->webView()->textView();
    const QColor highlight = browser->palette().color(QPalette::Highlight);
    // Where the text's letter at the offset is drawn, and the line the text takes, in window
    // coordinates.
    auto pointOf = [&](const QString& text, int offset) {
        const QTextCursor found = browser->document()->find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor at(browser->document());
        at.setPosition(found.selectionStart() + offset);
        return UserInput::pointIn(browser->viewport(), QPointF(browser->cursorRect(at).center()));
    };
    auto areaOf = [&](const QString& text) {
        const QTextCursor found = browser->document()->find(text);
        QTextCursor from(browser->document());
        from.setPosition(found.selectionStart());
        QTextCursor to(browser->document());
        to.setPosition(found.selectionEnd());
        const QRect start = browser->cursorRect(from);
        const QRect end = browser->cursorRect(to);
        return QRectF(UserInput::pointIn(browser->viewport(), start.topLeft()),
                      UserInput::pointIn(browser->viewport(), QPointF(end.left(), start.bottom())));
    };
    // The pixels of the area drawn in the highlight's colour.
    auto marked = [&](const QRectF& area) {
        settle();
        const QImage drawn = DrawnScreen::windowPicture();
        int count = 0;
        for (int y = int(area.top()); y <= int(area.bottom()); ++y)
            for (int x = int(area.left()); x <= int(area.right()); ++x)
                count += drawn.rect().contains(x, y) && drawn.pixelColor(x, y) == highlight;
        return count;
    };
    const QRectF firstArea = areaOf(first);
    const QRectF secondArea = areaOf(second);
    const QRectF linkArea = areaOf(linkText);
    ASSERT_TRUE(browser->viewport()->rect().contains(browser->viewport()->mapFrom(app->window(), linkArea.center().toPoint())));

    UserInput::drag(pointOf(first, 0), pointOf(first, int(first.size())));
    EXPECT_EQ(browser->selectedText(), first);
    EXPECT_GT(marked(firstArea), 50);
    EXPECT_EQ(marked(linkArea), 0);

    UserInput::keyClick(Qt::Key_Tab);
    EXPECT_EQ(browser->focusedLink(), "http://www.example.com/norvo-air/");
    EXPECT_GT(marked(linkArea), 50);
    EXPECT_EQ(marked(firstArea), 0);
    EXPECT_TRUE(browser->selectedText().isEmpty());
    saveScreenshot(app->window(), "about_page_link_reached");

    UserInput::drag(pointOf(second, 0), pointOf(second, int(second.size())));
    EXPECT_EQ(browser->selectedText(), second);
    EXPECT_GT(marked(secondArea), 50);
    EXPECT_EQ(marked(linkArea), 0);
    EXPECT_TRUE(browser->focusedLink().isEmpty());
    // Tab goes on from the selection, to the link after it, and the selection goes again.
    UserInput::keyClick(Qt::Key_Tab);
    EXPECT_EQ(browser->focusedLink(), "http://www.example.com/norvo-air/");
    EXPECT_EQ(marked(secondArea), 0);
    EXPECT_GT(marked(linkArea), 50);
    goBack();
}

// The About page of every language keeps its text off the screen's rim, and the pages of the
// languages other than Chinese name only what their interface has: the energy tab and the
// feedback conversation are the Chinese interface's alone.
TEST_F(AboutAndHelpPageTest, AboutTextsKeepClearOfTheEdgesAndNameOnlyWhatTheInterfaceHas)
{
    constexpr double kSideMargin = 12;
    struct Case {
        const char* language;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"zh-Hans", {}},
        {"en", {"energy", "feedback"}},
        {"fr", {"consommation", "suggestions"}},
        {"it", {"consumi", "suggerimenti"}},
        {"ru", {"энерги", "поддержк"}},
        {"es", {"consumo", "sugerencias"}},
    };
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        const QString shown = page()->webView()->textView()->toPlainText();
        for (const char* word : c.absent)
            EXPECT_FALSE(shown.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) << word;
        const QRectF area = UserInput::frameInWindow(page()->webView());
        QRect ink;
        EXPECT_TRUE(waitFor([&] {
            ink = DrawnScreen::inkBounds(area, 80);
            return !ink.isEmpty();
        }));
        EXPECT_GE(ink.left(), area.left() + kSideMargin) << ink.left();
        EXPECT_LE(ink.right(), area.right() - kSideMargin) << ink.right();
        goBack();
    }
}

// The help document opens fitted to its written width: its text runs from near the left edge
// of the screen to near the right one, the page's blank margins out of sight.
TEST_F(AboutAndHelpPageTest, TheHelpDocumentOpensWithItsTextAsWideAsTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openEnglishHelpDocument());
    const QRectF area = UserInput::frameInWindow(page()->webView());
    QRect text;
    // The pages are drawn in the background: wait until the text is drawn across the screen.
    const bool wide = waitFor([&] {
        text = DrawnScreen::inkBounds(area, 80);
        return !text.isEmpty() && text.width() >= 0.85 * area.width() && text.left() <= area.left() + 0.08 * area.width();
    });
    saveScreenshot(app->window(), "help_page_fit_width");
    EXPECT_TRUE(wide) << "text from " << text.left() << " to " << text.right() << " of " << area.left() << " to " << area.right();
    goBack();
}

// The help document is read larger as with a pinch: Ctrl with the wheel enlarges it a
// step a notch and back, never below the screen's width; a double click goes between twice the
// width and the fitted width; the wheel alone leaves the size.
TEST_F(AboutAndHelpPageTest, TheHelpDocumentZoomsWithCtrlAndTheWheelAndWithADoubleClick)
{
    ASSERT_NO_FATAL_FAILURE(openEnglishHelpDocument());
    auto* pages = page()->webView()->findChild<PdfPagesView*>("webViewPdf");
    ASSERT_TRUE(pages);
    const QRectF area = UserInput::frameInWindow(pages->viewport());
    ASSERT_TRUE(waitFor([&] { return DrawnScreen::inkPixels(area, 80) > 0; }));
    // Each page is as wide as the pane shows it (less a scroll bar, once there is one) times the zoom.
    auto pagesShownAt = [&](double zoom) {
        return std::abs(pages->zoom() - zoom) < 1e-6
               && std::abs(pages->pageRect(0).width() - pages->viewport()->width() * zoom) < 1;
    };
    EXPECT_TRUE(pagesShownAt(1));
    EXPECT_NEAR(pages->pageRect(0).width(), area.width(), 1);
    const QPointF point = area.center();
    const QImage before = DrawnScreen::windowPicture();

    UserInput::wheel(point, -1);
    EXPECT_TRUE(pagesShownAt(1));
    UserInput::wheel(point, 2, Qt::ControlModifier);
    EXPECT_TRUE(pagesShownAt(PdfPagesView::kZoomStep * PdfPagesView::kZoomStep)) << pages->zoom();
    settle();
    EXPECT_NE(DrawnScreen::windowPicture(), before);
    UserInput::wheel(point, -5, Qt::ControlModifier);
    EXPECT_TRUE(pagesShownAt(1)) << pages->zoom();

    UserInput::doubleTap(point);
    EXPECT_TRUE(pagesShownAt(PdfPagesView::kDoubleClickZoom)) << pages->zoom();
    settle();
    saveScreenshot(app->window(), "help_page_zoomed");
    UserInput::doubleTap(point);
    EXPECT_TRUE(pagesShownAt(1)) << pages->zoom();
    goBack();
}

// The help document's body text reads at the least readable size or more on the phone's
// screen, in both documents the service has: its letters, from their top to the line they
// stand on, are that many points high.
TEST_F(AboutAndHelpPageTest, TheHelpDocumentsBodyTextReadsAtTheLeastReadableSize)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        setLanguage(language);
        const bool chinese = std::string(language) == "zh-Hans";
        documents.setNewest(chinese ? "zhcn" : "enus", {"1", standin.baseAddress() + (chinese ? kHelpCn : kHelpEn)});
        ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        ASSERT_EQ(page()->webView()->content(), WebView::Content::Pdf);
        auto* pane = page()->webView()->findChild<PdfPagesView*>("webViewPdf");
        ASSERT_TRUE(pane);
        const QRectF area = UserInput::frameInWindow(pane->viewport());
        ASSERT_TRUE(waitFor([&] { return DrawnScreen::textLines(area).size() >= 8; }));
        saveScreenshot(app->window(), QString("help_page_body_text_%1").arg(language));
        std::vector<int> letters;
        for (const DrawnScreen::TextLine& line : DrawnScreen::textLines(area))
            letters.push_back(line.letterHeight);
        std::nth_element(letters.begin(), letters.begin() + std::ptrdiff_t(letters.size() / 2), letters.end());
        EXPECT_GE(letters[letters.size() / 2], TextFitCheck::kMinimumReadableSize);
        // Written for the phone, the document needs no sideways scrolling to be read.
        EXPECT_LE(pane->pageRect(0).width(), area.width() + 1);
        goBack();
    }
}

// Ctrl with the wheel enlarges the help document keeping the reading place (the heading at the
// top left grows where it is, in sight), without a scroll bar, and the enlarged pages are soon
// drawn again, sharp: what the screen shows then is the reader's own drawing at that size, made
// off the screen's thread.
TEST_F(AboutAndHelpPageTest, AZoomedHelpDocumentIsDrawnSharpAgainInPlaceWithoutScrollBars)
{
    ASSERT_NO_FATAL_FAILURE(openEnglishHelpDocument());
    auto* pane = page()->webView()->findChild<PdfPagesView*>("webViewPdf");
    ASSERT_TRUE(pane);
    const QRectF area = UserInput::frameInWindow(pane->viewport());
    EXPECT_EQ(area.width(), UserInput::frameInWindow(pane).width());
    ASSERT_TRUE(waitFor([&] { return !DrawnScreen::textLines(area).empty(); }));
    // The heading: the first line, and where its ink begins.
    auto heading = [&] {
        const DrawnScreen::TextLine first = DrawnScreen::textLines(area).front();
        const QRect ink = DrawnScreen::inkBounds(QRectF(area.left(), first.top, area.width(), first.bottom - first.top + 1));
        return QPointF(ink.left() - area.left(), first.top - area.top());
    };
    const QPointF before = heading();
    const int parsed = WorkThreads::runs(PdfDocumentReader::kParseWork);

    UserInput::wheel(area.center(), 2, Qt::ControlModifier);
    const double zoom = PdfPagesView::kZoomStep * PdfPagesView::kZoomStep;
    ASSERT_NEAR(pane->zoom(), zoom, 1e-6);
    settle();
    const QPointF after = heading();
    EXPECT_NEAR(after.x(), before.x() * zoom, 2) << before.x();
    EXPECT_NEAR(after.y(), before.y() * zoom, 2) << before.y();
    for (QScrollBar* bar : pane->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(UserInput::frameInWindow(pane->viewport()), area);

    // The reader's drawing of the first page at this size, as the pane shows it on its ground.
    QImage expected;
    {
        PdfDocumentReader reader;
        PdfDocumentReader::Rendering rendering = PdfPagesView::renderingFor(pane);
        rendering.zoom = zoom;
        rendering.pageCount = 1;
        bool done = false;
        reader.read(QByteArray::fromStdString(helpDocumentBytes()), rendering, [&](const PdfDocumentReader::Result& result) {
            done = true;
            if (result.ok())
                expected = result.pages.front().picture;
        });
        ASSERT_TRUE(waitFor([&] { return done; }, kReadWaitMs));
        ASSERT_FALSE(expected.isNull());
    }
    QImage onGround(area.size().toSize(), QImage::Format_ARGB32);
    onGround.fill(DrawnScreen::backgroundColour(area));
    {
        QPainter painter(&onGround);
        painter.drawImage(0, 0, expected);
    }
    // The share of the pane's pixels in sight (the page's frame ends above the window's foot)
    // that differ from that drawing.
    QRectF inSight = area;
    for (const QWidget* around = pane; around; around = around->parentWidget())
        inSight &= UserInput::frameInWindow(around);
    const QRect seen = inSight.translated(-area.topLeft()).toAlignedRect();
    ASSERT_GT(seen.height(), 200);
    auto unlike = [&] {
        const QImage shown = DrawnScreen::windowPicture().copy(area.toAlignedRect());
        int differing = 0;
        for (int y = seen.top(); y <= seen.bottom(); ++y)
            for (int x = seen.left(); x <= seen.right(); ++x)
                differing += std::abs(qGray(shown.pixel(x, y)) - qGray(onGround.pixel(x, y))) > 24;
        return double(differing) / (seen.width() * seen.height());
    };
    double share = 1;
    EXPECT_TRUE(waitFor([&] { return (share = unlike()) < 0.001; }, kReadWaitMs)) << share;
    saveScreenshot(app->window(), "help_page_zoomed_sharp");
    EXPECT_GT(WorkThreads::runs(PdfDocumentReader::kParseWork), parsed);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PdfDocumentReader::kParseWork), 0);
    goBack();
}

TEST_F(AboutAndHelpPageTest, TheLoginScreensHelpButtonOpensTheHelpDocument)
{
    documents.setNewest("enus", {"1", standin.baseAddress() + kHelpEn});
    launchApp();
    tap(app->window()->findChild<Button*>("useForHelpButton"));
    ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_TRUE(page()->isUsingHelp());
    EXPECT_EQ(docRequests().size(), 1u);
    EXPECT_EQ(pages.hits(kHelpEn), 1);
    goBack();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
}

TEST_F(AboutAndHelpPageTest, OneWaitDisplayShowsWhileAPageLoadsAndGoesWhenItEnds)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    pages.script("/public/about_en.htm", StandinReply::raw("<p>slow</p>", 200, "text/html").after(std::chrono::milliseconds(600)));
    ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
    ASSERT_TRUE(waitFor([&] { return page()->waitView() != nullptr; }));
    // A second load while the first runs adds no second display.
    page()->webView()->loadRequest(address("/public/about_en.htm"));
    int shown = 0;
    for (QWidget* child : page()->view()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        shown += View::tagOf(child) == settingsAboutOursViewController::kWaitViewTag;
    EXPECT_EQ(shown, 1);
    saveScreenshot(app->window(), "about_page_waiting");
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_EQ(page()->waitView(), nullptr);
    goBack();
}

TEST_F(AboutAndHelpPageTest, ThePagesTextsFitInAllSixLanguages)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    for (const char* code : {"zhcn", "enus", "italy", "RU", "SP", "FR"})
        documents.setNewest(code, {"1", standin.baseAddress() + (std::string(code) == "zhcn" ? kHelpCn : kHelpEn)});
    for (bool help : {false, true}) {
        auto show = [&] {
            const std::string path = help ? settingsViewController::helpDocumentPath() : settingsViewController::aboutPagePath();
            navigation()->pushViewController(settingsAboutOursViewController::page(app->waitOverlay(), standin.baseAddress() + path,
                                                                                   LocalizedStrings::text(help ? "UseHelp" : "AboutUs"), help),
                                             false);
            waitForPage();
            settle(200);  // fixed-wait-ok: lets the pages drawn in the background reach the screenshots; the fit check reads texts only
            return static_cast<QWidget*>(app->window());
        };
        auto takeDown = [&] {
            page()->backview();
            settle();
        };
        EXPECT_TRUE(textFitsInAllLanguages(show, takeDown, help ? "help_page" : "about_page"));
    }
}

TEST_F(AboutAndHelpPageTest, AHelpDocumentThatLoopsNeverHoldsTheScreenBackWorksAndALaterVisitFetchesAgain)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    const std::string path = "/public/air/help_loop.pdf";
    pages.setPage(path, HostileDocuments::cyclicPageTreePdf(), "application/pdf");
    documents.setNewest("enus", {"7", standin.baseAddress() + path});
    // The reader never ends such a document: the app's own bound ends it.
    PdfDocumentReader::setReadBoundForTests(PdfDocumentReader::kReadBound);
    std::atomic<int> givenUp{0};
    Log::setCapture([&](Log::Level, const std::string& line) {
        if (line.find("was not read within") != std::string::npos)
            ++givenUp;
    });
    auto restore = qScopeGuard([] { Log::setCapture(nullptr); });

    // Leaving while the document is read: Back answers while the reader runs, which goes
    // with the page, never waited out.
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_TRUE(waitFor([&] { return pages.hits(path) == 1 && page()->waitView() != nullptr
                                     && page()->webView()->isReadingDocument(); }, kReadWaitMs));
    saveScreenshot(app->window(), "help_page_reading_looping_document");
    goBack();
    EXPECT_EQ(givenUp, 0);

    // Staying: the screen answers while the reader runs; the bound gives the reading up, the
    // wait display goes, the id is forgotten and nothing is kept.
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_TRUE(waitFor([&] { return pages.hits(path) == 2 && page()->webView()->isReadingDocument(); }, kReadWaitMs));
    EXPECT_TRUE(postedEventHandledWhile([&] { return page() && page()->webView()->isReadingDocument(); }));
    ASSERT_TRUE(waitFor([&] { return !page()->webView()->isLoading() && page()->waitView() == nullptr; }, kReadWaitMs));
    EXPECT_EQ(givenUp, 1);
    EXPECT_NE(page()->webView()->content(), WebView::Content::Pdf);
    EXPECT_FALSE(stored(NewestDoc::kDocIdKeyPrefix, "enus"));
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(address(path)));
    goBack();

    // The service serves a good document at that address: the next visit fetches and shows it,
    // the reader's answer read on a worker.
    PdfDocumentReader::setReadBoundForTests(kUnhurriedReadBound);
    pages.setPage(path, helpDocumentBytes(), "application/pdf");
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_EQ(pages.hits(path), 3);
    EXPECT_EQ(page()->webView()->content(), WebView::Content::Pdf);
    EXPECT_GE(WorkThreads::runs(PdfDocumentReader::kParseWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PdfDocumentReader::kParseWork), 0);
    goBack();
}

TEST_F(AboutAndHelpPageTest, DeeplyNestedAndHugeAboutPagesEndWithTheirTextOrANoticeReadOffTheMainThread)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    struct Case {
        const char* name;
        std::string body;
        QString shown;  // found in what is shown
        bool fails;
    };
    const Case cases[] = {
        {"tables 1,000 deep", HostileDocuments::nestedTablesHtml(1000), "Before the tables", false},
        {"tables 10,000 deep", HostileDocuments::nestedTablesHtml(10000), "Before the tables", false},
        {"a page of 30 MB", HostileDocuments::largeHtml(30 * 1024 * 1024), QString::fromStdString(LocalizedStrings::text("pageTooLarge")),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.setPage("/public/about_en.htm", c.body, "text/html; charset=utf-8");
        WorkThreads::resetForTests();
        {
            // The page is read on a worker, and the screen answers meanwhile.
            HeldWork reading(WebView::kPageReadWork);
            ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
            ASSERT_TRUE(reading.waitUntilHeld(kReadWaitMs));
            EXPECT_TRUE(reading.screenAnswersWhileHeld());
            EXPECT_TRUE(page()->webView()->isLoading());
        }
        ASSERT_TRUE(waitFor([&] { return !page()->webView()->isLoading() && page()->waitView() == nullptr; }, kReadWaitMs));
        settle();
        EXPECT_EQ(WorkThreads::runs(WebView::kPageReadWork), 1);
        EXPECT_EQ(WorkThreads::runsOnMainThread(WebView::kPageReadWork), 0);
        EXPECT_EQ(page()->webView()->content(), WebView::Content::Text);
        const QString text = page()->webView()->textView()->document()->toPlainText();
        EXPECT_TRUE(text.contains(c.shown)) << text.left(200).toStdString();
        if (!c.fails) {
            EXPECT_FALSE(text.contains("<table>"));
        }
        goBack();
    }
}

// About pages within the reader's caps that once held the screen for seconds or for ever show
// (or end in the notice of a page too large) with the screen answering; as a help document, a
// page shown as its plain text because it was cut is not kept for the next visit.
TEST_F(AboutAndHelpPageTest, AboutPagesThatOnceHeldTheLayoutShowAndACutHelpDocumentIsNotKept)
{
    const PagesClearedByTheReader cleared;
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    const QString notice = QString::fromStdString(LocalizedStrings::text("pageTooLarge"));
    for (const HostileDocuments::LayoutHostilePage& hostile : HostileDocuments::layoutHostilePages()) {
        SCOPED_TRACE(hostile.name);
        pages.setPage("/public/about_en.htm", hostile.html, "text/html; charset=utf-8");
        WorkThreads::resetForTests();
        if (hostile.tooLargeToShow) {
            ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
        } else {
            // The page is laid out on a worker, and the screen answers meanwhile.
            HeldWork layout(WebView::kPageLayoutWork);
            ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
            ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
            EXPECT_TRUE(layout.screenAnswersWhileHeld());
            EXPECT_TRUE(page()->webView()->isLoading());
            EXPECT_TRUE(page()->waitView() != nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        EXPECT_EQ(WorkThreads::runsOnMainThread(WebView::kPageLayoutWork), 0);
        if (!hostile.tooLargeToShow) {
            EXPECT_GE(WorkThreads::runs(WebView::kPageLayoutWork), 1);
        }
        PageTextView* browser = page()->webView()->textView();
        EXPECT_GT(browser->document()->documentLayout()->documentSize().height(), 0);
        EXPECT_FALSE(app->window()->grab().isNull());
        EXPECT_TRUE(postedEventHandledWhile([] { return true; }));
        const QString text = browser->document()->toPlainText();
        EXPECT_TRUE(text.contains(hostile.tooLargeToShow ? notice : QString::fromUtf8(hostile.shownText)))
            << text.left(200).toStdString();
        ASSERT_NO_FATAL_FAILURE(goBack());
    }

    const std::string path = "/public/air/help_deep.htm";
    pages.setPage(path, HostileDocuments::nestedTablesHtml(12), "text/html; charset=utf-8");
    documents.setNewest("enus", {"9", standin.baseAddress() + path});
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_TRUE(page()->webView()->textView()->document()->toPlainText().contains("deep inside"));
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(address(path)));
    ASSERT_NO_FATAL_FAILURE(goBack());
    ASSERT_NO_FATAL_FAILURE(openFromSettings(2));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_EQ(pages.hits(path), 2);
    ASSERT_NO_FATAL_FAILURE(goBack());
}

// A page that cannot be shown says so in a notice the user can read on the page's dark
// backdrop: an About page too large to show, and a help document whose reader was given up
// after its bound.
TEST_F(AboutAndHelpPageTest, APageThatCannotBeShownSaysSoInANoticeReadableOnThePage)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    // A reader that never answers, given up soon.
    QTemporaryDir folder;
    const QString program = folder.filePath("silent-reader");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat >/dev/null\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PdfDocumentReader::setProgramForTests(program);
    PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds(800));
    auto restore = qScopeGuard([] {
        PdfDocumentReader::setProgramForTests({});
        PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds(0));
    });
    // Just over what the page reader takes.
    pages.setPage("/public/about_en.htm", HostileDocuments::largeHtml(SafeHtml::Limits{}.maxInputBytes + 1024),
                  "text/html; charset=utf-8");
    documents.setNewest("enus", {"8", standin.baseAddress() + kHelpEn});
    const QString notice = QString::fromStdString(LocalizedStrings::text("pageTooLarge"));
    struct Case {
        const char* name;
        int row;  // of the settings tab
    };
    for (const Case& c : {Case{"an About page too large", 0}, Case{"a help document given up", 2}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openFromSettings(c.row));
        // The load ended with something shown (a given-up document used to leave nothing).
        ASSERT_TRUE(waitFor([&] { return page()->isViewLoaded() && page()->webView()->content() != WebView::Content::None
                                         && !page()->webView()->isLoading() && !page()->waitView(); }, 4 * kWaitMs));
        settle();
        PageTextView* text = page()->webView()->textView();
        ASSERT_TRUE(UserInput::isReachable(text));
        EXPECT_TRUE(text->document()->toPlainText().contains(notice)) << text->document()->toPlainText().toStdString();
        // Where the notice is drawn, its letters stand far apart from what lies around them.
        const QRectF browser = UserInput::frameInWindow(text);
        const QRectF shown(browser.topLeft(), QSizeF(browser.width(), std::min(browser.height(), text->document()->size().height())));
        EXPECT_GT(DrawnScreen::inkPixels(shown, 120), 200) << "notice area " << shown.height();
        saveScreenshot(app->window(), QString("web_page_notice_%1").arg(c.row));
        goBack();
    }
}

// Going back from the page while it is laid out lets the layout go: it keeps none of Qt's pool
// busy, Back does not wait for it, its thread ends on its own, and the next visit shows the page.
TEST_F(AboutAndHelpPageTest, LeavingThePageWhileItIsLaidOutLetsTheLayoutGo)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    pages.setPage("/public/about_en.htm", "<html><body><p>A page left while it was laid out</p></body></html>",
                  "text/html; charset=utf-8");
    {
        HeldWork layout(WebView::kPageLayoutWork);
        ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
        ASSERT_TRUE(layout.waitUntilHeld(kReadWaitMs));
        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
        EXPECT_EQ(WorkThreads::runsOnThreadNamed(WebView::kPageLayoutWork, PageWorker::kThreadName), 1);
        ASSERT_NO_FATAL_FAILURE(goBack());
        // Back did not wait for the layout, still held.
        EXPECT_EQ(WorkThreads::held(WebView::kPageLayoutWork), 1);
    }
    EXPECT_TRUE(waitFor([] { return PageWorker::threadsRunning() == 0; }, kReadWaitMs));
    ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
    EXPECT_TRUE(page()->webView()->textView()->toPlainText().contains("A page left while it was laid out"));
    EXPECT_EQ(WorkThreads::runsOnMainThread(WebView::kPageLayoutWork), 0);
    ASSERT_NO_FATAL_FAILURE(goBack());
}

// A page without colours of its own reads on the page's dark background: its text is drawn in a
// light ink; on a ground of the page's own it is drawn in an ink that reads there; a colour of
// its own stays.
TEST_F(AboutAndHelpPageTest, APageWithoutColoursOfItsOwnReadsOnTheDarkPage)
{
    ASSERT_NO_FATAL_FAILURE(logInToMenu());
    struct Case {
        const char* name;
        const char* html;
        const char* word;     // drawn in the first line of text
        QColor ownColour;     // of the word, where the page gives one
    };
    const Case cases[] = {
        {"no colours", "<html><body><p>Plainwords without colours of their own</p></body></html>", "Plainwords", QColor()},
        {"a white page of its own", "<html><body bgcolor=\"#ffffff\"><p>Whitewords on a ground of its own</p></body></html>",
         "Whitewords", QColor()},
        {"colours of its own", "<html><body style=\"color:#d2d2d2\"><h2 style=\"color:#50cfef\">Titlewords</h2></body></html>",
         "Titlewords", QColor(0x50, 0xcf, 0xef)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.setPage("/public/about_en.htm", c.html, "text/html; charset=utf-8");
        ASSERT_NO_FATAL_FAILURE(openFromSettings(0));
        ASSERT_NO_FATAL_FAILURE(waitForPage());
        PageTextView* text = page()->webView()->textView();
        QTextDocument* document = text->document();
        const QTextCursor found = document->find(QString::fromUtf8(c.word));
        ASSERT_FALSE(found.isNull());
        QTextCursor start(document);
        start.setPosition(found.selectionStart());
        QTextCursor end(document);
        end.setPosition(found.selectionEnd());
        const QRect line = text->cursorRect(start).united(text->cursorRect(end));
        const QRectF area(UserInput::pointIn(text->viewport(), line.topLeft()) - QPointF(2, 2), QSizeF(line.size()) + QSizeF(4, 4));
        EXPECT_GE(DrawnScreen::inkContrast(area), 4.5) << "drawn in " << area.x() << "," << area.y();
        if (c.ownColour.isValid()) {
            QTextCursor inside(document);
            inside.setPosition(found.selectionStart() + 1);
            EXPECT_EQ(inside.charFormat().foreground().color(), c.ownColour);
        }
        saveScreenshot(app->window(), QString("about_page_ink_%1").arg(&c - cases));
        ASSERT_NO_FATAL_FAILURE(goBack());
    }
}

}  // namespace
