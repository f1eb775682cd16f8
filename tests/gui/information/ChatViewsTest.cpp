// The chat views on their own: bubble and row geometry, the cell identifiers of the policies,
// the input bar's thumbnails and height, the keyboard the bar follows, the photo browser, the
// shared helpers, and every view rendered and its texts fitting in all six languages.
#include "GuiTestSupport.h"
#include "UserInput.h"
#include "FeedbackTestSupport.h"

#include "AnimationOptionsForCurve.h"
#include "LocalManager.h"
#include "PQBubbleMessageCell.h"
#include "PQBubbleView.h"
#include "PQDismissiveTextView.h"
#include "PQMessageInputView.h"
#include "PQMessagesView.h"
#include "PQMessagesViewController.h"
#include "PQMessagesViewDataSource.h"
#include "PQMessagesViewDelegate.h"
#include "PhotoPageView.h"
#include "WZPhotoBrowserVC.h"

#include "kit/Animations.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/KeyboardFrameSource.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/TableView.h"
#include "kit/Window.h"

#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QTextEdit>

#include <algorithm>

using namespace feedbacktest;

namespace {

// Drives the chat screen and the photo browser with simulated touches, keys and a simulated
// keyboard, then checks frames, texts and drawn pixels. Each test fills the rows and policies of a
// controller that is its own data source and delegate, puts it on the window with show(), and
// reads the cells or the input bar back. Changed rows or policies reach the cells through
// reloadData() followed by settle(). The browser tests build on the same fixture and present the
// browser over the chat, recording what its delegate hears. Expected positions are mostly sums of
// fixed margins and a measured text height, so they hold for any font.
struct Row {
    QString text;
    int type;
    FeedbackPictures pictures;
};

// A chat owner with rows and policies set by the test.
class ChatScreen : public PQMessagesViewController, public PQMessagesViewDataSource, public PQMessagesViewDelegate {
public:
    // The controller gets its rows and policies through these two pointers, so both are set before
    // a test can show the view.
    ChatScreen()
    {
        setDelegate(this);
        setDataSource(this);
    }
    int numberOfRowsInSection(TableView*, int) override { return int(rows.size()); }
    // The row indexes the vector directly and the section is ignored, so rows must not shrink
    // without a reloadData() before the next question.
    QString textForRowAtIndexPath(const IndexPath& p) override { return rows[std::size_t(p.row)].text; }
    // One fixed time for each row keeps the drawn dates the same from run to run.
    QDateTime timestampForRowAtIndexPath(const IndexPath&) override { return QDateTime(QDate(2015, 3, 5), QTime(9, 7)); }
    FeedbackPictures picArrayForRowAtIndexPath(const IndexPath& p) override { return rows[std::size_t(p.row)].pictures; }
    Image avatarImageForIncomingMessage() override { return Image::named("avatar-incoming"); }
    Image avatarImageForOutgoingMessage() override { return Image::named("avatar-outgoing"); }
    void sendPressed(Button*, const QString& text, std::vector<QImage>& pictures) override
    {
        // Only the text and the number of pictures are kept. The input bar is not reset here, so a
        // test has to call finishSend() itself.
        sent.push_back({text, int(pictures.size())});
    }
    int messageTypeForRowAtIndexPath(const IndexPath& p) override { return rows[std::size_t(p.row)].type; }
    int messageStyleForRowAtIndexPath(const IndexPath&) override { return PQBubbleView::Square; }
    int timestampPolicy() override { return policy; }
    int avatarPolicy() override { return avatars; }
    int avatarStyle() override { return PQBubbleMessageCell::Circle; }

