/*
 * Runs a chat screen: a table of message bubbles above an input bar that grows with its text and
 * moves with the keyboard. The views are built once when the view loads, and a resize of the root
 * view lays them out again. Rows are put together from the data source's content and the
 * delegate's codes, and the cell and its height ask the same timestamp and avatar rules. Sending
 * takes two steps: the delegate receives the text and pictures, and finishSend later clears the
 * input. Keyboard signals are connected on appearing and cut on disappearing.
 */
#include "PQMessagesViewController.h"

#include "AnimationOptionsForCurve.h"
#include "PQBubbleMessageCell.h"
#include "PQMessageInputView.h"
#include "PQMessagesView.h"
#include "PQMessagesViewDataSource.h"
#include "PQMessagesViewDelegate.h"
#include "WZPhotoBrowserVC.h"

#include "kit/Button.h"
#include "kit/NavigationController.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"

#include <QEvent>
#include <QTextEdit>

namespace {
// The prompt is placed in the input as ordinary text, so code reading the input has to tell it
// from what the user typed.
constexpr const char* kPromptKey = "enterFeedBackMessagePrompt";
}  // namespace

PQMessagesViewController::PQMessagesViewController(QObject* parent) : ViewController(parent) {}

PQMessagesViewController::~PQMessagesViewController()
{
    disconnect(m_willShow);
    disconnect(m_willHide);
    m_delegate = nullptr;
    m_dataSource = nullptr;
}

void PQMessagesViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setup();
}

QString PQMessagesViewController::promptText() const
{
    return QString::fromStdString(LocalizedStrings::text(kPromptKey));
}

// Runs from viewDidLoad rather than the constructor, so a subclass's own sendButton is the one
// that gets called.
void PQMessagesViewController::setup()
{
    View* root = view();
    // The table does its own scrolling; a root that scrolled as well would carry the input bar
    // away with it.
    if (auto* scroll = qobject_cast<ScrollView*>(root))
        scroll->setScrollEnabled(false);
    // The kit lays screens out below the navigation bar, so the table starts at the view's top.
    m_tableView = new TableView(QRectF(0, 0, root->width(), root->height() - kInputBarHeight), TableView::Style::Plain, root);
    m_tableView->setObjectName("messagesTable");
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The qualified call registers this object for plain scroll events too, apart from its role as
    // table delegate just above.
    m_tableView->ScrollView::setDelegate(this);
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    // Comes after the table is made, because setBackgroundColor passes over a table that does not
    // exist yet.
    setBackgroundColor(PQMessagesView::darkGrey());

    m_inputToolBarView = new PQMessageInputView(QRectF(0, root->height() - kInputBarHeight, root->width(), kInputBarHeight), this, root);
    m_inputToolBarView->setBackgroundColor(Qt::green);
    PQDismissiveTextView* textView = m_inputToolBarView->textView();
    // This text in this colour is the pair that inputHasText recognises as an untouched input, so
    // change them together.
    textView->setText(promptText());
    textView->setTextColor(PQMessagesView::darkGrey());
    textView->setDismissivePanGestureRecognizer(m_tableView->panGestureRecognizer());
    textView->setKeyboardDelegate(this);

    Button* send = sendButton();
    send->setEnabled(false);
    // Leaves 5 points to the right edge (51 - 46) and 8 above and below in the 44 point bar.
    send->setFrame(QRectF(m_inputToolBarView->width() - 51, 8, 46, 28));
    send->addTarget(Control::TouchUpInside, [this](Control* button) { sendPressed(static_cast<Button*>(button)); });
    m_inputToolBarView->setSendButton(send);
    m_inputToolBarView->setViewController(this);
    m_inputToolBarView->show();
    m_inputToolBarView->raise();
    root->installEventFilter(this);
}

bool PQMessagesViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view being destroyed still sends events here, and is no View any more.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutForViewSize();
    return ViewController::eventFilter(watched, event);
}

// The table leaves room for a bar of 44 points whatever the bar's present height, while the bar
// keeps the height it has grown to. With a view 480 high and a bar of 64, the table ends at 436
// and the bar starts at 416, covering the table's last 20 points.
void PQMessagesViewController::layoutForViewSize()
{
    if (!m_tableView || !m_inputToolBarView)
        return;
    View* root = view();
    m_tableView->setFrame(QRectF(0, 0, root->width(), root->height() - kInputBarHeight));
    const double barHeight = m_inputToolBarView->height();
    m_inputToolBarView->setFrame(QRectF(0, root->height() - barHeight, root->width(), barHeight));
    m_inputToolBarView->layoutSubviews();
}

