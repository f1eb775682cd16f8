/*
 * Compares the XML that PacketBuilder writes from a FieldMap with whole expected strings.
 * getSOAPRequestPack puts the declaration and one element named after the operation around the
 * fields, while getSubTable gives the fields' elements alone. Fields are written in the map's
 * order, so the tests also cover how FieldMap keeps that order through set and erase, and that a
 * copied map shares nothing with its source.
 */
#include "network/FieldMap.h"
#include "network/PacketBuilder.h"

#include <gtest/gtest.h>

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(PacketBuilder, WritesBodiesByTheValueRules)
{
    struct Case {
        const char* name;
        FieldMap fields;
        std::string children;
    };
    // A list repeats its key's element once for each map in it and skips other items, so the four
    // items AA, "ignored", BB and 7 give two dev elements. A list without maps leaves no element
    // at all, while a null or an empty text leaves an empty one.
    const std::vector<Case> cases = {
        {"empty map", {}, ""},
        {"text", {{"user", "alice"}}, "<user>alice</user>"},
        {"number", {{"type", 1}, {"big", 1234567890123LL}, {"neg", -5}}, "<type>1</type><big>1234567890123</big><neg>-5</neg>"},
        {"null marker", {{"token", FieldValue::null()}}, "<token></token>"},
        {"empty text", {{"token", ""}}, "<token></token>"},
        {"nested map", {{"a", FieldMap{{"b", "1"}, {"c", FieldMap{{"d", 2}}}}}}, "<a><b>1</b><c><d>2</d></c></a>"},
        {"list of maps and a text", {{"dev", std::vector<FieldValue>{FieldMap{{"mac", "AA"}}, "ignored", FieldMap{{"mac", "BB"}}, 7}}},
         "<dev><mac>AA</mac></dev><dev><mac>BB</mac></dev>"},
        {"list without maps", {{"dev", std::vector<FieldValue>{"x", 1}}}, ""},
        {"escaping", {{"name", "a&b<c>d\"e'f"}}, "<name>a&amp;b&lt;c&gt;d\"e'f</name>"},
        {"non-ASCII passes through", {{"name", "客厅"}}, "<name>客厅</name>"},
    };
    // The third argument leaves no trace in the body, whatever the fields are.
    for (const auto& c : cases)
        EXPECT_EQ(PacketBuilder::getSOAPRequestPack("op", c.fields, "ignored"), kDeclaration + "<op>" + c.children + "</op>")
            << c.name;
}

TEST(PacketBuilder, KeepsInsertionOrderAndReplacesInPlace)
{
    FieldMap fields{{"z", "1"}, {"a", "2"}, {"m", "3"}};
    // Setting a key that is present changes its value where it stands; a new key goes to the end.
    fields.set("a", "changed");
    fields.set("b", "new");
    EXPECT_EQ(PacketBuilder::getSubTable(fields), "<z>1</z><a>changed</a><m>3</m><b>new</b>");
    EXPECT_TRUE(fields.erase("z"));
    EXPECT_EQ(PacketBuilder::getSubTable(fields), "<a>changed</a><m>3</m><b>new</b>");
}

TEST(PacketBuilder, WritesTheLoginExampleOnOneLine)
{
    const FieldMap fields{
        {"user", "alice"}, {"pass", "czNjcmV0"}, {"mac", "A0:B1:C2:D3:E4:F5"}, {"language", "en_US"}, {"type", "1"},
        {"token", ""}, {"version", "NEW"}, {"phoneBrand", "Linux PC"}, {"phoneOS", "6.1"},
    };
    EXPECT_EQ(PacketBuilder::getSOAPRequestPack("login", fields, "http://host/domix/webservice/userauth/login"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><login><user>alice</user><pass>czNjcmV0</pass>"
              "<mac>A0:B1:C2:D3:E4:F5</mac><language>en_US</language><type>1</type><token></token>"
              "<version>NEW</version><phoneBrand>Linux PC</phoneBrand><phoneOS>6.1</phoneOS></login>");
}

TEST(PacketBuilder, CopiedMapsAreIndependent)
{
    FieldMap inner{{"x", "1"}};
    FieldMap outer{{"in", inner}};
    FieldMap copy = outer;
    copy.set("in", FieldMap{{"x", "2"}});
    EXPECT_EQ(PacketBuilder::getSubTable(outer), "<in><x>1</x></in>");
    EXPECT_EQ(PacketBuilder::getSubTable(copy), "<in><x>2</x></in>");
}

}  // namespace
