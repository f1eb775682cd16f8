#pragma once

#include "FeedbackPicture.h"

#include <QDateTime>

#include <string>

// One message of the feedback conversation, in either direction.
struct FeedbackMessage {
    static constexpr const char* kOwnFlag = "1";

    std::string suggestionId;  // the suggestion the message belongs to (received messages)
    std::string messageInfo;   // the text
    std::string messageFlag;   // "1": the user's own; anything else: the service's
    QDateTime createDate;      // invalid when the service gave none
    // Received: up to nine picture addresses; being sent: the picked images. Empty when none.
    FeedbackPictures picArray;

    bool isOwn() const { return messageFlag == kOwnFlag; }
};
