#pragma once

#include "FeedbackMessage.h"
#include "PQMessagesViewController.h"
#include "PQMessagesViewDataSource.h"
#include "PQMessagesViewDelegate.h"

#include "kit/AlertViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class FeedbackManager;
class Label;
class WaitOverlay;

// The feedback conversation: the user's suggestions and the service's answers as square
// bubbles, each with its sender and time, newest at the bottom; text and up to nine pictures
// are sent from the input bar; pulling the table down fetches the conversation again.
class FeedbackViewController : public PQMessagesViewController,
                               public PQMessagesViewDataSource,
                               public PQMessagesViewDelegate,
                               public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double kPullToReload = 65;
    static constexpr int kSendJpegQuality = 30;  // the size check's pictures, Qt's 1 to 100 scale
    static constexpr double kMaxArchiveMiB = 1;
    static constexpr const char* kSendFailedText = "发送超时，请重新发送";

    explicit FeedbackViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    ~FeedbackViewController() override;

    const std::vector<FeedbackMessage>& messages() const { return m_messages; }
    Label* tipLabel() const { return m_tipLabel; }
    void setTitle(const QString& title);
    // The bytes the size check weighs: the pictures' JPEG blocks written one after the other.
    static qint64 archivedSize(const std::vector<QImage>& pictures);

    // ---- Chat.
    int numberOfRowsInSection(TableView* tableView, int section) override;
    QString textForRowAtIndexPath(const IndexPath& indexPath) override;
    QDateTime timestampForRowAtIndexPath(const IndexPath& indexPath) override;
    FeedbackPictures picArrayForRowAtIndexPath(const IndexPath& indexPath) override;
    Image avatarImageForIncomingMessage() override;
    Image avatarImageForOutgoingMessage() override;
    void sendPressed(Button* sender, const QString& text, std::vector<QImage>& pictures) override;
    int messageTypeForRowAtIndexPath(const IndexPath& indexPath) override;
    int messageStyleForRowAtIndexPath(const IndexPath&) override { return PQBubbleView::Square; }
    int timestampPolicy() override { return EveryRow; }
    int avatarPolicy() override { return NoAvatar; }
    int avatarStyle() override { return 2; }
    void scrollViewDidEndDragging(ScrollView* scrollView, bool willDecelerate) override;

    // ---- The manager's answers (on the main thread).
    void feedbackManagerSendSuggestionSucceed(bool succeed);
    void feedbackManagerGetFeedbackSucceed(bool succeed, const std::optional<std::vector<FeedbackMessage>>& list);
    void feedbackManagerGetSuggestionPicSucceed(const QImage& picture, const std::optional<std::string>& name);

    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    class Answers;
    void fetchConversation();
    QWidget* overlayView();

    QPointer<WaitOverlay> m_overlay;
    std::shared_ptr<Answers> m_answers;
    std::shared_ptr<FeedbackManager> m_manager;
    std::vector<FeedbackMessage> m_messages;
    Label* m_tipLabel = nullptr;
    bool m_sending = false;
};
