#pragma once

#include "FeedbackMessage.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

class FeedbackManager;

// Hears the answers of the feedback operations. Every operation is optional: the defaults
// drop the answer. The conversation and the pictures arrive on the main thread; a send's
// answer arrives on the thread that sent, before the send returns.
class FeedbackManagerDelegate {
public:
    virtual ~FeedbackManagerDelegate() = default;

    virtual void feedbackManagerSendSuggestionSucceed(FeedbackManager& manager, bool succeed) {}
    // The messages in conversation order; none on failure or when the conversation is empty.
    virtual void feedbackManagerGetFeedbackSucceed(FeedbackManager& manager, bool succeed,
                                                   const std::optional<std::vector<FeedbackMessage>>& list) {}
    // The picture (null when the answer held none) and its cache name (none for a short address).
    virtual void feedbackManagerGetSuggestionPicSucceed(FeedbackManager& manager, const QImage& picture,
                                                        const std::optional<std::string>& picName) {}
};
