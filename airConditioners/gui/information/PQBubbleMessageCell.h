#pragma once

#include "FeedbackPicture.h"

#include "kit/Image.h"
#include "kit/TableViewCell.h"

#include <QDateTime>

class ImageView;
class Label;
class LongPressGestureRecognizer;
class PQBubbleView;

// One row of the chat: the sender label (rows with a timestamp), the avatar (when its style
// is not "none") and the bubble. A long press offers Copy of the message text.
class PQBubbleMessageCell : public TableViewCell {
    Q_OBJECT
public:
    enum AvatarStyle { Circle = 0, Square = 1, None = 2 };
    static constexpr double kAvatarSize = 50;
    static constexpr const char* kOwnSender = "我的意见";
    static constexpr const char* kServiceSender = "诺沃反馈";

    PQBubbleMessageCell(int type, int bubbleStyle, int avatarStyle, bool hasTimestamp, const QString& reuseIdentifier);
    ~PQBubbleMessageCell() override;

    PQBubbleView* bubbleView() const { return m_bubbleView; }
    Label* senderLabel() const { return m_senderLabel; }
    ImageView* avatarImageView() const { return m_avatarImageView; }
    int avatarImageStyle() const { return m_avatarStyle; }

    void setMessage(const QString& text);
    void setTimestamp(const QDateTime& date);
    void setPicArray(const FeedbackPictures& pictures);
    void setSenderText(int type);
    void setAvatarImage(const Image& image);
    void setCellBackgroundColor(const QColor& color);

    static double neededHeightForText(const QString& text, const FeedbackPictures& pictures, bool timestamp, bool avatar);

    bool isFirstResponder() const { return m_firstResponder; }
    // The Copy command: exactly the message text onto the system clipboard.
    void copy();
    void handleLongPress(GestureRecognizer* recognizer);

    void layoutSubviews() override;

protected:
    // Presses pass through to the table, so a drag on a row scrolls it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void configure(int type, int bubbleStyle, int avatarStyle, bool timestamp);
    void handleMenuWillShow();
    void handleMenuWillHide();
    void resignFirstResponder();

    PQBubbleView* m_bubbleView = nullptr;
    Label* m_senderLabel = nullptr;
    ImageView* m_avatarImageView = nullptr;
    int m_type = 0;
    int m_avatarStyle = None;
    bool m_firstResponder = false;
    QMetaObject::Connection m_willShow;
    QMetaObject::Connection m_willHide;
};
