#include "GuiTestSupport.h"

#include "shell/GifPlayManagerView.h"
#include "shell/MediaQueuePlayer.h"
#include "shell/XAVPlayerController.h"

#include "kit/ImageLoader.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTest>

namespace {
class PlayersTest : public GuiTest {
protected:
    // The real player's controller, its layer on a page of the shown main window.
    struct ShownClips {
        std::unique_ptr<XAVPlayerController> controller;
        QWidget* layer = nullptr;
        View* page = nullptr;
    };
    static ShownClips shownClips()
    {
        ShownClips shown;
        shown.controller = std::make_unique<XAVPlayerController>(QRectF(0, 0, 320, 568));
        shown.layer = shown.controller->layer();
        shown.page = new View(QRectF(0, 0, 320, 568));
        if (shown.layer)
            shown.page->addSubview(shown.layer);
        Window::mainWindow()->addSubview(shown.page);
        Window::mainWindow()->show();
        return shown;
    }
};

// A queue player that records what is queued and lets the test end the front clip.
class FakeQueuePlayer : public QueuePlayer {
public:
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    ItemId addItem(const QString& path) override
    {
        queue.push_back({next, path});
        return next++;
    }
    void removeItem(ItemId item) override
    {
        std::erase_if(queue, [item](const auto& q) { return q.first == item; });
    }
    void removeAllItems() override { queue.clear(); }
    std::vector<QString> queuedPaths() const override
    {
        std::vector<QString> paths;
        for (const auto& q : queue)
            paths.push_back(q.second);
        return paths;
    }
    QWidget* videoView() override { return nullptr; }
    // The front clip plays to its end; returns the clip that then plays.
    QString finishFront()
    {
        itemDidPlayToEnd(queue.front().first);
        return queue.front().second;
    }
    std::vector<std::pair<ItemId, QString>> queue;
    ItemId next = 1;
    bool playing = false;
};

std::unique_ptr<XAVPlayerController> controllerWith(const QSet<QString>& clips, FakeQueuePlayer*& fake)
{
    auto player = std::make_unique<FakeQueuePlayer>();
    fake = player.get();
    return std::make_unique<XAVPlayerController>(QRectF(0, 0, 320, 568), std::move(player),
                                                 [clips](const QString& name, const QString& type) {
                                                     return clips.contains(name) ? name + "." + type : QString();
                                                 });
}

TEST_F(PlayersTest, ClipQueueOrder)
{
    struct Case {
        const char* name;
        QSet<QString> clips;
        std::vector<QString> order;
    };
    const Case cases[] = {
        {"two loop clips", {"airMode_Cold", "airMode_Cold_1", "airMode_Cold_2"},
         {"airMode_Cold.mp4", "airMode_Cold_1.mp4", "airMode_Cold_2.mp4", "airMode_Cold_1.mp4", "airMode_Cold_2.mp4",
          "airMode_Cold_1.mp4"}},
        {"one loop clip", {"airMode_Cold", "airMode_Cold_1"},
         {"airMode_Cold.mp4", "airMode_Cold_1.mp4", "airMode_Cold_1.mp4", "airMode_Cold_1.mp4"}},
        {"no loop clip", {"airMode_Cold"}, {"airMode_Cold.mp4", "airMode_Cold.mp4", "airMode_Cold.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQueuePlayer* fake = nullptr;
        auto controller = controllerWith(c.clips, fake);
        controller->setResourcePrefix("airMode_Cold");
        ASSERT_EQ(fake->queue.size(), 3u);
        std::vector<QString> played{fake->queue.front().second};
        while (played.size() < c.order.size())
            played.push_back(fake->finishFront());
        EXPECT_EQ(played, c.order);
        EXPECT_EQ(fake->queue.size(), 3u);  // the clip playing and the next two
    }
}

TEST_F(PlayersTest, MissingOpeningClipOrNoPrefixQueuesNothing)
{
    FakeQueuePlayer* fake = nullptr;
    auto controller = controllerWith({"airMode_Hot_1", "airMode_Hot_2", "airMode_Cold"}, fake);
    fake->play();
    controller->setResourcePrefix("airMode_Hot");
    EXPECT_TRUE(fake->queue.empty());
    EXPECT_FALSE(fake->playing);  // a new prefix pauses
    controller->setResourcePrefix("airMode_Cold");
    EXPECT_FALSE(fake->queue.empty());
    controller->setResourcePrefix(QString());
    EXPECT_TRUE(fake->queue.empty());
    EXPECT_TRUE(controller->resourceName().isNull());
}

TEST_F(PlayersTest, ShippedClipsExistForEveryMode)
{
    for (const char* mode : {"airMode_Cold", "airMode_Hot", "airMode_Dedamp", "airMode_Cloud", "airMode_Air"}) {
        auto controller = std::make_unique<XAVPlayerController>(QRectF(0, 0, 320, 568));
        controller->setResourcePrefix(mode);
        const auto queued = controller->player()->queuedPaths();
        ASSERT_EQ(queued.size(), 3u) << mode;
        EXPECT_TRUE(queued[0].endsWith(QString(mode) + ".mp4"));
        EXPECT_TRUE(queued[1].endsWith(QString(mode) + "_1.mp4"));
        EXPECT_TRUE(queued[2].endsWith(QString(mode) + "_2.mp4"));
        EXPECT_NE(controller->layer(), nullptr);
    }
}

// The real player on the shipped clips: the loop comes round on the players it made for its
// clips, and the clip stands still while its window is hidden or minimised or its view hidden.
TEST_F(PlayersTest, ClipsLoopOnTheirOwnPlayersAndStopWhileNobodySeesThem)
{
    auto [controller, layer, page] = shownClips();
    ASSERT_TRUE(layer);
    controller->setResourcePrefix("airMode_Cold");
    controller->player()->play();

    // The opening clip, then 1, 2, 1, 2, 1: six clips on three players.
    int turns = 0;
    QString front = controller->player()->queuedPaths().front();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString now = controller->player()->queuedPaths().front();
            turns += now != front;
            front = now;
            return turns >= 5;
        },
        60000));
    EXPECT_EQ(layer->property("clipPlayersMade").toInt(), 3);
    EXPECT_GT(layer->property("framesShown").toLongLong(), 0);
    EXPECT_TRUE(layer->property("clipRunning").toBool());