Button* PQMessagesViewController::sendButton()
{
    return PQMessagesView::defaultSendButton();
}

// Nothing is cleared here, so the input survives until the owner calls finishSend. Without a
// delegate the press has no effect.
void PQMessagesViewController::sendPressed(Button* sender)
{
    if (m_delegate)
        m_delegate->sendPressed(sender, PQMessagesView::trimWhitespace(m_inputToolBarView->textView()->text()),
                                m_inputToolBarView->picArray());
}

void PQMessagesViewController::finishSend()
{
    PQDismissiveTextView* textView = m_inputToolBarView->textView();
    textView->resignFirstResponder();
    textView->setText(QString());
    // Called directly so that the bar's height and the Send button are worked out again for the
    // emptied text.
    textViewDidChange(textView);
    m_tableView->reloadData();
    scrollToBottomAnimated(true);
    // This is the same list that the delegate received by reference, so an owner that needs the
    // pictures longer must have copied them by now.
    m_inputToolBarView->picArray().clear();
    m_inputToolBarView->setupImageViews();
}

// Looks at section 0 only and does nothing while it has no rows.
void PQMessagesViewController::scrollToBottomAnimated(bool animated)
{
    if (!m_tableView || m_tableView->numberOfSections() == 0)
        return;
    const int rows = m_tableView->numberOfRowsInSection(0);
    if (rows == 0)
        return;
    m_tableView->setContentOffset(m_tableView->contentOffset(), false);  // a running scroll stops
    const QRectF last = m_tableView->rectForRowAtIndexPath(IndexPath{0, rows - 1});
    const double bottom = last.bottom() + m_tableView->contentInset().bottom();
    // The last row's end is brought to the table's lower edge, above the bottom inset. A row
    // ending at 900 with an inset of 216 in a table 436 high gives an offset of 680. Content
    // ending at 200 without insets would give -236, so the lower limit keeps it at the top.
    m_tableView->setContentOffset(QPointF(0, std::max(-m_tableView->contentInset().top(), bottom - m_tableView->height())),
                                  animated);
}

// Rows copy the table's colour in cellForRowAtIndexPath, so rows already on screen keep the old
// one until they are filled again.
void PQMessagesViewController::setBackgroundColor(const QColor& color)
{
    view()->setBackgroundColor(color);
    if (m_tableView)
        m_tableView->setBackgroundColor(color);
}

// Without a delegate each row gets a timestamp. The counting policies start at row 0, so
// EveryThirdRow picks rows 0, 3, 6 and so on. Under AskPerRow a missing answer counts as no, and
// so does an unknown policy code.
bool PQMessagesViewController::shouldHaveTimestampForRowAtIndexPath(const IndexPath& indexPath)
{
    const int policy = m_delegate ? m_delegate->timestampPolicy() : EveryRow;
    const int row = indexPath.row;
    switch (policy) {
    case EveryRow: return true;
    case EvenRows: return row % 2 == 0;
    case EveryThirdRow: return row % 3 == 0;
    case EveryFifthRow: return row % 5 == 0;
    case AskPerRow: return m_delegate && m_delegate->hasTimestampForRowAtIndexPath(indexPath).value_or(false);
    default: return false;
    }
}

bool PQMessagesViewController::shouldHaveAvatarForRowAtIndexPath(const IndexPath& indexPath)
{
    const int policy = m_delegate ? m_delegate->avatarPolicy() : NoAvatar;
    switch (policy) {
    // The delegate needs no check here: without one the policy is NoAvatar, which ends in the
    // default branch.
    case IncomingRows: return m_delegate->messageTypeForRowAtIndexPath(indexPath) == PQBubbleView::Incoming;
    case EveryRowAvatar: return true;
    default: return false;
    }
}

