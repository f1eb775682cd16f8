/*
 * Draws one chat message as a bubble with its text, date and tappable picture thumbnails, and
 * computes the space it needs. The static size functions build on one another: a line estimate
 * caps the text size, text size plus picture rows gives the bubble size, and that gives the cell
 * height. Drawing and thumbnail placing repeat the same text measurement, so text and pictures
 * agree without stored geometry. The bubble, text and date are painted in drawRect, while the
 * thumbnails are child views built from the stored pictures, and their taps go to the delegate.
 */
#include "PQBubbleView.h"

#include "FeedbackPictureImage.h"
#include "PQMessagesView.h"
#include "PQMessageInputView.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Screen.h"
#include "kit/TapGestureRecognizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr double kBubbleLeft = 10;
constexpr double kBubbleTop = 25;
constexpr double kBubbleWidth = 300;
constexpr double kTextTop = 40;
constexpr double kDateLeft = 15;
constexpr double kDateWidth = 280;
constexpr double kDateHeight = 14.5;
constexpr int kPhoneCharactersPerLine = 24;
constexpr int kPadCharactersPerLine = 109;
}  // namespace

PQBubbleView::PQBubbleView(const QRectF& frame, int type, int style, QWidget* parent)
    : View(frame, parent), m_type(type), m_style(style)
{
    setObjectName("bubbleView");
    setBackgroundColor(Qt::transparent);
}

// The type picks the bubble picture and also moves the text, because textFrame adds 10 points for
// Outgoing.
void PQBubbleView::setType(int type)
{
    m_type = type;
    setNeedsDisplay();
}

void PQBubbleView::setStyle(int style)
{
    m_style = style;
    setNeedsDisplay();
}

void PQBubbleView::setText(const QString& text)
{
    m_text = text;
    // The pictures stand below the text: a text set after them moves them.
    placeThumbnails();
    setNeedsDisplay();
}

void PQBubbleView::setSelectedToShowCopyMenu(bool selected)
{
    m_selected = selected;
    setNeedsDisplay();
}

void PQBubbleView::setPicArray(const FeedbackPictures& pictures)
{
    m_picArray = pictures;
    setupImages();
}

QFont PQBubbleView::font()
{
    return Fonts::systemFont(16);
}

int PQBubbleView::maxCharactersPerLine()
{
    return Screen::isPad() ? kPadCharactersPerLine : kPhoneCharactersPerLine;
}

// Estimates from the character count alone, ignoring line breaks and letter widths. Empty text
// gives 1, and a line that is exactly full already counts one more: on a phone 23 characters give
// 1 and 24 give 2.
int PQBubbleView::numberOfLinesForMessage(const QString& text)
{
    return int(text.size()) / maxCharactersPerLine() + 1;
}

QSizeF PQBubbleView::textSizeForText(const QString& text)
{
    // The larger of two line estimates sets the height limit for measuring. If it is 2 lines, the
    // limit is 2 * 30 + 50 = 110 points.
    const int lines = std::max(numberOfLinesForMessage(text), PQMessagesView::numberOfLines(text));
    const double maxHeight = lines * PQMessageInputView::textViewLineHeight() + 50;
    const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(0, 0, kTextWidth, maxHeight),
                                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Rounding up keeps the drawing rectangle from being a fraction narrower than the measured
    // text, which could make it wrap differently.
    return QSizeF(std::ceil(std::min(bounds.width(), kTextWidth)), std::ceil(std::min(bounds.height(), maxHeight)));
}

QSizeF PQBubbleView::picSizeForPicArray(const FeedbackPictures& pictures)
{
    if (pictures.empty())
        return {0, 0};
    // Integer division rounded up, so a partly filled row counts in full: 4 pictures give (4 + 3 -
    // 1) / 3 = 2 rows, 190 points high.
    const int rows = int((pictures.size() + kThumbnailsPerRow - 1) / kThumbnailsPerRow);
    return {310, kThumbnailStride * rows};
}

QSizeF PQBubbleView::bubbleSizeForText(const QString& text, const FeedbackPictures& pictures)
{
    const QSizeF textSize = textSizeForText(text);
    return {textSize.width() + 35, textSize.height() + 23 + picSizeForPicArray(pictures).height()};
}

double PQBubbleView::cellHeightForText(const QString& text, const FeedbackPictures& pictures)
{
    return bubbleSizeForText(text, pictures).height() + 29;
}

QRectF PQBubbleView::bubbleFrame() const
{
    const double extra = Screen::isIos7OrLater() ? 31 : 20;
    return {kBubbleLeft, kBubbleTop, kBubbleWidth, bubbleSizeForText(m_text, m_picArray).height() + extra};
}

