#include "SafeHtml.h"

#include "XmlQuiet.h"

#include "util/NumberText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace {

enum class Kind {
    Kept,         // written out with its allowed attributes
    Transparent,  // its tag is dropped, its content kept
    Dropped,      // dropped with everything inside
    Sheet,        // a style sheet: read apart, its rules clamped, and written in the page's head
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
    ElementRule{"head", Kind::Transparent},
    ElementRule{"iframe", Kind::Dropped},
    ElementRule{"input", Kind::Dropped},
    ElementRule{"link", Kind::Dropped},
    ElementRule{"math", Kind::Dropped},
    ElementRule{"meta", Kind::Dropped},
    ElementRule{"noscript", Kind::Dropped},
    ElementRule{"object", Kind::Dropped},
    ElementRule{"script", Kind::Dropped},
    ElementRule{"select", Kind::Dropped},
    ElementRule{"style", Kind::Sheet},
    ElementRule{"svg", Kind::Dropped},
    ElementRule{"template", Kind::Dropped},
    ElementRule{"textarea", Kind::Dropped},
    ElementRule{"title", Kind::Dropped},
    ElementRule{"video", Kind::Dropped},
};

// Attributes drawn by the text view (a class or an id through the page's style sheets).
// Addresses are checked apart.
constexpr std::array kKeptAttributes = {
    "align", "alt",  "bgcolor", "border", "cellpadding", "cellspacing", "class", "color", "colspan", "dir", "face",
    "height", "id",  "name",    "rowspan", "size",       "start",       "style", "type",  "valign",  "width",
};
constexpr std::size_t kMaxAttributeBytes = 1024;

// The text view lays a page out on the screen's 320 points: what asks for more than the screen
// can show only costs layout time (a cell padded by a hundred million points never finishes),
// so sizes, spans and counts are cut to what the screen could still show.
constexpr long kMaxSpacing = 32;      // cellpadding, cellspacing, border
constexpr long kMaxLength = 640;      // width, height, in points (twice the screen)
constexpr long kMaxPercent = 100;
constexpr long kMaxSpan = 32;         // colspan, rowspan
constexpr long kMaxListStart = 99999;
constexpr long kMaxFontSize = 7;      // <font size>: the HTML scale of 1 to 7
constexpr long kMaxPlainNumber = 1000;  // a number without a unit in a style (a font weight)
// A run of letters without a space is laid out as one unbreakable word; a zero-width space
// after every so many letters gives the text view a place to break it.
constexpr int kMaxWordLetters = 32;
constexpr std::string_view kZeroWidthSpace = "\u200b";

struct Number {
    bool valid = false;
    bool negative = false;
    bool explicitSign = false;
    double value = 0;       // its size, read in full: fraction, exponent and all
    std::string_view unit;  // what follows the number
};

// Reads the number at the front of text as the text view reads it (an exponent too: "1e8" is a
// hundred million there), saturating rather than overflowing.
Number leadingNumber(std::string_view text)
{
    Number number;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        number.negative = text[i] == '-';
        number.explicitSign = true;
        ++i;
    }
    if (i >= text.size() || text[i] == '-' || text[i] == '+')
        return number;
    const auto prefix = NumberText::prefix(text.substr(i));
    if (!prefix)
        return number;
    number.valid = true;
    number.value = std::fabs(prefix->value);
    number.unit = text.substr(i + prefix->length);
    return number;
}

// A whole number from low to high, written as the text view reads it.
std::string clampedWhole(double value, long low, long high)
{
    return std::to_string(static_cast<long>(std::clamp(value, double(low), double(high))));
}

