/*
 * Keeps a property list as a libxml2 tree and edits that tree directly. A list starts either from
 * a tree built here or from parsed text that passed the checks in fromXml; both set the document's
 * dict pointer before any key is looked up. Reads and writes then find a key among the direct
 * children of dict and take the element after it as its value. toXml turns the whole tree back
 * into text.
 */
#include "PropertyList.h"

#include "Log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace {

constexpr const char* kPublicId = "-//Apple//DTD PLIST 1.0//EN";
constexpr const char* kSystemId = "http://www.apple.com/DTDs/PropertyList-1.0.dtd";
// Never fetch the DTD or expand entities from a file we did not write.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 takes its strings as unsigned UTF-8 bytes; the cast changes only the type, so callers
// must pass UTF-8.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, x(name)) == 0;
}

// Skips the text and comment nodes between a key and its value. A null node gives null, so the
// result of a failed key lookup can be passed straight in.
const xmlNode* nextElement(const xmlNode* node)
{
    for (node = node ? node->next : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            return node;
    return nullptr;
}

const xmlNode* firstElement(const xmlNode* parent)
{
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            return node;
    return nullptr;
}

std::string contentOf(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

void initialiseParser()
{
    // The parser's global setup must be finished before threads use it together; call_once makes
    // later callers wait for the first.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

// Owns the libxml2 tree. dict points into that tree and goes with it, so it must not be freed on
// its own.
struct PropertyList::Document {
    xmlDocPtr doc = nullptr;
    xmlNodePtr dict = nullptr;
    ~Document()
    {
        if (doc)
            xmlFreeDoc(doc);
    }

    // The <key> element naming the key, or nullptr.
    xmlNodePtr keyNode(const std::string& key) const
    {
        for (xmlNodePtr node = dict->children; node; node = node->next)
            if (isElement(node, "key") && contentOf(node) == key)
                return node;
        return nullptr;
    }
};

PropertyList::PropertyList()
    : m_document(std::make_unique<Document>())
{
    initialiseParser();
    m_document->doc = xmlNewDoc(x("1.0"));
    xmlCreateIntSubset(m_document->doc, x("plist"), x(kPublicId), x(kSystemId));
    xmlNodePtr root = xmlNewDocNode(m_document->doc, nullptr, x("plist"), nullptr);
    xmlNewProp(root, x("version"), x("1.0"));
    xmlDocSetRootElement(m_document->doc, root);
    m_document->dict = xmlNewChild(root, nullptr, x("dict"), nullptr);
}

PropertyList::PropertyList(std::unique_ptr<Document> document)
    : m_document(std::move(document))
{
}

// Defined here because unique_ptr needs the complete Document type to destroy it. A moved-from
// list holds no document and may only be assigned to or destroyed.
PropertyList::~PropertyList() = default;
PropertyList::PropertyList(PropertyList&&) noexcept = default;
PropertyList& PropertyList::operator=(PropertyList&&) noexcept = default;

std::optional<PropertyList> PropertyList::fromXml(const std::string& xml)
{
    initialiseParser();
    auto document = std::make_unique<Document>();
    document->doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kParseOptions);
    if (!document->doc)
        return std::nullopt;
    // Entity declarations have no place in a property list and could expand without bound.
    if (document->doc->intSubset && document->doc->intSubset->entities)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(document->doc);
    if (!isElement(root, "plist") || !isElement(firstElement(root), "dict"))
        return std::nullopt;
    document->dict = const_cast<xmlNodePtr>(firstElement(root));
    return PropertyList(std::move(document));
}

std::optional<PropertyList> PropertyList::fromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto list = fromXml(buffer.str());
    if (!list)
        Log::warn("PropertyList: %s is not a property list with a dictionary", path.c_str());
    return list;
}

std::optional<std::string> PropertyList::string(const std::string& key) const
{
    const xmlNode* keyNode = m_document->keyNode(key);
    // A key followed by an integer element gives nothing, while an empty string element gives an
    // empty text.
    const xmlNode* value = nextElement(keyNode);
    if (!keyNode || !isElement(value, "string"))
        return std::nullopt;
    return contentOf(value);
}

void PropertyList::setString(const std::string& key, const std::string& value)
{
    xmlDocPtr doc = m_document->doc;
    // A text node keeps the value literal: it is escaped when written, never parsed.
    xmlNodePtr valueNode = xmlNewDocNode(doc, nullptr, x("string"), nullptr);
    xmlAddChild(valueNode, xmlNewDocTextLen(doc, x(value.c_str()), static_cast<int>(value.size())));
    xmlNodePtr keyNode = m_document->keyNode(key);
    if (!keyNode) {
        keyNode = xmlNewDocNode(doc, nullptr, x("key"), nullptr);
        xmlAddChild(keyNode, xmlNewDocText(doc, x(key.c_str())));
        xmlAddChild(m_document->dict, keyNode);
        xmlAddNextSibling(keyNode, valueNode);
        return;
    }
    // Where key a is followed at once by key b, setting a must not replace b: the new value goes
    // between them. Otherwise the old value, of whatever type, is swapped out.
    xmlNodePtr old = const_cast<xmlNodePtr>(nextElement(keyNode));
    if (old && !isElement(old, "key")) {
        xmlReplaceNode(old, valueNode);
        // xmlReplaceNode only unlinks the old node; it no longer belongs to the tree and must be
        // freed here.
        xmlFreeNode(old);
    } else {
        xmlAddNextSibling(keyNode, valueNode);
    }
}

std::string PropertyList::toXml() const
{
    xmlChar* buffer = nullptr;
    int size = 0;
    // The last argument asks for indented output; blank text nodes would prevent it, which is why
    // parsing drops them.
    xmlDocDumpFormatMemoryEnc(m_document->doc, &buffer, &size, "UTF-8", 1);
    std::string xml = buffer ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)) : "";
    xmlFree(buffer);
    return xml;
}
