/*
 * Runs the feedback conversation screen, acting as data source and delegate of its own message
 * table. The rows come from m_messages, which a successful fetch replaces; pictures missing from
 * the local cache are then requested, saved on a worker and shown by reloading the table. A send
 * runs on a worker, and its answer, good or bad, starts another fetch. The manager's answers come
 * back through the Answers object, which leads them to this screen on the main thread.
 */
#include "FeedbackViewController.h"

#include "FeedbackManager.h"
#include "FeedbackManagerDelegate.h"
#include "LocalManager.h"
#include "PQMessageInputView.h"
#include "PQMessagesView.h"
#include "PictureName.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QBuffer>
#include <QPointer>
#include <QDataStream>

namespace {
constexpr const char* kAvatarIncoming = "avatar-incoming";
constexpr const char* kAvatarOutgoing = "avatar-outgoing";
}  // namespace

// The screen's ears on the manager, which holds its delegate by a weak pointer. A send's answer
// comes on the worker that sent; it is handed to the main thread in order.
class FeedbackViewController::Answers : public FeedbackManagerDelegate {
public:
    explicit Answers(FeedbackViewController* screen) : m_screen(screen) {}

    void feedbackManagerSendSuggestionSucceed(FeedbackManager&, bool succeed) override
    {
        // The screen may be destroyed between the worker's answer and this block, so the pointer
        // is tested inside it, on the main thread.
        MainQueue::async([screen = m_screen, succeed] {
            if (screen)
                screen->feedbackManagerSendSuggestionSucceed(succeed);
        });
    }
    void feedbackManagerGetFeedbackSucceed(FeedbackManager&, bool succeed,
                                           const std::optional<std::vector<FeedbackMessage>>& list) override
    {
        if (m_screen)
            m_screen->feedbackManagerGetFeedbackSucceed(succeed, list);
    }
    void feedbackManagerGetSuggestionPicSucceed(FeedbackManager&, const QImage& picture,
                                                const std::optional<std::string>& name) override
    {
        if (m_screen)
            m_screen->feedbackManagerGetSuggestionPicSucceed(picture, name);
    }

private:
    // Clears itself when the screen is destroyed, as a caller that has locked the manager's weak
    // pointer can keep this object alive longer than the screen.
    QPointer<FeedbackViewController> m_screen;
};

// Taking the manager here does not yet make the screen its listener; viewDidLoad does that.
FeedbackViewController::FeedbackViewController(WaitOverlay* overlay, QObject* parent)
    : PQMessagesViewController(parent), m_overlay(overlay), m_answers(std::make_shared<Answers>(this)),
      m_manager(FeedbackManager::shareManager())
{
    setObjectName("feedbackScreen");
}

FeedbackViewController::~FeedbackViewController()
{
    // The manager is shared and has one delegate, so it is cleared only if it is still this
    // screen's; another screen may have set its own since.
    if (m_manager && m_manager->delegate() == m_answers)
        m_manager->setDelegate({});
}

