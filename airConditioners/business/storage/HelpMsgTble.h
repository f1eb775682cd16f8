#pragma once

#include <optional>
#include <string>
#include <vector>

// Information messages of each account in the table "HelpMsgTbl". An instance is one
// row; the operations are class operations.
class HelpMsgTble {
public:
    static constexpr const char* kDefaultIcon = "icon";

    static std::optional<std::vector<HelpMsgTble>> getAllMsgInfos(const std::string& user);
    static bool setRead(const std::string& msgId, const std::string& user);
    static bool delAlarmInfo(const std::string& msgId, const std::string& user);
    static bool addAlarmInfo(const std::string& text, const std::string& user);
    static bool addAlarmInfo(const std::string& text, const std::string& receivedAt, const std::string& user);
    // An empty icon stores "icon"; an empty id stores a generated one.
    static bool addContent(const std::string& text, const std::string& icon, const std::string& user,
                           const std::string& msgId);
    // A message id in the form "yyyyMMddHHmmssSSS" (local time). Ids of one process are
    // all different, however fast they are asked for.
    static std::string newMessageId();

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
