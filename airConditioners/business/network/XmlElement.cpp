/*
 * Reads the name, text and children of one libxml2 node and runs XPath queries that start from it.
 * Each element handed out copies the shared document pointer, so its raw node pointer stays valid
 * for as long as the element lives. An element with a null node gives empty results.
 */
#include "XmlElement.h"

#include "XmlQuiet.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>

namespace {

// Takes over a string that libxml2 allocated: copies it, then releases it with xmlFree. Null gives
// the empty text.
std::string takeText(xmlChar* text)
{
    if (!text)
        return {};
    std::string out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

}  // namespace

XmlElement::XmlElement(std::shared_ptr<_xmlDoc> document, _xmlNode* node)
    : m_document(std::move(document))
    , m_node(node)
{
}

std::string XmlElement::name() const
{
    return m_node && m_node->name ? reinterpret_cast<const char*>(m_node->name) : std::string();
}

std::string XmlElement::stringValue() const
{
    return m_node ? takeText(xmlNodeGetContent(m_node)) : std::string();
}

std::vector<XmlElement> XmlElement::elementsForName(const std::string& name) const
{
    std::vector<XmlElement> out;
    if (!m_node)
        return out;
    // Walks direct children only. A declared namespace prefix is not part of the name libxml2
    // stores, so it plays no part in the comparison.
    for (xmlNode* child = m_node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(child->name), name.c_str()) == 0)
            out.emplace_back(m_document, child);
    return out;
}

std::string XmlElement::childText(const std::string& name) const
{
    const auto children = elementsForName(name);
    return children.empty() ? std::string() : children.front().stringValue();
}

std::vector<XmlElement> XmlElement::nodesForXPath(const std::string& expression) const
{
    std::vector<XmlElement> out;
    if (!m_node || !m_document)
        return out;
    XmlQuiet::prepareThread();
    xmlXPathContext* context = xmlXPathNewContext(m_document.get());
    if (!context)
        return out;
    XmlQuiet::silence(context);
    // A relative expression starts at this node, while one beginning with "//" still searches the
    // whole document.
    context->node = m_node;
    xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNode* node = result->nodesetval->nodeTab[i];
            if (node && node->type != XML_NAMESPACE_DECL)  // namespace entries are no real nodes
                out.emplace_back(m_document, node);
        }
    }
    // Frees the node set but not the document's nodes, so the elements collected above stay
    // usable. Null from a failed evaluation is accepted.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return out;
}
