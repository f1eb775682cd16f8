/*
 * Checks how UserTable keeps accounts: switches, rights and relay address go into the user table,
 * while passwords go to the credential store and the passwd column stays empty. UserTableTest is
 * an alias of StorageTest, so each test begins with its own database and an in-memory store
 * reached through m_credentials. Tests call UpdateUserInfo for a login or AddUser for a
 * registration, then compare the raw rows, the store and the UserTable readers. Passwords are
 * handed over in Base64 form, and rows left with a password in the table are moved to the store
 * when they are read.
 */
#include "StorageTest.h"

#include "storage/UserTable.h"

#include "util/Base64.h"

namespace {

const std::string kMasterRights = UserTable::kFullRights;

// The form in which UserTable takes passwords and in which the store holds them. usrPwd() returns
// this form too, whereas getUserInfobyName gives the plain text.
std::string passwordForm(const std::string& plain) { return Base64::base64Encode(plain); }

}  // namespace

using UserTableTest = StorageTest;

TEST_F(UserTableTest, FirstLoginCreatesTheRowWithDefaultSwitchesAndKeepsThePasswordOutOfTheTable)
{
    // The relay set here is copied into the server and port columns by the login, so it has to be
    // set before UpdateUserInfo runs.
    setRelay("relay.example.test", 56802);
    ASSERT_TRUE(UserTable::UpdateUserInfo("alice", passwordForm("secret1"), "1", true, true, true));
    // The second column, passwd, is empty although a password was given. Of the five switches only
    // ctrlmode starts at 0, and a type 1 account receives the full rights.
    EXPECT_EQ(rows("select * from user"),
              (TableOperation::Rows{{"alice", "", "1", kMasterRights, "1", "1", "1", "1", "0", "relay.example.test",
                                     "56802"}}));
    EXPECT_EQ(m_credentials->load("alice").secret, passwordForm("secret1"));
    const auto user = UserTable::initWithUsrName("alice");
    ASSERT_TRUE(user);
    // The password is joined from the store when the account is loaded, so the object carries it
    // although the row does not.
    EXPECT_EQ(user->usrPwd(), passwordForm("secret1"));
    EXPECT_TRUE(user->recvmsg());
    EXPECT_FALSE(user->controlSingel());
    EXPECT_EQ(user->rights(), kMasterRights);
}

TEST_F(UserTableTest, SecondLoginKeepsOneRowAndItsSwitchesAndClearsTheOtherAccountsFlags)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("bob", passwordForm("pw-bob"), "1", true, true, true));
    ASSERT_TRUE(UserTable::UpdateUserInfo("alice", passwordForm("pw-alice"), "1", true, true, true));
    // These two switches are moved away from their defaults, so the next login would show if it
    // wrote the defaults again.
    UserTable::updateRecvMsgSts(false, "alice");
    UserTable::updateControlSts(true, "alice");
    // The middle of the three booleans is islast: with false, true, false alice ends up with
    // islast 1 and with isauto and isremember 0.
    ASSERT_TRUE(UserTable::UpdateUserInfo("alice", passwordForm("pw-alice2"), "1", false, true, false));
    // Logging in as alice clears islast and isauto of bob, so one account at a time is the last
    // one. His isremember stays 1, because his password may still be offered.
    EXPECT_EQ(rows("select username, recvmsg, ctrlmode, islast, isauto, isremember, passwd from user order by username"),
              (TableOperation::Rows{{"alice", "0", "1", "1", "0", "0", ""}, {"bob", "1", "0", "0", "0", "1", ""}}));
    EXPECT_EQ(m_credentials->load("alice").secret, passwordForm("pw-alice2"));
}

TEST_F(UserTableTest, DemoLoginLeavesTheOtherAccountsFlagsAlone)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("carol", passwordForm("pw-carol"), "1", true, true, true));
    // An ordinary login would set islast and isauto of carol to 0, as the test before this one
    // shows for bob. The demo account is exempt, so trying the demo does not cost the user the
    // automatic login.
    ASSERT_TRUE(UserTable::UpdateUserInfo("NorvoVirtual", passwordForm("780915"), "1", false, true, false));
    EXPECT_EQ(rows("select islast, isauto from user where username = 'carol'"), (TableOperation::Rows{{"1", "1"}}));
}

