/*
 * Plain value holder whose setters store what they are given without checks, so the rules for the
 * values lie with the code that fills and reads them.
 */
#pragma once

#include <string>

// The fields of an information message, shared by the stored row and the message-centre form.
class HelpMsgFields {
public:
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

protected:
    std::string m_msgCode;
    // Stays empty when the stored text has no comma to split at.
    std::string m_msgTitle;
    // May contain "{name}" markers, which HelpMsg removes or replaces by icons.
    std::string m_msgContent;
    std::string m_userid;
    std::string m_reporttime;
    // A message counts as unread until a row or a caller says otherwise.
    bool m_readSts = false;
    // Icon names separated by ';', matched to the content's markers by position.
    std::string m_icon;
};