    const auto runsWhen = [&](bool running) {
        return QTest::qWaitFor([&] { return layer->property("clipRunning").toBool() == running; }, 10000);
    };
    Window::mainWindow()->hide();
    EXPECT_TRUE(runsWhen(false));
    Window::mainWindow()->show();
    EXPECT_TRUE(runsWhen(true));
    Window::mainWindow()->showMinimized();
    EXPECT_TRUE(runsWhen(false));
    Window::mainWindow()->showNormal();
    EXPECT_TRUE(runsWhen(true));
    page->hide();  // another tab shown
    EXPECT_TRUE(runsWhen(false));
    page->show();
    EXPECT_TRUE(runsWhen(true));
    // Paused by its owner, it stays paused when seen again.
    controller->player()->pause();
    EXPECT_TRUE(runsWhen(false));
    Window::mainWindow()->hide();
    Window::mainWindow()->show();
    EXPECT_FALSE(layer->property("clipRunning").toBool());
    EXPECT_EQ(layer->property("clipPlayersMade").toInt(), 3);
    controller.reset();
    delete page;
}

// A clip plays whenever the control tab shows a unit that is on, so its decoder stays in memory
// all that time: the shipped clips are decoded by a library the app maps anyway for its
// pictures, not by a video codec library of its own.
TEST_F(PlayersTest, TheShippedClipsPlayWithoutAVideoCodecLibraryOfTheirOwn)
{
    auto [controller, layer, page] = shownClips();
    ASSERT_TRUE(layer);
    controller->setResourcePrefix("airMode_Hot");
    controller->player()->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->property("framesShown").toLongLong() > 0; }, 60000));
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* codec : {"libvpx", "libdav1d", "libaom", "libtheora", "libx26"})
        EXPECT_FALSE(mapped.contains(codec)) << codec;
    controller.reset();
    delete page;
}

TEST_F(PlayersTest, ANewModesClipsFreeThePlayersOfTheClipsNoLongerQueued)
{
    auto [controller, layer, page] = shownClips();
    ASSERT_TRUE(layer);
    QueuePlayer* player = controller->player();
    // The media library is loaded when first needed; the queue player is a QObject there.
    auto* playerObject = dynamic_cast<QObject*>(player);
    ASSERT_TRUE(playerObject);
    // Running and showing frames it had not shown before.
    const auto running = [&] {
        const qlonglong shown = layer->property("framesShown").toLongLong();
        return QTest::qWaitFor([&] {
            return layer->property("clipRunning").toBool() && layer->property("framesShown").toLongLong() > shown;
        }, 10000);
    };
    controller->setResourcePrefix("airMode_Cold");
    player->play();
    ASSERT_TRUE(running());
    // The cooling clip is dropped while it plays. Each clip's media player is a child of the
    // queue player; only the playing one has been made.
    const auto players = [&] { return playerObject->findChildren<QObject*>(Qt::FindDirectChildrenOnly); };
    ASSERT_EQ(players().size(), 1);
    const QPointer<QObject> cooling = players().front();

    controller->setResourcePrefix("airMode_Hot");
    player->play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cooling.isNull(); }, 10000));
    EXPECT_TRUE(running());
    EXPECT_EQ(players().size(), 1);
    for (const QString& path : player->queuedPaths())
        EXPECT_TRUE(path.contains("airMode_Hot")) << path.toStdString();
    controller.reset();
    delete page;
}

