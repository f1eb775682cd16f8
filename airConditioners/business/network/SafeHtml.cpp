#include "SafeHtml.h"

#include "XmlQuiet.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

enum class Kind {
    Kept,         // written out with its allowed attributes
    Transparent,  // its tag is dropped, its content kept
    Dropped,      // dropped with everything inside
};

struct ElementRule {
    const char* name;
    Kind kind;
    bool isVoid = false;   // no content and no end tag
    bool isBlock = false;  // a line break around it in the plain text
};

// What the text view draws, and what must never reach it.
constexpr std::array kRules = {
    ElementRule{"a", Kind::Kept},
    ElementRule{"address", Kind::Kept, false, true},
    ElementRule{"b", Kind::Kept},
    ElementRule{"big", Kind::Kept},
    ElementRule{"blockquote", Kind::Kept, false, true},
    ElementRule{"body", Kind::Kept, false, true},
    ElementRule{"br", Kind::Kept, true, true},
    ElementRule{"center", Kind::Kept, false, true},
    ElementRule{"cite", Kind::Kept},
    ElementRule{"code", Kind::Kept},
    ElementRule{"dd", Kind::Kept, false, true},
    ElementRule{"dfn", Kind::Kept},
    ElementRule{"div", Kind::Kept, false, true},
    ElementRule{"dl", Kind::Kept, false, true},
    ElementRule{"dt", Kind::Kept, false, true},
    ElementRule{"em", Kind::Kept},
    ElementRule{"font", Kind::Kept},
    ElementRule{"h1", Kind::Kept, false, true},
    ElementRule{"h2", Kind::Kept, false, true},
    ElementRule{"h3", Kind::Kept, false, true},
    ElementRule{"h4", Kind::Kept, false, true},
    ElementRule{"h5", Kind::Kept, false, true},
    ElementRule{"h6", Kind::Kept, false, true},
    ElementRule{"hr", Kind::Kept, true, true},
    ElementRule{"i", Kind::Kept},
    ElementRule{"img", Kind::Kept, true},
    ElementRule{"kbd", Kind::Kept},
    ElementRule{"li", Kind::Kept, false, true},
    ElementRule{"nobr", Kind::Kept},
    ElementRule{"ol", Kind::Kept, false, true},
    ElementRule{"p", Kind::Kept, false, true},
    ElementRule{"pre", Kind::Kept, false, true},
    ElementRule{"s", Kind::Kept},
    ElementRule{"samp", Kind::Kept},
    ElementRule{"small", Kind::Kept},
    ElementRule{"span", Kind::Kept},
    ElementRule{"strong", Kind::Kept},
    ElementRule{"sub", Kind::Kept},
    ElementRule{"sup", Kind::Kept},
    ElementRule{"table", Kind::Kept, false, true},
    ElementRule{"tbody", Kind::Kept},
    ElementRule{"td", Kind::Kept, false, true},
    ElementRule{"tfoot", Kind::Kept},
    ElementRule{"th", Kind::Kept, false, true},
    ElementRule{"thead", Kind::Kept},
    ElementRule{"tr", Kind::Kept, false, true},
    ElementRule{"tt", Kind::Kept},
    ElementRule{"u", Kind::Kept},
    ElementRule{"ul", Kind::Kept, false, true},
    ElementRule{"var", Kind::Kept},
    ElementRule{"applet", Kind::Dropped},
    ElementRule{"audio", Kind::Dropped},
    ElementRule{"base", Kind::Dropped},
    ElementRule{"button", Kind::Dropped},
    ElementRule{"canvas", Kind::Dropped},
    ElementRule{"embed", Kind::Dropped},
    ElementRule{"frame", Kind::Dropped},
    ElementRule{"frameset", Kind::Dropped},
    ElementRule{"head", Kind::Dropped},
    ElementRule{"iframe", Kind::Dropped},
    ElementRule{"input", Kind::Dropped},
    ElementRule{"link", Kind::Dropped},
    ElementRule{"math", Kind::Dropped},
    ElementRule{"meta", Kind::Dropped},
    ElementRule{"noscript", Kind::Dropped},
    ElementRule{"object", Kind::Dropped},
    ElementRule{"script", Kind::Dropped},
    ElementRule{"select", Kind::Dropped},
    ElementRule{"style", Kind::Dropped},
    ElementRule{"svg", Kind::Dropped},
    ElementRule{"template", Kind::Dropped},
    ElementRule{"textarea", Kind::Dropped},
    ElementRule{"title", Kind::Dropped},
    ElementRule{"video", Kind::Dropped},
};

