/*
 * Drives the assistant's figure in a window as a user would, by taps and drags, and checks its
 * listening, speaking, bubbles, blinking, looks and resting corners. In a spoken request a press
 * opens the dialog and starts the input, the recognised text goes to the delegate, and with the
 * delegate answering false it goes on to the keyword service, whose keywords come back to the
 * delegate. The first press only switches the figure on, so tests that need it to listen or speak
 * call switchOn first. Fades, moves and replies take time in the event loop and are waited for,
 * while effects expected at once are checked directly.
 */
#include "DataEnvironment.h"
#include "NorvoSpirit.h"
#include "UIUtil.h"
#include "SpeechCloudSynthesizerControl.h"
#include "SpiritArtwork.h"

#include "AssistantTestServices.h"
#include "WaveFixture.h"

#include "GuiTestSupport.h"
#include "UserInput.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Window.h"
#include "util/UserDefaults.h"

#include "WaitFor.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class SpiritDelegate : public NorvoSpiritDelegate {
public:
    void onNorvoSpiritEnabled(NorvoSpirit*) override { ++enabled; }
    bool onNorvoSpirit(NorvoSpirit*, const QString& text) override
    {
        texts << text;
        // With false returned, the spoken-request test expects the text to go on to the keyword
        // service.
        return false;
    }
    // Appends one list per call, so the size of keywords counts the replies and not the words.
    void onNorvoSpirit(NorvoSpirit*, const QStringList& list) override { keywords << list; }
    int enabled = 0;
    QStringList texts;
    QList<QStringList> keywords;
};

class NorvoSpiritTest : public GuiTest, protected AssistantTestServices {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(startAssistantServices());
        // Fills the window from (0, 0), so the parent's edges, at which drags stop, are also the
        // window's.
        screen = new View(QRectF(QPointF(0, 0), Window::mainWindow()->frame().size()));
        screen->setObjectName(QStringLiteral("assistantTestScreen"));
        Window::mainWindow()->addSubview(screen);
        spirit = NorvoSpirit::spiritViewWithParentView(screen, QPointF(25, 388), &delegate, QSizeF(0, 20), true);
        // Ends SetUp before the null pointer would be used in the call below.
        ASSERT_NE(spirit, nullptr);
        const KeywordRequestParams params = keywordParams();
        spirit->setKeywordAdjustmentParamsWithDeveloperId(*params.developerId, *params.communicationPassword,
                                                          *params.businessType, *params.deviceType);
    }
    void TearDown() override
    {
        // Deleted while its parent view, its delegate and the services still exist. If SetUp
        // stopped early the pointer is still null, and deleting null does nothing.
        delete spirit;
        stopAssistantServices();
        GuiTest::TearDown();
    }
    // Waits for the count to be exactly 1, so it works once per test unless delegate.enabled is
    // put back to 0 and the spirit is switched off.
    void switchOn()
    {
        UserInput::tap(spirit->speakBtn());
        WAIT_UNTIL((delegate.enabled) == (1));
    }
    // Looks for the sound by its samples: a played sound matches when its samples equal those of
    // the named artwork.
    bool playedSound(const char* name) const
    {
        const auto wanted = SpiritArtwork::sound(QLatin1String(name));
        for (const auto& sound : output.sounds)
            if (sound.samples == wanted)
                return true;
        return false;
    }

    SpiritDelegate delegate;
    View* screen = nullptr;
    NorvoSpirit* spirit = nullptr;
};

