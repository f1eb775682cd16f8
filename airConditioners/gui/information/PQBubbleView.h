#pragma once

#include "FeedbackPicture.h"

#include "kit/Image.h"
#include "kit/View.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QSizeF>

class ImageView;
class PQBubbleView;

class PQBubbleViewDelegate {
public:
    virtual ~PQBubbleViewDelegate() = default;
    // The index of the tapped picture and all the bubble's pictures.
    virtual void bubbleViewDidClickImageAtIndex(PQBubbleView* bubbleView, int index, const FeedbackPictures& pictures) {}
};

// The bubble of one chat message: the bubble picture, the text, the date inside the bubble's
// foot, and the pictures as 90-point thumbnails in rows of three below the text.
class PQBubbleView : public View {
    Q_OBJECT
public:
    enum Type { Incoming = 0, Outgoing = 1 };
    enum Style { Default = 0, Square = 1, DefaultGreen = 2 };
    static constexpr double kThumbnailSide = 90;
    static constexpr double kThumbnailStride = 95;
    static constexpr int kThumbnailsPerRow = 3;
    static constexpr double kTextWidth = 280;
    static constexpr const char* kDateLayout = "yyyy/MM/dd  HH:mm";

    PQBubbleView(const QRectF& frame, int type, int style, QWidget* parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    int style() const { return m_style; }
    void setStyle(int style);
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool selectedToShowCopyMenu() const { return m_selected; }
    void setSelectedToShowCopyMenu(bool selected);
    QDateTime createDate() const { return m_createDate; }
    void setCreateDate(const QDateTime& date) { m_createDate = date; }
    const FeedbackPictures& picArray() const { return m_picArray; }
    // Stores the pictures and shows their thumbnails.
    void setPicArray(const FeedbackPictures& pictures);
    PQBubbleViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PQBubbleViewDelegate* delegate) { m_delegate = delegate; }
    const QList<ImageView*>& thumbnails() const { return m_thumbnails; }

    QRectF bubbleFrame() const;
    Image bubbleImage() const;
    Image bubbleImageHighlighted() const;
    QString dateText() const;
    // The message text's rectangle within the bubble view.
    QRectF textFrame() const;

    static Image bubbleImageForType(int type, int style);
    static QFont font();
    static int maxCharactersPerLine();
    static int numberOfLinesForMessage(const QString& text);
    static QSizeF textSizeForText(const QString& text);
    static QSizeF picSizeForPicArray(const FeedbackPictures& pictures);
    static QSizeF bubbleSizeForText(const QString& text, const FeedbackPictures& pictures);
    static double cellHeightForText(const QString& text, const FeedbackPictures& pictures);

    // Builds the thumbnails again (a picture may have arrived in the cache).
    void setupImages();

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    // Where thumbnail i stands: below the text, in rows of three.
    QRectF thumbnailFrame(int index) const;
    // Puts the thumbnails below the text they belong to, once the text is known.
    void placeThumbnails();
    void handleSingleFingerEvent(int index);

    int m_type;
    int m_style;
    QString m_text;
    bool m_selected = false;
    QDateTime m_createDate;
    FeedbackPictures m_picArray;
    PQBubbleViewDelegate* m_delegate = nullptr;
    QList<ImageView*> m_thumbnails;
};
