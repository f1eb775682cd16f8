/*
 * Shows one chat message as a bubble, with an avatar and a sender line if asked for at
 * construction, and offers to copy its text on a long press. configure creates the child views and
 * layoutSubviews places them again from the content view's size, while the setters mostly pass
 * their values on to the bubble. A long press leads through handleLongPress to the shared menu,
 * whose show and hide signals mark and unmark the bubble. m_firstResponder is set from the press
 * until the copy or the hiding of the menu.
 */
#include "PQBubbleMessageCell.h"

#include "PQBubbleView.h"
#include "PQMessagesView.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/LongPressGestureRecognizer.h"
#include "kit/MenuController.h"

#include <QMouseEvent>

namespace {
constexpr std::chrono::milliseconds kMinimumPress{400};
constexpr double kSenderHeight = 33;
// The bubble's left edge beside an avatar.
constexpr double kOutgoingBubbleX = 4;
constexpr double kIncomingBubbleX = 46;
}  // namespace

PQBubbleMessageCell::PQBubbleMessageCell(int type, int bubbleStyle, int avatarStyle, bool hasTimestamp,
                                         const QString& reuseIdentifier)
    : TableViewCell(Style::Default, reuseIdentifier)
{
    setObjectName("bubbleMessageCell");
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    textLabel()->setText({});
    textLabel()->setHidden(true);
    auto* longPress = new LongPressGestureRecognizer([this](GestureRecognizer* g) { handleLongPress(g); });
    longPress->setMinimumPressDuration(kMinimumPress);
    longPress->attachTo(this);
    // Kept because setAvatarImage needs the style later to choose the picture's shape.
    m_avatarStyle = avatarStyle;
    configure(type, bubbleStyle, avatarStyle, hasTimestamp);
}

PQBubbleMessageCell::~PQBubbleMessageCell()
{
    // Cuts the shared menu's signals before the cell's members go; Qt itself would do so only in
    // the QObject destructor. A handle that is empty or already cut does no harm.
    disconnect(m_willShow);
    disconnect(m_willHide);
}

void PQBubbleMessageCell::configure(int type, int bubbleStyle, int avatarStyle, bool timestamp)
{
    m_type = type;
    View* content = contentView();
    const bool hasAvatar = avatarStyle != None;
    if (hasAvatar) {
        m_avatarImageView = new ImageView(content);
        m_avatarImageView->setObjectName("avatarImageView");
    }
    const double x = !hasAvatar ? 0 : (type == 1 ? kOutgoingBubbleX : kIncomingBubbleX);
    m_bubbleView = new PQBubbleView(QRectF(x, 0, content->width(), content->height()), type, bubbleStyle, content);
    // Puts the bubble beneath its siblings, so that it does not cover the avatar.
    m_bubbleView->lower();
    // The flag decides only whether there is a sender line. The date itself goes to the bubble
    // through setTimestamp.
    if (timestamp) {
        m_senderLabel = new Label(QRectF(10, 0, width() - 20, kSenderHeight), content);
        m_senderLabel->setObjectName("senderLabel");
        m_senderLabel->setTextAlignment(type == 1 ? Qt::AlignRight : Qt::AlignLeft);
        m_senderLabel->setTextColor(Qt::white);
        m_senderLabel->setFont(Fonts::boldSystemFont(17));
        m_senderLabel->raise();
    }
}

void PQBubbleMessageCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    View* content = contentView();
    const bool hasAvatar = m_avatarImageView != nullptr;
    // The same choice of left edge as in configure; the two must change together, or the bubble
    // jumps at the first layout.
    const double x = !hasAvatar ? 0 : (m_type == 1 ? kOutgoingBubbleX : kIncomingBubbleX);
    m_bubbleView->setFrame(QRectF(x, 0, content->width(), content->height()));
    // The avatar sits at the bottom of the cell, at the right edge for type 1 and at the left for
    // other types.
    if (m_avatarImageView)
        m_avatarImageView->setFrame(QRectF(m_type == 1 ? content->width() - kAvatarSize : 0.5,
                                           content->height() - kAvatarSize, kAvatarSize, kAvatarSize));
    if (m_senderLabel)
        m_senderLabel->setFrame(QRectF(10, 0, content->width() - 20, kSenderHeight));
}