// The attribute's value with its size cut to what the screen shows; none when the attribute is
// better dropped (not a number where one is needed).
std::optional<std::string> clampedAttribute(std::string_view element, std::string_view attribute,
                                            const std::string& value)
{
    const bool spacing = attribute == "cellpadding" || attribute == "cellspacing" || attribute == "border";
    const bool length = attribute == "width" || attribute == "height" || (attribute == "size" && element != "font");
    const bool span = attribute == "colspan" || attribute == "rowspan";
    if (!spacing && !length && !span && attribute != "start" && attribute != "size")
        return value;
    const Number number = leadingNumber(value);
    if (!number.valid)
        return std::nullopt;
    const double signedValue = number.negative ? -number.value : number.value;
    if (spacing)
        return clampedWhole(signedValue, 0, kMaxSpacing);
    if (span)
        return clampedWhole(signedValue, 1, kMaxSpan);
    if (attribute == "start")
        return clampedWhole(signedValue, -kMaxListStart, kMaxListStart);
    if (length) {
        const bool percent = !number.unit.empty() && number.unit.front() == '%';
        return percent ? clampedWhole(signedValue, 0, kMaxPercent) + "%" : clampedWhole(signedValue, 0, kMaxLength);
    }
    // <font size>: absolute 1 to 7, or a step from the base size.
    if (number.explicitSign)
        return (number.negative ? "-" : "+") + clampedWhole(number.value, 0, kMaxFontSize);
    return clampedWhole(signedValue, 1, kMaxFontSize);
}

// The most a length in a style may ask for, by its unit; a unit the text view does not know is
// not limited here (it is ignored there).
long maxOfUnit(std::string_view unit)
{
    std::string lower;
    for (char c : unit.substr(0, 3))
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    auto is = [&](std::string_view u) { return lower.rfind(u, 0) == 0; };
    if (is("%"))
        return kMaxPercent;
    if (is("px") || is("pt"))
        return kMaxLength;
    if (is("em") || is("ex") || is("rem") || is("pc"))
        return kMaxLength / 12;
    if (is("mm"))
        return kMaxLength / 3;
    if (is("cm"))
        return kMaxLength / 30;
    if (is("in"))
        return kMaxLength / 72;
    if (!lower.empty() && std::isalpha(static_cast<unsigned char>(lower.front())))
        return kMaxLength;
    return kMaxPlainNumber;
}

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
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

// Where "url(" (in any case, blanks allowed before the parenthesis) starts a style's address at
// i; npos when it does not. Answers the position of the parenthesis.
std::size_t addressOpensAt(std::string_view style, std::size_t i)
{
    if (i + 3 > style.size() || (i > 0 && isNameCharacter(style[i - 1])))
        return std::string_view::npos;
    for (std::size_t k = 0; k < 3; ++k)
        if (std::tolower(static_cast<unsigned char>(style[i + k])) != "url"[k])
            return std::string_view::npos;
    std::size_t open = i + 3;
    while (open < style.size() && std::isspace(static_cast<unsigned char>(style[open])))
        ++open;
    return open < style.size() && style[open] == '(' ? open : std::string_view::npos;
}

// Whether a style declaration may reach the text view: every address it names is a web address
// or one relative to the page (as a picture's may be), and it has no escape, which could spell
// a scheme or a function in a form this reader does not follow.
bool isDeclarationSafe(std::string_view declaration)
{
    if (declaration.find('\\') != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < declaration.size(); ++i) {
        const std::size_t open = addressOpensAt(declaration, i);
        if (open == std::string_view::npos)
            continue;
        const std::size_t close = declaration.find(')', open);
        if (close == std::string_view::npos)
            return false;
        std::string_view address = declaration.substr(open + 1, close - open - 1);
        while (!address.empty() && std::isspace(static_cast<unsigned char>(address.front())))
            address.remove_prefix(1);
        while (!address.empty() && std::isspace(static_cast<unsigned char>(address.back())))
            address.remove_suffix(1);
        if (address.size() >= 2 && (address.front() == '"' || address.front() == '\'') && address.back() == address.front())
            address = address.substr(1, address.size() - 2);
        if (!isWebOrRelativeAddress(address))
            return false;
        i = close;
    }
    return true;
}

// Where a number starts in a style: a digit, or a point before a digit, that does not go on a
// name, a hex colour or another number.
bool numberStartsAt(std::string_view style, std::size_t i)
{
    const bool digit = std::isdigit(static_cast<unsigned char>(style[i]));
    const bool point = style[i] == '.' && i + 1 < style.size() && std::isdigit(static_cast<unsigned char>(style[i + 1]));
    if (!digit && !point)
        return false;
    return i == 0 || !(std::isalnum(static_cast<unsigned char>(style[i - 1])) || style[i - 1] == '#' ||
                       style[i - 1] == '.' || style[i - 1] == '_');
}