TEST_F(NorvoSpiritTest, FirstPressSwitchesOnAndTheSecondHearsASpokenRequestAsKeywords)
{
    EXPECT_DOUBLE_EQ(spirit->speakBtn()->alpha(), 0.5);
    EXPECT_EQ(spirit->speakBtnView()->frame().topLeft(), QPointF(25, 388));
    switchOn();
    // The first press only switches on: no recording is started and no sound is played.
    EXPECT_EQ(input.startCount(), 0);
    EXPECT_TRUE(output.sounds.empty());
    EXPECT_DOUBLE_EQ(spirit->speakBtn()->alpha(), 1.0);

    // The input and the answer are prepared before the tap, because the tap itself starts the
    // recording.
    willHear("open_cool", "开机制冷");
    UserInput::tap(spirit->speakBtn());
    EXPECT_TRUE(spirit->isAudioDialogOpen());
    EXPECT_EQ(input.startCount(), 1);
    EXPECT_TRUE(playedSound("open"));

    // The keywords come last in the chain, so after this one wait the text, the closing sound and
    // the request logged by the service can be checked directly.
    WAIT_UNTIL((delegate.keywords.size()) == (1));
    EXPECT_EQ(delegate.texts, QStringList{QStringLiteral("开机制冷")});
    EXPECT_EQ(delegate.keywords.front(), (QStringList{QStringLiteral("开机"), QStringLiteral("制冷")}));
    EXPECT_TRUE(playedSound("close"));
    EXPECT_FALSE(spirit->isAudioDialogOpen());
    const auto requests = speech.semanticsRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("<asr_text>开机制冷</asr_text>\n"), std::string::npos);
    EXPECT_NE(requests[0].body.find("<tty>00:00:00:00:00:00</tty>\n"), std::string::npos);
}

TEST_F(NorvoSpiritTest, PressesWhileListeningOrSpeakingDoNothing)
{
    switchOn();
    input.feed(WaveFixture::load("tone_5s").pcm);
    UserInput::tap(spirit->speakBtn());
    ASSERT_TRUE(spirit->isAudioDialogOpen());
    // Pressing has already played a sound, so the count is noted here and the second press must
    // add nothing to it.
    const std::size_t soundsWhileListening = output.sounds.size();
    UserInput::tap(spirit->speakBtn());
    EXPECT_EQ(input.startCount(), 1);
    EXPECT_EQ(output.sounds.size(), soundsWhileListening);
    WAIT_UNTIL(!spirit->isAudioDialogOpen());

    // Keeps the playback open until finishPlayback, so that the press below falls while the figure
    // speaks. It has to be set before the speech starts.
    output.holdPlayback = true;
    spirit->setAudioText(QStringLiteral("你好，欢迎使用诺沃泊屿语音系统！"));
    ASSERT_TRUE(spirit->isSpeaking());
    UserInput::tap(spirit->speakBtn());
    EXPECT_EQ(input.startCount(), 1);
    // The spirit counts as speaking before the output plays, so the playback is ended only once it
    // has begun.
    WAIT_UNTIL(output.isPlaying());
    output.finishPlayback();
    WAIT_UNTIL(!spirit->isSpeaking());
}

TEST_F(NorvoSpiritTest, WithoutAnInputDeviceNothingRecordsAndTheBubblesGo)
{
    switchOn();
    input.available = false;
    // A bubble is brought up first, so that its going after the press can be seen.
    spirit->setLowerDisplayText(QStringLiteral("你好"));
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() > 0.99);
    UserInput::tap(spirit->speakBtn());
    EXPECT_FALSE(spirit->isAudioDialogOpen());
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() < 0.01);
    EXPECT_EQ(input.startCount(), 0);
    EXPECT_FALSE(playedSound("open"));
}

