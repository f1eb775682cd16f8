#pragma once

#include "HelpMsgFields.h"

#include <optional>
#include <string>
#include <vector>

class HelpMsgTble;

// An information message as the message centre shows it; the class operations work for
// the logged-in account.
class HelpMsg : public HelpMsgFields {
public:
    // The side, in points, every icon of a message's page shows at.
    static constexpr int kIconSide = 16;

    HelpMsg() = default;
    explicit HelpMsg(const HelpMsgTble& row);

    // The logged-in account's messages; nullopt without a login, for the demo account
    // or when there is none.
    static std::optional<std::vector<HelpMsg>> getAllHelpMsgs();
    // The account whose messages those are: nullopt without a login and for the demo account.
    static std::optional<std::string> listedAccount();
    // Stores a raw text for the logged-in account.
    static bool SavePushMsg(const std::string& text);

    void setMsgRead();
    bool delMsg();
    // The content without its image markers ("{name}").
    std::string messageContentDescription() const;
    // The content as a small page, the k-th marker replaced by the k-th icon (kIconSide square).
    std::string htmlString() const;
};
