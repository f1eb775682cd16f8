// The feedback screen end to end, as a user meets it: the real login road in the Chinese
// interface, the menu's feedback button, the conversation from the cloud stand-in with its
// pictures, the input bar with picked picture files, sending, pulling, copying and browsing.
#include "AppTestSupport.h"
#include "DrawnScreen.h"
#include "FeedbackTestSupport.h"
#include "HeldWork.h"
#include "UserInput.h"

#include "FeedbackManager.h"
#include "FeedbackViewController.h"
#include "LocalManager.h"
#include "PQBubbleMessageCell.h"
#include "PQBubbleView.h"
#include "PQDismissiveTextView.h"
#include "PQMessageInputView.h"
#include "WZPhotoBrowserVC.h"

#include "shell/AppLoginRoadHandOver.h"
#include "shell/PictureLoader.h"
#include "shell/WaitOverlay.h"
#include "shell/mainMenuViewController.h"

#include "kit/ActionSheet.h"
#include "kit/Button.h"
#include "kit/CameraWindow.h"
#include "kit/ImagePickerController.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/MenuController.h"
#include "kit/NavigationController.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include "ReplyGate.h"
#include "FeedbackPictureImage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

using namespace cloudstandin;
using namespace feedbacktest;

namespace {

using Message = SuggestionOperations::Message;

class FeedbackScreenTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        setLanguage("zh-Hans");
        source->cloudReachable = true;
        ASSERT_TRUE(fixtures.isValid());
    }
    void TearDown() override
    {
        for (ActionSheet* sheet : ActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex());
        MenuController::sharedMenuController().setMenuVisible(false);
        FeedbackManager::shareManager()->setDelegate({});
        ImagePickerController::setCamera({});  // the media library's again, after a stand-in camera
        LoginRoadHandOver::install(nullptr);
        AppTest::TearDown();
    }

    // The real login road up to the menu.
    void logInToMenu()
    {
        AppDelegate::Parts parts = recordedHomeParts();
        parts.menuScreens.feedback = [] { return new FeedbackViewController(AppDelegate::appDelegate()->waitOverlay()); };
        ASSERT_NO_FATAL_FAILURE(launchWith(parts));
        ASSERT_NO_FATAL_FAILURE(logInAsUser());
        standin.clearRequests();
    }

    NavigationController* navigation() const { return app->navigationController(); }
    mainMenuViewController* menu() const { return qobject_cast<mainMenuViewController*>(navigation()->topViewController()); }
    FeedbackViewController* screen() const { return qobject_cast<FeedbackViewController*>(navigation()->topViewController()); }
    Window* window() const { return app->window(); }
    // The overlay is hidden at once and leaves the screen a moment later; until then it takes
    // the touches, as it does for a user.
    bool overlayShown() const
    {
        if (!app->isHiddenIndicator(navigation()->view()))
            return true;
        for (QWidget* view : navigation()->view()->findChildren<QWidget*>("waitOverlay", Qt::FindDirectChildrenOnly))
            if (view->isVisible())
                return true;
        return false;
    }
    static bool waitFor(const std::function<bool()>& done, int milliseconds = kWaitMs)
    {
        return QTest::qWaitFor(done, milliseconds);
    }

    // Input goes to the window at window coordinates, so hit-testing runs as for a finger.
    QPointF inWindow(QWidget* widget, QPointF point) const { return UserInput::pointIn(widget, point); }
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(UserInput::waitUntilReachable(widget));
        UserInput::tap(widget);
    }
    // Opens the screen from the menu and waits until its first fetch was answered.
    FeedbackViewController* openFeedback()
    {
        const std::size_t before = requestsTo(FeedbackManager::kGetFeedbackPath).size();
        tap(menu()->tabButtons()[3]);
        EXPECT_TRUE(waitFor([&] { return screen() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return requestsTo(FeedbackManager::kGetFeedbackPath).size() > before && !overlayShown(); }));
        settle();
        return screen();
    }
    void goBack()
    {
        tap(window()->findChild<Button*>("backButton"));
        ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
        settle();
    }

    std::vector<RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<RecordedRequest> out;
        for (const auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }

    std::vector<PQBubbleMessageCell*> cells() const
    {
        std::vector<PQBubbleMessageCell*> out;
        for (TableViewCell* cell : screen()->tableView()->visibleCells())
            if (auto* bubble = qobject_cast<PQBubbleMessageCell*>(cell))
                out.push_back(bubble);
        return out;
    }

    QString fixture(const char* name, const QImage& image)
    {
        const QString path = fixtures.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    PQMessageInputView* bar() const { return screen()->inputToolBarView(); }

    // The picture button, the sheet's "选取现有的" and the file, as a user picks it, until the
    // picture is in (or, for a file that is no picture, known not to be).
    void pickFile(const QString& path)
    {
        ASSERT_NO_FATAL_FAILURE(chooseFile(path));
        // The file is read in the background and its picture, if it is one, added on the main
        // thread: both are done once the background queue has drained and a main-thread task
        // posted after that has run.
        GlobalQueue::shutdown();
        bool reached = false;
        MainQueue::async([&reached] { reached = true; });
        ASSERT_TRUE(waitFor([&] { return reached; }));
        settle();
    }
    // The picture button, the sheet's "选取现有的" and the file, as a user picks it.
    void chooseFile(const QString& path)
    {
        tap(bar()->pictureButton());
        ASSERT_EQ(ActionSheet::visibleSheets().size(), 1);
        ActionSheet* sheet = ActionSheet::visibleSheets().front();
        ASSERT_EQ(sheet->buttonTitleAtIndex(1), QString::fromUtf8("选取现有的"));
        tap(sheet->buttonAtIndex(1));
        ASSERT_TRUE(waitFor([] { return ImagePickerController::current() && ImagePickerController::current()->fileDialog(); }));
        QFileDialog* dialog = ImagePickerController::current()->fileDialog();
        // The user types the file's path into the dialog's name field and presses Open.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    void typeMessage(const QString& text)
    {
        tap(bar()->textView()->editor());
        const QStringList lines = text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                UserInput::keyClick(Qt::Key_Return);
            UserInput::typeText(lines[i]);
        }
    }

    cloudstandin::SuggestionOperations suggestions{standin, accounts};
    QTemporaryDir fixtures;
};