// Attributes drawn by the text view. Addresses are checked apart.
constexpr std::array kKeptAttributes = {
    "align", "alt",   "bgcolor", "border", "cellpadding", "cellspacing", "color", "colspan", "dir",
    "face",  "height", "name",   "rowspan", "size",       "start",       "style", "type",    "valign", "width",
};
constexpr std::size_t kMaxAttributeBytes = 1024;

const ElementRule* ruleOf(const xmlNode* node)
{
    const char* name = reinterpret_cast<const char*>(node->name);
    if (!name)
        return nullptr;
    for (const ElementRule& rule : kRules)
        if (std::strcmp(rule.name, name) == 0)
            return &rule;
    return nullptr;
}

Kind kindOf(const ElementRule* rule)
{
    return rule ? rule->kind : Kind::Transparent;
}

bool isTable(const xmlNode* node)
{
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), "table") == 0;
}

// Only web addresses and addresses relative to the page; never another scheme, however spelt.
bool isWebOrRelativeAddress(std::string_view value)
{
    std::string compact;
    for (char c : value)
        if (static_cast<unsigned char>(c) > ' ')
            compact += char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t colon = compact.find(':');
    const std::size_t delimiter = compact.find_first_of("/?#");
    if (colon == std::string::npos || (delimiter != std::string::npos && delimiter < colon))
        return true;
    const std::string scheme = compact.substr(0, colon);
    return scheme == "http" || scheme == "https";
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (inAttribute) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

std::string attributeValue(const xmlAttr* attribute)
{
    xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

void appendStartTag(std::string& out, const xmlNode* node)
{
    const std::string_view name = reinterpret_cast<const char*>(node->name);
    out += '<';
    out += name;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name)
            continue;
        const std::string_view attributeName = reinterpret_cast<const char*>(attribute->name);
        const bool isAddress = (name == "a" && attributeName == "href") || (name == "img" && attributeName == "src");
        const bool kept = isAddress || std::find(kKeptAttributes.begin(), kKeptAttributes.end(), attributeName) !=
                                           kKeptAttributes.end();
        if (!kept)
            continue;
        const std::string value = attributeValue(attribute);
        if (value.size() > kMaxAttributeBytes || (isAddress && !isWebOrRelativeAddress(value)))
            continue;
        out += ' ';
        out += attributeName;
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
    out += '>';
}

// Walks the tree in document order without recursion (a page may nest thousands deep): enter is
// called for every node and answers whether to go inside; leave is called for every element
// entered, after its content.
template <typename Enter, typename Leave>
bool walk(xmlNode* root, Enter enter, Leave leave)
{
    xmlNode* node = root;
    while (node) {
        const bool inside = enter(node);
        if (inside && node->children) {
            node = node->children;
            continue;
        }
        for (;;) {
            if (!leave(node))
                return false;
            if (node == root)
                return true;
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
        }
    }
    return true;
}

class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds bound) : m_end(std::chrono::steady_clock::now() + bound) {}
    // Looks at the clock only now and then.
    bool passed()
    {
        if (++m_calls % 256 != 0)
            return false;
        return std::chrono::steady_clock::now() > m_end;
    }

private:
    std::chrono::steady_clock::time_point m_end;
    unsigned m_calls = 0;
};

enum class Outcome { Done, TooMuch, TimedOut };