// A number within its bound written out plainly (no exponent), as every reader reads it alike.
std::string plainNumber(double value)
{
    std::string text = NumberText::fixed(value, 3);
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.'))
        text.pop_back();
    return text.empty() || text == "-" || text == "-0" ? "0" : text;
}

// A style's text with every number in it cut to what the screen shows (a padding, margin, width
// or font of millions of points costs the layout as much as the attributes would); quoted texts
// and addresses are left as they are.
std::string clampedNumbers(std::string_view style)
{
    std::string out;
    std::size_t i = 0;
    while (i < style.size()) {
        const char c = style[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = std::min(style.find(c, i + 1), style.size() - 1);
            out.append(style.substr(i, close - i + 1));
            i = close + 1;
            continue;
        }
        if (const std::size_t open = addressOpensAt(style, i); open != std::string_view::npos) {
            const std::size_t close = std::min(style.find(')', open), style.size() - 1);
            out.append(style.substr(i, close - i + 1));
            i = close + 1;
            continue;
        }
        if (!numberStartsAt(style, i)) {
            out += c;
            ++i;
            continue;
        }
        const auto number = NumberText::prefix(style.substr(i));
        const std::string_view written = style.substr(i, number->length);
        const long most = maxOfUnit(style.substr(i + number->length));
        if (number->value >= double(most))
            out += std::to_string(most);
        else if (written.find_first_of("eE") != std::string_view::npos)
            out += plainNumber(number->value);
        else
            out.append(written);
        i += number->length;
    }
    return out;
}

// A style's declarations, parted at the semicolons outside quotes and parentheses.
std::vector<std::string_view> declarationsOf(std::string_view style)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    int parentheses = 0;
    char quote = 0;
    for (std::size_t i = 0; i < style.size(); ++i) {
        const char c = style[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++parentheses;
        } else if (c == ')') {
            parentheses = std::max(0, parentheses - 1);
        } else if (c == ';' && parentheses == 0) {
            out.push_back(style.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(style.substr(start));
    return out;
}

// An inline style with the declarations that may not reach the text view left out and every
// number cut to what the screen shows; what is kept stays as written.
std::string safeStyle(std::string_view style)
{
    std::string out;
    bool first = true;
    for (const std::string_view declaration : declarationsOf(style)) {
        if (!isDeclarationSafe(declaration))
            continue;
        if (!first)
            out += ';';
        out += clampedNumbers(declaration);
        first = false;
    }
    return out;
}

// Selectors the reader keeps: element names, classes, ids, pseudo-classes and the plain
// combinators, a few steps long (every step is matched against every element of the page).
constexpr std::size_t kMaxSelectorBytes = 128;
constexpr int kMaxSelectorSteps = 4;
constexpr std::size_t kMaxPropertyBytes = 64;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isSelectorReadable(std::string_view selector)
{
    if (selector.empty() || selector.size() > kMaxSelectorBytes)
        return false;
    int steps = 1;
    bool gap = false;
    for (char c : selector) {
        const auto byte = static_cast<unsigned char>(c);
        const bool combinator = std::isspace(byte) || c == '>' || c == '+';
        if (combinator) {
            gap = true;
            continue;
        }
        if (!std::isalnum(byte) && std::strchr("-_.#:*", c) == nullptr)
            return false;
        if (gap)
            ++steps;
        gap = false;
    }
    return steps <= kMaxSelectorSteps;
}

// What the text view's style-sheet matching makes of a selector: the subject (its last step),
// under which the selector is indexed (its id, else its element name, else none: tried on every
// element), and how many steps it has (a selector of several is followed up the ancestors of
// every element its subject matches).
struct SelectorShape {
    std::string element;  // lower case; empty for any
    std::string id;
    std::vector<std::string> classes;
    int steps = 1;
};

SelectorShape shapeOf(std::string_view selector)
{
    SelectorShape shape;
    std::size_t subject = 0;
    bool gap = false;
    for (std::size_t i = 0; i < selector.size(); ++i) {
        const char c = selector[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '+') {
            gap = true;
            continue;
        }
        if (gap) {
            ++shape.steps;
            subject = i;
        }
        gap = false;
    }
    std::string_view rest = selector.substr(subject);
    auto name = [&rest] {
        std::size_t end = 0;
        while (end < rest.size() && std::strchr(".#:", rest[end]) == nullptr)
            ++end;
        std::string out(rest.substr(0, end));
        rest.remove_prefix(end);
        return out;
    };
    shape.element = name();
    for (char& c : shape.element)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (shape.element == "*")
        shape.element.clear();
    while (!rest.empty()) {
        const char kind = rest.front();
        rest.remove_prefix(1);
        std::string part = name();
        if (kind == '.')
            shape.classes.push_back(std::move(part));
        else if (kind == '#')
            shape.id = std::move(part);
    }
    return shape;
}

// A declaration's value as the text view may read it, clamped as an inline style is; none when
// it holds anything that could end the rule, the sheet or the element early, or leave a string,
// a function or an escape open for the rules after it.
std::optional<std::string> readableValue(std::string_view value)
{
    value = trimmed(value);
    if (value.empty() || value.size() > kMaxAttributeBytes)
        return std::nullopt;
    int parentheses = 0;
    int doubleQuotes = 0;
    int singleQuotes = 0;
    std::string out;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || std::strchr("<>{}\\@&;", c) != nullptr)
            return std::nullopt;
        parentheses += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (parentheses < 0)
            return std::nullopt;
        doubleQuotes += c == '"';
        singleQuotes += c == '\'';
        out += c;
    }
    if (parentheses != 0 || doubleQuotes % 2 != 0 || singleQuotes % 2 != 0)
        return std::nullopt;
    if (!isDeclarationSafe(out))
        return std::nullopt;
    return clampedNumbers(out);
}

