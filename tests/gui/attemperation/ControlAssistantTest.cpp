// The talking assistant on the control tab of the Chinese interface, end to end: the real
// control screen logged in against the cloud, relay and unit stand-ins, a test microphone and
// loudspeaker, and the speech stand-in as the speech cloud and voice-semantics services.
#include "ControlScreenFixture.h"
#include "UIUtil.h"

#include "AssistantTimings.h"
#include "NorvoSpirit.h"
#include "SpiritArtwork.h"
#include "VLKAdditions.h"

#include "AssistantTestServices.h"
#include "WaveFixture.h"

#include "DrawnScreen.h"

#include "basic/Aircon.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "network/User.h"

#include <QPainterPath>

namespace {

constexpr size_t kFrameOffset = 76;
constexpr uint32_t kCommandMessage = 10004;
// Bytes of a unit's status data and their values.
constexpr size_t kModeByte = 11;
constexpr size_t kWindByte = 13;
constexpr size_t kPowerByte = 17;
constexpr size_t kSetTemperatureByte = 23;
constexpr uint8_t kCoolModeByte = 0x01;
constexpr uint8_t kMiddleWindByte = 0x01;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class ControlAssistantTest : public ControlScreenTest, protected AssistantTestServices {
protected:
    void SetUp() override
    {
        ControlScreenTest::SetUp();
        ASSERT_TRUE(startAssistantServices());
        speech.addKeywords("关机高风", {"关机", "高风"});
    }
    void TearDown() override
    {
        ControlScreenTest::TearDown();
        stopAssistantServices();
    }

    // On the control tab of the Chinese interface, the assistant's speak button in reach.
    attemperationMainViewController* readyInChinese()
    {
        setLanguage("zh-Hans");
        attemperationMainViewController* screen = logInToControl();
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(waitFor([&] { return screen->spiritView() && screen->isIndicatorHidden(); }));
        if (!screen->spiritView())
            return nullptr;
        EXPECT_TRUE(UserInput::waitUntilReachable(screen->spiritView()->speakBtn()));
        return screen;
    }
    // The first press switches the assistant on; it greets. The bubble shows for its stay
    // whether or not the voice has finished, so each is awaited on its own.
    void switchOn(attemperationMainViewController* screen)
    {
        UserInput::tap(screen->spiritView()->speakBtn());
        ASSERT_TRUE(waitFor([&] {
            return screen->spiritView()->lowerTextLabel()->text() == QStringLiteral("你好，欢迎使用诺沃泊屿语音系统！")
                   && screen->spiritView()->lowerDialogView()->alpha() > 0.99;
        }));
        ASSERT_TRUE(waitFor([&] { return !output.sounds.empty() && !screen->spiritView()->isSpeaking(); }));
    }
    // A spoken request heard as `text`, from the fixture utterance.
    void say(attemperationMainViewController* screen, const char* text)
    {
        speech.setScriptedAnswer(text);
        input.feed(WaveFixture::load("hello").pcm);
        input.silenceAfterEnd = true;
        UserInput::tap(screen->spiritView()->speakBtn());
    }
    size_t commandsReceived() const
    {
        size_t count = 0;
        for (const auto& unit : unitStandIns)
            for (const auto& message : unit->receivedMessages())
                if (message.size() > kFrameOffset && be32(message.data()) == kCommandMessage)
                    ++count;
        return count;
    }
    QString lowerText(attemperationMainViewController* screen) const
    {
        return screen->spiritView()->lowerTextLabel()->text();
    }

};

TEST_F(ControlAssistantTest, TheFirstPressGreetsAndARequestIsUploadedSignedAndAnswered)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->spiritView()->speakBtnView()->frame().topLeft(), QPointF(25, 388));
    switchOn(screen);
    // The greeting was spoken: a sound of speech length, not silence.
    ASSERT_FALSE(output.sounds.empty());
    EXPECT_EQ(output.sounds.back().sampleRate, 22050);
    EXPECT_GT(rms(output.sounds.back().samples), 200.0);
    const size_t commandsBefore = commandsReceived();

    willHear("hello", "你好");
    UserInput::tap(screen->spiritView()->speakBtn());
    EXPECT_TRUE(screen->spiritView()->isAudioDialogOpen());
    ASSERT_TRUE(waitFor([&] { return lowerText(screen) == QStringLiteral("你好，需要帮忙吗？"); }));

    // One FLAC upload holding exactly what the microphone gave.
    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].decoded);
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    // One keyword request in the service's line layout, signed for this machine's MAC and clock.
    const auto requests = speech.semanticsRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    const auto at = body.find("<tty_dt>");
    ASSERT_NE(at, std::string::npos);
    const std::string time = body.substr(at + 8, 19);
    const std::string mac = VLKAdditions::getMacAddress().toStdString();
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tty_asr>\n<tty>") + mac
                                 + "</tty>\n<tty_pass>"
                                 + speechstandin::SpeechStandin::expectedPass(mac, kCommunicationPassword, kDeveloperId, time)
                                 + "</tty_pass>\n<tty_dt>" + time
                                 + "</tty_dt>\n<proto_ver>1.0.5</proto_ver>\n<asr_text>你好</asr_text>\n"
                                   "<bus_type>BUS_ZNYYKT</bus_type>\n<dev_type>DEV_AC</dev_type>\n</tty_asr>\n";
    EXPECT_EQ(body, expected);
    // A chat phrase is answered and sends nothing.
    EXPECT_EQ(commandsReceived(), commandsBefore);
    EXPECT_FALSE(screen->lastFuncs().has_value());
}

