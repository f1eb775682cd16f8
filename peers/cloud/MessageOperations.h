#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// "message/get_message/" of the stand-in: a pushed message by its id, its fields as children
// of the reply's root element. Any field may be left out of the reply.
class MessageOperations {
public:
    struct StoredMessage {
        std::optional<std::string> id;
        std::optional<std::string> type;
        std::optional<std::string> viewtype;
        std::optional<std::string> title;
        std::optional<std::string> content;
        std::optional<std::string> icon;
        std::optional<std::string> showType;  // "show_type"
    };

    static constexpr const char* kPath = "message/get_message/";

    MessageOperations(CloudStandin& standin, AccountOperations& accounts);
    ~MessageOperations();
    MessageOperations(const MessageOperations&) = delete;
    MessageOperations& operator=(const MessageOperations&) = delete;

    // The message answered for the id the request names.
    void setMessage(const std::string& messageId, StoredMessage message);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
