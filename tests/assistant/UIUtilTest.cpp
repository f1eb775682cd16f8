// The assistant's view utilities: the tip box as drawn, the animations driven to chosen
// moments, the view makers, the small helpers and the interface loader.
#include "UIUtil.h"
#include "VLKXibViewUtils.h"

#include "GuiTestSupport.h"
#include "UserInput.h"
#include "kit/Animations.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/View.h"
#include "kit/ViewTransition.h"
#include "kit/Window.h"
#include "util/AppPaths.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;

// A mid blue that is far from the box's dark fill, its grey border and the white icon mark, so one
// pixel tells which of them is drawn there.
const QColor kGround(90, 140, 200);

// The running animations of a view, moved to a share of their time (1 ends them).
void moveAnimationsTo(QWidget* view, double share)
{
    // Animations are found as direct children of the view, so those of its subviews keep running
    // untouched. A share of 0.5 puts a 300 ms animation at 150 ms. A share of 1 sets the full
    // duration, at which Qt stops the animation and its finish handlers run before this function
    // returns.
    for (auto* animation : view->findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(int(std::lround(animation->duration() * share)));
}

// Compares channel by channel with the limit included, and ignores alpha. With the default of 6, a
// grey of 128 accepts 122 to 134, which leaves room for smoothing and rounding in the drawn
// picture.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Gives the turn in radians. An even scale multiplies m11 and m12 alike and so cancels out: a
// quarter turn has m11 = 0 and m12 = 1, giving pi/2. Results lie between -pi and pi, so an
// expected turn beyond half a circle would come back negative.
double angleOf(const QTransform& transform)
{
    return std::atan2(transform.m12(), transform.m11());
}

// Gives each test a plain coloured view in the main window to put its boxes and views in. The area
// is set up after the base fixture and deleted before the base is torn down, so it lives entirely
// within the window's set-up.
class UIUtilTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        area = new View(QRectF(0, 20, 320, 400));
        area->setBackgroundColor(kGround);
        Window::mainWindow()->addSubview(area);
    }
    void TearDown() override
    {
        // Deleting the area also deletes the child widgets still in it, which is why tests may
        // leave views there without deleting them.
        delete area;
        GuiTest::TearDown();
    }
    // Draws the area with its subviews afresh on each call, so the result shows the animation's
    // present moment. The point is in the area's coordinates and is scaled to picture pixels: at a
    // device pixel ratio of 2, (101, 200) reads pixel (202, 400).
    QColor colourAt(const QPointF& point) const
    {
        const QImage picture = area->grab().toImage();
        return picture.pixelColor((point * picture.devicePixelRatio()).toPoint());
    }
    // Looks the box up by tag at each call. Null means that the area has no subview with the tag,
    // or that the one found is not a View.
    View* tipBox() const { return qobject_cast<View*>(View::subviewWithTag(area, UIUtil::kTipTag)); }

    View* area = nullptr;
};