TEST_F(ControlAssistantTest, ASpokenCommandReachesTheFocusedUnitAndItsReplyIsAnswered)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    // Single-unit control: the set goes to the focused unit alone.
    User::getLoginUser()->setControlSingel(true);
    const std::string mac = manager()->getSelectedDevice()->WiFiMac();
    UnitStandIn& unit = unitAt(mac.c_str());
    const size_t before = unit.receivedMessages().size();
    const size_t allBefore = commandsReceived();

    willHear("open_cool", "开机制冷");
    UserInput::tap(screen->spiritView()->speakBtn());
    ASSERT_TRUE(waitFor([&] { return lowerText(screen) == QStringLiteral("设置成功"); }));
    // One command for the focused unit alone; its reply left the unit on and cooling.
    size_t unitCommands = 0;
    const auto messages = unit.receivedMessages();
    for (size_t i = before; i < messages.size(); ++i)
        if (messages[i].size() > kFrameOffset && be32(messages[i].data()) == kCommandMessage)
            ++unitCommands;
    EXPECT_EQ(unitCommands, 1u);
    EXPECT_EQ(commandsReceived() - allBefore, 1u);
    EXPECT_EQ(manager()->getSelectedDevice()->getPowerSts(), 1);
    EXPECT_EQ(manager()->getSelectedDevice()->getRunMode(), 1);
    EXPECT_FALSE(screen->lastFuncs().has_value());
    EXPECT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }));
}

TEST_F(ControlAssistantTest, ASilentUnitGetsTheTimeOutsFailureAnswer)
{
    ControlTimings::setScaleForTests(0.05);
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    for (auto& unit : unitStandIns)
        unit->setSilent(true);
    say(screen, "开机");
    ASSERT_TRUE(waitFor([&] { return lowerText(screen) == QStringLiteral("开机失败"); }));
    EXPECT_FALSE(screen->lastFuncs().has_value());
}

TEST_F(ControlAssistantTest, AStatusQueryIsAnsweredAtOnceWithTheUnitsStateAndSendsNothing)
{
    // Every unit on, cooling, at middle wind, set to 26 degrees.
    UnitStandIn::StatusData state{};
    state[kPowerByte] = 0x01;
    state[kModeByte] = kCoolModeByte;
    state[kWindByte] = kMiddleWindByte;
    state[kSetTemperatureByte] = 26 - 16;
    for (auto& unit : unitStandIns)
        unit->setStatusData(state);
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    const size_t commandsBefore = commandsReceived();
    say(screen, "空调状态");
    // The answer is the unit's state in words: power, mode, wind and set temperature. The app
    // knows it already: no wait for the unit shows on the way.
    bool waitShown = false;
    ASSERT_TRUE(waitFor([&] {
        waitShown = waitShown || !screen->isIndicatorHidden();
        return lowerText(screen).endsWith(QStringLiteral("度"));
    }));
    EXPECT_FALSE(waitShown);
    EXPECT_EQ(lowerText(screen), QStringLiteral("开机,制冷模式,中风,26度"));
    // Nothing is left waiting for an answer.
    EXPECT_FALSE(screen->lastFuncs().has_value());
    EXPECT_TRUE(screen->isIndicatorHidden());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(commandsReceived(), commandsBefore);
    // The answer as the user sees it, once its bubble stands at full strength.
    View* bubble = screen->spiritView()->lowerDialogView();
    EXPECT_TRUE(waitFor([&] { return bubble->alpha() > 0.999 && !UIUtil::hasRunningAnimation(bubble); }));
    settle();
    saveScreenshot(app->window(), "assistant_status_answer");
}

TEST_F(ControlAssistantTest, AnUnknownKeywordGetsTheApologyAndSendsNothing)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    const size_t commandsBefore = commandsReceived();
    say(screen, "唱首歌");
    ASSERT_TRUE(waitFor([&] { return lowerText(screen) == QStringLiteral("对不起，我没有听清楚，请重新说一遍。"); }));
    EXPECT_EQ(commandsReceived(), commandsBefore);
    EXPECT_FALSE(screen->lastFuncs().has_value());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(ControlAssistantTest, ARefusedSetShowsItsAlertAndSendsNothing)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    const size_t commandsBefore = commandsReceived();
    const bool off = manager()->getSelectedDevice()->getPowerSts() == 2;
    say(screen, "关机高风");
    const int tag = off ? 102 : 103;
    ASSERT_TRUE(waitFor([&] { return alertTagged(tag) != nullptr; }));
    EXPECT_EQ(alertTagged(tag)->message(), off ? QStringLiteral("您说的是：关机,高风,\n关机状态下无法执行指令，请先开机。")
                                               : QStringLiteral("您说的是：关机高风,\n指令无效。"));
    EXPECT_EQ(commandsReceived(), commandsBefore);
    UserInput::tap(alertTagged(tag)->buttonAtIndex(0));
    EXPECT_TRUE(waitFor([&] { return alertTagged(tag) == nullptr; }));
}

