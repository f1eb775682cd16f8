#pragma once

#include "XmlElement.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;

// A parsed web-service reply (libxml2 underneath). A text that is absent, not XML, larger
// than the reply limit, or that has a document type declaration gives an invalid document,
// on which every query finds nothing. Parsing never loads anything from the network nor
// expands entities, and nothing of the reply is printed.
class XmlDocument {
public:
    // The text must be UTF-8: the clients decode replies before they are parsed.
    static XmlDocument fromText(std::string_view text);
    // Nothing (no reply) gives an invalid document.
    static XmlDocument fromReply(const std::optional<std::string>& reply);
    // As fromReply, for replies whose texts are cleaned of control characters anyway: the
    // control bytes XML does not allow (all below 0x20 but tab, line feed and carriage
    // return) are dropped first instead of making the whole reply unreadable.
    static XmlDocument fromReplyDroppingControlBytes(const std::optional<std::string>& reply);
    // How many bytes of the text are control bytes XML does not allow.
    static std::size_t forbiddenControlBytes(std::string_view text);

    bool isValid() const { return m_document != nullptr; }
    std::optional<XmlElement> rootElement() const;
    // Nodes matching the expression, evaluated from the root element; nothing when invalid.
    std::vector<XmlElement> nodesForXPath(const std::string& expression) const;

    // The nodes' string values in order; empty when there are no nodes.
    static std::vector<std::string> ChangeNodeArray(const std::vector<XmlElement>& nodes);
    // As above, with the first text replaced by the localised text of the result code when
    // the string tables translate the code (a translation that is empty or the code itself
    // does not count). No nodes give no texts, translation or not.
    static std::vector<std::string> ChangeNodeArray(const std::vector<XmlElement>& nodes,
                                                    const std::string& errorCode);

private:
    explicit XmlDocument(std::shared_ptr<_xmlDoc> document) : m_document(std::move(document)) {}
    std::shared_ptr<_xmlDoc> m_document;
};