    std::vector<Row> rows;
    int policy = EveryRow;
    int avatars = NoAvatar;
    std::vector<std::pair<QString, int>> sent;
};

class ChatViewsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        setLanguage("zh-Hans");
    }
    void TearDown() override
    {
        // The keyboard source is shared by the whole process, so a keyboard left up would still be
        // shown when the next test starts.
        if (KeyboardFrameSource::shared().isShown())
            KeyboardFrameSource::shared().hide();
        delete chat;
        GuiTest::TearDown();
    }
    // The chat on the window as the navigation stack would show it, below a 44-point bar.
    void show()
    {
        // The view starts 64 points below the top of the screen, so the keyboard test subtracts 64
        // to turn a screen height into a height in this view.
        chat->view()->setFrame(QRectF(0, 64, 320, Screen::height() - 64));
        Window::mainWindow()->addSubview(chat->view());
        // The view is added by hand and no navigation stack announces it, so the test makes both
        // appearance calls itself.
        chat->beginAppearanceTransition(true, false);
        chat->endAppearanceTransition();
        chat->tableView()->reloadData();
        settle();
    }
    std::vector<PQBubbleMessageCell*> cells() const
    {
        std::vector<PQBubbleMessageCell*> out;
        // Only cells on the screen are returned, so an index here equals the row number only while
        // the table stands at its top. A cell of another class becomes a null entry and does not
        // shift the others.
        for (TableViewCell* cell : chat->tableView()->visibleCells())
            out.push_back(qobject_cast<PQBubbleMessageCell*>(cell));
        return out;
    }
    static void tap(QWidget* widget) { UserInput::tap(widget); }
    // Created with the fixture, before SetUp() runs, and deleted in TearDown() ahead of the base
    // class's own cleanup.
    ChatScreen* chat = new ChatScreen;
};

TEST_F(ChatViewsTest, HelpersTrimCountLinesAndPickAnimationOptions)
{
    EXPECT_EQ(PQMessagesView::trimWhitespace(" \t\n  \n"), QString());
    EXPECT_EQ(PQMessagesView::trimWhitespace("\n hi there \t"), "hi there");
    // The result is the number of line breaks plus 2: no break gives 2, one break gives 3.
    EXPECT_EQ(PQMessagesView::numberOfLines("one"), 2);
    EXPECT_EQ(PQMessagesView::numberOfLines("one\ntwo"), 3);
    using Option = AnimationOptionsForCurve::Option;
    // 7 stands for a curve outside the four known ones and must map to None.
    const std::pair<int, Option> curves[] = {{0, Option::EaseInOut}, {1, Option::EaseIn}, {2, Option::EaseOut},
                                             {3, Option::Linear}, {7, Option::None}};
    for (const auto& [curve, option] : curves)
        EXPECT_EQ(AnimationOptionsForCurve::animationOptionsForCurve(curve), option) << curve;
    // 50 points give 57.5 with the picture inside a circle of 42.5 at (7.5, 7.5).
    const Image avatar = PQMessagesView::circleImageWithSize(Image::named("avatar-incoming"), 50);
    // toSize() rounds 57.5 up, so the expected size is 58 x 58.
    EXPECT_EQ(avatar.size(), QSizeF(QSizeF(57.5, 57.5).toSize()));  // the 57.5-point canvas in whole pixels
    const QImage pixels = avatar.pixmap().toImage();
    EXPECT_EQ(qAlpha(pixels.pixel(2, 2)), 0);            // outside the outline
    EXPECT_GT(qAlpha(pixels.pixel(28, 28)), 200);        // the picture in the middle
    Button* send = PQMessagesView::defaultSendButton();
    send->setEnabled(false);
    EXPECT_EQ(send->titleColorForState(Control::Disabled), QColor(Qt::lightGray));
    EXPECT_EQ(send->currentTitle(), QString::fromUtf8("发送"));
    delete send;
}