// The page's text: every text node outside what is dropped, blocks on lines of their own,
// white space folded.
Outcome plainText(xmlNode* root, const SafeHtml::Limits& limits, Deadline& deadline, std::string& out)
{
    bool timedOut = false;
    bool pendingSpace = false;
    int pendingBreaks = 0;
    auto addBreak = [&] {
        if (!out.empty())
            pendingBreaks = std::min(pendingBreaks + 1, 2);
        pendingSpace = false;
    };
    const bool done = walk(
        root,
        [&](xmlNode* node) {
            if (deadline.passed()) {
                timedOut = true;
                return false;
            }
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                for (const char* c = reinterpret_cast<const char*>(node->content); c && *c; ++c) {
                    if (std::isspace(static_cast<unsigned char>(*c))) {
                        pendingSpace = !out.empty();
                        continue;
                    }
                    if (pendingBreaks) {
                        out.append(std::size_t(pendingBreaks), '\n');
                        pendingBreaks = 0;
                    } else if (pendingSpace) {
                        out += ' ';
                    }
                    pendingSpace = false;
                    out += *c;
                }
                return false;
            }
            if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE && node->type != XML_HTML_DOCUMENT_NODE)
                return false;
            const ElementRule* rule = ruleOf(node);
            if (node->type == XML_ELEMENT_NODE && kindOf(rule) == Kind::Dropped)
                return false;
            if (rule && rule->isBlock)
                addBreak();
            return true;
        },
        [&](xmlNode* node) {
            if (timedOut || out.size() > limits.maxTextBytes)
                return false;
            if (node->type == XML_ELEMENT_NODE)
                if (const ElementRule* rule = ruleOf(node); rule && rule->isBlock)
                    addBreak();
            return true;
        });
    if (timedOut)
        return Outcome::TimedOut;
    return done && out.size() <= limits.maxTextBytes ? Outcome::Done : Outcome::TooMuch;
}

// The page in its safe form; TooMuch when it is nested too deep or grows over the caps.
Outcome safeForm(xmlNode* root, const SafeHtml::Limits& limits, Deadline& deadline, std::string& out)
{
    struct Open {
        const xmlNode* node;
        bool written;
    };
    std::vector<Open> open;
    int depth = 0;
    int tableDepth = 0;
    std::size_t elements = 0;
    bool overCaps = false;
    bool timedOut = false;
    const bool done = walk(
        root,
        [&](xmlNode* node) {
            if (deadline.passed()) {
                timedOut = true;
                return false;
            }
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                appendEscaped(out, reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""), false);
                return false;
            }
            if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
                return true;
            if (node->type != XML_ELEMENT_NODE)
                return false;
            const ElementRule* rule = ruleOf(node);
            const Kind kind = kindOf(rule);
            open.push_back({node, false});
            if (kind == Kind::Dropped)
                return false;
            if (kind == Kind::Kept) {
                ++depth;
                tableDepth += isTable(node);
                ++elements;
                if (depth > limits.maxDepth || tableDepth > limits.maxTableDepth || elements > limits.maxElements) {
                    overCaps = true;
                    return false;
                }
                appendStartTag(out, node);
                open.back().written = true;
            }
            return !(rule && rule->isVoid);
        },
        [&](xmlNode* node) {
            if (timedOut || overCaps || out.size() > limits.maxOutputBytes)
                return false;
            if (node->type != XML_ELEMENT_NODE || open.empty() || open.back().node != node)
                return true;
            const Open element = open.back();
            open.pop_back();
            if (!element.written)
                return true;
            --depth;
            tableDepth -= isTable(node);
            if (const ElementRule* rule = ruleOf(node); !rule || !rule->isVoid) {
                out += "</";
                out += reinterpret_cast<const char*>(node->name);
                out += '>';
            }
            return true;
        });
    if (timedOut)
        return Outcome::TimedOut;
    return done && !overCaps && out.size() <= limits.maxOutputBytes ? Outcome::Done : Outcome::TooMuch;
}

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

SafeHtml::Result SafeHtml::reduce(std::string_view html, const Limits& limits)
{
    if (html.size() > limits.maxInputBytes)
        return {Status::TooLarge, {}, {}};
    Deadline deadline(limits.timeBound);
    XmlQuiet::prepareThread();
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(html.data(), int(html.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                           HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC));
    if (!document)
        return {Status::Text, {}, {}};
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root)
        return {Status::Text, {}, {}};

    Result result;
    const Outcome page = safeForm(root, limits, deadline, result.html);
    if (page == Outcome::TimedOut)
        return {Status::TimedOut, {}, {}};
    if (page == Outcome::Done) {
        result.status = Status::Html;
        return result;
    }
    result.html.clear();
    result.html.shrink_to_fit();
    const Outcome text = plainText(root, limits, deadline, result.text);
    if (text == Outcome::TimedOut)
        return {Status::TimedOut, {}, {}};
    if (text == Outcome::TooMuch)
        return {Status::TooLarge, {}, {}};
    result.status = Status::Text;
    return result;
}