TableViewCell* PQMessagesViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const int type = m_delegate ? m_delegate->messageTypeForRowAtIndexPath(indexPath) : 0;
    const int style = m_delegate ? m_delegate->messageStyleForRowAtIndexPath(indexPath) : 0;
    const int avatarStyle = m_delegate ? m_delegate->avatarStyle() : PQBubbleMessageCell::None;
    const bool timestamp = shouldHaveTimestampForRowAtIndexPath(indexPath);
    const bool avatar = shouldHaveAvatarForRowAtIndexPath(indexPath);
    // The constructor fixes these four traits in the cell, so the reuse key holds them all and a
    // recycled cell fits its new row. The avatar style is asked for without a row and is therefore
    // not part of the key. A new trait given to the constructor per row must be added here as
    // well.
    const QString identifier = QString("MessageCell_%1_%2_%3_%4").arg(type).arg(style).arg(int(timestamp)).arg(int(avatar));
    auto* cell = static_cast<PQBubbleMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new PQBubbleMessageCell(type, style, avatar ? avatarStyle : int(PQBubbleMessageCell::None), timestamp,
                                       identifier);
        // Set once per cell; it stays in place when the cell is reused.
        cell->bubbleView()->setDelegate(this);
    }
    if (m_dataSource) {
        // The text first: the pictures are laid out below it.
        cell->setMessage(m_dataSource->textForRowAtIndexPath(indexPath));
        if (timestamp) {
            cell->setTimestamp(m_dataSource->timestampForRowAtIndexPath(indexPath));
            cell->setSenderText(type);
            cell->setPicArray(m_dataSource->picArrayForRowAtIndexPath(indexPath));
        }
        if (avatar) {
            if (type == PQBubbleView::Outgoing)
                cell->setAvatarImage(m_dataSource->avatarImageForOutgoingMessage());
            else if (type == PQBubbleView::Incoming)
                cell->setAvatarImage(m_dataSource->avatarImageForIncomingMessage());
        }
    }
    cell->setCellBackgroundColor(tableView->backgroundColor());
    return cell;
}

// Uses the same timestamp and avatar decisions as cellForRowAtIndexPath; if the two drifted apart,
// rows would be too tall or too short for their content. Without a data source the height is that
// of an empty message.
double PQMessagesViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    if (!m_dataSource)
        return PQBubbleMessageCell::neededHeightForText({}, {}, false, false);
    return PQBubbleMessageCell::neededHeightForText(m_dataSource->textForRowAtIndexPath(indexPath),
                                                    m_dataSource->picArrayForRowAtIndexPath(indexPath),
                                                    shouldHaveTimestampForRowAtIndexPath(indexPath),
                                                    shouldHaveAvatarForRowAtIndexPath(indexPath));
}

// ---- Text view.

void PQMessagesViewController::textViewDidBeginEditing(TextView* textView)
{
    // The prompt is removed before typing starts, and the colour turns black so that typed text no
    // longer looks like the prompt.
    if (textView->text() == promptText()) {
        textView->setText(QString());
        textView->setTextColor(Qt::black);
    }
    textView->becomeFirstResponder();
    scrollToBottomAnimated(true);
}

void PQMessagesViewController::textViewDidEndEditing(TextView* textView)
{
    // Only a truly empty input gets the prompt back; blanks typed by the user stay as they are.
    if (textView->text().isEmpty()) {
        textView->setText(promptText());
        textView->setTextColor(PQMessagesView::darkGrey());
    }
    textView->resignFirstResponder();
}

bool PQMessagesViewController::inputHasText() const
{
    const TextView* textView = m_inputToolBarView ? m_inputToolBarView->textView() : nullptr;
    // The prompt counts as no input only while the field is unfocused and the text is still dark
    // grey, so the same words being typed in black do count.
    if (!textView || (!textView->isFirstResponder() && textView->text() == promptText() &&
                      textView->textColor() == PQMessagesView::darkGrey()))
        return false;
    return !PQMessagesView::trimWhitespace(textView->text()).isEmpty();
}

void PQMessagesViewController::updateSendButton()
{
    if (Button* send = m_inputToolBarView->sendButton())
        send->setEnabled(inputHasText());
}