// A clip's media player builds its decoding pipeline when made: it is made on the turn of the
// event loop after the one that asked to play (a screen's build, its first refresh), and not at
// all for a play that was stopped before that turn came.
TEST_F(PlayersTest, AClipsPlayerIsMadeOnTheTurnAfterThePlayAndNotForAPlayStoppedMeanwhile)
{
    auto [controller, layer, page] = shownClips();
    ASSERT_TRUE(layer);
    QueuePlayer* player = controller->player();
    auto* playerObject = dynamic_cast<QObject*>(player);
    ASSERT_TRUE(playerObject);
    const auto players = [&] { return playerObject->findChildren<QObject*>(Qt::FindDirectChildrenOnly).size(); };
    controller->setResourcePrefix("airMode_Cold");

    player->play();
    player->pause();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(players(), 0);

    player->play();
    EXPECT_EQ(players(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return layer->property("clipRunning").toBool(); }, 10000));
    EXPECT_EQ(players(), 1);
    EXPECT_EQ(layer->property("clipPlayersMade").toInt(), 1);
    controller.reset();
    delete page;
}

QString gifPath(int digit)
{
    return ImageLoader::pathForResource("images", QString("air_Num_%1.gif").arg(digit));
}

// The smallest GIF: one transparent pixel, one frame.
QString writeOneFrameGif()
{
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                          0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                          0x44, 0x01, 0x00, 0x3b};
    const QString path = QString::fromStdString(TestEnvironment::tempRoot()) + "/one.gif";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
}

constexpr double kSlowRate = 3600;  // ticks only when the test asks

TEST_F(PlayersTest, GifWithStopShowsFramesOneToLastAndStops)
{
    GifPlayManagerView view(QRectF(0, 0, 40, 60), gifPath(3), true, kSlowRate);
    ASSERT_EQ(view.count(), 8u);
    std::vector<unsigned> shown{view.index()};
    while (view.isTicking())
        view.play(), shown.push_back(view.index());
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(view.currentImage().isNull());
}

TEST_F(PlayersTest, GifRunsOnItsTimerToTheLastFrame)
{
    auto* view = new GifPlayManagerView(QRectF(40, 100, 40, 60), gifPath(7), true, 0.01);
    Window::mainWindow()->addSubview(view);
    QTRY_VERIFY(!view->isTicking());
    EXPECT_EQ(view->index(), 7u);
    saveScreenshot(view, "gif_air_Num_7_last_frame");
}

TEST_F(PlayersTest, OneFrameGifStopsAtTheFirstTick)
{
    GifPlayManagerView view(QRectF(0, 0, 10, 10), writeOneFrameGif(), true, kSlowRate);
    EXPECT_EQ(view.count(), 1u);
    EXPECT_EQ(view.index(), 0u);
    EXPECT_FALSE(view.isTicking());
    EXPECT_FALSE(view.currentImage().isNull());
}

TEST_F(PlayersTest, GifWithoutFramesShowsNothingAndStartsNoTimer)
{
    const QString empty = QString::fromStdString(TestEnvironment::tempRoot()) + "/empty.gif";
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& path : {empty, QString("/no/such/file.gif")}) {
        GifPlayManagerView view(QRectF(0, 0, 10, 10), path, false, 0.01);
        EXPECT_EQ(view.count(), 0u);
        EXPECT_FALSE(view.isTicking());
        view.play();  // a tick does nothing (no division by a zero frame count)
        EXPECT_TRUE(view.currentImage().isNull());
    }
}

TEST_F(PlayersTest, LoopingGifWrapsAndSecondFileTakesOver)
{
    GifPlayManagerView loop(QRectF(0, 0, 40, 60), gifPath(1), false, kSlowRate);
    for (int i = 0; i < 7; ++i)
        loop.play();
    EXPECT_EQ(loop.index(), 0u);  // wrapped
    EXPECT_TRUE(loop.isTicking());
    GifPlayManagerView two(QRectF(0, 0, 40, 60), QStringList{gifPath(1), writeOneFrameGif()}, false, kSlowRate);
    for (int i = 0; i < 6; ++i)
        two.play();
    EXPECT_EQ(two.index(), 0u);
    EXPECT_EQ(two.count(), 1u);  // the second file now loops
}

TEST_F(PlayersTest, RemovedGifStopsTicking)
{
    auto* view = new GifPlayManagerView(QRectF(0, 0, 40, 60), gifPath(5), true, kSlowRate);
    Window::mainWindow()->addSubview(view);
    EXPECT_TRUE(view->isTicking());
    view->removeFromSuperview();
    EXPECT_FALSE(view->isTicking());
    EXPECT_EQ(view->parentWidget(), nullptr);
    delete view;
}
}  // namespace
