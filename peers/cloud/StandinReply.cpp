/*
 * Builds answers as values and turns them into body bytes. The static makers fix the kind of
 * answer and its contents, the chained setters adjust status, content type, delay or result
 * element, and body() renders last, once the request element is known. XML is built for the Result
 * kind alone; Drop and Silence give an empty body, so kind() must tell them from an empty Raw one.
 */
#include "StandinReply.h"

#include <pugixml.hpp>

#include <sstream>

namespace cloudstandin {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Recursive, with the text placed before the children. pugixml escapes markup characters on
// saving, so callers pass plain text.
void appendField(pugi::xml_node parent, const StandinField& field)
{
    auto node = parent.append_child(field.name.c_str());
    if (!field.text.empty())
        node.append_child(pugi::node_pcdata).set_value(field.text.c_str());
    for (const auto& child : field.children)
        appendField(node, child);
}

}  // namespace

StandinReply StandinReply::ok(std::vector<StandinField> fields)
{
    return code("ERROR_OK", std::nullopt, std::move(fields));
}

StandinReply StandinReply::code(const std::string& resultCode, std::optional<std::string> errorInfo,
                                std::vector<StandinField> fields)
{
    StandinReply reply;
    reply.m_code = resultCode;
    reply.m_errorInfo = std::move(errorInfo);
    reply.m_fields = std::move(fields);
    return reply;
}

StandinReply StandinReply::sessionVoid()
{
    return code("ERROR_SESSION_VOID", std::string("session is void"));
}

StandinReply StandinReply::raw(std::string body, int status, std::optional<std::string> contentType)
{
    StandinReply reply;
    reply.m_kind = Kind::Raw;
    reply.m_raw = std::move(body);
    reply.m_status = status;
    reply.m_contentType = std::move(contentType);
    return reply;
}

StandinReply StandinReply::notXml() { return raw("Service temporarily unavailable", 200, "text/plain"); }

StandinReply StandinReply::emptyBody() { return raw(std::string()); }

StandinReply StandinReply::nullText() { return raw("(null)"); }

// Made as Raw so the bytes pass through untouched: C3 opens a two-byte sequence that 28 cannot
// continue, and FF and FE do not occur in UTF-8. accepted() is false despite the ERROR_OK in the
// text, as it asks for the Result kind.
StandinReply StandinReply::invalidUtf8()
{
    return raw(std::string(kDeclaration) + "<result><error>ERROR_OK</error><name>\xC3\x28\xFF\xFE</name></result>");
}

StandinReply StandinReply::drop()
{
    StandinReply reply;
    reply.m_kind = Kind::Drop;
    return reply;
}

StandinReply StandinReply::silence()
{
    StandinReply reply;
    reply.m_kind = Kind::Silence;
    return reply;
}

StandinReply& StandinReply::withStatus(int status)
{
    m_status = status;
    return *this;
}

StandinReply& StandinReply::withContentType(std::optional<std::string> contentType)
{
    m_contentType = std::move(contentType);
    return *this;
}

StandinReply& StandinReply::after(std::chrono::milliseconds delay)
{
    m_delay = delay;
    return *this;
}

StandinReply& StandinReply::inElement(std::string resultElement)
{
    m_resultElement = std::move(resultElement);
    return *this;
}

std::string StandinReply::body(const std::string& requestElement) const
{
    if (m_kind == Kind::Raw)
        return m_raw;
    if (m_kind != Kind::Result)
        return {};
    pugi::xml_document document;
    // A name from inElement() wins; otherwise "login" gives "login_result", and an empty request
    // element gives "result".
    const std::string element = !m_resultElement.empty() ? m_resultElement
        : (requestElement.empty() ? std::string("result") : requestElement + "_result");
    auto result = document.append_child(element.c_str());
    appendField(result, StandinField("error", m_code));
    // Tested for presence, not content: an empty error_info still yields its element.
    if (m_errorInfo)
        appendField(result, StandinField("error_info", *m_errorInfo));
    for (const auto& field : m_fields)
        appendField(result, field);
    // Raw format adds no indentation, and pugixml's own declaration is suppressed because
    // kDeclaration, with its encoding, goes in front.
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return kDeclaration + out.str();
}

}  // namespace cloudstandin