void PQMessagesViewController::textViewDidChange(TextView* textView)
{
    auto* dismissive = static_cast<PQDismissiveTextView*>(textView);
    // Done before contentSize is read, so that the height measured below already reflects the
    // image views.
    dismissive->updateImageViews(m_inputToolBarView->imageViewArray());
    // The amount by which the text outgrows its view, negative when it has shrunk. Content 54 high
    // in a view of 34 gives 20, and a bar of 44 becomes 64.
    const double delta = textView->contentSize().height() - textView->height();
    if (delta != 0) {
        const double barHeight = m_inputToolBarView->height();
        // One step may pass the limits; the next step is refused.
        if ((delta > 0 && barHeight < kMaxInputBarHeight) || (delta < 0 && barHeight > kInputBarHeight)) {
            const QRectF bar = m_inputToolBarView->frame();
            // The top moves up by as much as the height grows, so the bottom edge stays where it
            // is, for instance right above the keyboard.
            m_inputToolBarView->setFrame(QRectF(bar.x(), bar.y() - delta, bar.width(), bar.height() + delta));
            const QRectF text = textView->frame();
            textView->setFrame(QRectF(text.x(), text.y(), text.width(), text.height() + delta));
            m_inputToolBarView->layoutSubviews();
        }
    }
    // Runs after the resize, so it works with the text view's final frame.
    dismissive->recalcContentSize(m_inputToolBarView->imageViewArray());
    updateSendButton();
}

// ---- Keyboard.

void PQMessagesViewController::keyboardWillShowHide(const KeyboardFrameSource::Frame& frame)
{
    // The keyboard's curve is read but not followed: the view takes its end state at once.
    (void)AnimationOptionsForCurve::animationOptionsForCurve(frame.curve);
    View* root = view();
    // The keyboard frame is given in window coordinates, the bar's in those of the root view.
    const double keyboardTop = root->mapFrom(root->window(), frame.endFrame.topLeft().toPoint()).y();
    const double barHeight = m_inputToolBarView->height();
    // In a view 480 high with the keyboard's top at 264, a 44 point bar goes to 220. When the
    // keyboard leaves towards or past the bottom edge, the second limit holds the bar's top at 436
    // or higher.
    setBarTop(std::min(keyboardTop - barHeight, root->height() - kInputBarHeight));
    // The inset is what the bar and keyboard cover of the table, whose frame does not change: 480
    // - 220 - 44 = 216. With the keyboard gone and a bar of 44 it comes back to 0, and a taller
    // bar leaves its extra height.
    const double bottom = root->height() - m_inputToolBarView->frame().top() - kInputBarHeight;
    m_tableView->setContentInset(QMarginsF(0, 0, 0, bottom));
}

void PQMessagesViewController::setBarTop(double top)
{
    const QRectF bar = m_inputToolBarView->frame();
    m_inputToolBarView->setFrame(QRectF(bar.x(), top, bar.width(), bar.height()));
}

// Follows the moving keyboard with the bar alone; the table's inset is left as
// keyboardWillShowHide set it.
void PQMessagesViewController::keyboardDidScrollToPoint(const QPointF& point)
{
    View* root = view();
    const double y = root->mapFrom(root->window(), point.toPoint()).y();
    setBarTop(y - m_inputToolBarView->height());
}

void PQMessagesViewController::keyboardWillBeDismissed()
{
    // Uses the bar's real height, so a bar that has grown rests on the bottom edge in full.
    setBarTop(view()->height() - m_inputToolBarView->height());
}

void PQMessagesViewController::keyboardWillSnapBackToPoint(const QPointF& point)
{
    keyboardDidScrollToPoint(point);
}

// ---- Bubbles.

void PQMessagesViewController::bubbleViewDidClickImageAtIndex(PQBubbleView*, int index, const FeedbackPictures& pictures)
{
    // The browser works on its own copy of the pictures, so deleting there does not change the
    // message.
    auto* browser = new WZPhotoBrowserVC(pictures);
    browser->setImageIndex(index);
    presentViewController(browser, true);
}

// ---- Appearance.

void PQMessagesViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    scrollToBottomAnimated(false);
    KeyboardFrameSource& source = KeyboardFrameSource::shared();
    // Dropping the old connections first keeps a second appearance without a disappearance in
    // between from handling each signal twice. On the first call they are still empty, and
    // disconnecting them does nothing.
    disconnect(m_willShow);
    disconnect(m_willHide);
    m_willShow = connect(&source, &KeyboardFrameSource::keyboardWillShow, this,
                         [this](const KeyboardFrameSource::Frame& frame) { keyboardWillShowHide(frame); });
    m_willHide = connect(&source, &KeyboardFrameSource::keyboardWillHide, this,
                         [this](const KeyboardFrameSource::Frame& frame) { keyboardWillShowHide(frame); });
}

void PQMessagesViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Focus is given up while the signals are still connected, so a hide signal sent during this
    // call can still lower the bar.
    m_inputToolBarView->resignFirstResponder();
    disconnect(m_willShow);
    disconnect(m_willHide);
}