TEST_F(FeedbackScreenTest, OpeningFetchesOnceTheTipGoesWithTheFirstMessageAndPicturesAreFetchedOnceInOrder)
{
    logInToMenu();
    FeedbackViewController* feedback = openFeedback();
    ASSERT_TRUE(feedback);
    EXPECT_EQ(requestsTo(FeedbackManager::kGetFeedbackPath).size(), 1u);
    EXPECT_EQ(requestsTo(FeedbackManager::kGetFeedbackPath)[0].field("session"), accounts.sessionOf(kAccount).value_or("?"));
    EXPECT_TRUE(feedback->tipLabel()->isVisible());
    EXPECT_EQ(feedback->tipLabel()->text(), QString::fromStdString(LocalizedStrings::text("weclcomeStr")));
    EXPECT_FALSE(feedback->tableView()->isVisible());
    saveScreenshot(window(), "feedback_empty_conversation");
    goBack();

    // The service lists the user's question after its answer; the single pass puts it first.
    const std::string first = suggestions.addPicture(encoded(picture(240, 160, Qt::blue), "PNG"));
    const std::string second = suggestions.addPicture(encoded(picture(120, 300, Qt::red), "JPEG"));
    const std::string pngNamed = suggestions.addPicture(std::string(SuggestionOperations::kPictureAddressPrefix) + "fb000000000000077.png",
                                                        encoded(picture(50, 50, Qt::green), "PNG"));
    const std::string shortAddress = suggestions.addPicture("http://cdn/p.jpg", encoded(picture(30, 30), "JPEG"));
    suggestions.setConversation(kAccount, {
        Message{"S1", "We have fixed the fan noise.", "2", "2015-03-05 10:15:00", {pngNamed}},
        Message{"S1", "The fan is loud at night", "1", "2015-03-05 09:07:41.25", {first, second, shortAddress}},
    });
    feedback = openFeedback();
    ASSERT_TRUE(feedback);
    ASSERT_EQ(feedback->messages().size(), 2u);
    EXPECT_EQ(feedback->messages()[0].messageInfo, "The fan is loud at night");
    EXPECT_FALSE(feedback->tipLabel()->isVisible());
    EXPECT_TRUE(feedback->tableView()->isVisible());
    // Missing pictures one at a time, in message and picture order, then stored by name.
    ASSERT_TRUE(waitFor([&] { return requestsTo(FeedbackManager::kGetPicturePath).size() == 4 &&
                                     FeedbackManager::shareManager()->picUrlArray().empty(); }));
    std::vector<std::string> asked;
    for (const auto& request : requestsTo(FeedbackManager::kGetPicturePath))
        asked.push_back(request.field("pic_url"));
    EXPECT_EQ(asked, (std::vector<std::string>{first, second, shortAddress, pngNamed}));
    const QDir folder(LocalManager::folder());
    // Stored on a worker: the files are there a moment later.
    ASSERT_TRUE(waitFor([&] { return folder.entryList({"*.jpg", "*.png"}, QDir::Files).size() == 3; }));
    auto formatOf = [&](const std::string& address) {
        QFile file(folder.filePath(QString::fromStdString(address.substr(11, 21))));
        file.open(QIODevice::ReadOnly);
        return decodedAs(file.readAll().toStdString());
    };
    EXPECT_EQ(formatOf(first), (Decoded{"jpeg", QSize(240, 160)}));   // named ".jpg": JPEG
    EXPECT_EQ(formatOf(pngNamed), (Decoded{"png", QSize(50, 50)}));   // named ".png": PNG
    EXPECT_EQ(folder.entryList({"*.jpg", "*.png"}, QDir::Files).size(), 3);  // the short address is never cached
    settle();

    // What the user sees: own message outgoing with its label and date, thumbnails after the reload.
    const auto rows = cells();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->senderLabel()->text(), QString::fromUtf8("我的意见"));
    EXPECT_EQ(rows[0]->senderLabel()->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(rows[0]->bubbleView()->type(), PQBubbleView::Outgoing);
    EXPECT_EQ(rows[0]->bubbleView()->dateText(), "2015/03/05  09:07");
    EXPECT_EQ(rows[1]->senderLabel()->text(), QString::fromUtf8("诺沃反馈"));
    EXPECT_EQ(rows[1]->bubbleView()->type(), PQBubbleView::Incoming);
    // Kept pictures are read on a worker; the placeholder shows until they are in.
    ASSERT_TRUE(waitFor([&] {
        const auto now = cells();
        if (now.size() != 2)
            return false;
        const auto shown = now[0]->bubbleView()->thumbnails();
        return shown.size() == 3 && shown[0]->image().name() != FeedbackPictureImage::kPlaceholder && shown[1]->image().name() != FeedbackPictureImage::kPlaceholder;
    }));
    const auto thumbnails = cells()[0]->bubbleView()->thumbnails();
    ASSERT_EQ(thumbnails.size(), 3);
    EXPECT_NE(thumbnails[0]->image().name(), FeedbackPictureImage::kPlaceholder);
    EXPECT_NE(thumbnails[1]->image().name(), FeedbackPictureImage::kPlaceholder);
    EXPECT_EQ(thumbnails[2]->image().name(), FeedbackPictureImage::kPlaceholder);  // too short to name: the placeholder
    saveScreenshot(window(), "feedback_conversation_with_pictures");
    goBack();

    // The next visit fetches only the address that can never be cached.
    standin.clearRequests();
    ASSERT_TRUE(openFeedback());
    // The conversation's fetch ends the visit's requests: a second picture fetch would come before it is shown.
    ASSERT_TRUE(waitFor([&] { return FeedbackManager::shareManager()->picUrlArray().empty() &&
                                     requestsTo(FeedbackManager::kGetPicturePath).size() == 1 &&
                                     requestsTo(FeedbackManager::kGetFeedbackPath).size() == 1 && !overlayShown(); }));
    ASSERT_EQ(requestsTo(FeedbackManager::kGetPicturePath).size(), 1u);
    EXPECT_EQ(requestsTo(FeedbackManager::kGetPicturePath)[0].field("pic_url"), shortAddress);
    EXPECT_EQ(requestsTo(FeedbackManager::kGetFeedbackPath).size(), 1u);
}