TEST_F(ChatViewsTest, BubblesMeasureTextAndPicturesAndRowsOfThreeThumbnails)
{
    // 48 characters count 3 lines, 10 characters 2 (their line-break count).
    EXPECT_EQ(PQBubbleView::numberOfLinesForMessage(QString(48, 'x')), 3);
    // Neither string contains a line break, so the count here follows from the length alone: 48
    // characters give 3, 10 give 1.
    EXPECT_EQ(PQBubbleView::numberOfLinesForMessage(QString(10, 'x')), 1);
    const QString text = "A short message";
    const double textHeight = PQBubbleView::textSizeForText(text).height();
    struct Case {
        int pictures;
        double pictureHeight;
    };
    // Thumbnails stand three to a row and each row takes 95 points, 90 for the picture and 5 for
    // the gap. Four pictures need 2 rows, 190 points, and nine need 3 rows, 285 points.
    for (const Case& c : {Case{0, 0}, Case{4, 190}, Case{9, 285}}) {
        const FeedbackPictures pictures(std::size_t(c.pictures), FeedbackPicture(picture(10, 10)));
        EXPECT_EQ(PQBubbleView::picSizeForPicArray(pictures).height(), c.pictureHeight);
        // The row adds 77 points to text and pictures when it carries a timestamp and no avatar,
        // so four pictures come to the text height plus 267.
        EXPECT_EQ(PQBubbleMessageCell::neededHeightForText(text, pictures, true, false), textHeight + c.pictureHeight + 77);
    }
    PQBubbleView bubble(QRectF(0, 0, 320, 300), PQBubbleView::Outgoing, PQBubbleView::Square);
    bubble.setText(text);
    bubble.setPicArray(FeedbackPictures(4, FeedbackPicture(picture(10, 10))));
    const auto thumbnails = bubble.thumbnails();
    ASSERT_EQ(thumbnails.size(), 4);
    // Columns are 95 points apart from x = 20, so the third thumbnail is at 20 + 2 * 95 = 210. The
    // fourth returns to 20, one row of 95 points lower.
    EXPECT_EQ(thumbnails[2]->frame(), QRectF(210, textHeight + 45, 90, 90));
    EXPECT_EQ(thumbnails[3]->frame(), QRectF(20, textHeight + 45 + 95, 90, 90));
    bubble.setCreateDate(QDateTime(QDate(2015, 3, 5), QTime(9, 7)));
    EXPECT_EQ(bubble.dateText(), "2015/03/05  09:07");
    // An unknown value in either argument, 5 in the first or 7 in the second, yields a null image
    // and not some default bubble.
    EXPECT_EQ(PQBubbleView::bubbleImageForType(5, 1).isNull(), true);
    EXPECT_EQ(PQBubbleView::bubbleImageForType(1, 7).isNull(), true);
}

TEST_F(ChatViewsTest, TheTimestampPolicyDecidesLabelsDatesAndPicturesButNotHeights)
{
    const FeedbackPictures two{picture(20, 20), picture(20, 20)};
    // Types alternate with the row number, 0 for incoming and 1 for outgoing, so the even rows
    // that get a timestamp are also the incoming ones.
    for (int i = 0; i < 5; ++i)
        chat->rows.push_back({QString("row %1").arg(i), i % 2, two});
    chat->policy = PQMessagesViewController::EvenRows;
    show();
    // The tall rows do not all fit on the screen: each row's cell is asked for by its row.
    std::vector<PQBubbleMessageCell*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(qobject_cast<PQBubbleMessageCell*>(chat->tableView()->cellForRowAtIndexPath(IndexPath{0, i})));
    // The loop below dereferences each cell, so a row without a cell, or with one of another
    // class, must stop the test here.
    ASSERT_EQ(std::count(rows.begin(), rows.end(), nullptr), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool stamped = i % 2 == 0;
        EXPECT_EQ(rows[i]->senderLabel() != nullptr, stamped);
        // Each row's data holds two pictures, yet the rows without a timestamp show none of them.
        EXPECT_EQ(rows[i]->bubbleView()->thumbnails().size(), stamped ? 2 : 0);
        EXPECT_EQ(rows[i]->bubbleView()->dateText().isEmpty(), !stamped);
        // The expected height is computed with both pictures even for rows 1 and 3, which draw
        // none.
        EXPECT_EQ(chat->tableView()->rectForRowAtIndexPath(IndexPath{0, i}).height(),
                  PQBubbleMessageCell::neededHeightForText(QString("row %1").arg(i), two, stamped, false));
        // Row 0 gives MessageCell_0_1_1_0 and row 1 gives MessageCell_1_1_0_0. The timestamp flag
        // is part of the identifier, so a cell built with a sender label is not reused for a row
        // that must not have one.
        EXPECT_EQ(rows[i]->reuseIdentifier(), QString("MessageCell_%1_1_%2_0").arg(i % 2).arg(int(stamped)));
    }
    EXPECT_EQ(rows[0]->senderLabel()->text(), QString::fromUtf8("诺沃反馈"));
    saveScreenshot(Window::mainWindow(), "chat_even_row_timestamps");

    // Avatars on incoming rows only: outgoing rows keep their bubble at the left edge.
    chat->avatars = PQMessagesViewController::IncomingRows;
    // The avatar policy changed after the cells were built, so they have to be asked for again.
    chat->tableView()->reloadData();
    settle();
    EXPECT_NE(cells()[0]->avatarImageView(), nullptr);
    EXPECT_EQ(cells()[1]->avatarImageView(), nullptr);
    saveScreenshot(Window::mainWindow(), "chat_incoming_avatars");
}

