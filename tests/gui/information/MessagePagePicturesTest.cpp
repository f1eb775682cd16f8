// A message's page and the icons its content names, fetched from a stand-in picture host on
// 127.0.0.1 that answers with pictures or keeps silent: how many reach the host, at what size
// they are kept, where the fetches wait, and what is left of them once the page has gone.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "StandinHttpServer.h"

#include "InformationDetailsViewController.h"
#include "WebPictureLoader.h"

#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/ViewController.h"
#include "kit/WebView.h"
#include "kit/Window.h"
#include "kit/WorkThreads.h"
#include "shell/PictureLoader.h"

#include "storage/HelpMsg.h"
#include "util/GlobalQueue.h"

#include <QPointer>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace {

using cloudstandin::HttpRequest;
using cloudstandin::HttpResponse;
using cloudstandin::StandinHttpServer;

constexpr int kWaitMs = 15000;

// A picture host on loopback: every GET is counted; it answers with one picture, larger than
// an icon shows, or keeps every connection open without a word.
class PictureHost {
public:
    enum class Mode { Pictures, Silent };

    explicit PictureHost(Mode mode) : m_mode(mode) {}
    ~PictureHost() { m_server.stop(); }

    bool start() { return m_server.start("127.0.0.1", 0); }
    std::string address(int icon) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.port()) + "/icons/" + std::to_string(icon) + ".png";
    }
    int requests() const { return m_requests.load(); }
    std::size_t connectionsOpen() const { return m_server.connectionsOpen(); }
    // Connections the host took, and those of them the client has closed since.
    std::size_t connectionsTaken() const { return std::size_t(m_server.connectionsOpened()); }
    std::size_t connectionsClosed() const { return connectionsTaken() - connectionsOpen(); }

    static constexpr int kPictureSide = 200;

private:
    HttpResponse answer(const HttpRequest&)
    {
        ++m_requests;
        HttpResponse response;
        if (m_mode == Mode::Silent) {
            response.action = HttpResponse::Action::Silence;
            return response;
        }
        response.contentType = "image/png";
        response.body = m_picture;
        return response;
    }

    const Mode m_mode;
    const std::string m_picture = pngBytes(kPictureSide, kPictureSide, Qt::darkGreen).toStdString();
    std::atomic<int> m_requests{0};
    StandinHttpServer m_server{[this](const HttpRequest& request) { return answer(request); }};
};

// The screen under the message page, so that the page can be left as a user leaves it.
class CentreStandIn : public ViewController {};

class MessagePagePicturesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        WorkThreads::resetForTests();
        navigation = new NavigationController(new CentreStandIn);
        Window::mainWindow()->setRootViewController(navigation);
        settle();
    }
    void TearDown() override
    {
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
        WebPictureLoader::setFetchBoundForTests(std::chrono::milliseconds(0));
        GuiTest::TearDown();
    }

    // A message whose text names `count` icons, each at an address of its own on the host.
    static HelpMsg messageWithIcons(const PictureHost& host, int count)
    {
        std::string content = "Icons:";
        std::string icons;
        for (int i = 0; i < count; ++i) {
            content += " {" + std::to_string(i) + "}";
            icons += (i ? ";" : "") + host.address(i);
        }
        HelpMsg message;
        message.setMsgTitle("Many icons");
        message.setMsgContent(content);
        message.setIcon(icons);
        message.setReporttime("2026-12-01 10:00:00");
        return message;
    }

    void open(const HelpMsg& message)
    {
        page = new InformationDetailsViewController(nullptr);
        page->setHelp(message);
        navigation->pushViewController(page, false);
        settle();
        ASSERT_TRUE(page && page->webView());
    }
    // Back, as the user taps it.
    void leave()
    {
        QWidget* back = navigation->visibleViewController()->navigationItem()->leftBarButtonView();
        ASSERT_TRUE(back);
        ASSERT_TRUE(UserInput::waitUntilReachable(back));
        UserInput::tap(back);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, kWaitMs));
    }

    QPointer<NavigationController> navigation;
    QPointer<InformationDetailsViewController> page;
};