TEST_F(UserTableTest, MasterLoginSetsOnlyItsOwnRightsAndAMembersRightsCarryOver)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("member", passwordForm("pw-member"), "2", true, true, false));
    // A type 2 account gets no rights at its first login. NULL is tested in SQL because rows would
    // show it as an empty string.
    EXPECT_EQ(rows("select rights is null from user where username = 'member'"), (TableOperation::Rows{{"1"}}));
    UserTable::setRights("20e001,20e002", "member");
    // Logging in again must not drop the rights the master granted, even when the unit
    // list that brings new ones then fails.
    ASSERT_TRUE(UserTable::UpdateUserInfo("member", passwordForm("pw-member"), "2", true, true, false));
    ASSERT_TRUE(UserTable::UpdateUserInfo("master", passwordForm("pw-master"), "1", true, true, false));
    // The member's rights survive both the member's own second login and the master's login, which
    // writes the full rights to the master's row alone.
    EXPECT_EQ(rows("select username, rights from user order by username"),
              (TableOperation::Rows{{"master", kMasterRights}, {"member", "20e001,20e002"}}));
}

TEST_F(UserTableTest, MissingNameOrPasswordIsRefused)
{
    struct Case {
        std::string name;
        std::string password;
    };
    // One case lacks the name and the other the password, and each is tried on all three functions
    // that store a password.
    for (const auto& c : std::vector<Case>{{"", "cHc="}, {"dave", ""}}) {
        EXPECT_FALSE(UserTable::UpdateUserInfo(c.name, c.password, "1", true, true, true));
        EXPECT_FALSE(UserTable::AddUser(c.name, c.password, "1", true));
        EXPECT_FALSE(UserTable::UpdatePwd(c.name, c.password));
    }
    // The refusal comes before any write: neither the table nor the credential store has gained an
    // entry, so the two cannot fall out of step.
    EXPECT_TRUE(rows("select * from user").empty());
    EXPECT_EQ(m_credentials->size(), 0u);
}

TEST_F(UserTableTest, AddUserInsertsOnceWithTypeRightsAndNoRelayWhenNoneIsKnown)
{
    ASSERT_TRUE(UserTable::AddUser("erin", passwordForm("pw-erin"), "2", true));
    // A second registration under the same name is refused as a whole. The type stays 2 and the
    // store still holds the first password, which the checks below confirm.
    EXPECT_FALSE(UserTable::AddUser("erin", passwordForm("other"), "1", false));
    EXPECT_EQ(rows("select username, passwd, usrtype, rights, isremember, isauto, islast, recvmsg, ctrlmode, "
                   "server is null, port is null from user"),
              (TableOperation::Rows{{"erin", "", "2", "", "0", "1", "0", "1", "0", "1", "1"}}));
    EXPECT_EQ(m_credentials->load("erin").secret, passwordForm("pw-erin"));
    // No relay was set, so both columns are NULL. The account exists, so the lookup still returns
    // a value, with an empty host and port 0; a missing account gives none at all.
    const auto server = UserTable::getServerOf("erin");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->host, "");
    EXPECT_EQ(server->port, 0);
}

TEST_F(UserTableTest, UpdatePwdReplacesTheStoredPasswordAndEmptiesTheColumn)
{
    ASSERT_TRUE(UserTable::AddUser("fay", passwordForm("old-pw"), "1", false));
    // Puts text into the passwd column by hand, as an older row would have it, to show that
    // UpdatePwd clears the column as well as changing the store.
    run("update user set passwd = 'bGVmdG92ZXI=' where username = 'fay'");
    ASSERT_TRUE(UserTable::UpdatePwd("fay", passwordForm("new-pw")));
    EXPECT_EQ(rows("select passwd from user"), (TableOperation::Rows{{""}}));
    // The Base64 form went in and plain text comes out: getUserInfobyName decodes the stored
    // password.
    EXPECT_EQ(UserTable::getUserInfobyName("fay"), (std::vector<std::string>{"fay", "new-pw", "0"}));
}

TEST_F(UserTableTest, OldRowPasswordIsReadOnceThenMovedIntoTheStore)
{
    run("insert into user (username, passwd, usrtype, isremember, isauto, islast, recvmsg, ctrlmode) values "
        "('old', ?, '1', '1', '1', '1', '1', '1')",
        {passwordForm("legacy-pw")});
    // Loading the account is what moves the password: it is read from the column, saved in the
    // store, and then the column is emptied.
    const auto user = UserTable::initWithUsrName("old");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->usrPwd(), passwordForm("legacy-pw"));
    EXPECT_TRUE(user->controlSingel());
    EXPECT_EQ(rows("select passwd from user"), (TableOperation::Rows{{""}}));
    EXPECT_EQ(m_credentials->load("old").secret, passwordForm("legacy-pw"));
    // The column is empty by now, so this second read can only have found the password in the
    // store.
    EXPECT_EQ(UserTable::getUserInfobyName("old"), (std::vector<std::string>{"old", "legacy-pw", "1"}));
}

