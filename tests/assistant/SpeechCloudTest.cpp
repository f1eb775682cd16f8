#include "QSRecognizerCloud.h"

#include "AssistantTestServices.h"
#include "AssistantTimings.h"
#include "WaveFixture.h"

#include "DrawnScreen.h"
#include "GuiTestSupport.h"
#include "UserInput.h"
#include "kit/Window.h"
#include "util/Settings.h"

#include "WaitFor.h"

#include <QCoreApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class SpeechCloudTest : public GuiTest, protected AssistantTestServices {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(startAssistantServices());
        // The assistant's area: a view that the recognizer stretches over the window while listening.
        area = new View(QRectF());
        Window::mainWindow()->addSubview(area);
        recognizer = std::make_unique<QSRecognizerCloud>(&delegate, area);
    }
    void TearDown() override
    {
        recognizer.reset();
        stopAssistantServices();
        GuiTest::TearDown();
    }

    RecognitionEvents delegate;
    View* area = nullptr;
    std::unique_ptr<QSRecognizerCloud> recognizer;
};

TEST_F(SpeechCloudTest, AnUtteranceEndedByQuietIsUploadedAsFlacAndItsTextReported)
{
    const WaveFixture utterance = willHear("open_cool", "开机制冷");
    // Only the quiet may end this recording: the recording limit keeps its real five seconds,
    // and the microphone hands over its buffers as fast as the recognizer takes them.
    AssistantTimings::setScaleForTests(1.0);

    recognizer->startSpeak();
    // While listening the area covers the window and the panel shows.
    EXPECT_EQ(area->frame(), QRectF(QPointF(0, 0), Window::mainWindow()->frame().size()));
    ASSERT_NE(recognizer->control(), nullptr);
    EXPECT_TRUE(recognizer->control()->isVisible());
    ASSERT_TRUE(input.isStarted());
    // Each buffer, then the turn of the event loop on which the recognizer may stop; five
    // seconds of sound end the recording in any case.
    for (int buffer = 0; buffer < 20 && input.isStarted(); ++buffer) {
        input.deliverNext();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(input.isStarted());

    WAIT_UNTIL((delegate.events.size()) == (2));
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("text:开机制冷"), QStringLiteral("end")}));
    EXPECT_EQ(area->frame(), QRectF());
    EXPECT_FALSE(recognizer->control()->isVisible());

    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].decoded);
    EXPECT_EQ(uploads[0].path, "/index.htm");
    EXPECT_EQ(uploads[0].query, std::string("appid=") + kAppId);
    EXPECT_EQ(uploads[0].contentType, "audio/x-flac; rate=16000");
    // Exactly what the microphone gave: the utterance, then the second of quiet that ended it.
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    ASSERT_GT(input.deliveredPcm().size(), utterance.pcm.size());
    EXPECT_TRUE(std::equal(utterance.pcm.begin(), utterance.pcm.end(), input.deliveredPcm().begin()));
    EXPECT_GE(input.deliveredPcm().size() - utterance.pcm.size(), 64000u);
    EXPECT_LE(input.deliveredPcm().size() - utterance.pcm.size(), 64000u + 2 * 32000u);
}

// While it listens the panel is a card with rounded corners that shows a microphone and the
// sound's level, which rises with the speech it hears.
TEST_F(SpeechCloudTest, TheListeningPanelIsRoundedShowsAMicrophoneAndTheSoundsLevel)
{
    // A sound that goes on: the recording runs until the checks are done.
    willHearTenSecondsOfTone("开机");
    AssistantTimings::setScaleForTests(1.0);
    recognizer->startSpeak();
    View* panel = recognizer->control();
    ASSERT_TRUE(panel && panel->isVisible());
    auto* microphone = panel->findChild<QWidget*>(QStringLiteral("speechCloudMicrophone"));
    auto* track = panel->findChild<QWidget*>(QStringLiteral("speechCloudLevelTrack"));
    auto* level = panel->findChild<QWidget*>(QStringLiteral("speechCloudLevel"));
    ASSERT_TRUE(microphone && track && level);
    // The level shows as soon as the first sound is in.
    WAIT_UNTIL(level->width() > track->width() / 5 || !input.isStarted());
    ASSERT_TRUE(input.isStarted());
    const QRectF frame = UserInput::frameInWindow(panel);
    // The corner shows what lies under the panel; just inside the rounding, the panel.
    EXPECT_NE(DrawnScreen::colourAt(frame.topLeft() + QPointF(1, 1)),
              DrawnScreen::colourAt(frame.topLeft() + QPointF(10, frame.height() - 10)));
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(microphone)), 40);
    EXPECT_GT(DrawnScreen::colourAt(UserInput::centerOf(level)).blue(), 200);
    EXPECT_TRUE(textFits(panel));
    saveScreenshot(Window::mainWindow(), "assistant_listening_panel");
}