TEST_F(ChatViewsTest, ThumbnailsAreDrawnBelowTheirOwnRowsTextOfAnyLength)
{
    const QColor red(200, 60, 40);
    const QColor blue(40, 60, 200);
    // One flat colour per row, at the 90 x 90 size of a thumbnail, lets the check below find a
    // picture by comparing exact pixel colours.
    const auto pictures = [](int count, const QColor& color) {
        return FeedbackPictures(std::size_t(count), FeedbackPicture(picture(90, 90, color)));
    };
    const QString fourLines = QString::fromUtf8("第一行\n第二行\n第三行\n第四行");
    const QString oneLine = QString::fromUtf8("一行");
    // There is no break in this text, so its height comes from wrapping alone. A height derived
    // from counting line breaks would be too small.
    const QString threeLong = QString(70, QChar(0x5B57));  // one run of characters that wraps
    chat->rows = {{fourLines, 1, pictures(2, red)}, {oneLine, 0, pictures(1, blue)}, {threeLong, 1, pictures(4, red)}};
    show();

    // Each drawn row: its thumbnails start 45 below the top of its own text's height, and no
    // picture colour falls inside the text.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto rows = cells();
        // cells() returns only what is on the screen, so all three rows must fit there before
        // cells and rows can be paired by index.
        ASSERT_EQ(rows.size(), chat->rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            PQBubbleView* bubble = rows[i]->bubbleView();
            const Row& row = chat->rows[i];
            const double textHeight = PQBubbleView::textSizeForText(row.text).height();
            const auto thumbnails = bubble->thumbnails();
            ASSERT_EQ(std::size_t(thumbnails.size()), row.pictures.size());
            EXPECT_EQ(thumbnails[0]->frame().top(), textHeight + 45);
            const QImage drawn = bubble->grab().toImage();
            // Frames are in points but the grabbed image is in device pixels, so each position is
            // multiplied by this ratio before a pixel is read.
            const double scale = drawn.devicePixelRatio();
            const QColor colour = std::get<QImage>(row.pictures[0]).pixelColor(0, 0);
            for (ImageView* thumbnail : thumbnails) {
                const QPointF centre = thumbnail->frame().center() * scale;
                EXPECT_EQ(drawn.pixelColor(centre.toPoint()), colour);
            }
            const QRect text = QRectF(bubble->textFrame().topLeft() * scale, bubble->textFrame().size() * scale).toRect();
            int covered = 0;
            // QRect's bottom() and right() name the last row and column inside the rectangle,
            // hence the inclusive comparisons.
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    covered += drawn.pixelColor(x, y) == colour;
            EXPECT_EQ(covered, 0);
        }
        saveScreenshot(Window::mainWindow(), QString("chat_thumbnails_below_text_%1").arg(when));
    };
    check("first");
    // The same cells again for other texts: the pictures follow the new text.
    std::swap(chat->rows[0].text, chat->rows[2].text);
    chat->tableView()->reloadData();
    settle();
    check("reused");
}

