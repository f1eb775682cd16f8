#pragma once

#include "kit/Image.h"

#include <QColor>
#include <QPointF>
#include <QString>

class Button;

// What the chat views share: text measures, the send button, and the bubble, bar and avatar
// pictures (stretchable by their caps).
class PQMessagesView {
public:
    PQMessagesView() = delete;

    // ---- Text.
    // Without leading and trailing white space and line breaks.
    static QString trimWhitespace(const QString& text);
    // Parts separated by "\n", plus one: a text without a line break counts 2.
    static int numberOfLines(const QString& text);

    // ---- Colours: the chat's greys, a third and two thirds of white. Qt's own dark grey is
    // half of white, which left grey text on the chat's grey ground and on its light bubbles
    // too faint to read.
    static QColor darkGrey() { return QColor(85, 85, 85); }
    static QColor lightGrey() { return QColor(170, 170, 170); }

    // ---- The send button: "发送" on its picture, black, light grey while disabled.
    static Button* defaultSendButton();

    // ---- Pictures. Caps are given as (top, left, bottom, right); our images
    // stretch one column and one row after the left and top caps, so those two are what count.
    static Image inputBar();
    static Image inputField();
    static Image bubbleDefaultIncoming();
    static Image bubbleDefaultIncomingSelected();
    static Image bubbleDefaultIncomingGreen();
    static Image bubbleSquareIncoming();
    static Image bubbleSquareIncomingSelected();
    static Image bubbleDefaultOutgoing();
    static Image bubbleDefaultOutgoingSelected();
    static Image bubbleDefaultOutgoingGreen();
    static Image bubbleSquareOutgoing();
    static Image bubbleSquareOutgoingSelected();

    // ---- Avatars: the picture in a circle or square of the diameter, on a canvas 15 % larger,
    // with a grey outline and a soft shadow.
    static Image circleImageWithSize(const Image& image, double diameter);
    static Image squareImageWithSize(const Image& image, double size);
    static Image imageAsCircle(const Image& image, bool circle, double diameter, const QColor& borderColor,
                               double borderWidth, const QPointF& shadowOffset);
};