TEST_F(MessagePagePicturesTest, APageFetchesAtMostTheCapOfItsIconsAndKeepsEachAtTheSizeItShows)
{
    PictureHost host(PictureHost::Mode::Pictures);
    ASSERT_TRUE(host.start());
    constexpr int kIcons = 3 * WebPictureLoader::kMostPictures;
    ASSERT_NO_FATAL_FAILURE(open(messageWithIcons(host, kIcons)));
    WebView* web = page->webView();

    // Every icon is answered: fetched and shown, or past the cap and shown as nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->pictures().size() == kIcons; }, kWaitMs))
        << web->pictures().size() << " of " << kIcons << " answered, " << host.requests() << " requests";
    settle();
    EXPECT_LE(host.requests(), WebPictureLoader::kMostPictures);
    int shown = 0;
    const int shownPixels = int(std::ceil(HelpMsg::kIconSide * web->devicePixelRatioF()));
    for (const QImage& picture : web->pictures()) {
        if (picture.isNull())
            continue;
        ++shown;
        EXPECT_LE(picture.width(), shownPixels);
        EXPECT_LE(picture.height(), shownPixels);
    }
    EXPECT_EQ(shown, host.requests());
    EXPECT_GT(shown, 0);
    // Neither the fetches nor the reading of what they brought ran on the main thread.
    EXPECT_GT(WorkThreads::runs(WebPictureLoader::kFetchWork), 0);
    EXPECT_EQ(WorkThreads::runsOnMainThread(WebPictureLoader::kFetchWork), 0);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PictureLoader::kDecodeWork), 0);
    saveScreenshot(Window::mainWindow(), "message_page_capped_icons");
}

TEST_F(MessagePagePicturesTest, IconsOfAHostThatNeverAnswersHoldNoSharedWorkerAndGoWithThePage)
{
    // Each fetch would wait far longer than the test: only the page's going ends them.
    WebPictureLoader::setFetchBoundForTests(std::chrono::minutes(10));
    // Shared with the worker's task below, which may outlive a failed test.
    const auto shared = std::make_shared<PictureHost>(PictureHost::Mode::Silent);
    PictureHost& host = *shared;
    ASSERT_TRUE(host.start());
    ASSERT_NO_FATAL_FAILURE(open(messageWithIcons(host, 40)));

    // The fetches start, and hang: the page's queue has as many under way as it has threads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requests() >= WebPictureLoader::kFetchThreads; }, kWaitMs));
    // Work for the shared worker queue, handed over while they hang, runs before any of them
    // has ended: no shared worker waits on the host.
    struct Seen {
        std::mutex mutex;
        bool ran = false;
        int requests = 0;
        std::size_t closed = 0;
    };
    auto seen = std::make_shared<Seen>();
    GlobalQueue::async([seen, shared] {
        std::lock_guard lock(seen->mutex);
        seen->requests = shared->requests();
        seen->closed = shared->connectionsClosed();
        seen->ran = true;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(seen->mutex);
            return seen->ran;
        },
        kWaitMs));
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->closed, 0u);
        // A few at a time, on the page's own queue.
        EXPECT_EQ(seen->requests, WebPictureLoader::kFetchThreads);
    }
    EXPECT_EQ(host.requests(), WebPictureLoader::kFetchThreads);

    // Leaving the page ends its fetches: those under way are cancelled (the host sees every
    // connection closed) and no queued one ever reaches the host.
    const std::size_t takenWhenLeft = host.connectionsTaken();
    ASSERT_NO_FATAL_FAILURE(leave());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.connectionsOpen() == 0; }, kWaitMs)) << host.connectionsOpen();
    EXPECT_EQ(host.connectionsTaken(), takenWhenLeft);
    EXPECT_EQ(host.requests(), WebPictureLoader::kFetchThreads);
}

TEST_F(MessagePagePicturesTest, EachFetchEndsWithinItsOwnBoundSoTheNextQueuedOnesAreAsked)
{
    WebPictureLoader::setFetchBoundForTests(std::chrono::seconds(1));
    PictureHost host(PictureHost::Mode::Silent);
    ASSERT_TRUE(host.start());
    constexpr int kIcons = 2 * WebPictureLoader::kFetchThreads + 1;
    ASSERT_NO_FATAL_FAILURE(open(messageWithIcons(host, kIcons)));
    WebView* web = page->webView();

    // Each fetch gives up after its bound and frees its thread for the next: every icon is
    // asked of the host and answered with nothing, and the client closed every connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->pictures().size() == kIcons; }, kWaitMs))
        << web->pictures().size() << " answered, " << host.requests() << " requests";
    EXPECT_GT(host.requests(), WebPictureLoader::kFetchThreads);
    EXPECT_LE(host.requests(), kIcons);
    for (const QImage& picture : web->pictures())
        EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.connectionsOpen() == 0; }, kWaitMs));
}

}  // namespace
