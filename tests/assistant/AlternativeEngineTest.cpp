/*
 * Runs the web recogniser and the web synthesiser through their panel and download path, with the
 * speech service, the microphone and the sound output supplied by the fixture's services. A
 * recognition test feeds PCM to the input, drives the panel by taps or device changes, waits for
 * the text and end events, and compares the upload with what the input delivered. A synthesis test
 * waits for the count of ended speeches and then looks at the files kept on disk and those given
 * to the output. Results arrive through the event loop, so they are checked after a wait for the
 * event that completes them.
 */
#include "AssistantTimings.h"
#include "QSRecognizerWeb.h"
#include "QSSynthesizerWeb.h"
#include "RequestOperation.h"
#include "TalmoController.h"
#include "UIUtil.h"

#include "AssistantTestServices.h"
#include "WaveFixture.h"

#include "GuiTestSupport.h"
#include "UserInput.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/Window.h"
#include "util/NotificationCenter.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "WaitFor.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Notes the text of every tip laid over the window as it comes: a tip goes by itself after a
// short (test-scaled) time, which a busy machine can let pass before the test looks at it.
class TipWatcher : public QObject {
public:
    // A filter on the application sees the child events of every object in the GUI thread, so a
    // tip is caught whichever view it is added to.
    TipWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~TipWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded)
            return false;
        // Name and label are read at the moment the child is added, so a tip has to be named and
        // given its label before it is put into its parent to be noted.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->objectName() == QLatin1String("tipMessageBox"))
            if (auto* label = child->findChild<Label*>(QStringLiteral("tipMessageLabel")))
                texts << label->text();
        // False lets the event go on to its receiver; the watcher listens and holds nothing back.
        return false;
    }
};

class AlternativeEngineTest : public GuiTest, protected AssistantTestServices {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(startAssistantServices());
        speech.setSpeechFile(WaveFixture::path("answer.mp3"));
        // The area starts with an empty frame, the state the tests expect to find again once a
        // request has ended.
        area = new View(QRectF());
        Window::mainWindow()->addSubview(area);
    }
    void TearDown() override
    {
        // The recogniser holds pointers to events and area and talks to the services, so it goes
        // before the services stop and the window is torn down.
        recognizer.reset();
        stopAssistantServices();
        GuiTest::TearDown();
    }
    // Finds a control of the panel by object name and gives null when there is none of that name.
    // A recogniser with a panel must already exist.
    QWidget* panelControl(const char* name) { return recognizer->panel()->findChild<QWidget*>(QLatin1String(name)); }
    // Returns once the panel records and its record button can be tapped and bears the title for
    // ending the recording. Callers queue the input's sound beforehand, so there is something to
    // deliver from the start.
    void startRecognizer()
    {
        recognizer = std::make_unique<QSRecognizerWeb>(&events, area);
        recognizer->startSpeak();
        WAIT_UNTIL(recognizer->panel() && recognizer->panel()->isRecording());
        EXPECT_TRUE(UserInput::isReachable(panelControl("talmoRecordButton")));
        EXPECT_EQ(recognizer->panel()->recordButton()->currentTitle(), QStringLiteral("说完了"));
    }

    RecognitionEvents events;
    // The filter is installed as the fixture is constructed, so the application object has to
    // exist before the test does.
    TipWatcher tips;
    View* area = nullptr;
    std::unique_ptr<QSRecognizerWeb> recognizer;
};