// The declarations of one rule, each read and clamped on its own; what cannot be read is left out.
std::string readableDeclarations(std::string_view body)
{
    std::string out;
    while (!body.empty()) {
        const std::size_t end = std::min(body.find(';'), body.size());
        const std::string_view declaration = body.substr(0, end);
        body.remove_prefix(std::min(end + 1, body.size()));
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = trimmed(declaration.substr(0, colon));
        const bool nameReadable =
            !property.empty() && property.size() <= kMaxPropertyBytes &&
            std::all_of(property.begin(), property.end(),
                        [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '-'; });
        const auto value = nameReadable ? readableValue(declaration.substr(colon + 1)) : std::nullopt;
        if (!value)
            continue;
        if (!out.empty())
            out += ';';
        for (char c : property)
            out += char(std::tolower(static_cast<unsigned char>(c)));
        out += ':';
        out += *value;
    }
    return out;
}

// The page's style sheets, read rule by rule under the reader's caps (so many bytes of sheet
// text, so many selectors) and written out again from what was read: a rule keeps only its
// readable selectors' rule and its readable declarations, clamped as inline styles are, so
// a sheet never asks the layout for more than an inline style could. At-rules (imports, media,
// fonts) are left out.
class StyleSheet {
public:
    explicit StyleSheet(const SafeHtml::Limits& limits) : m_limits(limits) {}

    void read(std::string_view css)
    {
        const std::size_t room = m_limits.maxStyleBytes - std::min(m_readBytes, m_limits.maxStyleBytes);
        css = css.substr(0, room);
        m_readBytes += css.size();
        const std::string text = withoutComments(css);
        std::string_view rest = text;
        while (!(rest = trimmed(rest)).empty()) {
            if (rest.front() == '@') {
                skipAtRule(rest);
                continue;
            }
            const std::size_t open = rest.find('{');
            if (open == std::string_view::npos)
                return;
            const std::string_view selectors = rest.substr(0, open);
            rest.remove_prefix(open + 1);
            const std::size_t close = rest.find('}');
            if (close == std::string_view::npos)
                return;
            const std::string_view body = rest.substr(0, close);
            rest.remove_prefix(close + 1);
            // A stray brace leaves the rest of the sheet unreadable: nothing of it is guessed at.
            if (selectors.find('}') != std::string_view::npos || body.find('{') != std::string_view::npos)
                return;
            if (!keepRule(selectors, body))
                return;
        }
    }

