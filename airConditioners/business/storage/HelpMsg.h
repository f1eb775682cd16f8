#pragma once

#include <optional>
#include <string>
#include <vector>

class HelpMsgTble;

// An information message as the message centre shows it; the class operations work for
// the logged-in account.
class HelpMsg {
public:

    HelpMsg() = default;
    explicit HelpMsg(const HelpMsgTble& row);

    // The logged-in account's messages; nullopt without a login, for the demo account
    // or when there is none.
    static std::optional<std::vector<HelpMsg>> getAllHelpMsgs();
    // Stores a raw text for the logged-in account.
    static bool SavePushMsg(const std::string& text);

    void setMsgRead();
    bool delMsg();
    // The content without its image markers ("{name}").
    std::string messageContentDescription() const;
    // The content as a small page, the k-th marker replaced by the k-th icon.
    std::string htmlString() const;

    const std::string& msgCode() const { return m_msgCode; }
    void setMsgCode(const std::string& value) { m_msgCode = value; }
    const std::string& msgTitle() const { return m_msgTitle; }
    void setMsgTitle(const std::string& value) { m_msgTitle = value; }
    const std::string& msgContent() const { return m_msgContent; }
    void setMsgContent(const std::string& value) { m_msgContent = value; }
    const std::string& userid() const { return m_userid; }
    void setUserid(const std::string& value) { m_userid = value; }
    const std::string& reporttime() const { return m_reporttime; }
    void setReporttime(const std::string& value) { m_reporttime = value; }
    bool readSts() const { return m_readSts; }
    void setReadSts(bool value) { m_readSts = value; }
    const std::string& icon() const { return m_icon; }
    void setIcon(const std::string& value) { m_icon = value; }

private:
    std::string m_msgCode;
    std::string m_msgTitle;
    std::string m_msgContent;
    std::string m_userid;
    std::string m_reporttime;
    bool m_readSts = false;
    std::string m_icon;
};