Image PQBubbleView::bubbleImageForType(int type, int style)
{
    const bool outgoing = type == Outgoing;
    // An unknown type gives an empty image, as an unknown style does below.
    if (type != Outgoing && type != Incoming)
        return {};
    switch (style) {
    case Default: return outgoing ? PQMessagesView::bubbleDefaultOutgoing() : PQMessagesView::bubbleDefaultIncoming();
    case Square: return outgoing ? PQMessagesView::bubbleSquareOutgoing() : PQMessagesView::bubbleSquareIncoming();
    case DefaultGreen:
        return outgoing ? PQMessagesView::bubbleDefaultOutgoingGreen() : PQMessagesView::bubbleDefaultIncomingGreen();
    default: return {};
    }
}

Image PQBubbleView::bubbleImage() const
{
    return bubbleImageForType(m_type, m_style);
}

Image PQBubbleView::bubbleImageHighlighted() const
{
    // Unlike bubbleImageForType, this takes every type other than Incoming as outgoing.
    // DefaultGreen has no selected picture of its own here and shares that of Default.
    const bool outgoing = m_type != Incoming;
    switch (m_style) {
    case Default:
    case DefaultGreen:
        return outgoing ? PQMessagesView::bubbleDefaultOutgoingSelected() : PQMessagesView::bubbleDefaultIncomingSelected();
    case Square:
        return outgoing ? PQMessagesView::bubbleSquareOutgoingSelected() : PQMessagesView::bubbleSquareIncomingSelected();
    default: return {};
    }
}

QString PQBubbleView::dateText() const
{
    return m_createDate.isValid() ? m_createDate.toString(kDateLayout) : QString();
}

QRectF PQBubbleView::textFrame() const
{
    const QSizeF textSize = textSizeForText(m_text);
    // The text starts where the bubble picture's left cap ends, so changing the type or style can
    // shift it.
    const double x = bubbleImage().leftCapWidth() + (m_type == Outgoing ? 10 : 0);
    return {x, kTextTop, textSize.width(), textSize.height()};
}

void PQBubbleView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF bubble = bubbleFrame();
    (m_selected ? bubbleImageHighlighted() : bubbleImage()).draw(painter, bubble);
    painter.setPen(PQMessagesView::darkGrey());
    painter.setFont(font());
    painter.drawText(textFrame(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
    // The bubble begins 25 points down, so a y equal to its height lies 25 points above its bottom
    // edge. That keeps the date in the foot, below the last row of thumbnails.
    if (m_createDate.isValid())
        painter.drawText(QRectF(kDateLeft, bubble.height(), kDateWidth, kDateHeight),
                         Qt::TextWrapAnywhere | Qt::AlignRight | Qt::AlignTop, dateText());
}

void PQBubbleView::setupImages()
{
    for (ImageView* thumbnail : m_thumbnails)
        thumbnail->deleteLater();
    // deleteLater leaves the old views alive until the event loop runs, so they are hidden now to
    // keep them from showing beside the new ones.
    for (ImageView* thumbnail : m_thumbnails)
        thumbnail->hide();
    m_thumbnails.clear();
    for (std::size_t i = 0; i < m_picArray.size(); ++i) {
        // A kept picture still being read shows the placeholder until it is in.
        const Image shown = FeedbackPictureImage::imageOf(m_picArray[i], int(kThumbnailSide), this, [this] { setupImages(); });
        auto* thumbnail = new ImageView(shown, this);
        thumbnail->setObjectName(QString("bubbleThumbnail%1").arg(i));
        // The tag keeps the picture's position, from which placeThumbnails works out the frame
        // again when the text changes.
        thumbnail->setTag(int(i));
        thumbnail->setUserInteractionEnabled(true);
        thumbnail->setContentMode(ImageView::ContentMode::ScaleAspectFit);
        thumbnail->setFrame(thumbnailFrame(int(i)));
        auto* tap = new TapGestureRecognizer([this, index = int(i)](GestureRecognizer*) { handleSingleFingerEvent(index); });
        tap->attachTo(thumbnail);
        thumbnail->show();
        m_thumbnails.append(thumbnail);
    }
}

QRectF PQBubbleView::thumbnailFrame(int index) const
{
    const double textHeight = textSizeForText(m_text).height();
    // The 45 is kTextTop plus a gap of 5. Index 4 falls in column 1 of row 1, so x is 20 + 95 =
    // 115 and y is the text height + 45 + 95.
    return {20 + kThumbnailStride * double(index % kThumbnailsPerRow),
            textHeight + 45 + kThumbnailStride * double(index / kThumbnailsPerRow), kThumbnailSide, kThumbnailSide};
}

void PQBubbleView::placeThumbnails()
{
    for (ImageView* thumbnail : m_thumbnails)
        thumbnail->setFrame(thumbnailFrame(thumbnail->tag()));
}

void PQBubbleView::handleSingleFingerEvent(int index)
{
    if (m_delegate)
        m_delegate->bubbleViewDidClickImageAtIndex(this, index, m_picArray);
}
