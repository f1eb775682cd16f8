#pragma once

#include "kit/IndexPath.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class Button;

// What the chat asks of its owner: the look of each row and the send action. The codes are
// those of the chat view controller (message type, bubble style, avatar style, policies).
class PQMessagesViewDelegate {
public:
    virtual ~PQMessagesViewDelegate() = default;
    // The text is trimmed; the pictures are the input bar's own list, which finishSend empties.
    virtual void sendPressed(Button* sender, const QString& text, std::vector<QImage>& pictures) = 0;
    virtual int messageTypeForRowAtIndexPath(const IndexPath& indexPath) = 0;
    virtual int messageStyleForRowAtIndexPath(const IndexPath& indexPath) = 0;
    virtual int timestampPolicy() = 0;
    virtual int avatarPolicy() = 0;
    virtual int avatarStyle() = 0;
    // Consulted under the "ask per row" timestamp policy; none when the owner does not answer.
    virtual std::optional<bool> hasTimestampForRowAtIndexPath(const IndexPath&) { return std::nullopt; }
};