// The welcome tip reads on the screen's grey and a message's text on its light bubble, in both
// directions: grey on grey was too faint to read.
TEST_F(FeedbackScreenTest, TheWelcomeTipAndTheBubblesTextsStandOutFromTheirGround)
{
    logInToMenu();
    FeedbackViewController* feedback = openFeedback();
    ASSERT_TRUE(feedback);
    ASSERT_TRUE(feedback->tipLabel()->isVisible());
    EXPECT_GE(DrawnScreen::inkContrast(UserInput::frameInWindow(feedback->tipLabel())), 3.0);
    goBack();

    suggestions.setConversation(kAccount, {
        Message{"S1", "We have fixed the fan noise.", "2", "2015-03-05 10:15:00", {}},
        Message{"S1", "The fan is loud at night", "1", "2015-03-05 09:07:41", {}},
    });
    ASSERT_TRUE(openFeedback());
    ASSERT_TRUE(waitFor([&] { return cells().size() == 2; }));
    settle();
    for (PQBubbleMessageCell* cell : cells()) {
        PQBubbleView* bubble = cell->bubbleView();
        SCOPED_TRACE(bubble->text().toStdString());
        const QRectF text(inWindow(bubble, bubble->textFrame().topLeft()), bubble->textFrame().size());
        EXPECT_GE(DrawnScreen::inkContrast(text), 4.5);
    }
    saveScreenshot(window(), "feedback_bubbles_contrast");
}

