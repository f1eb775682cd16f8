// The login-name history "UserNameData.txt" and the unit manager's emptying on every login.
#include "AccountTestSupport.h"

#include "network/LoginNameHistory.h"
#include "util/AppPaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Checks the history file through its exact contents: names separated and ended by commas, the
// latest login last. The helpers write and read the file directly, so each test sets the state
// before a login and compares the state after it. Two tests call the saving function alone, the
// last goes through a whole login. The unit manager's state is set to Started beforehand, so that
// finding it Idle shows that it was emptied.
class LoginNameHistoryTest : public AccountTest {
protected:
    static std::string path() { return AppPaths::documentPath("UserNameData.txt"); }
    static void write(const std::string& contents) { ASSERT_TRUE(AppPaths::writeFileAtomically(path(), contents)); }
    static std::optional<std::string> contents()
    {
        std::ifstream in(path(), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LoginNameHistoryTest, EachNameStandsOnceWhateverItsCaseNewestLast)
{
    struct Case {
        std::optional<std::string> before;
        const char* name;
        std::string after;
    };
    // Whole entries are compared, without regard to case: "ALICE" replaces "Alice" and moves to
    // the end, while "bob" leaves "jimbob" alone. Case folding covers Cyrillic too, and empty
    // entries vanish, so "a,,b," plus "c" gives "a,b,c,".
    const std::vector<Case> cases = {
        {std::nullopt, "alice", "alice,"},
        {std::string("Alice,bob,"), "ALICE", "bob,ALICE,"},
        {std::string("jimbob,bob,"), "bob", "jimbob,bob,"},
        {std::string("bob,jimbob,"), "bob", "jimbob,bob,"},
        {std::string("Иван,bob,"), "иван", "bob,иван,"},
        {std::string("a,,b,"), "c", "a,b,c,"},
        {std::string(""), "dora", "dora,"},
    };
    for (const auto& c : cases) {
        // Without this, a case with no earlier file would see the result of the previous one.
        std::filesystem::remove(path());
        if (c.before)
            write(*c.before);
        saveLoginNameToHistory(c.name);
        EXPECT_EQ(contents().value_or("<none>"), c.after) << c.name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoginNameHistoryTest, DemoLoginsEmptyTheManagerAndLeaveTheHistoryAlone)
{
    write("alice,");
    struct Case {
        const char* name;
        bool demoMode;
    };
    for (const auto& c : {Case{"NorvoVirtual", false}, Case{"bob", true}}) {
        AppState::shared().setVirtualAiron(c.demoMode);
        AppState::shared().setMRunsts(AppState::Started);
        saveLoginNameToHistory(c.name);
        EXPECT_EQ(AppState::shared().mRunsts(), AppState::Idle) << c.name;  // the manager was emptied
        EXPECT_EQ(contents().value_or("<none>"), "alice,") << c.name;
    }
    AppState::shared().setVirtualAiron(false);
    // A name that would split into two entries is not recorded.
    saveLoginNameToHistory("eve,mallory");
    EXPECT_EQ(contents().value_or("<none>"), "alice,");
}

TEST_F(LoginNameHistoryTest, AcceptedLoginRecordsTheNameAndARefusedOneDoesNot)
{
    accounts.addAccount("Alice", {form("pw-alice"), "1", "", ""});
    // The lower-case spelling is seeded on purpose: the login as "Alice" drops "alice" and appends
    // its own spelling after "bob".
    write("alice,bob,");
    AppState::shared().setMRunsts(AppState::Started);
    login("Alice", "pw-alice");
    EXPECT_EQ(contents().value_or("<none>"), "bob,Alice,");
    EXPECT_EQ(AppState::shared().mRunsts(), AppState::Idle);
    login("carl", "pw-carl");  // refused: the service does not know carl
    EXPECT_EQ(contents().value_or("<none>"), "bob,Alice,");
}

}  // namespace