void FeedbackViewController::setTitle(const QString& title)
{
    auto* label = new Label(QRectF(0, 0, 200, 30));
    label->setObjectName("feedbackTitle");
    label->setFont(Fonts::boldSystemFont(20));
    label->setTextColor(Qt::black);
    label->setShadowColor(Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(title);
    navigationItem()->setTitleView(label);
}

QWidget* FeedbackViewController::overlayView()
{
    return AccountUi::overlayView(this);
}

void FeedbackViewController::viewDidLoad()
{
    PQMessagesViewController::viewDidLoad();
    setDelegate(this);
    setDataSource(this);
    m_messages.clear();
    setTitle(AccountUi::text("feedBack"));

    Button* back = AccountUi::makeBackButton([this] { AccountUi::pop(this); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(back)});

    m_tipLabel = new Label(QRectF(20, 80, 280, 42), view());
    m_tipLabel->setObjectName("feedbackTipLabel");
    m_tipLabel->setFont(Fonts::systemFont(15));
    m_tipLabel->setTextColor(PQMessagesView::lightGrey());
    m_tipLabel->setTextAlignment(Qt::AlignHCenter);
    m_tipLabel->setNumberOfLines(2);
    m_tipLabel->setAdjustsFontSizeToFitWidth(true);
    m_tipLabel->setText(AccountUi::text("weclcomeStr"));
    // Placed beneath its sibling views. It shows while the table is hidden, until
    // numberOfRowsInSection reports the first rows.
    m_tipLabel->lower();
    tableView()->setHidden(true);

    // Set before the fetch, so that its answer finds a listener. The manager holds it weakly;
    // m_answers is what keeps it alive.
    m_manager->setDelegate(m_answers);
    fetchConversation();
}

void FeedbackViewController::viewWillAppear(bool animated)
{
    PQMessagesViewController::viewWillAppear(animated);
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

// Used for the first load, after each send and on a pull. The indicator stays up until
// feedbackManagerGetFeedbackSucceed hides it, whether the fetch worked or not.
void FeedbackViewController::fetchConversation()
{
    m_manager->getFeedbackList();
    if (m_overlay)
        m_overlay->showIndicator(overlayView(), QString(), false);
}

// ---- Rows.

int FeedbackViewController::numberOfRowsInSection(TableView* table, int)
{
    // Besides counting, this swaps the tip for the table once there are rows. A count of 0 leaves
    // both views as they are.
    const int count = int(m_messages.size());
    if (count != 0) {
        m_tipLabel->setHidden(true);
        table->setHidden(false);
    }
    return count;
}

QString FeedbackViewController::textForRowAtIndexPath(const IndexPath& indexPath)
{
    return QString::fromStdString(m_messages.at(std::size_t(indexPath.row)).messageInfo);
}

QDateTime FeedbackViewController::timestampForRowAtIndexPath(const IndexPath& indexPath)
{
    return m_messages.at(std::size_t(indexPath.row)).createDate;
}

FeedbackPictures FeedbackViewController::picArrayForRowAtIndexPath(const IndexPath& indexPath)
{
    return m_messages.at(std::size_t(indexPath.row)).picArray;
}

Image FeedbackViewController::avatarImageForIncomingMessage()
{
    return Image::named(kAvatarIncoming);
}

Image FeedbackViewController::avatarImageForOutgoingMessage()
{
    return Image::named(kAvatarOutgoing);
}

int FeedbackViewController::messageTypeForRowAtIndexPath(const IndexPath& indexPath)
{
    // Only the flag "1" puts a bubble on the user's side; any other value, an empty one included,
    // counts as incoming.
    return m_messages.at(std::size_t(indexPath.row)).isOwn() ? PQBubbleView::Outgoing : PQBubbleView::Incoming;
}

// ---- Sending.

qint64 FeedbackViewController::archivedSize(const std::vector<QImage>& pictures)
{
    // Each picture is encoded in memory and the list is written to a stream, which adds 4 bytes
    // for the count and 4 for each block's length. Blocks of 300,000 and 400,000 bytes give
    // 700,012. A picture that cannot be encoded leaves an empty block, which still adds its 4
    // bytes.
    QList<QByteArray> blocks;
    for (const QImage& picture : pictures) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", kSendJpegQuality);
        blocks.append(jpeg);
    }
    QByteArray archive;
    QDataStream stream(&archive, QIODevice::WriteOnly);
    stream << blocks;
    return archive.size();
}

void FeedbackViewController::sendPressed(Button*, const QString& text, std::vector<QImage>& pictures)
{
    // A second press while a send is under way is ignored, so one message is not sent twice.
    if (m_sending)
        return;
    // The count is tested first, so too many pictures are refused without encoding them. 700,012
    // bytes are about 0.67 MiB and pass; 1,100,000 are about 1.05 and are refused; exactly 1 MiB
    // passes. A refusal returns before m_sending is set, so the user can change the pictures and
    // press again.
    if (!pictures.empty() &&
        (pictures.size() > std::size_t(PQMessageInputView::kMaxPictures) ||
         double(archivedSize(pictures)) / 1024 / 1024 > kMaxArchiveMiB)) {
        AccountUi::showAlert(QString(), AccountUi::text("updatePicSize"), this, AccountUi::text("sure"));
        return;
    }
    // Built in place: the flag assigned over an empty text had GCC 12 warn of an overflow that
    // cannot happen.
    FeedbackMessage message{.suggestionId = {},  // received messages only
                            .messageInfo = text.toStdString(),
                            .messageFlag = FeedbackMessage::kOwnFlag,
                            .createDate = QDateTime::currentDateTime(),
                            .picArray = FeedbackPictures(pictures.begin(), pictures.end())};
    // The send blocks until the service answers: it runs on a worker behind the overlay. The
    // input lets go of the keyboard now, as the send's end empties it: nothing typed meanwhile
    // would survive.
    inputToolBarView()->resignFirstResponder();
    m_sending = true;
    if (m_overlay)
        m_overlay->showIndicator(overlayView(), QString(), false);
    // The worker has its own copy of the message and a share in the manager, so it does not touch
    // the screen's members. The result of sendSuggestion is dropped here because the delegate
    // hears the same answer.
    WorkerHandOff::run(
        this, [manager = m_manager, message] { manager->sendSuggestion(message); },
        [this] {
            // Cleared after a failed send too, or the input bar would refuse every later press.
            m_sending = false;
            finishSend();
        });
}

void FeedbackViewController::feedbackManagerSendSuggestionSucceed(bool succeed)
{
    Log::info("FeedbackViewController: the suggestion was %s", succeed ? "accepted" : "not accepted");
    if (!succeed)
        AccountUi::showAlert(QString(), QString::fromUtf8(kSendFailedText), this, AccountUi::text("cancel"),
                             {AccountUi::text("ok")});
    // Fetched after either outcome: an accepted suggestion appears through the service's list, not
    // by being added here, and the fetch's answer also takes the indicator down.
    fetchConversation();
}

// ---- The conversation.

void FeedbackViewController::feedbackManagerGetFeedbackSucceed(bool succeed,
                                                               const std::optional<std::vector<FeedbackMessage>>& list)
{
    // A failed fetch keeps the messages already held and only hides the indicator.
    if (succeed) {
        m_messages.clear();
        if (list && !list->empty()) {
            m_messages = *list;
            std::vector<std::string> missing;
            for (const FeedbackMessage& message : m_messages)
                for (const FeedbackPicture& picture : message.picArray)
                    if (const auto* address = std::get_if<std::string>(&picture)) {
                        // Picked images are skipped, and an address is requested when no cached
                        // image answers to its name. One too short to give a name cannot be looked
                        // up, so it is requested on each fetch. With three addresses and one
                        // cached, two are queued.
                        const auto name = PictureName::ofAddress(*address);
                        if (!name || !LocalManager::sharedManager().hasImageForKey(*name))
                            missing.push_back(*address);
                    }
            m_manager->getSuggestionPicArray(std::move(missing));
            tableView()->reloadData();
        }
        scrollToBottomAnimated(true);
    }
    if (m_overlay)
        m_overlay->hideIndicatorForLessTime(overlayView());
}

void FeedbackViewController::feedbackManagerGetSuggestionPicSucceed(const QImage& picture,
                                                                    const std::optional<std::string>& name)
{
    // Without a picture or a name there is nothing to save, so the rows are just drawn again.
    if (picture.isNull() || !name) {
        tableView()->reloadData();
        return;
    }
    // Encoding and writing the file is work for a worker; the bubbles read it once it is there.
    QPointer<FeedbackViewController> self(this);
    // The reload has to wait for the save: FeedbackPictureImage returns the placeholder for a file
    // that does not exist and starts no read for it. The worker holds its own key and picture, and
    // the screen is tested again on the main thread.
    GlobalQueue::async([self, key = *name, picture] {
        LocalManager::sharedManager().saveImageToLocal(key, picture);
        MainQueue::async([self] {
            if (self)
                self->tableView()->reloadData();
        });
    });
}

void FeedbackViewController::scrollViewDidEndDragging(ScrollView* scrollView, bool)
{
    // Pulling the table down makes the offset negative: let go at -70 it fetches, at -40 it does
    // not. Other scroll views are ignored.
    if (scrollView == tableView() && scrollView->contentOffset().y() <= -kPullToReload)
        fetchConversation();
}

void FeedbackViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}