TEST_F(FeedbackScreenTest, SendingTextWithTwoPickedPicturesPostsThemInOrderAndResetsTheBar)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    Button* send = bar()->sendButton();
    EXPECT_FALSE(send->isEnabled());
    typeMessage("   \n  ");
    EXPECT_FALSE(send->isEnabled());  // blanks only
    pickFile(fixture("wide.png", picture(160, 120, Qt::darkCyan)));
    EXPECT_FALSE(send->isEnabled());  // pictures alone do not enable Send
    pickFile(fixture("tall.jpg", picture(90, 200, Qt::magenta)));
    ASSERT_EQ(bar()->picArray().size(), 2u);
    EXPECT_GT(bar()->height(), PQMessageInputView::kBarHeight);
    tap(bar()->textView()->editor());
    UserInput::typeText("Noise at night  ");
    EXPECT_TRUE(send->isEnabled());
    saveScreenshot(window(), "feedback_input_with_two_pictures");

    standin.clearRequests();
    tap(send);
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kSendPath).empty(); }));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kGetFeedbackPath).empty() && !overlayShown(); }));
    settle();
    const auto posts = requestsTo(FeedbackManager::kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("suggestion_content"), "Noise at night");
    const auto sent = suggestions.sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].pictures.size(), 2u);
    EXPECT_EQ(decodedAs(sent[0].pictures[0]), (Decoded{"jpeg", QSize(160, 120)}));
    EXPECT_EQ(decodedAs(sent[0].pictures[1]), (Decoded{"jpeg", QSize(90, 200)}));
    // The input is empty (not the prompt), Send is off, the bar is back to 44 points at the bottom.
    EXPECT_EQ(bar()->textView()->text(), QString());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(bar()->picArray().empty());
    EXPECT_EQ(bar()->height(), PQMessageInputView::kBarHeight);
    EXPECT_EQ(bar()->frame().bottom(), screen()->view()->height());
    EXPECT_EQ(screen()->messages().size(), 1u);  // the conversation fetched again shows the message
    saveScreenshot(window(), "feedback_after_send");
}

// The picture dialog reads in the interface's language (Chinese here), not in Qt's English; a
// message sent today comes back from the service dated today.
TEST_F(FeedbackScreenTest, ThePictureDialogSpeaksTheInterfacesLanguageAndASentMessageIsDatedToday)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    tap(bar()->pictureButton());
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1);
    tap(ActionSheet::visibleSheets().front()->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([] { return ImagePickerController::current() && ImagePickerController::current()->fileDialog(); }));
    QFileDialog* dialog = ImagePickerController::current()->fileDialog();
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
    QStringList buttons;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible())
            buttons << button->text();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("取消"))) << buttons.join('|').toStdString();
    EXPECT_FALSE(buttons.contains("Cancel")) << buttons.join('|').toStdString();
    auto* lookIn = dialog->findChild<QLabel*>("lookInLabel");
    ASSERT_TRUE(lookIn);
    EXPECT_NE(lookIn->text(), "Look in:");
    // The kind of file it lists is named in the interface's language too.
    ASSERT_EQ(dialog->nameFilters().size(), 1);
    EXPECT_TRUE(dialog->nameFilters().front().startsWith(QString::fromUtf8("图片 ("))) << dialog->nameFilters().front().toStdString();
    // It takes the app window's place: the picker fills the window.
    const QRect appWindow(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    EXPECT_EQ(QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()), appWindow);
    EXPECT_TRUE(textFits(dialog));
    saveScreenshot(dialog, "feedback_picture_dialog_zh");
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));

    typeMessage("The fan is loud");
    tap(bar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kSendPath).empty(); }));
    ASSERT_TRUE(waitFor([&] { return screen()->messages().size() == 1 && !overlayShown(); }));
    settle();
    const std::vector<PQBubbleMessageCell*> rows = cells();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]->bubbleView()->dateText().startsWith(QDate::currentDate().toString("yyyy/MM/dd")))
        << rows[0]->bubbleView()->dateText().toStdString();
}

TEST_F(FeedbackScreenTest, WhileAMessageIsSentTheInputTakesNoTypingThatItsEndWouldWipe)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    // The service takes the message but answers only when the test says so.
    const auto answer = ReplyGate::holdAnswersTo(standin, FeedbackManager::kSendPath);
    ASSERT_TRUE(answer);
    typeMessage("First part");
    standin.clearRequests();
    tap(bar()->sendButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kSendPath).empty(); }));
    EXPECT_TRUE(overlayShown());
    UserInput::typeText(" and more");
    EXPECT_EQ(bar()->textView()->text(), "First part");
    answer->release();
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kGetFeedbackPath).empty() && !overlayShown(); }));
    EXPECT_EQ(bar()->textView()->text(), QString());
    ASSERT_EQ(requestsTo(FeedbackManager::kSendPath).size(), 1u);
    EXPECT_EQ(requestsTo(FeedbackManager::kSendPath)[0].field("suggestion_content"), "First part");
}