TEST_F(UserTableTest, WithoutASecretServiceNothingIsRememberedAndNothingIsStoredInClear)
{
    // The login itself must still succeed without a credential store; what is lost is the
    // remembered password, not the session.
    m_credentials->setAvailable(false);
    ASSERT_TRUE(UserTable::UpdateUserInfo("gil", passwordForm("pw-gil"), "1", true, true, true));
    // The store has to be available for this question, since NotFound is meant to show that
    // nothing was saved, not that the store could not be asked.
    m_credentials->setAvailable(true);  // once the store is back, it holds nothing of gil's
    EXPECT_EQ(m_credentials->load("gil").status, CredentialStore::Status::NotFound);
    m_credentials->setAvailable(false);
    EXPECT_EQ(rows("select passwd from user"), (TableOperation::Rows{{""}}));
    const auto user = UserTable::initWithUsrName("gil");
    ASSERT_TRUE(user);
    // The account loads, but with an empty password, so callers must be ready for an account whose
    // password has to be typed again.
    EXPECT_EQ(user->usrPwd(), "");
    // An old row's password stays where it was: there is nowhere safe to move it.
    run("insert into user (username, passwd) values ('hal', ?)", {passwordForm("pw-hal")});
    EXPECT_EQ(UserTable::initWithUsrName("hal")->usrPwd(), passwordForm("pw-hal"));
    EXPECT_EQ(rows("select passwd from user where username = 'hal'"), (TableOperation::Rows{{passwordForm("pw-hal")}}));
}

TEST_F(UserTableTest, FlagsReadNoOnlyForTheTextZero)
{
    struct Case {
        std::string stored;   // SQL literal
        bool expected;
    };
    // The literals are pasted into the SQL because NULL and an empty string must reach the columns
    // as they are. Only the text 0 reads as no, so a switch that was never written counts as on.
    for (const auto& c : std::vector<Case>{{"'1'", true}, {"'0'", false}, {"NULL", true}, {"''", true}}) {
        run("delete from user");
        run("insert into user (username, isremember, isauto, islast, recvmsg, ctrlmode) values ('ivy', " + c.stored
            + ", " + c.stored + ", " + c.stored + ", " + c.stored + ", " + c.stored + ")");
        const auto user = UserTable::initWithUsrName("ivy");
        ASSERT_TRUE(user) << c.stored;
        EXPECT_EQ(user->isSaveLogon(), c.expected) << c.stored;
        EXPECT_EQ(user->isAutoLogon(), c.expected) << c.stored;
        EXPECT_EQ(user->isLastLogon(), c.expected) << c.stored;
        EXPECT_EQ(user->recvmsg(), c.expected) << c.stored;
        EXPECT_EQ(user->controlSingel(), c.expected) << c.stored;
        EXPECT_EQ(UserTable::getRecvMsgSts("ivy"), c.expected);
        EXPECT_EQ(UserTable::getControlSts("ivy"), c.expected);
    }
}

TEST_F(UserTableTest, AccountsWithoutARow)
{
    EXPECT_FALSE(UserTable::initWithUsrName("nobody"));
    EXPECT_FALSE(UserTable::initWithUsrName(""));
    EXPECT_TRUE(UserTable::getUserInfobyName("nobody").empty());
    // Without a row the two switches differ: messages count as on and control mode as off. A row
    // whose ctrlmode is NULL reads as on, so a missing row and a missing value are not the same.
    EXPECT_TRUE(UserTable::getRecvMsgSts("nobody"));
    EXPECT_FALSE(UserTable::getControlSts("nobody"));
    EXPECT_FALSE(UserTable::isExistInDB("nobody"));
    EXPECT_FALSE(UserTable::getServerOf("nobody"));
    EXPECT_FALSE(UserTable::getAutoLogonUserInfo());
}

TEST_F(UserTableTest, ServerLookupRefusesMissingNames)
{
    setRelay("relay.example.test:56900", 0);
    // A row with this name really exists, so the refusal below comes from the name itself and not
    // from an empty search.
    ASSERT_TRUE(UserTable::UpdateUserInfo("(null)", passwordForm("pw"), "1", true, true, true));
    for (const std::string name : {"", "(null)"})
        EXPECT_FALSE(UserTable::getServerOf(name)) << name;
    ASSERT_TRUE(UserTable::UpdateUserInfo("jay", passwordForm("pw-jay"), "1", true, true, true));
    const auto server = UserTable::getServerOf("jay");
    ASSERT_TRUE(server);
    // A host that already contains a port is stored and returned as one string. It is not split,
    // and the separate port stays 0.
    EXPECT_EQ(server->host, "relay.example.test:56900");
    EXPECT_EQ(server->port, 0);
}

