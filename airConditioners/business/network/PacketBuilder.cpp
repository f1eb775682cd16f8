/*
 * Turns a field map into request XML by walking it recursively: each nested map becomes the
 * content of its own element, and the finished string is built up by appending. Only text values
 * pass through the escaping.
 */
#include "PacketBuilder.h"

#include "FieldMap.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Name and content are written as given, so content must already be escaped or be finished child
// elements.
void appendElement(std::string& out, const std::string& name, const std::string& content)
{
    out += '<';
    out += name;
    out += '>';
    out += content;
    out += "</";
    out += name;
    out += '>';
}

}  // namespace

std::string PacketBuilder::getSOAPRequestPack(const std::string& element, const FieldMap& fields,
                                              const std::string& /*address*/)
{
    std::string body = kDeclaration;
    appendElement(body, element, getSubTable(fields));
    return body;
}

std::string PacketBuilder::getSubTable(const FieldMap& fields)
{
    std::string out;
    for (const auto& [key, value] : fields) {
        switch (value.kind()) {
        case FieldValue::Kind::Map:
            appendElement(out, key, getSubTable(value.map()));
            break;
        // A list has no element of its own: three maps under one key give three sibling elements
        // of that name. Items of another kind are skipped, and an empty list writes nothing.
        case FieldValue::Kind::List:
            for (const auto& item : value.list())
                if (item.kind() == FieldValue::Kind::Map)
                    appendElement(out, key, getSubTable(item.map()));
            break;
        case FieldValue::Kind::Null:
            appendElement(out, key, {});
            break;
        case FieldValue::Kind::Integer:
            appendElement(out, key, std::to_string(value.integer()));
            break;
        case FieldValue::Kind::Text:
            appendElement(out, key, escapedText(value.text()));
            break;
        }
    }
    return out;
}

// One pass over the source characters, so the ampersand that begins an inserted entity is not
// escaped again.
std::string PacketBuilder::escapedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}