TEST_F(FeedbackScreenTest, PicturesOverTheArchiveLimitShowTheSizeAlertAndKeepTheInput)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    // Noisy pictures at the size they show, whose JPEGs at the size check's quality together
    // pass one mebibyte.
    constexpr std::size_t kNoisy = 6;
    quint32 seed = 1;
    for (std::size_t i = 0; i < kNoisy; ++i) {
        QImage noisy(kFeedbackPictureShownSide, kFeedbackPictureShownSide, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noisy.setPixel(x, y, seed);
            }
        pickFile(fixture(qPrintable(QString("noisy%1.png").arg(i)), noisy));
    }
    ASSERT_EQ(bar()->picArray().size(), kNoisy);
    ASSERT_GT(FeedbackViewController::archivedSize(bar()->picArray()), 1024 * 1024);
    typeMessage("Look at this");
    standin.clearRequests();
    tap(bar()->sendButton());
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("updatePicSize")));
    EXPECT_EQ(onlyAlert()->title(), QString());
    saveScreenshot(window(), "feedback_size_alert");
    press(onlyAlert(), 0);
    settle();  // the refusal is decided in the tap, before a send could start
    EXPECT_TRUE(requestsTo(FeedbackManager::kSendPath).empty());
    EXPECT_EQ(bar()->picArray().size(), kNoisy);
    EXPECT_EQ(bar()->textView()->text(), "Look at this");

    // Ten pictures, one more than the bar lets a user pick, are refused the same way.
    std::vector<QImage> ten(10, picture(20, 20));
    screen()->sendPressed(bar()->sendButton(), "ten", ten);
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("updatePicSize")));
    press(onlyAlert(), 0);
    settle();  // the refusal is decided in the tap, before a send could start
    EXPECT_TRUE(requestsTo(FeedbackManager::kSendPath).empty());
}

TEST_F(FeedbackScreenTest, ARefusedOrTimedOutSendShowsTheAlertClearsTheInputAndFetchesAgain)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    for (auto reply : {StandinReply::code("ERROR_SERVER"), StandinReply::drop()}) {
        standin.script(FeedbackManager::kSendPath, reply);
        typeMessage("Please call me");
        standin.clearRequests();
        tap(bar()->sendButton());
        ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
        EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8("发送超时，请重新发送"));
        ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kGetFeedbackPath).empty() && !overlayShown(); }));
        EXPECT_EQ(bar()->textView()->text(), QString());
        saveScreenshot(window(), "feedback_send_failed");
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return onlyAlert() == nullptr; }));
        standin.clearScripts();
    }
    EXPECT_TRUE(suggestions.conversation(kAccount).empty());
}

TEST_F(FeedbackScreenTest, APullOf65PointsReloadsAnd64DoesNot)
{
    suggestions.setConversation(kAccount, {Message{"S1", "Hello", "1", "2015-03-05 09:07:00", {}}});
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    TableView* table = screen()->tableView();
    const QPointF start = inWindow(table, QPointF(160, 30));
    // The 64-point pull comes first: had it reloaded, its fetch would reach the service before
    // the 65-point pull's, so once that one is answered exactly one fetch may have arrived.
    standin.clearRequests();
    UserInput::drag(start, start + QPointF(0, 64.0), 5);
    settle();
    EXPECT_FALSE(overlayShown());  // a reload would start behind the wait overlay at once
    UserInput::drag(start, start + QPointF(0, 65.0), 5);
    ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kGetFeedbackPath).empty() && !overlayShown(); }));
    settle();
    EXPECT_EQ(requestsTo(FeedbackManager::kGetFeedbackPath).size(), 1u);
}

TEST_F(FeedbackScreenTest, ALongPressCopiesTheTextAndAThumbnailOpensTheBrowserWithoutDelete)
{
    const std::string a = suggestions.addPicture(encoded(picture(200, 100, Qt::blue), "JPEG"));
    const std::string b = suggestions.addPicture(encoded(picture(100, 200, Qt::red), "JPEG"));
    const std::string c = suggestions.addPicture(encoded(picture(150, 150, Qt::green), "JPEG"));
    suggestions.setConversation(kAccount, {Message{"S1", "Copy exactly this, 谢谢", "1", "2015-03-05 09:07:00", {a, b, c}}});
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    ASSERT_TRUE(waitFor([&] { return FeedbackManager::shareManager()->picUrlArray().empty(); }));
    settle();
    ASSERT_EQ(cells().size(), 1u);
    PQBubbleMessageCell* cell = cells()[0];

    QGuiApplication::clipboard()->clear();
    const QPointF onText = inWindow(cell->bubbleView(), cell->bubbleView()->textFrame().center());
    UserInput::longPress(onText, [] { return MenuController::sharedMenuController().isMenuVisible(); });
    EXPECT_TRUE(cell->bubbleView()->selectedToShowCopyMenu());
    saveScreenshot(window(), "feedback_copy_menu");
    tap(MenuController::sharedMenuController().copyButton());
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Copy exactly this, 谢谢"));
    EXPECT_FALSE(MenuController::sharedMenuController().isMenuVisible());
    EXPECT_FALSE(cell->bubbleView()->selectedToShowCopyMenu());

    tap(cell->bubbleView()->thumbnails()[2]);
    auto* browser = qobject_cast<WZPhotoBrowserVC*>(screen()->presentedViewController());
    ASSERT_TRUE(browser);
    settle();
    EXPECT_EQ(browser->counterText(), "3/3");
    EXPECT_EQ(browser->currentIndex(), 2);
    EXPECT_FALSE(browser->bottomBar()->isVisible());
    saveScreenshot(window(), "feedback_photo_browser");
    tap(browser->backButton());
    settle();
    EXPECT_EQ(screen()->presentedViewController(), nullptr);
}

