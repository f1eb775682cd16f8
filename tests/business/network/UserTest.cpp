// The account record: rights, input checks, the password form and the class-level users.
#include "AccountTestSupport.h"

#include "storage/TableOperation.h"
#include "storage/UserTable.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

using UserTest = AccountTest;

// A null pointer gives an empty set, so a caller can compare the result without testing for rights
// first. The value behind each code is checked on the way: the map is expected to hold "1" for a
// right that is present.
std::set<std::string> codes(const std::shared_ptr<const User::Rights>& rights)
{
    std::set<std::string> out;
    if (rights)
        for (const auto& [code, value] : *rights) {
            EXPECT_EQ(value, "1");
            out.insert(code);
        }
    return out;
}

// Keeps empty pieces, so a list with n commas makes n + 1 insertions. For "20e001,spc001" the
// comma is found at 6, the loop inserts the first six characters and restarts at 7, and the line
// after the loop adds "spc001". An empty list gives a set with one empty string, not an empty set,
// which the rights cases below rely on.
std::set<std::string> split(const std::string& list)
{
    std::set<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        out.insert(list.substr(start, comma - start));
    out.insert(list.substr(start));
    return out;
}

// Reads the column straight from the table, past the User object, so a test can tell what was
// stored from what is held in memory. A failed query or a missing account gives "<no row>", which
// keeps it apart from a row whose rights are empty.
std::string storedRights(const std::string& name)
{
    auto operation = TableOperation::open();
    const auto rows = operation->selectData("select rights from user where username = ?", {name});
    return !rows || rows->empty() ? std::string("<no row>") : rows->front().front();
}

std::shared_ptr<User> makeUser(const std::string& name, const std::string& type)
{
    auto user = User::create();
    user->setName(name);
    user->setUserType(type);
    return user;
}

TEST_F(UserTest, NewUserHasTheDocumentedDefaults)
{
    const auto user = User::create();
    EXPECT_EQ(user->language(), "CHINESE");
    EXPECT_EQ(user->temiType(), "1");
    EXPECT_FALSE(user->bRegisted());
    EXPECT_FALSE(user->recvMsg());
    EXPECT_FALSE(user->controlSingel());
    EXPECT_FALSE(user->remember());
    EXPECT_FALSE(user->autoLogin());
    EXPECT_TRUE(user->session().empty());
    EXPECT_TRUE(user->passwd().empty());
    // Null, not an empty map, until rights have been set; codes() tests the pointer for this
    // reason.
    EXPECT_EQ(user->getOperRights(), nullptr);
    EXPECT_EQ(user->requestData(), nullptr);
}

TEST_F(UserTest, RightsFollowTheAccountType)
{
    // The rows come first because storedRights() reads them back after each case. NorvoVirtual is
    // given type "1" like master, so that a different outcome can come from its name alone.
    ASSERT_TRUE(UserTable::UpdateUserInfo("master", form("pw-master"), "1", true, true, false));
    ASSERT_TRUE(UserTable::UpdateUserInfo("member", form("pw-member"), "2", true, true, false));
    ASSERT_TRUE(UserTable::UpdateUserInfo("NorvoVirtual", form("780915"), "1", false, true, false));
    struct Case {
        const char* name;
        const char* type;
        std::optional<std::string> list;
        std::set<std::string> expected;
    };
    // Type "1" gets the full list whatever was passed, even when no list was passed. Type "2" gets
    // exactly the codes of its list, and so does the demo account in spite of its type "1". An
    // empty list is still a list: it yields one empty code.
    const std::vector<Case> cases = {
        {"master", "1", "20e001", split(User::kFullRights)},
        {"master", "1", std::nullopt, split(User::kFullRights)},
        {"member", "2", "20e001", {"20e001"}},
        {"member", "2", "20e001,spc001", {"20e001", "spc001"}},
        {"member", "2", "", {""}},
        {"NorvoVirtual", "1", "20e002", {"20e002"}},
    };
    for (const auto& c : cases) {
        auto user = makeUser(c.name, c.type);
        user->setOperRights(c.list);
        EXPECT_EQ(codes(user->getOperRights()), c.expected) << c.name << " " << c.list.value_or("<none>");
        // The fields are C strings, so one side is turned into std::string to compare characters
        // and not addresses. For master the stored text is the full list even though "20e001" was
        // passed; for the other accounts it is the passed list, unchanged.
        const std::string expectedStored = c.type == std::string("1") && c.name != std::string("NorvoVirtual")
                                               ? std::string(User::kFullRights)
                                               : c.list.value_or("");
        EXPECT_EQ(storedRights(c.name), expectedStored) << c.name;
    }
}

