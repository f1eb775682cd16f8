/*
 * Checks how a reply text becomes an XmlDocument and what can be read from it. The tests parse
 * short literal texts and then query them by XPath or element name, covering lookups, texts that
 * must give no document, silence on the error stream, character entities and the choice between a
 * service message and a translated one. Only the last test touches the string tables, through the
 * helper below, which must run before the first translation is asked for.
 */
#include "util/AppPaths.h"
#include "TestEnvironment.h"
#include "network/NetworkConstants.h"
#include "network/XmlDocument.h"
#include "util/LocalizedStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Points the string tables at a copy of the shipped ones plus an English file of extra keys.
void useStringTablesWithEnglishExtras(const std::string& json)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TestEnvironment::tempRoot()) / "resources";
    // A directory left from an earlier run has to go first: a recursive copy without an overwrite
    // option fails on files that already exist.
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(AIR_RESOURCE_DIR) / "strings", root / "strings", fs::copy_options::recursive);
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file. The reload two lines further down therefore finds the complete text.
    std::ofstream(root / "strings" / "en" / "zz_test_codes.json") << json;
    AppPaths::setFirstResourceRoot(root);
    LocalizedStrings::reload();
}

TEST(XmlDocument, FindsResultElementAtAnyDepth)
{
    const auto document = XmlDocument::fromText(std::string(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope><Body><login_result><error>ERROR_OK</error>"
        "<server><ip>10.0.0.1</ip><port>56801</port></server><server><ip>h2</ip></server></login_result></Body></Envelope>"));
    ASSERT_TRUE(document.isValid());
    ASSERT_TRUE(document.rootElement());
    EXPECT_EQ(document.rootElement()->name(), "Envelope");
    EXPECT_EQ(XmlDocument::ChangeNodeArray(document.nodesForXPath("//login_result/error")),
              std::vector<std::string>{"ERROR_OK"});
    const auto results = document.nodesForXPath("//login_result");
    ASSERT_EQ(results.size(), 1u);
    const auto servers = results.front().elementsForName("server");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].childText("ip"), "10.0.0.1");
    EXPECT_EQ(servers[0].childText("port"), "56801");
    // The second server has no port; a missing child reads as an empty text and not as an error.
    EXPECT_EQ(servers[1].childText("port"), "");
    EXPECT_EQ(servers[0].stringValue(), "10.0.0.156801");  // string value of all descendants
    // The path has no leading slashes, so it is followed from the result element and not from the
    // root of the document.
    EXPECT_EQ(results.front().nodesForXPath("server/ip").size(), 2u);
    EXPECT_TRUE(document.nodesForXPath("//login_result/session").empty());
    EXPECT_TRUE(XmlDocument::ChangeNodeArray(document.nodesForXPath("//nothing")).empty());
}

TEST(XmlDocument, TextsThatAreNoReplyGiveNoDocument)
{
    // The two tags take 7 bytes, so this text is 7 bytes over the limit although its content alone
    // would just fit.
    const std::string tooLarge = "<a>" + std::string(NetworkConstants::kMaxReplyBytes, 'x') + "</a>";
    // The last three are well-formed, and are refused for what their document type declares. The
    // external subset is refused even though its document uses no entity at all.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"absent", std::nullopt},
        {"empty", std::string()},
        {"null text", std::string("(null)")},
        {"plain text", std::string("Service temporarily unavailable")},
        {"unclosed", std::string("<a><b></a>")},
        {"over the size limit", tooLarge},
        {"entity declarations", std::string("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                            "<r><error>&b;</error></r>")},
        {"external entity", std::string("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")},
        {"external subset", std::string("<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r/>")},
    };
    for (const auto& [name, text] : cases) {
        const auto document = XmlDocument::fromReply(text);
        // A refused text still gives an object that can be queried: it has no root and its XPath
        // lookups find nothing, so a caller need not guard each lookup.
        EXPECT_FALSE(document.isValid()) << name;
        EXPECT_FALSE(document.rootElement()) << name;
        EXPECT_TRUE(document.nodesForXPath("//error").empty()) << name;
    }
    // Counterpart of the oversized text: 3 bytes for the opening tag, 4 for the closing one and
    // the rest as content make exactly the limit, which is still accepted.
    const std::string justFits = "<a>" + std::string(NetworkConstants::kMaxReplyBytes - 7, 'x') + "</a>";
    ASSERT_EQ(justFits.size(), NetworkConstants::kMaxReplyBytes);
    EXPECT_TRUE(XmlDocument::fromText(justFits).isValid());
}

TEST(XmlDocument, PrintsNothingOnAnyThread)
{
    // Goes through a malformed text, an undefined entity, a broken XPath expression and an unknown
    // function. The results are dropped, since only the output matters here.
    auto exercise = [] {
        XmlDocument::fromText(std::string("<a><b>password-in-reply</a>"));
        XmlDocument::fromText(std::string("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"y\">]><r>&x;&undefined;</r>"));
        const auto document = XmlDocument::fromText(std::string("<a><b>1</b></a>"));
        document.nodesForXPath("//b[");
        document.nodesForXPath("unknown-function(1)");
    };
    testing::internal::CaptureStderr();
    exercise();
    // Repeated on a new thread, so that silence arranged for the first thread alone would be
    // noticed. The join comes before the captured text is fetched, otherwise late output could be
    // missed.
    std::thread worker(exercise);
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(XmlDocument, EntityReferencesOfTheXmlItselfAreRead)
{
    // The named references and the character number U+4E2D need no declaration, so they are
    // decoded, while entities declared by the document itself get it refused.
    const auto document = XmlDocument::fromText(std::string("<r><error_info>a &amp; b &lt; c &#x4E2D;</error_info></r>"));
    EXPECT_EQ(XmlDocument::ChangeNodeArray(document.nodesForXPath("//r/error_info")),
              std::vector<std::string>{"a & b < c 中"});
}

TEST(XmlDocument, ChangeNodeArrayWithErrorCodePrefersATranslation)
{
    // Three kinds of entry: a real translation, one that merely repeats its code, and an empty
    // one. The code ERROR_UNKNOWN used below is left out of them.
    useStringTablesWithEnglishExtras(R"({"ERROR_TRANSLATED": "Translated message", "ERROR_SELF": "ERROR_SELF", "ERROR_EMPTY": ""})");
    struct Case {
        const char* name;
        std::string reply;
        std::string code;
        std::vector<std::string> expected;
    };
    // A translation takes the place of the first node's text alone; "second" stays as it was. It
    // replaces and does not add, so without an error_info the result is empty in spite of a
    // translated code. A translation that is empty or equal to the code counts as none, and the
    // service's text is kept.
    const std::vector<Case> cases = {
        {"translated code with error_info", "<r><error_info>service text</error_info><error_info>second</error_info></r>",
         "ERROR_TRANSLATED", {"Translated message", "second"}},
        {"translated code without error_info", "<r></r>", "ERROR_TRANSLATED", {}},
        {"code without translation", "<r><error_info>service text</error_info></r>", "ERROR_UNKNOWN", {"service text"}},
        {"translation equal to the code", "<r><error_info>service text</error_info></r>", "ERROR_SELF", {"service text"}},
        {"empty translation", "<r><error_info>service text</error_info></r>", "ERROR_EMPTY", {"service text"}},
    };
    for (const auto& c : cases) {
        const auto document = XmlDocument::fromText(c.reply);
        EXPECT_EQ(XmlDocument::ChangeNodeArray(document.nodesForXPath("//r/error_info"), c.code), c.expected) << c.name;
    }
}

}  // namespace