    const std::string& text() const { return m_text; }
    const std::vector<SelectorShape>& shapes() const { return m_shapes; }

private:
    static std::string withoutComments(std::string_view css)
    {
        std::string out;
        while (!css.empty()) {
            const std::size_t start = css.find("/*");
            out.append(css.substr(0, start));
            if (start == std::string_view::npos)
                break;
            const std::size_t end = css.find("*/", start + 2);
            if (end == std::string_view::npos)
                break;
            out += ' ';
            css.remove_prefix(end + 2);
        }
        return out;
    }

    static void skipAtRule(std::string_view& rest)
    {
        const std::size_t semicolon = rest.find(';');
        const std::size_t open = rest.find('{');
        if (open == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < open)) {
            rest.remove_prefix(std::min(semicolon, rest.size() - 1) + 1);
            return;
        }
        int depth = 0;
        std::size_t i = open;
        for (; i < rest.size(); ++i) {
            depth += rest[i] == '{' ? 1 : rest[i] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        rest.remove_prefix(std::min(i + 1, rest.size()));
    }

    // False once the cap of selectors is reached: the rest of the sheet is left out.
    bool keepRule(std::string_view selectors, std::string_view body)
    {
        std::vector<std::string_view> kept;
        while (!selectors.empty()) {
            const std::size_t comma = std::min(selectors.find(','), selectors.size());
            const std::string_view selector = trimmed(selectors.substr(0, comma));
            selectors.remove_prefix(std::min(comma + 1, selectors.size()));
            // An unreadable selector makes the whole rule unreadable, as it does for the text view.
            if (!isSelectorReadable(selector))
                return true;
            kept.push_back(selector);
        }
        const std::string declarations = readableDeclarations(body);
        if (kept.empty() || declarations.empty())
            return true;
        if (m_rules + int(kept.size()) > m_limits.maxStyleRules)
            return false;
        m_rules += int(kept.size());
        for (const std::string_view selector : kept)
            m_shapes.push_back(shapeOf(selector));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i > 0)
                m_text += ',';
            m_text += kept[i];
        }
        m_text += '{';
        m_text += declarations;
        m_text += '}';
        return true;
    }

    const SafeHtml::Limits& m_limits;
    std::size_t m_readBytes = 0;
    int m_rules = 0;
    std::string m_text;
    std::vector<SelectorShape> m_shapes;
};