TEST_F(ChatViewsTest, TheInputBarPlacesThumbnailsBelowTheTextAndGrowsToShowThem)
{
    show();
    PQMessageInputView* bar = chat->inputToolBarView();
    // Taken before the bar grows, as the fixed edge against which both the growth and the return
    // to 44 points are measured.
    const double bottom = bar->frame().bottom();
    EXPECT_EQ(bar->height(), 44);
    tap(bar->textView()->editor());
    EXPECT_EQ(bar->textView()->text(), QString());  // the prompt goes when editing begins
    bar->imagePickerDidFinishPicking(picture(300, 200));
    ASSERT_EQ(bar->imageViewArray().size(), 1);
    EXPECT_EQ(bar->imageViewArray()[0]->frame().topLeft(), QPointF(7, 56));  // two lines of room above
    // The first row of thumbnails starts at 56 and takes 100 points, so the content is 156 high,
    // and the bar takes on that height.
    EXPECT_EQ(bar->textView()->contentSize().height(), 156);
    EXPECT_EQ(bar->height(), 156);
    EXPECT_EQ(bar->frame().bottom(), bottom);  // grows upwards
    bar->imagePickerDidFinishPicking(picture(200, 300));
    bar->imagePickerDidFinishPicking(picture(100, 100));
    const auto thumbnails = bar->imageViewArray();
    // The bar holds two thumbnails to a row with a step of 100 points: the second is at 7 + 100 =
    // 107, and the third wraps to x = 7 at 56 + 100 = 156.
    EXPECT_EQ(thumbnails[1]->frame().topLeft(), QPointF(107, 56));
    EXPECT_EQ(thumbnails[2]->frame().topLeft(), QPointF(7, 156));
    EXPECT_EQ(bar->height(), PQMessageInputView::kMaxHeight);
    saveScreenshot(Window::mainWindow(), "chat_input_three_pictures");

    // Sending empties the bar and brings it back to 44 points at the bottom.
    UserInput::typeText("hello");
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    tap(bar->sendButton());
    ASSERT_EQ(chat->sent.size(), 1u);
    EXPECT_EQ(chat->sent[0], std::make_pair(QString("hello"), 3));
    // The delegate only noted the message, so this call is what empties the bar. The assertions on
    // the reset belong after it.
    chat->finishSend();
    EXPECT_EQ(bar->height(), 44);
    EXPECT_EQ(bar->frame().bottom(), bottom);
    EXPECT_TRUE(bar->imageViewArray().isEmpty());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
}

TEST_F(ChatViewsTest, TypingGrowsTheBarUntilItPassesItsLimitAndDeletingShrinksIt)
{
    show();
    PQMessageInputView* bar = chat->inputToolBarView();
    tap(bar->textView()->editor());
    std::vector<double> heights;
    // Twelve lines are meant to be more than the bar can show. If they no longer reached the
    // limit, the assertion on reached below would fail first.
    for (int line = 0; line < 12; ++line) {
        UserInput::typeText("line");
        UserInput::keyClick(Qt::Key_Return);
        heights.push_back(bar->height());
    }
    // Growth stops at the first step that reaches the limit (that step may pass it).
    const auto reached = std::find_if(heights.begin(), heights.end(),
                                      [](double h) { return h >= PQMessagesViewController::kMaxInputBarHeight; });
    ASSERT_NE(reached, heights.end());
    // From the first height at or above the limit, each later one must be equal to it. The sorted
    // check then covers the way up, where the bar may stay level but not shrink.
    EXPECT_TRUE(std::all_of(reached, heights.end(), [&](double h) { return h == *reached; }));
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    const double tallest = heights.back();
    // Selecting everything first lets a single Delete empty the editor. Only a lower height than
    // the tallest is required afterwards, not an exact one.
    UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
    UserInput::keyClick(Qt::Key_Delete);
    EXPECT_LT(bar->height(), tallest);
    saveScreenshot(Window::mainWindow(), "chat_after_typing");
}

