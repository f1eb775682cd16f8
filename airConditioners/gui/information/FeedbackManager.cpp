/*
 * Sends the user's suggestions to the cloud service and fetches the conversation and its pictures,
 * reporting outcomes to a weakly held delegate. sendSuggestion blocks until the reply is in, while
 * the fetching methods start asynchronous requests tagged with a command, by which
 * httpRequestDidFinish and httpRequestError route the outcome. Pictures are fetched one at a time:
 * the front of m_picUrlArray is the address being asked for, and advancePictureQueue moves on
 * after a success, a refusal or an error. The mutex guards the delegate pointer.
 */
#include "FeedbackManager.h"

#include "FeedbackManagerDelegate.h"
#include "PictureName.h"
#include "shell/PictureLoader.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "network/XmlDocument.h"
#include "util/Base64.h"
#include "util/Log.h"

#include <QBuffer>

#include <cctype>

namespace {

constexpr const char* kCodeOk = "ERROR_OK";
// A reply consisting of this text is treated like an empty one.
constexpr const char* kNullText = "(null)";
constexpr const char* kReplyKey = "0";  // a single request's reply
constexpr const char* kDateLayout = "yyyy-MM-dd HH:mm:ss";
constexpr int kDateLength = 19;
constexpr int kPictureElements = 9;   // "pic1_url" ... "pic9_url"

// Reads the first error code inside the command's own result element; nullopt means the reply has
// none, which the callers treat as a failure because it differs from kCodeOk.
std::optional<std::string> resultOf(const XmlDocument& document, const char* command)
{
    const auto texts = XmlDocument::ChangeNodeArray(document.nodesForXPath(std::string("//") + command + "_result/error"));
    if (texts.empty())
        return std::nullopt;
    return texts.front();
}

// The integer value of a text as the service's flags are compared: leading blanks, a sign,
// then digits; 0 when there are none.
long long integerValue(const std::string& text)
{
    // " -12x" gives -12: the blank is skipped, the sign noted, and reading stops at the x.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Digits are taken only while the value is below 10^15, so it never exceeds sixteen digits and
    // always fits; later digits are read past without effect.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < 1'000'000'000'000'000LL)  // saturates instead of overflowing
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// Which picture element a child is: 1 to 9, or 0 for any other name.
int pictureElementNumber(const std::string& name)
{
    // "pic3_url" has eight characters with the digit at index 3 and gives 3. "pic10_url" fails on
    // its length and "pic0_url" on the digit range, so both give 0.
    if (name.size() != 8 || name.rfind("pic", 0) != 0 || name.compare(4, 4, "_url") != 0)
        return 0;
    const char digit = name[3];
    return digit >= '1' && digit <= '0' + kPictureElements ? digit - '0' : 0;
}

// Takes the children in document order; where a text element is repeated, the last one wins.
FeedbackMessage messageOf(const XmlElement& node)
{
    FeedbackMessage message;
    std::optional<FeedbackPictures> pictures;
    for (const XmlElement& child : node.nodesForXPath("*")) {
        const std::string name = child.name();
        if (name == "suggestion_id")
            message.suggestionId = child.stringValue();
        else if (name == "message_info")
            message.messageInfo = child.stringValue();
        else if (name == "flag")
            message.messageFlag = child.stringValue();
        else if (name == "createdate")
            message.createDate = FeedbackManager::getDateFromString(child.stringValue());
        else if (const int number = pictureElementNumber(name); number == 1)
            pictures = FeedbackPictures{child.stringValue()};  // a second "pic1_url" starts again
        else if (number > 1 && pictures)
            pictures->push_back(child.stringValue());
    }
    if (pictures)
        message.picArray = std::move(*pictures);
    return message;
}

}  // namespace

std::shared_ptr<FeedbackManager> FeedbackManager::shareManager()
{
    // The instance has to be owned by a shared_ptr, because the requests and the picture loader
    // are given weak_from_this().
    static const std::shared_ptr<FeedbackManager> instance = std::make_shared<FeedbackManager>(Token{});
    return instance;
}

FeedbackManager::FeedbackManager(Token) {}

FeedbackManager::~FeedbackManager() = default;

std::shared_ptr<FeedbackManagerDelegate> FeedbackManager::delegate() const
{
    std::lock_guard lock(m_mutex);
    // Returns an owning pointer, so the delegate lives through the callback. The lock is released
    // on return, which lets a delegate call setDelegate from within its callback without a
    // deadlock.
    return m_delegate.lock();
}

void FeedbackManager::setDelegate(std::weak_ptr<FeedbackManagerDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

// ---- Conversions.

QDateTime FeedbackManager::getDateFromString(const std::string& text)
{
    // A shorter text gives an invalid date instead of a partly read one.
    if (text.size() < std::size_t(kDateLength))
        return {};
    // Only the first 19 characters count, so "2020-01-02 03:04:05.0" is read without its ".0".
    return QDateTime::fromString(QString::fromStdString(text.substr(0, kDateLength)), kDateLayout);
}

std::string FeedbackManager::image2String(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A null image and a failed JPEG encoding both give an empty text, which sendSuggestion still
    // sends as a picture node.
    if (image.isNull() || !image.save(&buffer, "JPEG", kSendJpegQuality))
        return {};
    return Base64::base64Encode(std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
}

QImage FeedbackManager::string2Image(const std::string& text)
{
    return PictureLoader::decodeBase64(text).image;
}

// ---- Sending.

bool FeedbackManager::sendSuggestion(const FeedbackMessage& message)
{
    // Runs the whole exchange on the calling thread and reports the outcome twice, to the delegate
    // and as the return value, with the delegate called first.
    Log::debug("%s start.", __func__);
    FieldMap fields;
    if (const auto user = User::getLoginUser())
        fields.set("session", user->session());
    fields.set("suggestion_content", message.messageInfo);
    if (!message.picArray.empty()) {
        std::vector<FieldValue> nodes;
        // Only entries that hold an actual image are encoded; the others are left out of the
        // request.
        for (const FeedbackPicture& picture : message.picArray)
            if (const auto* image = std::get_if<QImage>(&picture))
                nodes.emplace_back(FieldMap{{"pic_base64", image2String(*image)}});
        fields.set("suggestion_pic_node", std::move(nodes));
    }
    const std::string address = operationAddress(kSendPath);
    const auto reply =
        HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack(kSendCommand, fields, address));
    // No reply, a reply without a result code and any code other than kCodeOk all count as
    // failure.
    const bool succeed = reply && resultOf(XmlDocument::fromText(*reply), kSendCommand) == std::optional<std::string>(kCodeOk);
    if (const auto answer = delegate())
        answer->feedbackManagerSendSuggestionSucceed(*this, succeed);
    Log::debug("%s end.", __func__);
    return succeed;
}

// ---- The conversation.

void FeedbackManager::getFeedbackList()
{
    FieldMap fields;
    // The session field is left out when it would be empty, but the request is still sent.
    if (const auto user = User::getLoginUser(); user && !user->session().empty())
        fields.set("session", user->session());
    const std::string address = operationAddress(kGetFeedbackPath);
    auto request = HttpConnectClass::requestDataWithAsynchronous(
        address, PacketBuilder::getSOAPRequestPack(kGetFeedbackCommand, fields, address), weak_from_this());
    // The reply handlers recognise the request by this command alone; without it the conversation
    // would never reach the delegate.
    if (request)
        request->setCommand(kGetFeedbackCommand);
}

FeedbackManager::Conversation FeedbackManager::parseFeedbackList(const std::string& reply)
{
    const XmlDocument document = XmlDocument::fromText(reply);
    // A refused reply gives a default Conversation, whereas an accepted one without messages gives
    // success with no list, so the delegate can tell the two apart.
    if (resultOf(document, kGetFeedbackCommand) != std::optional<std::string>(kCodeOk))
        return {};
    Conversation conversation{true, std::nullopt};
    const auto lists = document.nodesForXPath("//message_info_list");
    if (lists.empty())
        return conversation;
    std::vector<FeedbackMessage> messages;
    for (const XmlElement& node : lists.front().elementsForName("message_info_node"))
        messages.push_back(messageOf(node));
    if (messages.empty())
        return conversation;
    // Ordering comes before the move, as the vector is handed over to the result afterwards.
    orderConversation(messages);
    conversation.list = std::move(messages);
    return conversation;
}

void FeedbackManager::orderConversation(std::vector<FeedbackMessage>& messages)
{
    // One forward pass compares neighbours with the same suggestion id and puts the lower flag
    // first: flags 1, 0 become 0, 1. Messages with different ids keep their places, and equal
    // flags are not swapped.
    for (std::size_t i = 1; i < messages.size(); ++i)
        if (messages[i].suggestionId == messages[i - 1].suggestionId &&
            integerValue(messages[i].messageFlag) < integerValue(messages[i - 1].messageFlag))
            std::swap(messages[i], messages[i - 1]);
}

void FeedbackManager::answerConversation(const std::optional<std::string>& reply)
{
    Conversation conversation;
    if (reply && !reply->empty() && *reply != kNullText)
        conversation = parseFeedbackList(*reply);
    // The delegate is answered in every case, so an empty reply also ends its wait.
    if (const auto answer = delegate())
        answer->feedbackManagerGetFeedbackSucceed(*this, conversation.succeed, conversation.list);
}

// ---- Pictures.

void FeedbackManager::getSuggestionPicArray(std::vector<std::string> addresses)
{
    // An empty list leaves a queue that is already being worked through untouched.
    if (addresses.empty())
        return;
    // Replaces the queue and asks for its first address only; the others follow from
    // advancePictureQueue.
    m_picUrlArray.assign(std::make_move_iterator(addresses.begin()), std::make_move_iterator(addresses.end()));
    getSuggestionPic(m_picUrlArray.front());
}

void FeedbackManager::getSuggestionPic(const std::string& address)
{
    FieldMap fields;
    if (const auto user = User::getLoginUser())
        fields.set("session", user->session());
    fields.set("pic_url", address);
    const std::string operation = operationAddress(kGetPicturePath);
    auto request = HttpConnectClass::requestDataWithAsynchronous(
        operation, PacketBuilder::getSOAPRequestPack(kGetPictureCommand, fields, operation), weak_from_this());
    if (request) {
        request->setCommand(kGetPictureCommand);
        // The address travels with the request, so that answerPicture can derive the picture's
        // name from it when the reply arrives.
        request->setPicUrl(address);
    }
}

std::vector<std::string> FeedbackManager::picUrlArray() const
{
    return {m_picUrlArray.begin(), m_picUrlArray.end()};
}

std::optional<QByteArray> FeedbackManager::parsePictureReply(const std::string& reply)
{
    const XmlDocument document = XmlDocument::fromText(reply);
    if (resultOf(document, kGetPictureCommand) != std::optional<std::string>(kCodeOk))
        return std::nullopt;
    // An accepted reply without picture data gives an empty array, not nullopt, which is kept for
    // refusals.
    const auto texts = XmlDocument::ChangeNodeArray(document.nodesForXPath("//pic_base64"));
    const std::vector<unsigned char> bytes = texts.empty() ? std::vector<unsigned char>{} : Base64::base64Decode(texts.front());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

void FeedbackManager::answerPicture(const std::string& reply, const std::string& address)
{
    std::optional<QByteArray> bytes = parsePictureReply(reply);
    // A refused picture is passed over without telling the delegate, and the queue goes on.
    if (!bytes) {
        advancePictureQueue();
        return;
    }
    const std::optional<std::string> name = PictureName::ofAddress(address);
    // Decoded on a worker and scaled down to the size it shows at, so that neither the screen
    // nor the cache ever holds more; the next address is asked for once it is in.
    PictureLoader::load(
        std::move(*bytes),
        [weak = weak_from_this(), name](const PictureLoader::Result& result) {
            // The manager may be gone by the time decoding ends; then neither the delegate nor the
            // queue is touched.
            const auto self = weak.lock();
            if (!self)
                return;
            if (const auto answer = self->delegate())
                answer->feedbackManagerGetSuggestionPicSucceed(*self, result.image, name);
            // Advancing comes after the delegate's call, so the next request is not started before
            // this picture has been delivered.
            self->advancePictureQueue();
        },
        kFeedbackPictureShownSide);
}

void FeedbackManager::advancePictureQueue()
{
    // The front is the address just dealt with and has to go before the next is read: from a, b, c
    // the queue becomes b, c and b is asked for. After the last one it is empty and no request
    // follows. The check also covers a picture asked for directly through getSuggestionPic while
    // nothing is queued.
    if (!m_picUrlArray.empty())
        m_picUrlArray.pop_front();
    if (!m_picUrlArray.empty())
        getSuggestionPic(m_picUrlArray.front());
}

// ---- Replies.

void FeedbackManager::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    // A missing entry stays nullopt for the conversation and becomes an empty text for a picture,
    // which is then refused for lack of a result code, so both paths still finish.
    const auto found = data.find(kReplyKey);
    const std::optional<std::string> reply = found == data.end() ? std::nullopt : std::optional(found->second);
    const std::string command = request.command();
    if (command == kGetFeedbackCommand)
        answerConversation(reply);
    else if (command == kGetPictureCommand)
        answerPicture(reply.value_or(std::string()), request.picUrl());
}

void FeedbackManager::httpRequestError(RequestData& request, int code, const std::string&)
{
    const std::string command = request.command();
    Log::warn("FeedbackManager: %s failed with code %d", command.c_str(), code);
    // The conversation's failure is reported with no list, so that the delegate is not left
    // waiting.
    if (command == kGetFeedbackCommand) {
        if (const auto answer = delegate())
            answer->feedbackManagerGetFeedbackSucceed(*this, false, std::nullopt);
    } else if (command == kGetPictureCommand) {
        // A picture that could not be fetched is skipped like a refused one, so the queue goes on.
        advancePictureQueue();
    }
}