TEST_F(UserTest, NoListLeavesAFamilyMembersRightsAlone)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("member", form("pw-member"), "2", true, true, false));
    auto user = makeUser("member", "2");
    user->setOperRights(std::string("20e001,20e004"));
    // Comparing two shared pointers compares addresses, so a newly built map with the same codes
    // would fail the check below.
    const auto before = user->getOperRights();
    user->setOperRights(std::nullopt);
    EXPECT_EQ(user->getOperRights(), before);  // the very same set
    EXPECT_EQ(storedRights("member"), "20e001,20e004");
}

TEST_F(UserTest, ReadersSeeAWholeRightsSetWhileItIsReplaced)
{
    auto user = makeUser("member", "2");
    const std::string a = "20e001,20e002,20e004", b = "spc001,vim001";
    // Must come before the reader starts: with no rights set, codes() would return an empty set,
    // which matches neither list and would count as torn.
    user->setOperRights(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const auto seen = codes(user->getOperRights());
            if (seen != split(a) && seen != split(b))
                ++torn;
        }
    });
    // Round 0 writes b and round 1 writes a, so each call replaces the set with one that shares no
    // code with it. Any mixture of the two therefore equals neither split(a) nor split(b).
    for (int i = 0; i < 200; ++i)
        user->setOperRights(i % 2 ? a : b);
    // The reader uses user, stop and torn by reference, so it has to be joined before they go out
    // of scope and before the count is judged.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(UserTest, SessionAndTypeAreSafeToReadWhileTheMainThreadWritesThem)
{
    auto user = makeUser("alice", "1");
    // The two values differ in length as well as in letters, so a read that mixes the size of one
    // with the characters of the other matches neither. Common standard libraries keep 3
    // characters inside the string object and 64 on the heap, so the writes also switch between
    // both kinds of storage.
    const std::string first(64, 'a'), second(3, 'b');
    user->setSession(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                const std::string session = user->session();
                const std::string type = user->userType();
                if ((session != first && session != second) || (type != "1" && type != "2"))
                    ++torn;
            }
        });
    // Session and type are set by two separate calls, so a reader may see the session of one round
    // with the type of another. That is why each value is checked by itself and not as a pair.
    for (int i = 0; i < 2000; ++i) {
        user->setSession(i % 2 ? first : second);
        user->setUserType(i % 2 ? "1" : "2");
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(UserTest, UserNameChecks)
{
    // A result of -1 means accepted. Names of digits only give 0, and so does the empty name,
    // although it is also too short; "ab#cd" gives 1 and a wrong length gives 2. Accepted lengths
    // run from 3 to 16, where a Chinese character counts as two: three of them make 6, nine make
    // 18 and are refused.
    const std::vector<std::pair<std::string, int>> cases = {
        {"12345", 0},
        {"", 0},
        {"ab", 2},
        {"abc", -1},
        {"ab#cd", 1},
        {"张三丰", -1},                    // length 6
        {"一二三四五六七八九", 2},         // length 18
        {"abcdefghijklmnop", -1},          // 16
        {"abcdefghijklmnopq", 2},          // 17
        {"user42", -1},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(User::isUserNamelegal(name), expected) << name;
}

TEST_F(UserTest, PasswordChecks)
{
    // Forty of these characters take 120 bytes in UTF-8 and are still accepted, while 81 ASCII
    // letters are not, so the limit is no byte count. It fits a width of 80 in which such a
    // character counts as two: 40 × 2 = 80 passes and 41 × 2 = 82 fails. The lower bound is 6.
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "密";
    const std::vector<std::pair<std::string, bool>> cases = {
        {"abcde", false}, {"abcdef", true}, {forty, true}, {forty + "密", false}, {std::string(80, 'x'), true},
        {std::string(81, 'x'), false},
    };
    for (const auto& [password, expected] : cases)
        EXPECT_EQ(User::isPwdlegal(password), expected) << password.size();
    EXPECT_TRUE(User::isPwdNoSpecialCharacterStr("abc123"));
    EXPECT_FALSE(User::isPwdNoSpecialCharacterStr("abc#123"));
}

TEST_F(UserTest, PasswordFormIsBase64OfTheUtf8BytesAndDecodesBack)
{
    EXPECT_EQ(User::cryptPwd("secret"), "c2VjcmV0");
    EXPECT_EQ(User::cryptPwd("密码"), "5a+G56CB");
    // The short inputs cover each remainder of a length divided by three: "a" ends in two padding
    // signs, "ab" in one, "abc" in none. The others take multi-byte text and markup characters
    // through the round trip.
    for (const std::string password : {"", "a", "ab", "abc", "密码pässwörd", "with space & <xml>"})
        EXPECT_EQ(User::decodePwd(User::cryptPwd(password)), password);

    auto user = User::create();
    // The second argument says whether the text is already in its stored form. With false it is
    // encoded first, with true it is kept as given, so both calls end in the same value; encoding
    // the second text again would give a different one.
    user->setCryptPwd("secret", false);
    EXPECT_EQ(user->passwd(), "c2VjcmV0");
    user->setCryptPwd("c2VjcmV0", true);
    EXPECT_EQ(user->passwd(), "c2VjcmV0");
}

TEST_F(UserTest, RestoreBringsBackTheUserBeforeTheAttemptAndSetsTheFailedOneAside)
{
    // From the logged-out state a restore leaves nobody current.
    User::backupLoginUser();
    User::releaseLoginUser();
    User::restoreFromBackupLoginUser();
    EXPECT_EQ(User::getLoginUser(), nullptr);

    // Attempts that fail in transport keep their user current and the previous one as backup.
    standin.script("userauth/login", cloudstandin::StandinReply::drop());
    login("first", "pw-first");
    const auto first = User::getLoginUser();
    ASSERT_NE(first, nullptr);
    // Nobody was current before the first attempt, so there was no user to keep as backup. The
    // second attempt then finds "first" current and moves it there.
    EXPECT_EQ(User::backupUser(), nullptr);
    login("second", "pw-second");
    const auto second = User::getLoginUser();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "second");
    EXPECT_EQ(User::backupUser(), first);

    User::restoreFromBackupLoginUser();
    EXPECT_EQ(User::getLoginUser(), first);
    // Restoring moves both users one place: the backup becomes current, the failed user is set
    // aside and the backup slot is emptied.
    EXPECT_EQ(User::setAsideUser(), second);
    EXPECT_EQ(User::backupUser(), nullptr);

    User::backupLoginUser();  // the current user stays current and is the backup too
    EXPECT_EQ(User::getLoginUser(), first);
    EXPECT_EQ(User::backupUser(), first);
    User::clearbackupLoginUser();
    EXPECT_EQ(User::backupUser(), nullptr);

    User::logout();  // "first" never had a session: nothing is sent
    EXPECT_EQ(User::getLoginUser(), nullptr);
    EXPECT_EQ(User::setAsideUser(), nullptr);
    EXPECT_EQ(User::backupUser(), nullptr);
    EXPECT_TRUE(requestsTo("userauth/logout").empty());
}

TEST_F(UserTest, IsRealUserIgnoresTheCaseOfTheDemoName)
{
    EXPECT_FALSE(User::isRealUser());  // nobody current
    struct Case {
        const char* name;
        bool real;
    };
    for (const auto& c : {Case{"NorvoVirtual", false}, Case{"norvovirtual", false}, Case{"NORVOVIRTUAL", false},
                          Case{"alice", true}}) {
        standin.scriptOnce("userauth/login", cloudstandin::StandinReply::drop());
        login(c.name, "whatever");  // transport failure: the attempt's user stays current
        ASSERT_NE(User::getLoginUser(), nullptr);
        EXPECT_EQ(User::isRealUser(), c.real) << c.name;
    }
}

TEST_F(UserTest, DemoAccountNameIsASetting)
{
    // The setting replaces the built-in name and does not add to it: "showroom" now counts as the
    // demo account, again whatever its case, and NorvoVirtual becomes an ordinary user.
    Settings::shared().set("demo", "account", "ShowRoom");
    standin.scriptOnce("userauth/login", cloudstandin::StandinReply::drop());
    login("showroom", "whatever");
    EXPECT_FALSE(User::isRealUser());
    standin.scriptOnce("userauth/login", cloudstandin::StandinReply::drop());
    login("NorvoVirtual", "whatever");
    EXPECT_TRUE(User::isRealUser());
}

TEST_F(UserTest, SwitchesAreStoredPerAccount)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("alice", form("pw"), "1", true, true, false));
    auto user = makeUser("alice", "1");
    EXPECT_TRUE(user->getRecvMsgSts());   // a new row receives messages
    EXPECT_FALSE(user->getControlSts());  // and controls the group
    user->setRecvMsgOnOff(false);
    user->setControlMode(true);
    // A second object with the same name has seen none of the calls above, so the values it
    // reports must come from the stored row.
    auto again = makeUser("alice", "1");
    EXPECT_FALSE(again->getRecvMsgSts());
    EXPECT_TRUE(again->getControlSts());
    // A new user starts with both flags false, so this line alone would also hold without any
    // loading; the true value in the next one shows that the stored switch has reached the object.
    EXPECT_FALSE(again->recvMsg());
    EXPECT_TRUE(again->controlSingel());
}

}  // namespace
