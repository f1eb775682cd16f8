#include "AssistantTimings.h"
#include "AudioDevices.h"
#include "QSRecognizerWeb.h"
#include "QSSynthesizerWeb.h"
#include "RequestOperation.h"
#include "TalmoController.h"
#include "UIUtil.h"

#include "PacedAudioInput.h"
#include "SpeechStandin.h"
#include "WaveFixture.h"

#include "GuiTestSupport.h"
#include "UserInput.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/Window.h"
#include "util/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "WaitFor.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kBound = 20000;

class Events : public QSRecognizerDelegate, public QSSynthesizerDelegate {
public:
    void onQSRecognizerEnd(QSRecognizer*) override { events << QStringLiteral("end"); }
    void onQSRecognizer(QSRecognizer*, const QString& text) override { events << QStringLiteral("text:") + text; }
    void onSynthesizerEnd(QSSynthesizer*) override { ++speechEnds; }
    QStringList events;
    int speechEnds = 0;
};

class AlternativeEngineTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AssistantTimings::setScaleForTests(0.05);
        AudioDevices::install(&input, &output);
        ASSERT_TRUE(standin.start("127.0.0.1", 0, 0));
        const std::string base = "http://127.0.0.1:" + std::to_string(standin.speechPort());
        Settings::shared().set("speech", "recognition_base", base);
        Settings::shared().set("speech", "tts_base", base);
        standin.setSpeechFile(WaveFixture::path("answer.mp3"));
        area = new View(QRectF());
        Window::mainWindow()->addSubview(area);
    }
    void TearDown() override
    {
        recognizer.reset();
        AudioDevices::install(nullptr, nullptr);
        AssistantTimings::setScaleForTests(1.0);
        GuiTest::TearDown();
    }
    QWidget* panelControl(const char* name) { return recognizer->panel()->findChild<QWidget*>(QLatin1String(name)); }
    void startRecognizer()
    {
        recognizer = std::make_unique<QSRecognizerWeb>(&events, area);
        recognizer->startSpeak();
        WAIT_UNTIL(recognizer->panel() && recognizer->panel()->isRecording());
        EXPECT_TRUE(UserInput::isReachable(panelControl("talmoRecordButton")));
        EXPECT_EQ(recognizer->panel()->recordButton()->currentTitle(), QStringLiteral("说完了"));
    }

    PacedAudioInput input;
    CapturingAudioOutput output;
    speechstandin::SpeechStandin standin;
    Events events;
    View* area = nullptr;
    std::unique_ptr<QSRecognizerWeb> recognizer;
};

