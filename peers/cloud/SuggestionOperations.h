#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The feedback operations of the stand-in ("suggestion/..."): a conversation per account.
// A sent suggestion is stored with its text and its pictures, each "pic_base64" decoded and
// kept under a new picture address; the conversation lists every message with the
// addresses of its pictures; a picture is answered as Base64 by its address.
//
// Refusals: an unknown session gives "ERROR_SESSION_VOID"; a picture text that is not Base64
// "ERROR_PARAM"; an unknown picture address "ERROR_SERVER".
class SuggestionOperations {
public:
    struct Message {
        std::string suggestionId;
        std::string info;
        std::string flag;         // "1": the user's own
        std::string createdate;   // "yyyy-MM-dd HH:mm:ss", as the service writes it
        std::vector<std::string> picUrls;  // written as "pic1_url", "pic2_url", ...
    };
    // One suggestion as it reached the stand-in.
    struct Sent {
        std::string user;
        std::string text;
        std::vector<std::string> pictures;  // the decoded bytes, in request order
    };

    static constexpr const char* kSendPath = "suggestion/send_suggestion";
    static constexpr const char* kGetFeedbackPath = "suggestion/get_feedback";
    static constexpr const char* kGetPicturePath = "suggestion/get_suggestion_pic";
    // Picture addresses: this prefix of 11 characters, then a name of 21 ("fb", 15 digits, ".jpg").
    static constexpr const char* kPictureAddressPrefix = "http://cdn/";

    // Registers the operations; the destructor removes them. The account operations must
    // outlive this object.
    SuggestionOperations(CloudStandin& standin, const AccountOperations& accounts);
    ~SuggestionOperations();
    SuggestionOperations(const SuggestionOperations&) = delete;
    SuggestionOperations& operator=(const SuggestionOperations&) = delete;

    // The account's conversation in the order "get_feedback" lists it; a test may set any
    // order, flags and addresses.
    void setConversation(const std::string& user, std::vector<Message> messages);
    void addMessage(const std::string& user, Message message);
    std::vector<Message> conversation(const std::string& user) const;
    // Keeps the picture bytes under the address; returns the address.
    std::string addPicture(const std::string& address, std::string bytes);
    // A new address of the usual form for the bytes.
    std::string addPicture(std::string bytes);
    std::optional<std::string> picture(const std::string& address) const;
    std::vector<Sent> sent() const;
    // How often a picture address was asked for.
    int pictureRequests(const std::string& address) const;
    // Every request for the address is answered by closing the connection (a transport failure).
    void dropRequestsFor(const std::string& address);

    // Strict Base64 (blanks and line breaks allowed between groups); none when not Base64.
    static std::optional<std::string> decodeBase64(const std::string& text);
    static std::string encodeBase64(const std::string& bytes);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