TEST_F(SpeechCloudTest, TheDoneButtonEndsTheRecordingAndUploadsWhatWasSaid)
{
    const WaveFixture tone = WaveFixture::load("tone_5s");
    speech.setScriptedAnswer("空调状态");
    input.feed(tone.pcm);
    recognizer->startSpeak();
    WAIT_UNTIL(input.deliveredBytes() >= 3 * 32000u);
    UserInput::tap(recognizer->control()->findChild<QWidget*>(QStringLiteral("speechCloudDoneButton")));
    WAIT_UNTIL((delegate.events.size()) == (2));
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("text:空调状态"), QStringLiteral("end")}));
    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    EXPECT_LT(uploads[0].pcm.size(), tone.pcm.size());
}

// The microphone in use is pulled out mid-sentence while another one stays: the recording ends
// then, not at the stall limit, and what was said so far is recognised.
TEST_F(SpeechCloudTest, TheMicrophoneInUsePulledOutEndsTheRecordingAndWhatWasSaidIsUploaded)
{
    speech.setScriptedAnswer("开机");
    input.feed(WaveFixture::load("tone_5s").pcm);
    recognizer->startSpeak();
    WAIT_UNTIL(input.deliveredBytes() >= 2 * 32000u);
    input.pullOutDeviceInUse();
    EXPECT_FALSE(input.isStarted());
    WAIT_UNTIL((delegate.events.size()) == (2));
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("text:开机"), QStringLiteral("end")}));
    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(SpeechCloudTest, SpeechThatNeverPausesStopsAtFiveSeconds)
{
    willHearTenSecondsOfTone("开机");
    recognizer->startSpeak();
    WAIT_UNTIL((delegate.events.size()) == (2));
    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_LE(uploads[0].pcm.size(), 320000u);
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
}

TEST_F(SpeechCloudTest, FailuresEndWithoutText)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"nothing heard", [&] { speech.setScriptedAnswer(""); }},
        {"wrong application id", [&] { Settings::shared().set("speech", "appid", "00000000"); }},
        {"service away", [&] { speech.stop(); }},
        {"no service address", [&] { Settings::shared().set("speech", "service_url", ""); }},
    };
    const WaveFixture tone = WaveFixture::load("tone_1s");
    for (const Case& c : cases) {
        recognizer = std::make_unique<QSRecognizerCloud>(&delegate, area);
        delegate.events.clear();
        c.arrange();
        input.feed(tone.pcm);
        input.silenceAfterEnd = true;
        recognizer->startSpeak();
        // The end is the last call of a recognition: a text would have come before it.
        WAIT_UNTIL(delegate.events.contains(QStringLiteral("end")));
        EXPECT_EQ(delegate.events, QStringList{QStringLiteral("end")}) << c.name;
        EXPECT_EQ(area->frame(), QRectF()) << c.name;
    }
}

TEST_F(SpeechCloudTest, WithoutAnInputDeviceNothingRecordsAndTheRecognitionEnds)
{
    input.available = false;
    recognizer->startSpeak();
    WAIT_UNTIL((delegate.events.size()) == (1));
    EXPECT_EQ(delegate.events, QStringList{QStringLiteral("end")});
    EXPECT_EQ(input.startCount(), 0);
    EXPECT_TRUE(speech.uploads().empty());
}

TEST_F(SpeechCloudTest, SynthesizerSpeaksMandarinInTheAskedVoiceAndEndsOnce)
{
    QSSynthesizerCloud synthesizer(&delegate, area);
    synthesizer.startTTSPlayWithString(QStringLiteral("设置成功"), true);
    WAIT_UNTIL((delegate.speechEnds) == (1));
    ASSERT_EQ(output.sounds.size(), 1u);
    EXPECT_EQ(output.sounds[0].sampleRate, 22050);
    EXPECT_EQ(output.sounds[0].channels, 1);
    EXPECT_GT(output.sounds[0].samples.size(), 22050u / 4);
    EXPECT_GT(rms(output.sounds[0].samples), 200.0);

    synthesizer.startTTSPlayWithString(QStringLiteral("设置成功"), false);
    WAIT_UNTIL((delegate.speechEnds) == (2));
    ASSERT_EQ(output.sounds.size(), 2u);
    EXPECT_NE(output.sounds[1].samples, output.sounds[0].samples);
}

TEST_F(SpeechCloudTest, ANewTextCutsOffTheOneBeingSpokenWithOneEnd)
{
    QSSynthesizerCloud synthesizer(&delegate, area);
    output.holdPlayback = true;
    synthesizer.startTTSPlayWithString(QStringLiteral("你好，欢迎使用"), true);
    WAIT_UNTIL(output.isPlaying());
    synthesizer.startTTSPlayWithString(QStringLiteral("再见"), true);
    WAIT_UNTIL((output.sounds.size()) == (std::size_t(2)));
    EXPECT_EQ(delegate.speechEnds, 0);
    output.finishPlayback();
    WAIT_UNTIL((delegate.speechEnds) == (1));
    EXPECT_EQ(output.sounds.size(), 2u);
}

TEST_F(SpeechCloudTest, WithoutAnOutputDeviceSpeechStillEnds)
{
    output.available = false;
    QSSynthesizerCloud synthesizer(&delegate, area);
    synthesizer.startTTSPlayWithString(QStringLiteral("你好"), true);
    WAIT_UNTIL((delegate.speechEnds) == (1));
    EXPECT_TRUE(output.sounds.empty());
}

}  // namespace
