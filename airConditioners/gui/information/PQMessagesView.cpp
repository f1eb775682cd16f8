/*
 * Gives the chat views their shared look: text helpers, a ready-styled send button, stretchable
 * bar and bubble pictures, and framed avatars. Everything is static and keeps no state, so calls
 * may come in any order. The bar and bubble pictures go through one helper that fixes their caps,
 * and both avatar makers go through one drawing routine that differs only in its outline.
 */
#include "PQMessagesView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/Screen.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Callers give the caps as top, left, while stretchable takes left, top; the swap happens here and
// nowhere else.
Image capped(const char* name, int top, int left)
{
    return Image::named(name).stretchable(left, top);
}

}  // namespace

QString PQMessagesView::trimWhitespace(const QString& text)
{
    return text.trimmed();
}

int PQMessagesView::numberOfLines(const QString& text)
{
    return int(text.count('\n')) + 2;
}

// The button comes back without a parent or a frame; the caller places it and hands it to a view.
Button* PQMessagesView::defaultSendButton()
{
    auto* button = new Button();
    button->setObjectName("sendButton");
    button->setBackgroundImage(Image::named("btn_send_nor"));
    button->setTitle(QString::fromUtf8("发送"));
    button->setTitleColor(Qt::black);
    button->setTitleColor(Qt::lightGray, Control::Disabled);
    button->titleLabel()->setFont(Fonts::boldSystemFont(15));
    return button;
}

Image PQMessagesView::inputBar() { return capped("input-bar", 19, 3); }
Image PQMessagesView::inputField() { return capped("input-field", 20, 12); }
Image PQMessagesView::bubbleDefaultIncoming() { return capped("bubble-default-incoming", 15, 20); }
Image PQMessagesView::bubbleDefaultIncomingSelected() { return capped("bubble-default-incoming-selected", 15, 20); }
Image PQMessagesView::bubbleDefaultIncomingGreen() { return capped("bubble-default-incoming-green", 15, 20); }
Image PQMessagesView::bubbleSquareIncoming() { return capped("bubble-square-incoming", 15, 23); }
Image PQMessagesView::bubbleSquareIncomingSelected() { return capped("bubble-square-incoming-selected", 15, 23); }
Image PQMessagesView::bubbleDefaultOutgoing() { return capped("bubble-default-outgoing", 15, 20); }
Image PQMessagesView::bubbleDefaultOutgoingSelected() { return capped("bubble-default-outgoing-selected", 15, 20); }
Image PQMessagesView::bubbleDefaultOutgoingGreen() { return capped("bubble-default-outgoing-green", 15, 20); }
Image PQMessagesView::bubbleSquareOutgoing() { return capped("bubble-square-outgoing", 15, 10); }
Image PQMessagesView::bubbleSquareOutgoingSelected() { return capped("bubble-square-outgoing-selected", 15, 10); }

Image PQMessagesView::circleImageWithSize(const Image& image, double diameter)
{
    return imageAsCircle(image, true, diameter, QColor::fromHsvF(0, 0, 0.8, 1), 1, QPointF(0, 1));
}

Image PQMessagesView::squareImageWithSize(const Image& image, double size)
{
    return imageAsCircle(image, false, size, QColor::fromHsvF(0, 0, 0.8, 1), 1, QPointF(0, 1));
}

Image PQMessagesView::imageAsCircle(const Image& image, bool circle, double diameter, const QColor& borderColor,
                                    double borderWidth, const QPointF& shadowOffset)
{
    // The margin is taken off the outline and added to the canvas, so the outline stays centred. A
    // diameter of 40 gives an inset of 6, a canvas of 46 and an outline from 6 to 40, so the
    // picture itself is 34 wide.
    const double inset = 0.15 * diameter;
    const double side = diameter + inset;
    QPixmap canvas(QSizeF(side, side).toSize());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline(inset, inset, diameter - inset, diameter - inset);
    QPainterPath shape;
    if (circle)
        shape.addEllipse(outline);
    else
        shape.addRect(outline);
    // A zero offset means no shadow at all.
    if (!shadowOffset.isNull()) {
        // A soft shadow under the outline only (three spreads of black at low alpha).
        for (int spread = 3; spread >= 1; --spread) {
            // The strokes are 6, 4 and 2 wide, each with alpha 38, so they overlap and darken
            // towards the outline.
            painter.setPen(QPen(QColor(0, 0, 0, int(0.45 * 255 / 3)), spread * 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape.translated(shadowOffset));
        }
    }
    painter.setPen(QPen(borderColor, borderWidth));
    // The shape is also filled with the border colour, which shows through transparent parts of
    // the picture.
    painter.setBrush(borderColor);
    painter.drawPath(shape);
    // The clip is set only after shadow and border are drawn, otherwise it would cut off the parts
    // of them outside the circle.
    if (circle)
        painter.setClipPath(shape);
    image.draw(painter, outline);
    // Painting has to end before the canvas is copied into the result.
    painter.end();
    return Image(canvas, image.name());
}