TEST_F(AlternativeEngineTest, ThePanelStopsAfterFiveSecondsAndUploadsOnce)
{
    // Nothing is tapped in this test, so the recording has to end by itself while part of the ten
    // seconds is still to come.
    const std::vector<std::uint8_t> tone = willHearTenSecondsOfTone("开机");
    startRecognizer();
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:开机"), QStringLiteral("end")}));
    EXPECT_EQ(area->frame(), QRectF());
    const auto uploads = speech.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/speech-api/v1/recognize");
    EXPECT_EQ(uploads[0].query, "xjerr=1&client=chromium&lang=zh-CN");
    EXPECT_EQ(uploads[0].contentType, "audio/x-flac; rate=16000");
    EXPECT_TRUE(uploads[0].decoded);
    // The decoded upload must match the delivered samples exactly: none lost at the stop, none
    // added after it.
    EXPECT_EQ(uploads[0].pcm, input.deliveredPcm());
    EXPECT_GT(uploads[0].pcm.size(), 0u);
    EXPECT_LT(uploads[0].pcm.size(), tone.size());
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(AlternativeEngineTest, ThePlayControlEndsTheRecordingWithOneUploadAndRecordDoesNothingWhileUploading)
{
    const WaveFixture utterance = willHear("open_cool", "开机制冷", false);
    startRecognizer();
    // The upload is compared with the whole utterance, so the tap waits until the input has handed
    // all of it over; an earlier tap would cut the end off.
    WAIT_UNTIL(input.fedAllPcm());
    UserInput::tap(panelControl("talmoPlayButton"));
    // The upload is outstanding until its answer: record does nothing meanwhile.
    if (recognizer->panel()->isUploadOutstanding()) {
        EXPECT_EQ(recognizer->panel()->recordButton()->currentTitle(), QStringLiteral("识别..."));
        // Called directly and not through a tap, so it is the panel's own check that is tried,
        // whatever state the button is in.
        recognizer->panel()->record();
        EXPECT_FALSE(recognizer->panel()->isRecording());
    }
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:开机制冷"), QStringLiteral("end")}));
    ASSERT_EQ(speech.uploads().size(), 1u);
    EXPECT_EQ(speech.uploads()[0].pcm, utterance.pcm);
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(AlternativeEngineTest, CancelDuringRecordingUploadsNothingAndEndsWithoutTip)
{
    input.feed(WaveFixture::load("tone_5s").pcm);
    startRecognizer();
    // Waits for 2 * 32000 = 64000 bytes, so at the cancel there is sound that could have been
    // uploaded.
    WAIT_UNTIL(input.deliveredBytes() >= 2 * 32000u);
    UserInput::tap(panelControl("talmoCancelButton"));
    WAIT_UNTIL((events.events.size()) == (1));
    // A cancelled request still reports its end, without a text before it, so a listener waiting
    // for the end is not left hanging.
    EXPECT_EQ(events.events, QStringList{QStringLiteral("end")});
    EXPECT_FALSE(recognizer->panel()->isRecording());
    EXPECT_FALSE(recognizer->panel()->isUploadOutstanding());
    EXPECT_TRUE(speech.uploads().empty());
    EXPECT_EQ(View::subviewWithTag(Window::mainWindow(), UIUtil::kTipTag), nullptr);
}

TEST_F(AlternativeEngineTest, NothingRecognisedShowsTheTipThatGoesByItself)
{
    speech.setScriptedAnswer("");
    input.feed(WaveFixture::load("tone_1s").pcm);
    startRecognizer();
    WAIT_UNTIL(input.fedAllPcm());
    UserInput::tap(panelControl("talmoRecordButton"));
    // Waits for the exact list and not its size: a text event before the end would let the wait
    // run out.
    WAIT_UNTIL((events.events) == (QStringList{QStringLiteral("end")}));
    EXPECT_EQ(tips.texts, QStringList{QStringLiteral("您没有说话哦")});
    WAIT_UNTIL(View::subviewWithTag(Window::mainWindow(), UIUtil::kTipTag) == nullptr);
    EXPECT_EQ(speech.uploads().size(), 1u);
}

TEST_F(AlternativeEngineTest, WithoutAMicrophoneTheRequestEndsAndOnePluggedInLaterRecordsUntilPulledOut)
{
    input.plug(false);
    // Built by hand, because startRecognizer would wait for a recording that cannot start without
    // a microphone.
    recognizer = std::make_unique<QSRecognizerWeb>(&events, area);
    recognizer->startSpeak();
    // Nothing can be recorded: the request ends as one in which nothing was said.
    WAIT_UNTIL((events.events) == (QStringList{QStringLiteral("end")}));
    EXPECT_EQ(area->frame(), QRectF());
    EXPECT_EQ(tips.texts, QStringList{QStringLiteral("您没有说话哦")});
    EXPECT_FALSE(recognizer->panel()->recordButton()->isEnabled());
    EXPECT_EQ(input.startCount(), 0);

    // Plugged in: the record control comes on and the next request records.
    input.plug(true);
    // Checked without a wait, so the panel has to take in the change of device before plug
    // returns.
    EXPECT_TRUE(recognizer->panel()->recordButton()->isEnabled());
    // The first request left its end event here; without the clearing, the wait for two events
    // below would be met one event too early.
    events.events.clear();
    speech.setScriptedAnswer("开机");
    input.feed(WaveFixture::load("tone_5s").pcm);
    recognizer->startSpeak();
    WAIT_UNTIL(recognizer->panel()->isRecording());
    WAIT_UNTIL(input.deliveredBytes() >= 32000u);

    // Pulled out mid-sentence: the recording ends and what was said so far is uploaded.
    input.plug(false);
    // Again no wait: the recording has to be over by the time plug returns.
    EXPECT_FALSE(recognizer->panel()->isRecording());
    EXPECT_FALSE(recognizer->panel()->recordButton()->isEnabled());
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:开机"), QStringLiteral("end")}));
    ASSERT_EQ(speech.uploads().size(), 1u);
    EXPECT_EQ(speech.uploads()[0].pcm, input.deliveredPcm());
    // One start in all: the request without a microphone did not start the input, the one after
    // plugging in did.
    EXPECT_EQ(input.startCount(), 1);
}

// The microphone in use is pulled out mid-sentence while another one stays: the recording ends
// then, as an interruption ends it, not at the stall limit; the record control stays on.
TEST_F(AlternativeEngineTest, TheMicrophoneInUsePulledOutWhileAnotherStaysEndsTheRecording)
{
    speech.setScriptedAnswer("关机");
    input.feed(WaveFixture::load("tone_5s").pcm);
    startRecognizer();
    WAIT_UNTIL(input.deliveredBytes() >= 2 * 32000u);
    input.pullOutDeviceInUse();
    // Read straight after the pull-out, so a recording that ended later, at a time limit, would
    // not pass.
    EXPECT_FALSE(recognizer->panel()->isRecording());
    EXPECT_TRUE(recognizer->panel()->recordButton()->isEnabled());
    WAIT_UNTIL((events.events.size()) == (2));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("text:关机"), QStringLiteral("end")}));
    ASSERT_EQ(speech.uploads().size(), 1u);
    EXPECT_EQ(speech.uploads()[0].pcm, input.deliveredPcm());
    EXPECT_EQ(input.startCount(), 1);
}

