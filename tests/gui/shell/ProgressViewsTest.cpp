/*
 * Compares the bar's value with the percentage text after setProgress and stepProgress, for two
 * progress views and an alert that holds one. The views live on the stack, while the alert that is
 * shown is made with new and ended by dismissing it.
 */
#include "GuiTestSupport.h"

#include "shell/BQProcessingView.h"
#include "shell/MProgressAlertView.h"
#include "shell/MProgressview.h"

#include "kit/Label.h"
#include "kit/ProgressView.h"

namespace {
class ProgressViewsTest : public GuiTest {};

TEST_F(ProgressViewsTest, SetProgressMovesTheBarAndTheHiddenLabel)
{
    BQProcessingView view(QRectF(20, 0, 100, 25));
    struct Case {
        double progress;
        const char* text;
    };
    // The text is the rounded percentage padded to two characters: 2.0 / 3 is 66.67 and gives
    // "67%", while 0.05 gives " 5%" with a leading space.
    for (const Case& c : {Case{1.0 / 3, "33%"}, Case{2.0 / 3, "67%"}, Case{1.0, "100%"}, Case{0.05, " 5%"}}) {
        view.setProgress(c.progress);
        EXPECT_DOUBLE_EQ(view.getProgress(), c.progress);
        EXPECT_EQ(view.progressLabel()->text(), c.text);
    }
    EXPECT_TRUE(view.progressLabel()->isHidden());
    EXPECT_GE(view.progressLabel()->frame().left(), view.frame().width());  // outside the view, too
    EXPECT_EQ(view.progressView()->frame().topLeft(), QPointF(55, 10));
    EXPECT_EQ(view.frame(), QRectF(20, 0, 100, 25));
}

TEST_F(ProgressViewsTest, StepsStopAtFull)
{
    BQProcessingView view(QRectF(20, 0, 100, 40));
    view.setProgress(0.3);
    // 0.3 + 0.5 is 0.8 and the next step would reach 1.3, so the sum is held at 1.0 and the label
    // can't read "130%".
    view.stepProgress(0.5);
    view.stepProgress(0.5);
    EXPECT_DOUBLE_EQ(view.getProgress(), 1.0);
    EXPECT_EQ(view.progressLabel()->text(), "100%");
    MProgressview plain(QRectF(0, 0, 100, 30));
    plain.setProgress(0.3);
    plain.stepProgress(0.5);
    plain.stepProgress(0.5);
    EXPECT_DOUBLE_EQ(plain.getProgress(), 1.0);
    EXPECT_EQ(plain.progressLabel()->text(), "100%");
    EXPECT_EQ(plain.progressLabel()->parentWidget(), nullptr);  // made, never added
}

TEST_F(ProgressViewsTest, ProgressAlertMakesRoomForItsBar)
{
    // With a button the message gains trailing newlines, two after a text and one after an empty
    // message; without a button it stays as given.
    MProgressAlertView withButton("Title", "Message", nullptr, "Cancel");
    EXPECT_EQ(withButton.message(), "Message\n\n");
    MProgressAlertView noMessage("Title", QString(), nullptr, "Cancel");
    EXPECT_EQ(noMessage.message(), "\n");
    MProgressAlertView noButtons("Title", "Message", nullptr, QString());
    EXPECT_EQ(noButtons.message(), "Message");
    auto* shown = new MProgressAlertView("Updating", "Please wait", nullptr, "Cancel");
    shown->show();
    shown->setProgress(0.5);
    EXPECT_DOUBLE_EQ(shown->progressView()->progress(), 0.5);
    EXPECT_EQ(shown->progressText(), "50%");
    saveScreenshot(shown->presentation(), "mprogress_alert");
    shown->dismissWithClickedButtonIndex(0, false);
}
}  // namespace
