// The talking assistant on the control tab when a request cannot be made: no speech service
// address, a service that cannot be reached, no microphone. Each press still ends, with the
// answer for nothing recognised, and the control tab under the assistant takes taps again.
#include "ControlScreenFixture.h"

#include "NorvoSpirit.h"
#include "SpiritArtwork.h"

#include "AssistantTestServices.h"
#include "WaveFixture.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "util/Settings.h"

#include <chrono>

namespace {

enum class Failure { NoServiceAddress, ServiceAway, NoMicrophone };

class ControlAssistantFailureTest : public ControlScreenTest,
                                    protected AssistantTestServices,
                                    public ::testing::WithParamInterface<Failure> {
protected:
    // The control tab takes taps again this soon after a request that could not be made.
    static constexpr std::chrono::milliseconds kBackInReach{1000};

    void SetUp() override
    {
        ControlScreenTest::SetUp();
        ASSERT_TRUE(startAssistantServices());
    }
    void TearDown() override
    {
        ControlScreenTest::TearDown();
        stopAssistantServices();
    }
};

TEST_P(ControlAssistantFailureTest, APressEndsWithTheNothingHeardAnswerAndTheTabTakesTapsAgain)
{
    setLanguage("zh-Hans");
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->spiritView() && screen->isIndicatorHidden(); }));
    NorvoSpirit* spirit = screen->spiritView();
    ASSERT_TRUE(UserInput::waitUntilReachable(spirit->speakBtn()));
    // The first press switches the assistant on and it greets. The bubble shows for its stay
    // whether or not the voice has finished, so each is awaited on its own.
    UserInput::tap(spirit->speakBtn());
    ASSERT_TRUE(waitFor([&] { return spirit->lowerDialogView()->alpha() > 0.99; }));
    ASSERT_TRUE(waitFor([&] { return !spirit->isSpeaking() && !output.sounds.empty(); }));
    const QString greeting = spirit->lowerTextLabel()->text();

    switch (GetParam()) {
    case Failure::NoServiceAddress:
        Settings::shared().set("speech", "service_url", "");
        break;
    case Failure::ServiceAway:
        speech.stop();
        break;
    case Failure::NoMicrophone:
        input.plug(false);
        break;
    }
    input.feed(WaveFixture::load("tone_1s").pcm);
    input.silenceAfterEnd = true;
    const std::size_t soundsBefore = output.sounds.size();
    UserInput::tap(spirit->speakBtn());

    if (GetParam() == Failure::NoMicrophone) {
        // Nothing listens: no sound, and the bubbles go by themselves.
        EXPECT_FALSE(spirit->isAudioDialogOpen());
        EXPECT_EQ(output.sounds.size(), soundsBefore);
        EXPECT_EQ(input.startCount(), 0);
    } else {
        // The opening sound, then the closing one once the request has ended, and nothing said.
        ASSERT_TRUE(waitFor([&] { return !spirit->isAudioDialogOpen(); }));
        ASSERT_EQ(output.sounds.size(), soundsBefore + 2);
        EXPECT_EQ(output.sounds[soundsBefore].samples, SpiritArtwork::sound(QStringLiteral("open")));
        EXPECT_EQ(output.sounds[soundsBefore + 1].samples, SpiritArtwork::sound(QStringLiteral("close")));
        EXPECT_TRUE(speech.semanticsRequests().empty());
    }
    EXPECT_EQ(spirit->lowerTextLabel()->text(), greeting);

    // The assistant no longer covers the tab: a tap on the power button is the tab's again.
    ASSERT_TRUE(UserInput::waitUntilReachable(screen->powerButton(), kBackInReach));
    saveScreenshot(Window::mainWindow(), "assistant_failure_back_on_the_tab");
    const std::uint64_t waitsBefore = screen->waitStamp();
    UserInput::tap(screen->powerButton());
    // The tap began a wait for the units' answer (a quick answer may have ended it already).
    EXPECT_TRUE(waitFor([&] { return screen->waitStamp() > waitsBefore; }));
    EXPECT_FALSE(spirit->isAudioDialogOpen());
}

INSTANTIATE_TEST_SUITE_P(Failures, ControlAssistantFailureTest,
                         ::testing::Values(Failure::NoServiceAddress, Failure::ServiceAway, Failure::NoMicrophone),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             switch (info.param) {
                             case Failure::NoServiceAddress: return std::string("NoServiceAddress");
                             case Failure::ServiceAway: return std::string("ServiceAway");
                             case Failure::NoMicrophone: return std::string("NoMicrophone");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