TEST_F(FeedbackScreenTest, TheInputBarsBrowserDeletesPicturesAndTheBarShrinks)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    for (int i = 0; i < PQMessageInputView::kMaxPictures; ++i)
        pickFile(fixture(qPrintable(QString("p%1.png").arg(i)), picture(40 + i, 40, QColor::fromHsv(i * 36, 200, 200))));
    ASSERT_EQ(bar()->picArray().size(), 9u);
    EXPECT_FALSE(bar()->pictureButton()->isEnabled());
    EXPECT_EQ(bar()->height(), PQMessageInputView::kMaxHeight);
    const double tallBar = bar()->height();

    // Open the browser on a thumbnail, delete one picture and close.
    bar()->textView()->setContentOffset(QPointF(0, 0));
    tap(bar()->imageViewArray()[0]);
    auto* browser = qobject_cast<WZPhotoBrowserVC*>(screen()->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->bottomBar()->isVisible());
    EXPECT_EQ(browser->counterText(), "1/9");
    tap(browser->deleteButton());
    EXPECT_EQ(browser->counterText(), "1/8");
    saveScreenshot(window(), "feedback_browser_delete");
    tap(browser->backButton());
    settle();
    EXPECT_EQ(bar()->picArray().size(), 8u);
    EXPECT_EQ(bar()->picArray()[0].width(), 41);  // the first one went
    EXPECT_TRUE(bar()->pictureButton()->isEnabled());

    // Down to two pictures: the bar shrinks to one row of thumbnails.
    while (bar()->picArray().size() > 2) {
        tap(bar()->imageViewArray()[0]);
        auto* next = qobject_cast<WZPhotoBrowserVC*>(screen()->presentedViewController());
        ASSERT_TRUE(next);
        tap(next->deleteButton());
        tap(next->backButton());
        settle();
    }
    EXPECT_LT(bar()->height(), tallBar);
    EXPECT_EQ(bar()->height(), 156);  // one row below two text lines: 100 + 2 x 20 + 16
}

TEST_F(FeedbackScreenTest, BadPicturesAndBadRepliesNeverBreakTheConversation)
{
    const std::string good = suggestions.addPicture(encoded(picture(60, 60), "JPEG"));
    const std::string broken = suggestions.addPicture("certainly not a picture");
    suggestions.setConversation(kAccount, {Message{"S1", "Hi", "1", "2015-03-05 09:07:00", {good, broken}}});
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    ASSERT_TRUE(waitFor([&] { return FeedbackManager::shareManager()->picUrlArray().empty(); }));
    // The good picture is stored on a worker before the bubble shows it.
    ASSERT_TRUE(waitFor([&] {
        return cells().size() == 1u && cells()[0]->bubbleView()->thumbnails().size() == 2
               && cells()[0]->bubbleView()->thumbnails()[0]->image().name() != FeedbackPictureImage::kPlaceholder;
    }));
    settle();
    ASSERT_EQ(cells().size(), 1u);
    const auto thumbnails = cells()[0]->bubbleView()->thumbnails();
    ASSERT_EQ(thumbnails.size(), 2);
    EXPECT_NE(thumbnails[0]->image().name(), FeedbackPictureImage::kPlaceholder);
    EXPECT_EQ(thumbnails[1]->image().name(), FeedbackPictureImage::kPlaceholder);

    // A picked file that is no picture adds nothing.
    const QString text = fixtures.filePath("notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words");
    file.close();
    pickFile(text);
    EXPECT_TRUE(bar()->picArray().empty());

    // Replies that are no conversation leave the one shown.
    for (auto reply : {StandinReply::nullText(), StandinReply::notXml(), StandinReply::code("ERROR_SERVER")}) {
        standin.script(FeedbackManager::kGetFeedbackPath, reply);
        const QPointF start = inWindow(screen()->tableView(), QPointF(160, 30));
        standin.clearRequests();
        UserInput::drag(start, start + QPointF(0, 80), 5);
        ASSERT_TRUE(waitFor([&] { return !requestsTo(FeedbackManager::kGetFeedbackPath).empty() && !overlayShown(); }));
        settle();
        ASSERT_EQ(screen()->messages().size(), 1u);
        EXPECT_EQ(cells().size(), 1u);
        standin.clearScripts();
    }
}

