#pragma once

#include "PQBubbleView.h"
#include "PQDismissiveTextView.h"

#include "kit/KeyboardFrameSource.h"
#include "kit/TableView.h"
#include "kit/TextView.h"
#include "kit/ViewController.h"

class Button;
class PQMessageInputView;
class PQMessagesViewDataSource;
class PQMessagesViewDelegate;

// A chat screen for any source of messages: a table of bubbles and the input bar at the
// bottom, which follows the keyboard and grows with its text and pictures. The owner answers
// the row count (numberOfRowsInSection), fills the rows through its data source and delegate
// and takes the send action.
class PQMessagesViewController : public ViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate,
                                 public ScrollViewDelegate,
                                 public TextViewDelegate,
                                 public PQDismissiveTextViewDelegate,
                                 public PQBubbleViewDelegate {
    Q_OBJECT
public:
    enum TimestampPolicy { EveryRow = 0, EvenRows = 1, EveryThirdRow = 2, EveryFifthRow = 3, AskPerRow = 4 };
    enum AvatarPolicy { IncomingRows = 0, EveryRowAvatar = 1, NoAvatar = 2 };
    static constexpr double kInputBarHeight = 44;
    static constexpr double kMaxInputBarHeight = 160;
    static constexpr double kAnimationSeconds = 0.25;

    explicit PQMessagesViewController(QObject* parent = nullptr);
    ~PQMessagesViewController() override;

    PQMessagesViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PQMessagesViewDelegate* delegate) { m_delegate = delegate; }
    PQMessagesViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(PQMessagesViewDataSource* dataSource) { m_dataSource = dataSource; }
    TableView* tableView() const { return m_tableView; }
    PQMessageInputView* inputToolBarView() const { return m_inputToolBarView; }

    // A new send button; an owner may make its own.
    virtual Button* sendButton();
    void sendPressed(Button* sender);
    // After the owner took a sent message: the input clears and the bar returns to 44 points.
    void finishSend();
    void scrollToBottomAnimated(bool animated);
    void setBackgroundColor(const QColor& color);
    bool shouldHaveTimestampForRowAtIndexPath(const IndexPath& indexPath);
    bool shouldHaveAvatarForRowAtIndexPath(const IndexPath& indexPath);
    // Whether the input holds text other than blanks (what enables Send).
    bool inputHasText() const;
    QString promptText() const;

    // ---- Table.
    int numberOfRowsInSection(TableView* tableView, int section) override { return 0; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // ---- Text view.
    void textViewDidBeginEditing(TextView* textView) override;
    void textViewDidEndEditing(TextView* textView) override;
    void textViewDidChange(TextView* textView) override;

    // ---- Keyboard.
    void keyboardWillShowHide(const KeyboardFrameSource::Frame& frame);
    void keyboardDidScrollToPoint(const QPointF& point) override;
    void keyboardWillBeDismissed() override;
    void keyboardWillSnapBackToPoint(const QPointF& point) override;

    // ---- Bubbles.
    void bubbleViewDidClickImageAtIndex(PQBubbleView* bubbleView, int index, const FeedbackPictures& pictures) override;

    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override
    {
        return orientation == Orientation::Portrait;
    }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup();
    void updateSendButton();
    void setBarTop(double top);
    // The containers size the view after it loaded: the table fills it above the bar, the bar
    // sits at its bottom.
    void layoutForViewSize();

    PQMessagesViewDelegate* m_delegate = nullptr;
    PQMessagesViewDataSource* m_dataSource = nullptr;
    TableView* m_tableView = nullptr;
    PQMessageInputView* m_inputToolBarView = nullptr;
    QMetaObject::Connection m_willShow;
    QMetaObject::Connection m_willHide;
};