TEST_F(AlternativeEngineTest, ThePanelStopsAfterFiveSecondsAndUploadsOnce)
{
    const WaveFixture tone = WaveFixture::load("tone_5s");
    std::vector<std::uint8_t> longer = tone.pcm;
    longer.insert(longer.end(), tone.pcm.begin(), tone.pcm.end());
    input.feed(longer);
    standin.setScriptedAnswer("开机");
    startRecognizer();
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:开机"), QStringLiteral("end")}));
    EXPECT_EQ(area->frame(), QRectF());
    const auto uploads = standin.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/speech-api/v1/recognize");
    EXPECT_EQ(uploads[0].query, "xjerr=1&client=chromium&lang=zh-CN");
    EXPECT_EQ(uploads[0].contentType, "audio/x-flac; rate=16000");
    EXPECT_TRUE(uploads[0].decoded);
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    EXPECT_GT(uploads[0].pcm.size(), 0u);
    EXPECT_LT(uploads[0].pcm.size(), longer.size());
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(AlternativeEngineTest, ThePlayControlEndsTheRecordingWithOneUploadAndRecordDoesNothingWhileUploading)
{
    const WaveFixture utterance = WaveFixture::load("open_cool");
    standin.addRecognition(speechstandin::SpeechStandin::audioKey(utterance.pcm), "开机制冷");
    input.feed(utterance.pcm);
    startRecognizer();
    WAIT_UNTIL(input.fedAllPcm());
    UserInput::tap(panelControl("talmoPlayButton"));
    // The upload is outstanding until its answer: record does nothing meanwhile.
    if (recognizer->panel()->isUploadOutstanding()) {
        EXPECT_EQ(recognizer->panel()->recordButton()->currentTitle(), QStringLiteral("识别..."));
        recognizer->panel()->record();
        EXPECT_FALSE(recognizer->panel()->isRecording());
    }
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:开机制冷"), QStringLiteral("end")}));
    ASSERT_EQ(standin.uploads().size(), 1u);
    EXPECT_EQ(standin.uploads()[0].pcm, utterance.pcm);
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(AlternativeEngineTest, CancelDuringRecordingUploadsNothingAndEndsWithoutTip)
{
    input.feed(WaveFixture::load("tone_5s").pcm);
    startRecognizer();
    WAIT_UNTIL(input.deliveredBytes() >= 2 * 32000u);
    UserInput::tap(panelControl("talmoCancelButton"));
    WAIT_UNTIL((events.events.size()) == (1));
    EXPECT_EQ(events.events, QStringList{QStringLiteral("end")});
    EXPECT_FALSE(recognizer->panel()->isRecording());
    EXPECT_FALSE(recognizer->panel()->isUploadOutstanding());
    EXPECT_TRUE(standin.uploads().empty());
    EXPECT_EQ(View::subviewWithTag(Window::mainWindow(), UIUtil::kTipTag), nullptr);
}

TEST_F(AlternativeEngineTest, NothingRecognisedShowsTheTipThatGoesByItself)
{
    standin.setScriptedAnswer("");
    input.feed(WaveFixture::load("tone_1s").pcm);
    startRecognizer();
    WAIT_UNTIL(input.fedAllPcm());
    UserInput::tap(panelControl("talmoRecordButton"));
    WAIT_UNTIL((events.events) == (QStringList{QStringLiteral("end")}));
    auto* tip = View::subviewWithTag(Window::mainWindow(), UIUtil::kTipTag);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->findChild<Label*>(QStringLiteral("tipMessageLabel"))->text(), QStringLiteral("您没有说话哦"));
    WAIT_UNTIL(View::subviewWithTag(Window::mainWindow(), UIUtil::kTipTag) == nullptr);
    EXPECT_EQ(standin.uploads().size(), 1u);
}

TEST_F(AlternativeEngineTest, ATextIsDownloadedOnceUnderItsDigestAndPlayedEachTime)
{
    QSSynthesizerWeb synthesizer(&events, area);
    const QString text = QStringLiteral("设置 成功");
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (1));
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (2));
    EXPECT_EQ(standin.speechHits("设置 成功"), 1);
    const QString path = RequestOperation::speechFilePath(text);
    // Named by the text's SHA-256, never by the text itself.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/")
                              + QLatin1String(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex())
                              + QStringLiteral(".mp3")));
    EXPECT_EQ(output.playedFiles, (std::vector<std::string>{path.toStdString(), path.toStdString()}));
    EXPECT_EQ(WaveFixture::readFile(path.toStdString()), WaveFixture::readFile(WaveFixture::path("answer.mp3")));
}

TEST_F(AlternativeEngineTest, APartialDownloadResumesWithRange)
{
    const QString text = QStringLiteral("再见");
    const auto whole = WaveFixture::readFile(WaveFixture::path("answer.mp3"));
    ASSERT_GT(whole.size(), 1000u);
    QDir().mkpath(QFileInfo(RequestOperation::partialSpeechFilePath(text)).absolutePath());
    QFile partial(RequestOperation::partialSpeechFilePath(text));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(reinterpret_cast<const char*>(whole.data()), 1000);
    partial.close();
    QSSynthesizerWeb synthesizer(&events, area);
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (1));
    EXPECT_EQ(standin.speechRanges(), std::vector<std::string>{"bytes=1000-"});
    EXPECT_EQ(WaveFixture::readFile(RequestOperation::speechFilePath(text).toStdString()), whole);
    EXPECT_FALSE(QFile::exists(RequestOperation::partialSpeechFilePath(text)));
}

TEST_F(AlternativeEngineTest, AnUndecodableOrMissingSpeechStillEndsTheSpeech)
{
    standin.setSpeechFile(WaveFixture::path("tone_1s.wav"));
    QSSynthesizerWeb synthesizer(&events, area);
    synthesizer.startTTSPlayWithString(QStringLiteral("不能播放"), true);
    WAIT_UNTIL((events.speechEnds) == (1));
    EXPECT_EQ(output.refusedFiles.size(), 1u);
    standin.stop();
    synthesizer.startTTSPlayWithString(QStringLiteral("服务不在"), true);
    WAIT_UNTIL((events.speechEnds) == (2));
}

}  // namespace
