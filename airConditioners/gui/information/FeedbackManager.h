#pragma once

#include "FeedbackMessage.h"
#include "network/httpRequestDelegate.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FeedbackManagerDelegate;

// The one client of the service's feedback operations: send a suggestion with pictures,
// fetch the conversation, fetch its pictures one at a time. One instance for the process.
class FeedbackManager : public httpRequestDelegate, public std::enable_shared_from_this<FeedbackManager> {
public:
    // Request tags, also the request elements.
    static constexpr const char* kSendCommand = "send_suggestion";
    static constexpr const char* kGetFeedbackCommand = "get_feedback";
    static constexpr const char* kGetPictureCommand = "get_suggestion_pic";
    static constexpr const char* kSendPath = "suggestion/send_suggestion";
    static constexpr const char* kGetFeedbackPath = "suggestion/get_feedback";
    static constexpr const char* kGetPicturePath = "suggestion/get_suggestion_pic";
    // Quality of the pictures sent, on Qt's 1 to 100 scale (the lowest the encoder offers).
    static constexpr int kSendJpegQuality = 1;

    static std::shared_ptr<FeedbackManager> shareManager();

    ~FeedbackManager() override;
    FeedbackManager(const FeedbackManager&) = delete;
    FeedbackManager& operator=(const FeedbackManager&) = delete;

    std::shared_ptr<FeedbackManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<FeedbackManagerDelegate> delegate);

    // Sends the message's text and pictures and waits for the answer, which the delegate hears
    // on this thread before the call returns (and which is returned). Worker threads only.
    bool sendSuggestion(const FeedbackMessage& message);
    // Starts fetching the conversation; the delegate hears the answer on the main thread.
    void getFeedbackList();
    // The addresses become the queue of pictures to fetch, one at a time, in order. An empty
    // list does nothing.
    void getSuggestionPicArray(std::vector<std::string> addresses);
    void getSuggestionPic(const std::string& address);
    std::vector<std::string> picUrlArray() const;

    // "yyyy-MM-dd HH:mm:ss" from the first 19 characters, local time; invalid when shorter.
    static QDateTime getDateFromString(const std::string& text);
    // JPEG at the lowest quality, as Base64.
    static std::string image2String(const QImage& image);
    // Through the safe picture loader; null when the text holds no picture.
    static QImage string2Image(const std::string& text);

    // Reads a "get_feedback" reply. Whether the service answered "ERROR_OK", and the messages
    // in conversation order (none when there are none).
    struct Conversation {
        bool succeed = false;
        std::optional<std::vector<FeedbackMessage>> list;
    };
    static Conversation parseFeedbackList(const std::string& reply);
    // The service's own single ordering pass: within one suggestion a message with a smaller
    // flag changes places with the message before it. One pass, not a sort.
    static void orderConversation(std::vector<FeedbackMessage>& messages);
    // Reads a "get_suggestion_pic" reply: the picture's encoded bytes (empty when the reply
    // holds none), or nothing when the service did not answer "ERROR_OK".
    static std::optional<QByteArray> parsePictureReply(const std::string& reply);

    // ---- httpRequestDelegate.
    void httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data) override;
    void httpRequestError(RequestData& request, int code, const std::string& description) override;

private:
    struct Token {};

public:
    explicit FeedbackManager(Token);

private:
    void answerConversation(const std::optional<std::string>& reply);
    void answerPicture(const std::string& reply, const std::string& address);
    // Drops the queue's first address and fetches the next one, after any answer.
    void advancePictureQueue();

    mutable std::mutex m_mutex;  // guards the delegate: a send answers on a worker
    std::weak_ptr<FeedbackManagerDelegate> m_delegate;
    std::deque<std::string> m_picUrlArray;  // main thread only
};