TEST_F(UIUtilTest, TheTipBoxShrinksIntoPlaceWithItsBorderAndIconAndShrinksAwayAgain)
{
    View* box = UIUtil::showTipMessage(QStringLiteral("您没有说话哦"), area, true);
    ASSERT_EQ(tipBox(), box);
    // Centred in the 320 by 400 area: (320 - 120) / 2 = 100 and (400 - 60) / 2 = 170. The frame is
    // already the final one although the box starts enlarged, because the transform is kept apart
    // from it.
    EXPECT_EQ(box->frame(), QRectF(100, 170, 120, 60));
    // It starts at 3.5 times its size, unseen.
    EXPECT_EQ(box->transform(), QTransform::fromScale(3.5, 3.5));
    EXPECT_EQ(box->alpha(), 0);

    // Half way it is drawn larger than its frame: dark 100 points right of its centre.
    moveAnimationsTo(box, 0.5);
    EXPECT_GT(box->transform().m11(), 1.5);
    const QPointF centre = box->frame().center();
    // At rest the box reaches 60 points from its centre, so this point is covered only at a scale
    // above 100 / 60, about 1.67. The box is still fading in, so the next check asks for a clear
    // drop in blue and not for the final colour.
    const QColor halfWay = colourAt(centre + QPointF(100, 0));
    EXPECT_LT(halfWay.blue(), kGround.blue() - 40);
    saveScreenshot(area, "tip_box_half_way");

    // In place: a dark box with a 2-point grey border, the tip icon and the message.
    moveAnimationsTo(box, 1);
    EXPECT_TRUE(box->transform().isIdentity());
    EXPECT_EQ(box->alpha(), 1);
    saveScreenshot(area, "tip_box_in_place");
    const QPointF corner = box->frame().topLeft();
    // One point in from the left edge lies within the 2-point border, and at half the height it is
    // clear of the corners.
    EXPECT_TRUE(near(colourAt(corner + QPointF(1, 30)), QColor(128, 128, 128))) << colourAt(corner + QPointF(1, 30)).name().toStdString();
    // Six points in is past the border, on the box's own fill.
    EXPECT_TRUE(near(colourAt(corner + QPointF(6, 30)), QColor(32, 37, 46), 12)) << colourAt(corner + QPointF(6, 30)).name().toStdString();
    EXPECT_TRUE(near(colourAt(corner + QPointF(60, 17)), Qt::white, 60));   // the icon's mark
    EXPECT_TRUE(near(colourAt(corner + QPointF(121, 30)), kGround));        // beside the box
    auto* icon = box->findChild<ImageView*>(QStringLiteral("tipMessageIcon"));
    ASSERT_TRUE(icon);
    // Centred across the box: (120 - 26) / 2 = 47. The pixel checked above at (60, 17) therefore
    // lies three points above the icon's centre.
    EXPECT_EQ(icon->frame(), QRectF(47, 7, 26, 26));
    EXPECT_FALSE(icon->image().isNull());
    EXPECT_EQ(box->findChild<Label*>(QStringLiteral("tipMessageLabel"))->text(), QStringLiteral("您没有说话哦"));

    // Hiding: a tenth of its size and fading out, then gone; the view takes touches again.
    area->setUserInteractionEnabled(false);
    UIUtil::hideTipMessageInView(area);
    // Touches come back, and the tag lookup stops finding the box, as soon as hiding begins and
    // not when its animation ends.
    EXPECT_TRUE(area->isUserInteractionEnabled());
    EXPECT_EQ(tipBox(), nullptr);
    // Turns null by itself when the box is deleted, which the raw pointer cannot show.
    QPointer<View> leaving(box);
    moveAnimationsTo(box, 1);
    // The box must outlive the end of its animation, or the reads of its final state below would
    // touch a deleted object.
    ASSERT_TRUE(leaving);
    EXPECT_NEAR(box->transform().m11(), 0.1, 1e-9);
    EXPECT_EQ(box->alpha(), 0);
    EXPECT_EQ(box->parentWidget(), nullptr);
    // The deletion happens on a later turn of the event loop, so this keeps processing events
    // until the pointer clears or the wait times out.
    QTRY_VERIFY(!leaving);
}

TEST_F(UIUtilTest, ASecondTipReplacesTheFirstAndHidingWithoutATipOnlyGivesTouchesBack)
{
    View* first = UIUtil::showTipMessage(QStringLiteral("一"), area, false);
    // With false as the last argument the box carries a spinner, where the test above passed true
    // and got the icon.
    EXPECT_TRUE(first->findChild<QWidget*>(QStringLiteral("tipMessageSpinner")));
    View* second = UIUtil::showTipMessage(QStringLiteral("二"), area, false);
    int boxes = 0;
    // Counts by object name because the tag lookup returns a single view and would not reveal a
    // first box left behind.
    for (QWidget* child : area->subviews())
        boxes += child->objectName() == QStringLiteral("tipMessageBox");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(tipBox(), second);
    UIUtil::hideTipMessageInView(area);
    moveAnimationsTo(second, 1);
    // The tip is already gone here, so this second hiding finds no box and must still turn touches
    // back on.
    area->setUserInteractionEnabled(false);
    UIUtil::hideTipMessageInView(area);
    EXPECT_TRUE(area->isUserInteractionEnabled());
}