TEST_F(FeedbackScreenTest, TheScreensTextsFitInAllSixLanguages)
{
    const std::string address = suggestions.addPicture(encoded(picture(60, 40), "JPEG"));
    suggestions.setConversation(kAccount, {Message{"S1", "The fan is loud at night", "1", "2015-03-05 09:07:00", {address}},
                                           Message{"S1", "We have fixed it", "2", "2015-03-05 10:15:00", {}}});
    logInToMenu();
    auto show = [&] {
        const std::size_t before = requestsTo(FeedbackManager::kGetFeedbackPath).size();
        navigation()->pushViewController(new FeedbackViewController(app->waitOverlay()), false);
        waitFor([&] { return requestsTo(FeedbackManager::kGetFeedbackPath).size() > before && !overlayShown(); });
        settle();
        return static_cast<QWidget*>(window());
    };
    auto takeDown = [&] {
        navigation()->popViewController(false);
        settle();
    };
    EXPECT_TRUE(textFitsInAllLanguages(show, takeDown, "feedback_screen"));
}

// The input's field shows no scroll mark at its right end while what is typed fits its line:
// a line of Chinese is taller than one of Latin letters, and it still fits.
TEST_F(FeedbackScreenTest, TheInputsFieldShowsNoScrollMarkWhileItsTextFitsItsLine)
{
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    PQDismissiveTextView* field = bar()->textView();
    // Ink along the field's right end, inside its frame's line and clear of its rounded corners.
    const auto markInk = [&] {
        const QRectF frame = UserInput::frameInWindow(field);
        return DrawnScreen::inkPixels(QRectF(frame.right() - 9, frame.top() + 6, 8, frame.height() - 12), 40);
    };
    EXPECT_EQ(markInk(), 0);
    const QString line = QString::fromUtf8("风扇晚上很吵");
    typeMessage(line);
    EXPECT_EQ(field->text(), line);
    settle();
    EXPECT_EQ(markInk(), 0);
    // The typed line is drawn whole in the field.
    const QRect typed = DrawnScreen::inkBounds(UserInput::frameInWindow(field).adjusted(0, 0, -10, 0));
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_TRUE(UserInput::frameInWindow(field).contains(QRectF(typed)));
    saveScreenshot(window(), "feedback_input_one_line_zh");
}

// "拍照" opens the camera's window over the phone, in the interface's language; the picture
// taken joins the message being written. The camera is a stand-in: a test machine has none.
TEST_F(FeedbackScreenTest, TheCameraWindowSpeaksTheInterfacesLanguageAndItsPictureJoinsTheMessage)
{
    ImagePickerController::Camera camera;
    camera.isAvailable = [] { return true; };
    camera.makeViewfinder = [](QWidget* parent, CameraViewfinder::Captured captured, CameraViewfinder::Take* take) {
        auto* live = new View(parent);
        live->setBackgroundColor(Qt::darkCyan);
        *take = [captured] {
            QImage frame(120, 90, QImage::Format_RGB32);
            frame.fill(Qt::darkCyan);
            captured(frame);
        };
        return static_cast<QWidget*>(live);
    };
    ImagePickerController::setCamera(camera);
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    tap(bar()->pictureButton());
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1);
    ActionSheet* sheet = ActionSheet::visibleSheets().front();
    ASSERT_EQ(sheet->buttonTitleAtIndex(0), QString::fromUtf8("拍照"));
    tap(sheet->buttonAtIndex(0));
    ASSERT_TRUE(waitFor([] { return ImagePickerController::current() && ImagePickerController::current()->cameraWindow(); }));
    CameraWindow* cameraWindow = ImagePickerController::current()->cameraWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cameraWindow));
    EXPECT_EQ(cameraWindow->takeButton()->titleLabel()->text(), QString::fromUtf8("拍照"));
    EXPECT_EQ(cameraWindow->cancelButton()->titleLabel()->text(), QString::fromUtf8("取消"));
    const QRect appWindow(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    EXPECT_EQ(QRect(cameraWindow->mapToGlobal(QPoint(0, 0)), cameraWindow->size()), appWindow);
    EXPECT_TRUE(textFits(cameraWindow));
    saveScreenshot(cameraWindow, "feedback_camera_window_zh");
    UserInput::tapInItsWindow(cameraWindow->takeButton());
    // The picture is read in the background and its thumbnail added on the main thread.
    GlobalQueue::shutdown();
    bool reached = false;
    MainQueue::async([&reached] { reached = true; });
    ASSERT_TRUE(waitFor([&] { return reached; }));
    ASSERT_TRUE(waitFor([&] { return bar()->imageViewArray().size() == 1; }));
    EXPECT_EQ(bar()->picArray().size(), 1u);
}