TEST_F(NorvoSpiritTest, ABubbleAppearsAfterItsDelayStaysAndANewTextRestartsIt)
{
    switchOn();
    spirit->setLowerDisplayText(QStringLiteral("第一句"));
    // The text is in the label at once, while the bubble stays transparent until its delay has
    // passed.
    EXPECT_DOUBLE_EQ(spirit->lowerDialogView()->alpha(), 0.0);
    EXPECT_EQ(spirit->lowerTextLabel()->text(), QStringLiteral("第一句"));
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() > 0.99);
    EXPECT_EQ(spirit->spiritPictureName(), QStringLiteral("image_spirit_up_0.png"));
    spirit->setLowerDisplayText(QStringLiteral("第二句"));
    // A new text takes a bubble in full view back to 0 at once, and it then fades in afresh with
    // its own delay.
    EXPECT_DOUBLE_EQ(spirit->lowerDialogView()->alpha(), 0.0);
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() > 0.99);
    EXPECT_EQ(spirit->lowerTextLabel()->text(), QStringLiteral("第二句"));
    // Nil keeps the text and shows the bubble again.
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() < 0.01);
    spirit->setLowerDisplayText(QString());
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() > 0.99);
    EXPECT_EQ(spirit->lowerTextLabel()->text(), QStringLiteral("第二句"));
    // A tap on the bubble hides it.
    UserInput::tap(spirit->lowerDialogView());
    WAIT_UNTIL(spirit->lowerDialogView()->alpha() < 0.01);
}

// The figure blinks while it can be seen; while the window is minimised or hidden, or the
// figure is switched off, its blinks are left out (nothing changes, nothing is painted) and no
// timer runs for them, so nothing wakes the app; they come back with the window.
TEST_F(NorvoSpiritTest, TheFigureBlinksOnlyWhileSomeoneCanSeeIt)
{
    const auto closedEyes = [&] { return spirit->spiritPictureName().contains(QStringLiteral("close_eye")); };
    // Both are needed: blinking has been put on hold, and no animation still runs on the picture
    // that could wake the app.
    const auto waitsWithNoTimer = [&] {
        return spirit->isBlinkPaused() && !UIUtil::hasRunningAnimation(spirit->spiritImageView());
    };
    // Switched off, nobody sees it.
    spirit->setSpiritType(0);
    WAIT_UNTIL(waitsWithNoTimer());
    // At least one blink came due and was skipped, which tells a figure that leaves its blinks out
    // from one whose first blink has not come due yet.
    EXPECT_GE(spirit->blinksLeftOut(), 1);
    EXPECT_EQ(spirit->blinksShown(), 0);
    switchOn();
    WAIT_UNTIL(closedEyes());
    // Each round ends with the window shown again and the eyes closed, so the second starts from
    // the same state as the first.
    for (const bool minimise : {true, false}) {
        SCOPED_TRACE(minimise ? "minimised" : "hidden");
        if (minimise)
            Window::mainWindow()->showMinimized();
        else
            Window::mainWindow()->hide();
        // The blink under way ends with open eyes; the next one is left out and blinking waits.
        WAIT_UNTIL(!closedEyes());
        // Taken after the blink under way has ended, so a later rise would mean a blink shown
        // while nobody can see it.
        const long long shown = spirit->blinksShown();
        WAIT_UNTIL(waitsWithNoTimer());
        EXPECT_EQ(spirit->blinksShown(), shown);
        EXPECT_FALSE(closedEyes());
        Window::mainWindow()->showNormal();
        // Blinking has to start again by itself once the window is back; nothing else is called on
        // the spirit.
        WAIT_UNTIL(spirit->blinksShown() > shown);
        WAIT_UNTIL(closedEyes());
    }
}

TEST_F(NorvoSpiritTest, DoubleTapsCycleTheLookAndLookOneSpeaksWithTheFemaleVoice)
{
    switchOn();
    // Fixes the starting look, so the steps are known: 0 goes to 1, 2 and 3, then wraps to 0 and
    // reaches 1 again.
    UserDefaults::standard().setInteger(NorvoSpirit::kSpiritTypeKey, 0);
    for (int expected : {1, 2, 3, 0, 1}) {
        UserInput::tap(spirit->spiritBaseView());
        UserInput::tap(spirit->spiritBaseView());
        // Waits for the new look before the next pair of taps, so one double tap is not mixed up
        // with the next.
        WAIT_UNTIL((NorvoSpirit::spiritType()) == (expected));
    }
    // The loop ended on look 1, so this speech must pick that look's voice.
    spirit->setAudioText(QStringLiteral("你好"));
    EXPECT_EQ(DataEnvironment::sharedDataEnvironment().getCloudSynthesizerControl()->voiceName(), QStringLiteral("xiaoyan"));
    // Presses and settings aside, one speech is let finish before the look changes and the next
    // begins, so the two voices do not meet in one playback.
    WAIT_UNTIL(!spirit->isSpeaking());
    spirit->setSpiritType(2);
    spirit->setAudioText(QStringLiteral("你好"));
    EXPECT_EQ(DataEnvironment::sharedDataEnvironment().getCloudSynthesizerControl()->voiceName(), QStringLiteral("xiaoyu"));
    WAIT_UNTIL(!spirit->isSpeaking());
}

