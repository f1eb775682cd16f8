/*
 * Edits a command's text and chooses serial numbers by code. Keep-alives and status queries share
 * one reserved number, so an answer's number alone cannot tell them apart.
 */
#include "Instructor.h"

#include "CommandText.h"
#include "protocol/SerialNumbers.h"
#include "util/Log.h"

Instructor::Instructor(std::string text, int32_t sn) : m_cmdSN(sn), m_text(std::move(text)) {}


void Instructor::ModifyValue(const AttributeValues& values)
{
    if (m_text.empty() || values.empty())
        return;
    std::string text = m_text;
    for (const auto& [code, value] : values) {
        const size_t at = commandtext::findEntry(text, code);
        if (at != std::string::npos) {
            commandtext::replaceValue(text, at, code, value);
            continue;
        }
        // Inserting before the last END keeps the text closed: "20e001:30e002,END" becomes
        // "20e001:30e002,20e002:24,END".
        const size_t end = text.rfind(commandtext::kEnd);
        const std::string entry = code + ":" + value + ",";
        if (end == std::string::npos)
            text += entry;
        else
            text.insert(end, entry);
    }
    m_text = std::move(text);
}

bool Instructor::isQueryCode(const std::string& code)
{
    // Only bare codes match; a whole text such as "60e0ZZ,END" does not.
    return code == "20e0ZW" || code == "0000ZW" || code == "60e0ZZ" || code == "0000ZZ";
}

int32_t Instructor::snForCommand(const std::string& code)
{
    if (isQueryCode(code)) {
        Log::debug("snForCommand: %s is a keep-alive or status query", code.c_str());
        return unitproto::serial::kKeepAlive;
    }
    return unitproto::serial::random();
}
