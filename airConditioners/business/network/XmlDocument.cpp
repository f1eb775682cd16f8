#include "XmlDocument.h"

#include "NetworkConstants.h"
#include "XmlQuiet.h"
#include "util/LocalizedStrings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

XmlDocument XmlDocument::fromText(std::string_view text)
{
    if (text.empty() || text.size() > NetworkConstants::kMaxReplyBytes)
        return XmlDocument(nullptr);
    XmlQuiet::prepareThread();
    // No XML_PARSE_NOENT and no DTD loading: entities stay unexpanded and nothing is fetched.
    // The encoding is forced to UTF-8 because the clients already decoded the reply once.
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return XmlDocument(nullptr);
    // The service never sends a document type declaration. One could declare entities that
    // expand to any size when string values are read, so such a text is not taken as a reply.
    if (document->intSubset || document->extSubset || !xmlDocGetRootElement(document)) {
        xmlFreeDoc(document);
        return XmlDocument(nullptr);
    }
    return XmlDocument(std::shared_ptr<_xmlDoc>(document, xmlFreeDoc));
}

XmlDocument XmlDocument::fromReply(const std::optional<std::string>& reply)
{
    return reply ? fromText(std::string_view(*reply)) : XmlDocument(nullptr);
}

namespace {

bool isForbiddenControlByte(char c)
{
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

XmlDocument XmlDocument::fromReplyDroppingControlBytes(const std::optional<std::string>& reply)
{
    if (!reply || reply->size() > NetworkConstants::kMaxReplyBytes)
        return XmlDocument(nullptr);
    std::string text;
    text.reserve(reply->size());
    for (const char c : *reply) {
        if (!isForbiddenControlByte(c))
            text += c;
    }
    return fromText(text);
}

std::size_t XmlDocument::forbiddenControlBytes(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += isForbiddenControlByte(c) ? 1 : 0;
    return count;
}

std::optional<XmlElement> XmlDocument::rootElement() const
{
    if (!m_document)
        return std::nullopt;
    xmlNode* root = xmlDocGetRootElement(m_document.get());
    if (!root)
        return std::nullopt;
    return XmlElement(m_document, root);
}

std::vector<XmlElement> XmlDocument::nodesForXPath(const std::string& expression) const
{
    const auto root = rootElement();
    return root ? root->nodesForXPath(expression) : std::vector<XmlElement>{};
}

std::vector<std::string> XmlDocument::ChangeNodeArray(const std::vector<XmlElement>& nodes)
{
    std::vector<std::string> texts;
    texts.reserve(nodes.size());
    for (const auto& node : nodes)
        texts.push_back(node.stringValue());
    return texts;
}

std::vector<std::string> XmlDocument::ChangeNodeArray(const std::vector<XmlElement>& nodes,
                                                      const std::string& errorCode)
{
    std::vector<std::string> texts = ChangeNodeArray(nodes);
    if (texts.empty() || errorCode.empty() || !LocalizedStrings::has(errorCode))
        return texts;
    const std::string translated = LocalizedStrings::text(errorCode);
    if (!translated.empty() && translated != errorCode)
        texts.front() = translated;
    return texts;
}