// Runs each animation on a fresh view and checks it right after the call and at its end. The
// starting alpha of 0.4 is neither clear nor full, so a start at 0 or 1 shows that the animation
// set it, and 0.4 that it left it alone.
TEST_F(UIUtilTest, AnimationsMoveAlphaCentreScaleTurnAndFrameAndTellTheirDelegate)
{
    struct Case {
        const char* name;
        // Takes the view and the delegate from the loop below; the target point and the duration
        // are fixed in each case.
        std::function<void(View*, UIUtil::AnimationDelegate)> run;
        double alphaAtStart;  // right after the call
        double alphaAtEnd;
        QPointF centreAtEnd;
        QRectF frameAtEnd;
        double scaleAtEnd;
    };
    const QPointF to(200, 300);
    // Moving the centre to (200, 300) puts a 40 by 40 frame at (200 - 20, 300 - 20) = (180, 280).
    // The scale cases expect that same frame, since scaling changes the transform and not the
    // frame's size.
    const QRectF start(10, 20, 40, 40);  // centre (30, 40)
    const Case cases[] = {
        {"scale, fading in", [&](View* v, auto d) { UIUtil::addAnimationScal(v, to, UIUtil::FadeIn, d, 2, 300ms); },
         0, 1, to, QRectF(180, 280, 40, 40), 2},
        {"scale, fading out", [&](View* v, auto d) { UIUtil::addAnimationScal(v, to, UIUtil::FadeOut, d, 0.5, 300ms); },
         1, 0, to, QRectF(180, 280, 40, 40), 0.5},
        {"scale, alpha alone", [&](View* v, auto d) { UIUtil::addAnimationScal(v, to, UIUtil::KeepAlpha, d, 3, 300ms); },
         0.4, 0.4, to, QRectF(180, 280, 40, 40), 3},
        {"move", [&](View* v, auto d) { UIUtil::addAnimationMove(v, d, to, 300ms); }, 0.4, 0.4, to,
         QRectF(180, 280, 40, 40), 1},
        {"to show", [&](View* v, auto d) { UIUtil::addAnimationToShow(v, to, d, 300ms); }, 0, 1, to,
         QRectF(180, 280, 40, 40), 1},
        {"show from the alpha it has", [&](View* v, auto d) { UIUtil::addAnimationShow(v, d, 300ms); }, 0.4, 1,
         QPointF(30, 40), start, 1},
        {"fade", [&](View* v, auto d) { UIUtil::addAnimationFade(v, 300ms, d); }, 0.4, 0, QPointF(30, 40), start, 1},
        {"frame, alpha alone", [&](View* v, auto d) { UIUtil::addAnimationFrameInView(v, 2, d, QRectF(5, 5, 100, 60), 300ms); },
         0.4, 0.4, QPointF(55, 35), QRectF(5, 5, 100, 60), 1},
        {"frame, fading out", [&](View* v, auto d) { UIUtil::addAnimationFrameInView(v, 0, d, QRectF(5, 5, 100, 60), 300ms); },
         0.4, 0, QPointF(55, 35), QRectF(5, 5, 100, 60), 1},
    };
    for (const Case& c : cases) {
        // Names the case in any failure reported from this turn of the loop.
        SCOPED_TRACE(c.name);
        auto* view = new View(start, area);
        view->setAlpha(0.4);
        QStringList heard;
        // The delegate is a pair of callbacks, start first and then stop. Start is expected before
        // the call returns, and stop not until the animation is moved to its end.
        c.run(view, {[&] { heard << "start"; }, [&] { heard << "stop"; }});
        EXPECT_EQ(heard, QStringList{"start"});
        EXPECT_NEAR(view->alpha(), c.alphaAtStart, 1e-9);
        moveAnimationsTo(view, 1);
        EXPECT_EQ(heard, (QStringList{"start", "stop"}));
        EXPECT_NEAR(view->alpha(), c.alphaAtEnd, 1e-9);
        EXPECT_EQ(view->center(), c.centreAtEnd);
        EXPECT_EQ(view->frame(), c.frameAtEnd);
        EXPECT_NEAR(view->transform().m11(), c.scaleAtEnd, 1e-9);
        delete view;
    }
    // The forms without a delegate: show starts from nothing, fade to the point from full.
    auto* view = new View(start, area);
    view->setAlpha(0.4);
    UIUtil::addAnimationShow(view, 300ms);
    EXPECT_EQ(view->alpha(), 0);
    moveAnimationsTo(view, 1);
    EXPECT_EQ(view->alpha(), 1);
    view->setAlpha(0.4);
    UIUtil::addAnimationToFade(view, to, 300ms);
    EXPECT_EQ(view->alpha(), 1);
    // The limits are wide so that the check holds for different easing curves; it asks just that
    // the alpha is on its way from 1 to 0.
    moveAnimationsTo(view, 0.5);
    EXPECT_GT(view->alpha(), 0.1);
    EXPECT_LT(view->alpha(), 0.9);
    moveAnimationsTo(view, 1);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->center(), to);
}