TEST_F(ChatViewsTest, TheBarFollowsTheKeyboardAndATableDragDismissesIt)
{
    chat->rows.assign(12, Row{"A message long enough to fill the table", 1, {}});
    show();
    PQMessageInputView* bar = chat->inputToolBarView();
    KeyboardFrameSource& keyboard = KeyboardFrameSource::shared();
    tap(bar->textView()->editor());
    keyboard.show(QRectF(0, Screen::height() - 216, 320, 216));
    // The keyboard's frame is given in screen coordinates and the bar's in those of the chat view,
    // which begins 64 points lower.
    const double keyboardTopInView = Screen::height() - 216 - 64;
    EXPECT_EQ(bar->frame().top(), keyboardTopInView - 44);
    // With the bar at 216 + 44 points above the lower edge, this comes to 216: the table keeps
    // free what the keyboard covers.
    EXPECT_EQ(chat->tableView()->contentInset().bottom(), chat->view()->height() - bar->frame().top() - 44);
    saveScreenshot(Window::mainWindow(), "chat_with_keyboard");

    // A drag whose finger stays above the keyboard leaves it where it is.
    TableView* table = chat->tableView();
    const QPointF top = UserInput::pointIn(table, QPointF(160, 40));
    UserInput::drag(top, top + QPointF(0, 60), 4);
    EXPECT_EQ(keyboard.keyboardView()->frame().top(), Screen::height() - 216);

    // Released moving up: it snaps back; released moving down below its top: it goes.
    const QPointF low = UserInput::pointIn(table, QPointF(160, 200));
    // 150 points above the lower edge is 66 points below the top of the 216-point keyboard, so the
    // finger has entered it and the keyboard's top follows the finger.
    const QPointF intoKeyboard(160, Screen::height() - 150);
    UserInput::press(low);
    UserInput::move(intoKeyboard);
    EXPECT_EQ(keyboard.keyboardView()->frame().top(), intoKeyboard.y());
    EXPECT_EQ(bar->frame().top(), intoKeyboard.y() - 64 - 44);  // the bar rides on the keyboard
    // After moving back 30 points the finger is 180 above the lower edge, still below the
    // keyboard's resting top at 216. The upward direction decides, not the position.
    UserInput::move(intoKeyboard - QPointF(0, 30));
    UserInput::release(intoKeyboard - QPointF(0, 30));
    EXPECT_EQ(keyboard.keyboardView()->frame().top(), Screen::height() - 216);
    EXPECT_EQ(bar->frame().top(), keyboardTopInView - 44);

    UserInput::press(low);
    UserInput::move(intoKeyboard);
    // This time the last move goes down, to 110 points above the lower edge, and the release hides
    // the keyboard and ends the editing.
    UserInput::move(intoKeyboard + QPointF(0, 40));
    UserInput::release(intoKeyboard + QPointF(0, 40));
    EXPECT_TRUE(keyboard.keyboardView()->isHidden());
    EXPECT_EQ(bar->frame().bottom(), chat->view()->height());
    EXPECT_FALSE(bar->textView()->isFirstResponder());
}

class PhotoBrowserTest : public ChatViewsTest {
protected:
    // Notes how many pictures each delegate call hands back, so a test can tell both the number of
    // calls and their content.
    struct Heard : QObject, WZPhotoBrowserVCDelegate {
        void photoBrowserVCImageArrayAfterDel(WZPhotoBrowserVC*, const FeedbackPictures& pictures) override
        {
            calls.push_back(int(pictures.size()));
            last = pictures;
        }
        std::vector<int> calls;
        FeedbackPictures last;
    };
    WZPhotoBrowserVC* open(const FeedbackPictures& pictures, int index, bool bottomBar)
    {
        show();
        auto* browser = new WZPhotoBrowserVC(pictures);
        // Index, bottom bar and delegate are set before the browser is presented, so it appears
        // with them already in place.
        browser->setImageIndex(index);
        browser->setShowBottomBar(bottomBar);
        browser->setDelegate(&heard);
        chat->presentViewController(browser, true);
        settle();
        return browser;
    }
    // As a member it outlives TearDown(), so a browser that goes away with the chat still has a
    // valid delegate.
    Heard heard;
};

