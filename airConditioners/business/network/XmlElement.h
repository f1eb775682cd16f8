#pragma once

#include <memory>
#include <string>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

// A node of a parsed reply (usually an element). It keeps its document alive, so it may
// outlive the XmlDocument it came from.
class XmlElement {
public:
    XmlElement(std::shared_ptr<_xmlDoc> document, _xmlNode* node);

    // The node's name ("error", "server"); empty for nodes without one.
    std::string name() const;
    // The XPath string value: the concatenated text of the node and all its descendants.
    std::string stringValue() const;
    // Child elements of that name, in document order.
    std::vector<XmlElement> elementsForName(const std::string& name) const;
    // String value of the first child element of that name, or the empty text.
    std::string childText(const std::string& name) const;
    // Nodes matching an XPath expression evaluated with this node as the context node.
    std::vector<XmlElement> nodesForXPath(const std::string& expression) const;

private:
    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode* m_node;
};