void PQBubbleMessageCell::setMessage(const QString& text)
{
    m_bubbleView->setText(text);
}

void PQBubbleMessageCell::setTimestamp(const QDateTime& date)
{
    m_bubbleView->setCreateDate(date);
}

void PQBubbleMessageCell::setPicArray(const FeedbackPictures& pictures)
{
    m_bubbleView->setPicArray(pictures);
}

void PQBubbleMessageCell::setSenderText(int type)
{
    // A cell built without the timestamp flag has no label, and the call then does nothing.
    if (m_senderLabel)
        m_senderLabel->setText(QString::fromUtf8(type == 1 ? kOwnSender : kServiceSender));
}

void PQBubbleMessageCell::setAvatarImage(const Image& image)
{
    if (!m_avatarImageView)
        return;
    // Any style other than these two leaves the image view without a new picture.
    if (m_avatarStyle == Square)
        m_avatarImageView->setImage(PQMessagesView::squareImageWithSize(image, kAvatarSize));
    else if (m_avatarStyle == Circle)
        m_avatarImageView->setImage(PQMessagesView::circleImageWithSize(image, kAvatarSize));
}

void PQBubbleMessageCell::setCellBackgroundColor(const QColor& color)
{
    setBackgroundColor(color);
    contentView()->setBackgroundColor(color);
    m_bubbleView->setBackgroundColor(color);
}

double PQBubbleMessageCell::neededHeightForText(const QString& text, const FeedbackPictures& pictures, bool, bool)
{
    const double height = PQBubbleView::cellHeightForText(text, pictures);
    // Adds 25 to the bubble's height, so 60 gives 85; a height of zero or less still gives a row
    // of 25. The two flags have no influence.
    return height > 0 ? height + 25 : 25;
}

void PQBubbleMessageCell::mousePressEvent(QMouseEvent* event)
{
    // An ignored press travels on to the parent widget, so the cell does not swallow it.
    event->ignore();
}

void PQBubbleMessageCell::handleLongPress(GestureRecognizer* recognizer)
{
    // Only the start of a press opens the menu, and a further press is dropped while the cell
    // still holds the responder flag.
    if (recognizer->state() != GestureRecognizer::State::Began || m_firstResponder)
        return;
    m_firstResponder = true;
    MenuController& menu = MenuController::sharedMenuController();
    // The bubble's frame is in the bubble view's coordinates and is moved into the cell's, which
    // the menu is given as its reference. The adjustment takes 4 off the top and bottom, so a
    // bubble 40 high gives a target 32 high.
    const QRectF bubble = m_bubbleView->bubbleFrame().translated(m_bubbleView->mapTo(this, QPoint(0, 0)));
    menu.setTargetRect(bubble.adjusted(0, 4, 0, -4), this);
    // The menu is shared and can outlive this cell; the QPointer turns null when the cell is
    // destroyed, and the action then does nothing.
    menu.setCopyAction([cell = QPointer(this)] {
        if (cell)
            cell->copy();
    });
    disconnect(m_willShow);
    // Connected before the menu is asked to show, so that its signal is not missed. The earlier
    // connection is dropped first, or the handler would run twice.
    m_willShow = connect(&menu, &MenuController::menuWillShow, this, [this] { handleMenuWillShow(); });
    menu.setMenuVisible(true, true);
}

void PQBubbleMessageCell::handleMenuWillShow()
{
    // Used once per press: the menu serves other cells too, and a connection left in place would
    // mark this bubble when the menu opens for another.
    disconnect(m_willShow);
    disconnect(m_willHide);
    m_willHide = connect(&MenuController::sharedMenuController(), &MenuController::menuWillHide, this,
                         [this] { handleMenuWillHide(); });
    m_bubbleView->setSelectedToShowCopyMenu(true);
}

void PQBubbleMessageCell::handleMenuWillHide()
{
    disconnect(m_willHide);
    m_bubbleView->setSelectedToShowCopyMenu(false);
    // Clears the flag when the menu closes without a copy, or the cell would ignore later long
    // presses.
    resignFirstResponder();
}

void PQBubbleMessageCell::copy()
{
    MenuController::copyToClipboard(m_bubbleView->text());
    resignFirstResponder();
}

void PQBubbleMessageCell::resignFirstResponder()
{
    m_firstResponder = false;
}