TEST_F(PhotoBrowserTest, OpensOnThePictureWithItsCounterAndFitsPortraitPictures)
{
    FeedbackPictures five;
    // The hues are 60 degrees apart, which makes each page recognisable in the screenshot.
    for (int i = 0; i < 5; ++i)
        five.push_back(picture(600, 800, QColor::fromHsv(i * 60, 255, 255)));
    // A picture is either an image or an address, and this one takes the second form.
    five.push_back(std::string("http://cdn/not-cached-anywhere-at-all.jpg"));
    WZPhotoBrowserVC* browser = open(five, 2, false);
    // The index counts from 0 and the counter from 1, so index 2 of six reads 3/6 and stands two
    // page widths of 320 along.
    EXPECT_EQ(browser->counterText(), "3/6");
    EXPECT_EQ(browser->pagingView()->contentOffset().x(), 2 * 320);
    EXPECT_FALSE(browser->bottomBar()->isVisible());
    // 600 x 800 on a 310 x H page: drawn 310 x 413.3 centred.
    const double height = browser->view()->height();
    const QImage page = browser->imageFitScreen(picture(600, 800, Qt::white));
    EXPECT_EQ(page.size(), QSizeF(310, height).toSize());
    const double drawn = 800 * 310.0 / 600;
    // The picture is drawn 413.3 points high and centred, so two pixels above its upper edge the
    // page must still be black, while its middle is white.
    EXPECT_EQ(QColor(page.pixel(155, int((height - drawn) / 2) - 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(page.pixel(155, int(height / 2))), QColor(Qt::white));
    saveScreenshot(Window::mainWindow(), "photo_browser_third_of_six");

    // The uncached address shows the placeholder; a swipe there and back resets the zoom.
    browser->pages()[2]->setZoomScale(2.5);
    // A drag of 100 points is less than half of the 320-point page and still turns it.
    browser->pagingView()->dragBy(QPointF(-100, 0));
    settle();
    EXPECT_EQ(browser->counterText(), "4/6");
    browser->pagingView()->dragBy(QPointF(100, 0));
    settle();
    EXPECT_EQ(browser->counterText(), "3/6");
    EXPECT_EQ(browser->pages()[2]->zoomScale(), 1);
    tap(browser->backButton());
    // Closing with the back button reports once, and with all six pictures since none was deleted.
    EXPECT_EQ(heard.calls, std::vector<int>{6});  // unchanged
}

TEST_F(PhotoBrowserTest, DeletingKeepsTheCounterAndAfterTheLastPictureMovesToTheNewLastOne)
{
    // The three widths differ, so a picture can still be identified after the ones before it have
    // gone.
    const FeedbackPictures three{picture(10, 10, Qt::red), picture(20, 20, Qt::green), picture(30, 30, Qt::blue)};
    WZPhotoBrowserVC* browser = open(three, 1, true);
    EXPECT_TRUE(browser->bottomBar()->isVisible());
    tap(browser->deleteButton());
    // Removing index 1 of three leaves the index alone, and the former third picture, 30 wide,
    // moves into it.
    EXPECT_EQ(browser->counterText(), "2/2");  // now the picture that followed
    EXPECT_EQ(std::get<QImage>(browser->pictures()[1]).width(), 30);
    tap(browser->deleteButton());  // the last one: the page moves to the new current picture
    // Index 1 no longer exists with one picture left, so the browser steps back to index 0 and
    // scrolls to its page.
    EXPECT_EQ(browser->counterText(), "1/1");
    EXPECT_EQ(browser->pagingView()->contentOffset().x(), 0);
    tap(browser->deleteButton());  // the only one: the browser closes and hands over nothing
    settle();
    EXPECT_EQ(chat->presentedViewController(), nullptr);
    // The deletions in between are not reported: the delegate hears once, at the close, with an
    // empty list.
    EXPECT_EQ(heard.calls, std::vector<int>{0});
}

TEST_F(PhotoBrowserTest, DeletingTheLastPictureFadesTheBottomBarOutAsTheBrowserCloses)
{
    WZPhotoBrowserVC* browser = open({picture(10, 10, Qt::red)}, 0, true);
    // Switched on after open(), so that the closing below runs through its fade.
    Animations::setEnabled(true);
    // A QPointer turns null when its object is destroyed, so the check after the tap shows whether
    // the bar is still there.
    QPointer<View> bar = browser->bottomBar();
    tap(browser->deleteButton());
    // The delegate hears at once; the bar does not vanish but fades, taking no more touches.
    EXPECT_EQ(heard.calls, std::vector<int>{0});
    ASSERT_TRUE(bar);
    auto* fade = bar->findChild<QVariantAnimation*>("bottomBarFade");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), int(WZPhotoBrowserVC::kBottomBarFade.count()));
    EXPECT_EQ(WZPhotoBrowserVC::kBottomBarFade, std::chrono::milliseconds(400));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->alpha(), 0.5);
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    // Setting the animation's time by hand tests the middle of the fade, 200 of 400 milliseconds,
    // without waiting for the clock.
    fade->setCurrentTime(fade->duration() / 2);
    EXPECT_NEAR(bar->alpha(), 0.5, 0.01);
    saveScreenshot(Window::mainWindow(), "photo_browser_bar_fading");
    fade->setCurrentTime(fade->duration());  // the fade ends, and the browser goes with it
    // The browser may close only after further events have run, so the condition is polled while
    // the event loop turns.
    QTRY_VERIFY(chat->presentedViewController() == nullptr);
    EXPECT_EQ(heard.calls, std::vector<int>{0});
}