TEST_F(ControlAssistantTest, WithoutAnInputDeviceNothingRecordsAndTheBubblesGo)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    input.available = false;
    UserInput::tap(screen->spiritView()->speakBtn());
    EXPECT_FALSE(screen->spiritView()->isAudioDialogOpen());
    EXPECT_TRUE(waitFor([&] { return screen->spiritView()->lowerDialogView()->alpha() < 0.01; }));
    EXPECT_EQ(input.startCount(), 0);
    EXPECT_TRUE(speech.uploads().empty());
}

TEST_F(ControlAssistantTest, PressesWhileListeningDoNothing)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    input.feed(WaveFixture::load("tone_5s").pcm);
    UserInput::tap(screen->spiritView()->speakBtn());
    ASSERT_TRUE(screen->spiritView()->isAudioDialogOpen());
    // The recognizer's panel covers the screen while it listens; a press reaches nothing new.
    screen->spiritView()->onSpeakBtnPressed();
    EXPECT_EQ(input.startCount(), 1);
    EXPECT_TRUE(waitFor([&] { return !screen->spiritView()->isAudioDialogOpen(); }));
    EXPECT_EQ(speech.uploads().size(), 1u);
}

TEST_F(ControlAssistantTest, TheAssistantExistsOnlyInTheChineseInterface)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }));
    EXPECT_EQ(screen->spiritView(), nullptr);
}

TEST_F(ControlAssistantTest, ABubbleHidesThePageUnderItAndIsFilledWithinItsRoundedBorder)
{
    // The assistant's own timings: the greeting's bubble stands at full strength for its whole
    // 5 s, which a busy machine's main thread does not miss (the suite's shortened stay could
    // end between two of the wait's looks).
    AssistantTimings::setScaleForTests(1.0);
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    View* bubble = screen->spiritView()->lowerDialogView();
    ASSERT_TRUE(bubble->isVisible());
    // The greeting's bubble fades in: its picture is taken once it stands at full strength.
    ASSERT_TRUE(waitFor([&] { return bubble->alpha() > 0.999 && !UIUtil::hasRunningAnimation(bubble); }));
    settle();
    saveScreenshot(app->window(), "assistant_bubble");

    // The bubble drawn alone, on black and on white: where its fill is opaque the two agree.
    const QSize size = bubble->size();
    auto drawnAlone = [&](const QColor& under) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(under);
        bubble->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    };
    const QImage onBlack = drawnAlone(Qt::black);
    const QImage onWhite = drawnAlone(Qt::white);
    const QImage window = DrawnScreen::windowPicture();
    const QPoint origin = UserInput::frameInWindow(bubble).topLeft().toPoint();
    ASSERT_TRUE(window.rect().contains(QRect(origin, size)));

    // Inside the rounded border (one point wide, radius 10) every pixel is the bubble's own,
    // as the window shows it too: nothing of the page shows through or over it. Outside the
    // rounded corners the bubble draws nothing.
    constexpr double kRadius = 10;
    QPainterPath inside;
    inside.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kRadius, kRadius);
    int seeThrough = 0;
    int pageOver = 0;
    int outsideCorners = 0;
    int insideChecked = 0;
    int cornerChecked = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRectF pixel(x, y, 1, 1);
            if (inside.contains(pixel)) {
                ++insideChecked;
                seeThrough += onBlack.pixel(x, y) != onWhite.pixel(x, y) ? 1 : 0;
                pageOver += window.pixel(origin + QPoint(x, y)) != onWhite.pixel(x, y) ? 1 : 0;
            } else if (!outline.intersects(pixel)) {
                ++cornerChecked;
                outsideCorners += onBlack.pixel(x, y) != QColor(Qt::black).rgb() ? 1 : 0;
            }
        }
    }
    EXPECT_GT(insideChecked, size.width() * size.height() * 9 / 10);
    EXPECT_GT(cornerChecked, 4 * 4);
    EXPECT_EQ(seeThrough, 0);
    EXPECT_EQ(pageOver, 0);
    EXPECT_EQ(outsideCorners, 0);
}

TEST_F(ControlAssistantTest, TheAssistantsTextsFitTheChineseControlScreen)
{
    attemperationMainViewController* screen = readyInChinese();
    ASSERT_TRUE(screen);
    switchOn(screen);
    EXPECT_TRUE(textFits(screen->view()));
}

}  // namespace