TEST_F(AlternativeEngineTest, ATextIsDownloadedOnceUnderItsDigestAndPlayedEachTime)
{
    QSSynthesizerWeb synthesizer(&events, area);
    const QString text = QStringLiteral("设置 成功");
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (1));
    // Asked for after the first speech has ended, when the file is already kept, so this one has
    // to play from disk and the service still counts one hit.
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (2));
    EXPECT_EQ(speech.speechHits("设置 成功"), 1);
    const QString path = RequestOperation::speechFilePath(text);
    // Named by the text's SHA-256, never by the text itself.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/")
                              + QLatin1String(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex())
                              + QStringLiteral(".mp3")));
    EXPECT_EQ(output.playedFiles, (std::vector<std::string>{path.toStdString(), path.toStdString()}));
    // The kept file is byte for byte what the service sent.
    EXPECT_EQ(WaveFixture::readFile(path.toStdString()), WaveFixture::readFile(WaveFixture::path("answer.mp3")));
}

TEST_F(AlternativeEngineTest, APartialDownloadResumesWithRange)
{
    const QString text = QStringLiteral("再见");
    const auto whole = WaveFixture::readFile(WaveFixture::path("answer.mp3"));
    // The file has to be longer than the 1000 bytes written below, or nothing would be left to ask
    // for.
    ASSERT_GT(whole.size(), 1000u);
    // Opening a QFile for writing does not create missing directories, so the directory is made
    // first.
    QDir().mkpath(QFileInfo(RequestOperation::partialSpeechFilePath(text)).absolutePath());
    QFile partial(RequestOperation::partialSpeechFilePath(text));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // These are the true first 1000 bytes (offsets 0 to 999), so the download must go on at offset
    // 1000 and the joined file can be compared with the whole one.
    partial.write(reinterpret_cast<const char*>(whole.data()), 1000);
    partial.close();
    QSSynthesizerWeb synthesizer(&events, area);
    synthesizer.startTTSPlayWithString(text, true);
    WAIT_UNTIL((events.speechEnds) == (1));
    EXPECT_EQ(speech.speechRanges(), std::vector<std::string>{"bytes=1000-"});
    EXPECT_EQ(WaveFixture::readFile(RequestOperation::speechFilePath(text).toStdString()), whole);
    // Once the speech file is complete, the partial one must be gone; otherwise a later request
    // could find both.
    EXPECT_FALSE(QFile::exists(RequestOperation::partialSpeechFilePath(text)));
}