TEST_F(ChatViewsTest, EveryViewsTextFitsInAllSixLanguages)
{
    const FeedbackPictures two{picture(20, 20), std::string("http://cdn/fb000000000000001.jpg")};
    ChatScreen* screen = nullptr;
    WZPhotoBrowserVC* browser = nullptr;
    // Each call builds a new screen, separate from the fixture's chat, so its texts are created in
    // the language in force at that moment.
    auto showChat = [&] {
        screen = new ChatScreen;
        screen->rows = {{"Hello, the fan is loud", 1, two}, {"We are on it", 0, {}}};
        screen->view()->setFrame(QRectF(0, 64, 320, Screen::height() - 64));
        Window::mainWindow()->addSubview(screen->view());
        screen->tableView()->reloadData();
        screen->inputToolBarView()->imagePickerDidFinishPicking(picture(90, 60));
        settle();
        return static_cast<QWidget*>(Window::mainWindow());
    };
    // Shared by both runs. Clearing the pointer keeps a deleted screen from being used before the
    // next one is built.
    auto takeDown = [&] {
        delete screen;
        screen = nullptr;
    };
    EXPECT_TRUE(textFitsInAllLanguages(showChat, takeDown, "chat_text_fit"));
    auto showBrowser = [&] {
        showChat();
        browser = new WZPhotoBrowserVC(FeedbackPictures(12, FeedbackPicture(picture(30, 40))));
        // Index 10 of twelve makes the counter read 11/12, two digits on both sides, which asks
        // for more room than a short one.
        browser->setImageIndex(10);
        browser->setShowBottomBar(true);
        screen->presentViewController(browser, false);
        settle();
        return static_cast<QWidget*>(browser->view());
    };
    EXPECT_TRUE(textFitsInAllLanguages(showBrowser, takeDown, "photo_browser_text_fit"));
}

}  // namespace