// A picked picture of many pixels is read, brought to the size it shows at and shrunk for its
// thumbnail off the main thread; the screen gets no more pixels than it shows.
TEST_F(FeedbackScreenTest, APickedPictureOfManyPixelsNeverStallsTheScreen)
{
    QImage large(8192, 2900, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    logInToMenu();
    ASSERT_TRUE(openFeedback());
    const QString path = fixture("large.png", large);
    WorkThreads::resetForTests();
    {
        HeldWork reading(PictureLoader::kDecodeWork);
        ASSERT_NO_FATAL_FAILURE(chooseFile(path));
        ASSERT_TRUE(reading.waitUntilHeld());
        EXPECT_TRUE(reading.screenAnswersWhileHeld());
        EXPECT_TRUE(bar()->picArray().empty());
    }
    ASSERT_TRUE(waitFor([&] {
        auto* thumbnail = bar()->findChild<ImageView*>("inputThumbnail0");
        return bar()->picArray().size() == 1 && thumbnail && thumbnail->isVisible();
    }));
    settle();
    EXPECT_EQ(WorkThreads::runs(PictureLoader::kDecodeWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(PictureLoader::kDecodeWork), 0);
    EXPECT_EQ(bar()->picArray().front().size(),
              QSize(8192, 2900).scaled(kFeedbackPictureShownSide, kFeedbackPictureShownSide, Qt::KeepAspectRatio));
}

TEST_F(FeedbackScreenTest, APictureOfManyPixelsInFewBytesNeverStallsTheScreenAndIsKeptAtTheSizeItShows)
{
    // 8192 x 2900 pixels in under a hundred kilobytes of PNG.
    QImage bomb(8192, 2900, QImage::Format_RGB32);
    bomb.fill(Qt::white);
    for (int y = 0; y < bomb.height(); y += 97)
        for (int x = 0; x < bomb.width(); ++x)
            bomb.setPixel(x, y, qRgb(x % 256, 90, 200));
    const std::string png = encoded(bomb, "PNG");
    ASSERT_LT(png.size(), 256u * 1024);
    const std::string address =
        suggestions.addPicture(std::string(SuggestionOperations::kPictureAddressPrefix) + "fb000000000000092.png", png);
    suggestions.setConversation(kAccount, {Message{"S1", "Here is the picture", "2", "2015-03-05 10:15:00", {address}}});
    logInToMenu();
    const QDir folder(LocalManager::folder());
    auto thumbnailShown = [&] {
        const auto rows = cells();
        return rows.size() == 1 && rows[0]->bubbleView()->thumbnails().size() == 1 &&
               rows[0]->bubbleView()->thumbnails()[0]->image().name() != FeedbackPictureImage::kPlaceholder;
    };
    struct Visit {
        const char* name;
        bool decodes;
    };
    // The next visit shows the picture kept in memory, or reads its file again.
    for (const Visit visit : {Visit{"first visit: fetched, decoded and kept", true}, Visit{"next visit: from the cache", false}}) {
        SCOPED_TRACE(visit.name);
        WorkThreads::resetForTests();
        {
            // Decoded on a worker, and the screen answers meanwhile.
            HeldWork decoding(PictureLoader::kDecodeWork);
            ASSERT_TRUE(openFeedback());
            if (visit.decodes) {
                ASSERT_TRUE(decoding.waitUntilHeld());
                EXPECT_TRUE(decoding.screenAnswersWhileHeld());
            }
        }
        ASSERT_TRUE(waitFor([&] { return folder.entryList({"*.png"}, QDir::Files).size() == 1 && thumbnailShown(); }));
        settle();
        if (visit.decodes) {
            EXPECT_GE(WorkThreads::runs(PictureLoader::kDecodeWork), 1);
        }
        EXPECT_EQ(WorkThreads::runsOnMainThread(PictureLoader::kDecodeWork), 0);
        goBack();
    }
    // What is kept is no larger than what shows.
    QImageReader kept(folder.filePath(folder.entryList({"*.png"}, QDir::Files).front()));
    EXPECT_LE(std::max(kept.size().width(), kept.size().height()), kFeedbackPictureShownSide);
    EXPECT_EQ(kept.size(), QSize(8192, 2900).scaled(kFeedbackPictureShownSide, kFeedbackPictureShownSide, Qt::KeepAspectRatio));
    EXPECT_EQ(requestsTo(FeedbackManager::kGetPicturePath).size(), 1u);
}

}  // namespace