// The last argument chooses between adding and replacing. The turns go from 0 to 90 degrees, then
// 45 more are added to make 135, then 45 replaces them.
TEST_F(UIUtilTest, ARotationAddsToThePresentTurnOrReplacesIt)
{
    auto* view = new View(QRectF(10, 10, 40, 20), area);
    const double quarter = std::numbers::pi / 2;
    UIUtil::addAnimationRotation(view, {}, 300ms, quarter, false);
    moveAnimationsTo(view, 0.5);
    // The tolerance of 0.2 radians around 45 degrees allows for easing, which need not be exactly
    // half way at half the time.
    EXPECT_NEAR(angleOf(view->transform()), quarter / 2, 0.2);
    moveAnimationsTo(view, 1);
    EXPECT_NEAR(angleOf(view->transform()), quarter, 1e-9);
    UIUtil::addAnimationRotation(view, {}, 300ms, quarter / 2, true);
    moveAnimationsTo(view, 1);
    EXPECT_NEAR(angleOf(view->transform()), quarter * 1.5, 1e-9);
    UIUtil::addAnimationRotation(view, {}, 300ms, quarter / 2, false);
    moveAnimationsTo(view, 1);
    EXPECT_NEAR(angleOf(view->transform()), quarter / 2, 1e-9);
    // A turn keeps the scale it finds.
    view->setTransform(QTransform::fromScale(2, 2));
    UIUtil::addAnimationRotation(view, {}, 300ms, quarter, true);
    moveAnimationsTo(view, 1);
    // The length of (m11, m12) is the scale at any angle. After this quarter turn m11 alone is
    // about 0, while the length is still 2.
    EXPECT_NEAR(std::hypot(view->transform().m11(), view->transform().m12()), 2, 1e-9);
}

// The view in the middle shows that the two views trade places exactly: had one just been raised
// to the top, the order would come out differently.
TEST_F(UIUtilTest, ATransitionSwapsTheTwoViewsPlacesAndPushesTheNewLookIn)
{
    auto* below = new View(QRectF(0, 0, 320, 200), area);
    auto* middle = new View(QRectF(0, 0, 10, 10), area);
    auto* above = new View(QRectF(0, 0, 320, 200), area);
    below->setBackgroundColor(Qt::red);
    above->setBackgroundColor(Qt::green);
    int done = 0;
    UIUtil::addAnimationFromView(above, below, [&] { ++done; }, 300ms, ViewTransition::Edge::Right);
    // Their order among the area's subviews (a transition lays its own picture over them).
    const auto order = [&] {
        QList<QWidget*> views;
        for (QWidget* view : area->subviews())
            if (view == below || view == middle || view == above)
                views << view;
        return views;
    };
    EXPECT_EQ(order(), (QList<QWidget*>{above, middle, below}));
    EXPECT_EQ(done, 1);  // animations off: at once
    // With animations on, the same call leaves a transition running that can be inspected. It
    // swaps the views a second time, which restores the first order.
    Animations::setEnabled(true);
    UIUtil::addAnimationFromView(above, below, [&] { ++done; }, 300ms, ViewTransition::Edge::Left);
    // The real order changes at the start of the transition, before its picture has finished
    // moving.
    EXPECT_EQ(order(), (QList<QWidget*>{below, middle, above}));
    ViewTransition* transition = ViewTransition::runningOver(area);
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->edge(), ViewTransition::Edge::Left);
    EXPECT_EQ(transition->duration(), 300ms);
    // Ending the transition by hand spares the wait, and the completion callback has run by the
    // time this returns.
    transition->finish();
    EXPECT_EQ(done, 2);
}