TEST_F(AlternativeEngineTest, ACancelLetsARunningSpeechDownloadFinishWithoutReportingIt)
{
    const QString cancelled = QStringLiteral("稍等");
    const QString next = QStringLiteral("好的");
    // A slow link: the speech is still on its way when the cancel comes, and well within the
    // download's whole bound.
    speech.setSpeechDelay(AssistantTimings::speechTransferTimeout() / 3);
    QSSynthesizerWeb synthesizer(&events, area);
    synthesizer.startTTSPlayWithString(cancelled, true);
    // Waits until the service has seen the request, so the cancel meets a download under way and
    // not one still to begin.
    WAIT_UNTIL(speech.speechHits(cancelled.toStdString()) == 1);
    // The recording panel's cancel while the download runs.
    NotificationCenter::defaultCenter().post(RequestOperation::kCancelNotification);
    synthesizer.startTTSPlayWithString(next, true);
    // One end is expected for two requests. The first was asked for earlier, so its file is
    // expected to be complete by the time the second has been played.
    WAIT_UNTIL(events.speechEnds == 1);
    // The first download ran to its end and kept its file; only the second was played.
    const auto whole = WaveFixture::readFile(WaveFixture::path("answer.mp3"));
    EXPECT_EQ(WaveFixture::readFile(RequestOperation::speechFilePath(cancelled).toStdString()), whole);
    EXPECT_FALSE(QFile::exists(RequestOperation::partialSpeechFilePath(cancelled)));
    EXPECT_EQ(output.playedFiles, std::vector<std::string>{RequestOperation::speechFilePath(next).toStdString()});
    EXPECT_EQ(speech.speechHits(cancelled.toStdString()), 1);
}

TEST_F(AlternativeEngineTest, AnUndecodableOrMissingSpeechStillEndsTheSpeech)
{
    // The service now sends a WAV file: the download succeeds, the output refuses the file, and
    // the end must be reported all the same.
    speech.setSpeechFile(WaveFixture::path("tone_1s.wav"));
    QSSynthesizerWeb synthesizer(&events, area);
    synthesizer.startTTSPlayWithString(QStringLiteral("不能播放"), true);
    WAIT_UNTIL((events.speechEnds) == (1));
    EXPECT_EQ(output.refusedFiles.size(), 1u);
    speech.stop();
    // A text not used before, so no kept file can be played in place of the failed download.
    synthesizer.startTTSPlayWithString(QStringLiteral("服务不在"), true);
    WAIT_UNTIL((events.speechEnds) == (2));
}

}  // namespace