TEST_F(UserTableTest, ReadersOfAutoLoginLastLoginAndNames)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("kim", passwordForm("pw-kim"), "1", true, false, false));
    ASSERT_TRUE(UserTable::UpdateUserInfo("lee", passwordForm("pw-lee"), "2", true, true, true));
    const auto automatic = UserTable::getAutoLogonUserInfo();
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->usrName(), "lee");
    EXPECT_EQ(automatic->usrPwd(), passwordForm("pw-lee"));
    EXPECT_EQ(automatic->usrType(), "2");
    ASSERT_EQ(UserTable::getAllAutoLoginUser().size(), 1u);
    EXPECT_EQ(UserTable::getAllAutoLoginUser()[0][0], "lee");
    // kim logged in with islast false and lee with true, so lee alone is listed here.
    EXPECT_EQ(UserTable::getLastLoginUser(), (std::vector<UserTable::Row>{{"lee"}}));
    EXPECT_EQ(UserTable::getIsRememberUserInfo("kim"),
              (std::vector<UserTable::Row>{{"kim", passwordForm("pw-kim"), "1"}}));
    auto names = UserTable::getAllUsrName();
    // The names are sorted before the comparison, so the test does not depend on the order in
    // which the table returns them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kim", "lee"}));
    EXPECT_TRUE(UserTable::isExistInDB("kim"));
}

TEST_F(UserTableTest, InstanceOperationsWriteTheirColumnAndTheCopy)
{
    ASSERT_TRUE(UserTable::UpdateUserInfo("max", passwordForm("pw-max"), "1", false, false, false));
    auto user = UserTable::initWithUsrName("max");
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->UpdateAutoLogon(true));
    EXPECT_TRUE(user->UpdateLastLogin(true));
    EXPECT_TRUE(user->UpdateSaveLogin(true));
    // The object was not loaded again after the updates, so this shows that each setter changes
    // the copy in memory as well as the column checked next.
    EXPECT_TRUE(user->isAutoLogon() && user->isLastLogon() && user->isSaveLogon());
    EXPECT_EQ(rows("select isauto, islast, isremember from user"), (TableOperation::Rows{{"1", "1", "1"}}));
    // The static versions find the row by name and need no loaded object.
    EXPECT_TRUE(UserTable::UpdateAutoLogin(false, "max"));
    UserTable::updateIsRememberInDataBase(false, "max");
    EXPECT_EQ(rows("select isauto, isremember from user"), (TableOperation::Rows{{"0", "0"}}));
    EXPECT_TRUE(user->DelSelf());
    EXPECT_FALSE(UserTable::isExistInDB("max"));
    // Deleting the account must remove its credential too; otherwise the password would outlive
    // the account in the store.
    EXPECT_EQ(m_credentials->load("max").status, CredentialStore::Status::NotFound);
}

TEST_F(UserTableTest, SetRightsNeedsAName)
{
    run("insert into user (username, rights) values ('ann', '20e002')");
    // A row with an empty name is there on purpose: an update that merely filtered on the empty
    // name would change it, so the unchanged 20e003 proves that the name is checked first.
    run("insert into user (username, rights) values ('', '20e003')");
    UserTable::setRights("20e001", "");
    EXPECT_EQ(rows("select username, rights from user order by username"),
              (TableOperation::Rows{{"", "20e003"}, {"ann", "20e002"}}));
}

TEST_F(UserTableTest, PasswordColumnIsEmptyAfterEveryKindOfLogin)
{
    // Begins with a password already in the column, so the login has to clear old text and not
    // merely avoid writing new text.
    run("insert into user (username, passwd) values ('nia', ?)", {passwordForm("legacy")});
    ASSERT_TRUE(UserTable::UpdateUserInfo("nia", passwordForm("fresh"), "2", true, true, true));
    ASSERT_TRUE(UserTable::UpdateUserInfo("NorvoVirtual", passwordForm("780915"), "1", true, true, true));
    ASSERT_TRUE(UserTable::AddUser("oli", passwordForm("reg-pw"), "1", true));
    // In SQL a comparison with NULL is not true, so the count finds only columns that hold real
    // text after an ordinary login, a demo login and a registration.
    EXPECT_EQ(rows("select count(*) from user where passwd <> ''"), (TableOperation::Rows{{"0"}}));
}
