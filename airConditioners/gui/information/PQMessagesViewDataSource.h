#pragma once

#include "FeedbackPicture.h"

#include "kit/Image.h"
#include "kit/IndexPath.h"

#include <QDateTime>
#include <QString>

// Where the chat's rows come from.
class PQMessagesViewDataSource {
public:
    virtual ~PQMessagesViewDataSource() = default;
    virtual QString textForRowAtIndexPath(const IndexPath& indexPath) = 0;
    virtual QDateTime timestampForRowAtIndexPath(const IndexPath& indexPath) = 0;
    // Images or picture addresses; empty when the message has none.
    virtual FeedbackPictures picArrayForRowAtIndexPath(const IndexPath& indexPath) = 0;
    virtual Image avatarImageForIncomingMessage() = 0;
    virtual Image avatarImageForOutgoingMessage() = 0;
};