std::string attributeOf(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The work the text view's style-sheet matching does for one element: it tries the selectors
// indexed under the element's name and id and every selector indexed under neither, and
// follows a selector of several steps up the element's ancestors wherever its subject matches
// the element. A page of many rules over many deep elements costs rules x elements x depth.
class StyleMatchWork {
public:
    explicit StyleMatchWork(const std::vector<SelectorShape>& shapes)
    {
        for (const SelectorShape& shape : shapes) {
            Index& index = !shape.id.empty() ? m_byId[shape.id] : !shape.element.empty() ? m_byElement[shape.element] : m_any;
            ++index.tried;
            if (shape.steps > 1)
                index.followed.push_back(&shape);
        }
    }

    std::size_t of(const xmlNode* element, int depth) const
    {
        if (m_byId.empty() && m_byElement.empty() && m_any.tried == 0)
            return 0;
        const std::string name = reinterpret_cast<const char*>(element->name);
        const std::string id = attributeOf(element, "id");
        std::vector<std::string> classes;
        {
            const std::string list = attributeOf(element, "class");
            std::size_t i = 0;
            while (i < list.size()) {
                const std::size_t end = std::min(list.find_first_of(" \t\n\r\f", i), list.size());
                if (end > i)
                    classes.push_back(list.substr(i, end - i));
                i = end + 1;
            }
        }
        auto matches = [&](const SelectorShape& shape) {
            if ((!shape.element.empty() && shape.element != name) || (!shape.id.empty() && shape.id != id))
                return false;
            return std::all_of(shape.classes.begin(), shape.classes.end(), [&](const std::string& c) {
                return std::find(classes.begin(), classes.end(), c) != classes.end();
            });
        };
        std::size_t work = 0;
        auto add = [&](const Index& index) {
            work += index.tried;
            for (const SelectorShape* shape : index.followed)
                if (matches(*shape))
                    work += kStepCost * (std::size_t(depth) + kDocumentAncestors);
        };
        add(m_any);
        if (const auto found = m_byElement.find(name); found != m_byElement.end())
            add(found->second);
        if (const auto found = m_byId.find(id); !id.empty() && found != m_byId.end())
            add(found->second);
        return work;
    }

private:
    // The html and body elements the text view puts above every page's content.
    static constexpr std::size_t kDocumentAncestors = 2;
    // A step up the ancestors costs the text view about four times what trying a selector does.
    static constexpr std::size_t kStepCost = 4;
    struct Index {
        std::size_t tried = 0;
        std::vector<const SelectorShape*> followed;
    };
    Index m_any;
    std::map<std::string, Index, std::less<>> m_byElement;
    std::map<std::string, Index, std::less<>> m_byId;
};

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

bool isNamed(const xmlNode* node, const char* name)
{
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool isTable(const xmlNode* node)
{
    return isNamed(node, "table");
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
        std::string value = attributeValue(attribute);
        if (value.size() > kMaxAttributeBytes || (isAddress && !isWebOrRelativeAddress(value)))
            continue;
        if (attributeName == "style") {
            value = safeStyle(value);
        } else if (auto clamped = clampedAttribute(name, attributeName, value)) {
            value = std::move(*clamped);
        } else {
            continue;
        }
        out += ' ';
        out += attributeName;
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
    out += '>';
}

// Counts the letters of the running word across the pieces of text it is written in (a word may
// be cut into many small elements) and puts a break opportunity in after every so many.
class WordBreaker {
public:
    void append(std::string& out, std::string_view text, bool escape)
    {
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isspace(byte)) {
                m_letters = 0;
            } else if ((byte & 0xC0) != 0x80) {  // the first byte of a character
                if (m_letters == kMaxWordLetters) {
                    out += kZeroWidthSpace;
                    m_letters = 0;
                }
                ++m_letters;
            }
            if (escape)
                appendEscaped(out, std::string_view(&c, 1), false);
            else
                out += c;
        }
    }
    // A block starts a new line, and so a new word.
    void endWord() { m_letters = 0; }

private:
    int m_letters = 0;
};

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
    WordBreaker words;
    auto addBreak = [&] {
        if (!out.empty())
            pendingBreaks = std::min(pendingBreaks + 1, 2);
        pendingSpace = false;
        words.endWord();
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
                        words.endWord();
                        continue;
                    }
                    if (pendingBreaks) {
                        out.append(std::size_t(pendingBreaks), '\n');
                        pendingBreaks = 0;
                    } else if (pendingSpace) {
                        out += ' ';
                    }
                    pendingSpace = false;
                    words.append(out, std::string_view(c, 1), false);
                }
                return false;
            }
            if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE && node->type != XML_HTML_DOCUMENT_NODE)
                return false;
            const ElementRule* rule = ruleOf(node);
            if (node->type == XML_ELEMENT_NODE && kindOf(rule) != Kind::Kept && kindOf(rule) != Kind::Transparent)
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

// Reads every style sheet of the page (outside what is dropped) before its elements are written:
// a sheet applies to the elements before it as well.
Outcome readSheets(xmlNode* root, Deadline& deadline, StyleSheet& sheet)
{
    bool timedOut = false;
    walk(
        root,
        [&](xmlNode* node) {
            if (deadline.passed()) {
                timedOut = true;
                return false;
            }
            if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
                return true;
            if (node->type != XML_ELEMENT_NODE)
                return false;
            const Kind kind = kindOf(ruleOf(node));
            if (kind == Kind::Sheet) {
                for (const xmlNode* child = node->children; child; child = child->next)
                    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
                        sheet.read(reinterpret_cast<const char*>(child->content));
                return false;
            }
            return kind != Kind::Dropped;
        },
        [&](xmlNode*) { return !timedOut; });
    return timedOut ? Outcome::TimedOut : Outcome::Done;
}