TEST_F(NorvoSpiritTest, AFigureDroppedUpperLeftSettlesAtCornerTwoMirroredAndDragsStopAtTheEdges)
{
    switchOn();
    UIDraggableView* figure = spirit->spiritBaseView();
    const QPointF start = UserInput::centerOf(figure);
    UserInput::press(start);
    UserInput::move(start + QPointF(-20, -20));
    // Far beyond the upper left of the parent, so the holder has to be stopped at (0, 0).
    UserInput::move(QPointF(-200, -300));
    // Held past the edges, the holder's edges rest on the parent's edges.
    EXPECT_EQ(figure->frame().topLeft(), QPointF(0, 0));
    // The holder follows the finger's movement from there: a little down and right.
    UserInput::move(QPointF(-190, -290));
    UserInput::release(QPointF(-190, -290));
    // The figure glides to its corner after the release, so its centre is waited for and compared
    // with the spirit's own value for corner 2.
    WAIT_UNTIL((figure->center()) == (spirit->getCenterForSpiritAtPostion(2)));
    EXPECT_EQ(spirit->currentSpiritPosition(), 2);
    WAIT_UNTIL(spirit->spiritPictureName().startsWith(QStringLiteral("image_top_spirit_")));
    EXPECT_TRUE(spirit->isSpiritMirrored());
    // And past the lower right edges.
    const QPointF now = UserInput::centerOf(figure);
    UserInput::press(now);
    UserInput::move(now + QPointF(20, 20));
    UserInput::move(QPointF(5000, 5000));
    const QSizeF room = screen->frame().size();
    // For a QRectF, bottomRight is the true corner at x + width and y + height, so it can equal
    // the room's size exactly.
    EXPECT_EQ(figure->frame().bottomRight(), QPointF(room.width(), room.height()));
    UserInput::release(QPointF(5000, 5000));
    WAIT_UNTIL((spirit->currentSpiritPosition()) == (0));
    WAIT_UNTIL(!spirit->isSpiritMirrored());
}

TEST_F(NorvoSpiritTest, NoParentMakesNoView)
{
    EXPECT_EQ(NorvoSpirit::spiritViewWithParentView(nullptr, &delegate, QSizeF(0, 0), true), nullptr);
}

TEST_F(NorvoSpiritTest, BubbleTextsFitInEveryLanguage)
{
    // The first function sets up the screen to be measured and returns it, the second undoes this
    // for the next run. Resetting enabled to 0 there is what lets switchOn wait for 1 again.
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            switchOn();
            spirit->setUpperDisplayText(QStringLiteral("你好，我是诺沃智能语音助手，很高兴认识您！"));
            spirit->setLowerDisplayText(QStringLiteral("对不起，我没有听清楚，请重新说一遍。"));
            // The function has to return a widget, so a bubble that does not show is noted as a
            // failure and the screen is returned all the same.
            if (!QTest::qWaitFor([&] { return spirit->lowerDialogView()->alpha() > 0.99; }, kWaitBoundMs))
                ADD_FAILURE() << "the bubble did not show";
            return screen;
        },
        [&] { delegate.enabled = 0; spirit->disableSpirit(); }, QStringLiteral("assistant_bubbles")));
}

}  // namespace