TEST_F(UIUtilTest, ViewMakersGiveTheAskedLook)
{
    // The maker takes no parent, so the test owns the view and deletes it.
    View* plain = UIUtil::newViewWithFrame(QRectF(1, 2, 3, 4), Qt::blue);
    EXPECT_EQ(plain->frame(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(plain->backgroundColor(), QColor(Qt::blue));
    delete plain;

    // The same picture with or without ".png"; adapted it stands centred at its own size.
    ImageView* adapted = UIUtil::newImageViewWithFrame(QRectF(0, 0, 80, 80), QStringLiteral("tips_image_icon"), true);
    ImageView* named = UIUtil::newImageViewWithFrame(QRectF(5, 6, 26, 26), QStringLiteral("tips_image_icon.png"), false);
    ASSERT_FALSE(adapted->image().isNull());
    // Compared as images, because QPixmap has no equality operator.
    EXPECT_EQ(adapted->image().pixmap().toImage(), named->image().pixmap().toImage());
    EXPECT_EQ(adapted->contentMode(), ImageView::ContentMode::Center);
    EXPECT_EQ(named->contentMode(), ImageView::ContentMode::ScaleToFill);
    EXPECT_EQ(named->frame(), QRectF(5, 6, 26, 26));
    EXPECT_TRUE(named->isUserInteractionEnabled() && adapted->isUserInteractionEnabled());
    delete adapted;
    delete named;

    // Without colours the titles are clear and carry no shadow.
    Button* bare = UIUtil::newActionButtonWithFrame(QRectF(0, 0, 60, 30), QStringLiteral("好"), {}, {}, std::nullopt,
                                                    std::nullopt, std::nullopt, {});
    EXPECT_EQ(bare->titleColorForState(Control::Normal), QColor(Qt::transparent));
    EXPECT_EQ(bare->titleColorForState(Control::Highlighted), QColor(Qt::transparent));
    EXPECT_FALSE(bare->titleLabel()->shadowColor().isValid() && bare->titleLabel()->shadowColor().alpha() > 0);
    EXPECT_TRUE(bare->backgroundImageForState(Control::Normal).isNull());
    delete bare;

    int taps = 0;
    // The first picture serves the highlighted and selected states and the second the normal one,
    // whereas the colours come with the normal one first.
    Button* full = UIUtil::newActionButtonWithFrame(QRectF(20, 20, 80, 40), QStringLiteral("说话"),
                                                    QStringLiteral("Btn_Rect_BG_Sel.png"), QStringLiteral("Btn_Rect_BG.png"),
                                                    QColor(Qt::white), QColor(Qt::yellow), QFont(QStringLiteral("Sans"), 15),
                                                    [&] { ++taps; });
    // The button must be in the window for the tap below to reach it; from here on the area
    // deletes it.
    area->addSubview(full);
    EXPECT_EQ(full->titleForState(Control::Normal), QStringLiteral("说话"));
    EXPECT_EQ(full->titleColorForState(Control::Normal), QColor(Qt::white));
    EXPECT_EQ(full->titleColorForState(Control::Highlighted), QColor(Qt::yellow));
    EXPECT_EQ(full->titleLabel()->shadowOffset(), QPointF(1, 1));
    EXPECT_EQ(full->titleLabel()->shadowColor(), QColor::fromRgbF(0.682f, 0.691f, 0.749f, 0.8f));
    EXPECT_EQ(full->titleLabel()->font().pointSizeF(), 15);
    EXPECT_EQ(full->backgroundImageForState(Control::Normal).name(), Image::named("Btn_Rect_BG.png").name());
    EXPECT_EQ(full->backgroundImageForState(Control::Highlighted).name(), Image::named("Btn_Rect_BG_Sel.png").name());
    EXPECT_EQ(full->backgroundImageForState(Control::Selected).name(), Image::named("Btn_Rect_BG_Sel.png").name());
    UserInput::tap(full);
    EXPECT_EQ(taps, 1);
}

TEST_F(UIUtilTest, SmallHelpersRoundTheCentreSwapAButtonsLookAndNameCacheFiles)
{
    View view(QRectF(0.1, 0.2, 10, 10));  // centre (5.1, 5.2)
    // Each coordinate goes to its nearest whole number: 10.4 to 10 and 20.6 to 21.
    view.setCenter(QPointF(10.4, 20.6));
    UIUtil::roundCenter(&view);
    EXPECT_EQ(view.center(), QPointF(10, 21));

    Button both;
    both.setTitle("a", Control::Normal);
    both.setTitle("b", Control::Highlighted);
    both.setBackgroundImage(Image::named("Btn_Rect_BG.png"), Control::Normal);
    both.setBackgroundImage(Image::named("Btn_Rect_BG_Sel.png"), Control::Highlighted);
    UIUtil::exchangeShowInButton(&both);
    EXPECT_EQ(both.titleForState(Control::Normal), "b");
    EXPECT_EQ(both.titleForState(Control::Highlighted), "a");
    EXPECT_EQ(both.backgroundImageForState(Control::Normal).name(), Image::named("Btn_Rect_BG_Sel.png").name());
    // A button with a look for the normal state alone has nothing to swap with. It must keep its
    // title, and the exchange must not create highlighted entries of its own.
    Button one;
    one.setTitle("a", Control::Normal);
    one.setBackgroundImage(Image::named("Btn_Rect_BG.png"), Control::Normal);
    UIUtil::exchangeShowInButton(&one);
    EXPECT_EQ(one.titleForState(Control::Normal), "a");
    EXPECT_FALSE(one.hasOwnTitle(Control::Highlighted));
    EXPECT_FALSE(one.hasOwnBackgroundImage(Control::Highlighted));

    EXPECT_EQ(UIUtil::getCatchPathByFileName(QStringLiteral("answer.mp3")),
              QString::fromStdString(AppPaths::cacheDirectory()) + QStringLiteral("/answer.mp3"));
}

TEST(VLKXibViewUtils, AnInterfaceMakesItsViewForTheOwnerAndNothingElseGivesNothing)
{
    QObject owner;
    QObject* seen = nullptr;
    // The maker records the owner it is handed, so the checks can tell which owner reached it on
    // each load.
    VLKXibViewUtils::registerInterface(QStringLiteral("TestPanel"), [&](QObject* o) {
        seen = o;
        auto* view = new View(QRectF(0, 0, 10, 10));
        view->setObjectName(QStringLiteral("testPanel"));
        return view;
    });
    VLKXibViewUtils::registerInterface(QStringLiteral("EmptyFile"), [](QObject*) { return nullptr; });
    std::unique_ptr<QWidget> made(VLKXibViewUtils::loadViewFromXibNamed(QStringLiteral("TestPanel"), &owner));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->objectName(), QStringLiteral("testPanel"));
    EXPECT_EQ(seen, &owner);
    std::unique_ptr<View> typed(VLKXibViewUtils::loadViewFromXibNamed<View>(QStringLiteral("TestPanel")));
    EXPECT_TRUE(typed);
    // The first load left the owner's address here, so null proves that the maker ran again and
    // that leaving out the owner passes null.
    EXPECT_EQ(seen, nullptr);
    // The maker does produce a view, but it is a View and not a Button, so the typed form gives
    // null.
    EXPECT_EQ(VLKXibViewUtils::loadViewFromXibNamed<Button>(QStringLiteral("TestPanel")), nullptr);
    EXPECT_EQ(VLKXibViewUtils::loadViewFromXibNamed(QStringLiteral("EmptyFile"), &owner), nullptr);
    // A name that was not registered gives null, just like the registered maker above that returns
    // no view.
    EXPECT_EQ(VLKXibViewUtils::loadViewFromXibNamed(QStringLiteral("NoSuchFile"), &owner), nullptr);
}

}  // namespace