bool startsBlock(const ElementRule* rule)
{
    return rule && rule->isBlock && std::strcmp(rule->name, "br") != 0;
}

// The page in its safe form; TooMuch when it is nested too deep or grows over the caps.
Outcome safeForm(xmlNode* root, const SafeHtml::Limits& limits, Deadline& deadline, std::string& out)
{
    StyleSheet sheet(limits);
    if (readSheets(root, deadline, sheet) == Outcome::TimedOut)
        return Outcome::TimedOut;
    const StyleMatchWork matchWork(sheet.shapes());
    std::size_t styleWork = 0;
    // The text of the block being written and its pictures so far.
    std::size_t blockText = 0;
    int blockPictures = 0;
    int pictures = 0;
    std::size_t pictureWork = 0;
    struct Open {
        const xmlNode* node;
        bool written;
    };
    std::vector<Open> open;
    int depth = 0;
    int tableDepth = 0;
    std::vector<int> listItems;  // of every list open
    std::size_t deepTableText = 0;
    std::size_t elements = 0;
    bool overCaps = false;
    bool timedOut = false;
    WordBreaker words;
    const bool done = walk(
        root,
        [&](xmlNode* node) {
            if (deadline.passed()) {
                timedOut = true;
                return false;
            }
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (tableDepth >= limits.deepTableDepth && node->content) {
                    deepTableText += std::strlen(reinterpret_cast<const char*>(node->content));
                    if (deepTableText > limits.maxDeepTableTextBytes) {
                        overCaps = true;
                        return false;
                    }
                }
                const std::size_t before = out.size();
                words.append(out, reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""), true);
                blockText += out.size() - before;
                return false;
            }
            if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
                return true;
            if (node->type != XML_ELEMENT_NODE)
                return false;
            const ElementRule* rule = ruleOf(node);
            const Kind kind = kindOf(rule);
            open.push_back({node, false});
            if (kind == Kind::Sheet || kind == Kind::Dropped)
                return false;
            if (kind == Kind::Kept) {
                ++depth;
                tableDepth += isTable(node);
                ++elements;
                if (isNamed(node, "ol") || isNamed(node, "ul"))
                    listItems.push_back(0);
                else if (isNamed(node, "li") && !listItems.empty())
                    ++listItems.back();
                styleWork += matchWork.of(node, depth);
                if (startsBlock(rule)) {
                    blockText = 0;
                    blockPictures = 0;
                }
                if (isNamed(node, "img")) {
                    // The text view takes each picture in by going through its block's text so far.
                    ++pictures;
                    pictureWork += blockText + std::size_t(blockPictures++);
                }
                if (depth > limits.maxDepth || tableDepth > limits.maxTableDepth || elements > limits.maxElements ||
                    (!listItems.empty() && listItems.back() > limits.maxListItems) ||
                    styleWork > limits.maxStyleMatchWork || pictures > limits.maxPictures ||
                    pictureWork > limits.maxPictureWork) {
                    overCaps = true;
                    return false;
                }
                if (rule && rule->isBlock)
                    words.endWord();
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
            if (startsBlock(ruleOf(node))) {
                blockText = 0;
                blockPictures = 0;
            }
            if ((isNamed(node, "ol") || isNamed(node, "ul")) && !listItems.empty())
                listItems.pop_back();
            if (const ElementRule* rule = ruleOf(node); !rule || !rule->isVoid) {
                out += "</";
                out += reinterpret_cast<const char*>(node->name);
                out += '>';
            }
            return true;
        });
    if (timedOut)
        return Outcome::TimedOut;
    if (!sheet.text().empty())
        out.insert(0, "<head><style>" + sheet.text() + "</style></head>");
    return done && !overCaps && out.size() <= limits.maxOutputBytes ? Outcome::Done : Outcome::TooMuch;
}

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

std::string SafeHtml::withWordBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    WordBreaker().append(out, text, false);
    return out;
}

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
