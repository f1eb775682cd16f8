/*
 * Reads and writes the account rows of the local table "user" and pairs them with passwords held
 * in the credential store. Most operations go through query or execute, which open a connection
 * for one statement; UpdateUserInfo keeps one open for its sequence of writes. Operations that
 * take a password hand it to keepPassword and leave the passwd column empty, while reads that need
 * one call resolvePassword, which asks the store first and the column second. Flags are written as
 * the texts "1" and "0". An instance is filled by fromRow, and its update methods change both the
 * copy and the row found by its name.
 */
#include "UserTable.h"
#include "util/Settings.h"

#include "CredentialStore.h"
#include "StorageContext.h"
#include "TableOperation.h"

#include "util/Base64.h"
#include "util/Log.h"

#include <cstdlib>

namespace {

// Positions in a "select *" row, so this order has to match the order of the table's columns.
// Queries that name their columns number their results from 0 instead.
enum Column { kName = 0, kPasswd, kType, kRights, kRemember, kAuto, kLast, kRecvMsg, kCtrlMode, kServer, kPort };

const char* flagText(bool on) { return on ? "1" : "0"; }

// Flags read as NO only for the text "0"; an empty column reads YES.
bool readFlag(const std::string& text) { return text != "0"; }

std::string decodeBase64(const std::string& encoded)
{
    // Building the text from the byte range keeps zero bytes inside it, which a C string would cut
    // off.
    const auto bytes = Base64::base64Decode(encoded);
    return std::string(bytes.begin(), bytes.end());
}

// Puts a password form into the credential store. Without a store that answers the
// password is not remembered at all: it never goes to the table instead.
void keepPassword(const std::string& name, const std::string& password)
{
    Log::addSecret(password);
    switch (CredentialStore::shared()->save(name, password)) {
    case CredentialStore::Status::Ok:
        break;
    case CredentialStore::Status::Unavailable:
        Log::warn("no Secret Service answers: the password of %s is not remembered", name.c_str());
        break;
    default:
        Log::warn("the credential store refused the password of %s: not remembered", name.c_str());
        break;
    }
}

// The password form of an account: from the credential store, else the value an older
// version left in the table's "passwd" column. Such a value moves into the store on
// this first read and the column is emptied.
std::string resolvePassword(const std::string& name, const std::string& columnValue)
{
    auto store = CredentialStore::shared();
    const auto stored = store->load(name);
    // An answer from the store wins even when its secret is empty; the column is then not
    // consulted.
    if (stored.status == CredentialStore::Status::Ok) {
        if (!stored.secret.empty())
            Log::addSecret(stored.secret);
        return stored.secret;
    }
    if (columnValue.empty())
        return {};
    Log::addSecret(columnValue);
    // Only NotFound starts the move. With any other status the column value is returned but stays
    // in the table, so a later read can try again. The column is emptied only after the save
    // succeeded, so the password does not vanish from both places.
    if (stored.status == CredentialStore::Status::NotFound
        && store->save(name, columnValue) == CredentialStore::Status::Ok) {
        if (auto operation = TableOperation::open())
            operation->dealData("update user set passwd = ? where username = ?", {std::string(), name});
    }
    return columnValue;
}

// Runs one query on its own connection. nullopt means the database could not be opened or the
// query failed, while an empty list means no row matched; many callers below fold both into one
// default.
std::optional<TableOperation::Rows> query(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    return operation->selectData(statement, params);
}

bool execute(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    return operation && operation->dealData(statement, params);
}

// The relay host and port the app holds now, as the two last bound values; both NULL
// when no login reply has named a host yet.
void appendRelayAddress(TableOperation::Params& params)
{
    // Host and port are taken from one copy, so both bound values come from the same reading. The
    // port is bound as text, which getServerOf turns back into a number.
    const auto relay = StorageContext::relayAddress();
    if (relay.host) {
        params.emplace_back(*relay.host);
        params.emplace_back(std::to_string(relay.port));
    } else {
        params.emplace_back(std::monostate{});
        params.emplace_back(std::monostate{});
    }
}

}  // namespace

// Inserts a new account row. Type "1" starts with kFullRights, other types with empty rights. The
// return value reports the insert alone, not whether the store kept the password.
bool UserTable::AddUser(const std::string& name, const std::string& password, const std::string& type,
                        bool isAutoLogin)
{
    if (name.empty() || password.empty()) {
        Log::error("you must pass usrName and pwd to me");
        return false;
    }
    // Nine values here and two from appendRelayAddress fill the eleven placeholders, so the order
    // must follow the column list. The flag texts are wrapped in std::string because a bare char
    // pointer can select the bool alternative of the variant under older language rules.
    TableOperation::Params params{name, std::string(), type, std::string(type == "1" ? kFullRights : ""),
                                  std::string("0"), std::string(flagText(isAutoLogin)), std::string("0"),
                                  std::string("1"), std::string("0")};
    appendRelayAddress(params);
    const bool added = execute("insert into user (username, passwd, usrtype, rights, isremember, isauto, islast, "
                               "recvmsg,ctrlmode, server, port) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               params);
    // The password is stored only once the row exists, so a failed insert does not touch the store
    // entry of that name.
    if (added)
        keepPassword(name, password);
    return added;
}

// Writes the row of a login, creating it when missing. savePwd only sets the isremember column;
// the password goes to the credential store either way.
bool UserTable::UpdateUserInfo(const std::string& name, const std::string& password, const std::string& type,
                               bool savePwd, bool lastLogOn, bool autoLogon)
{
    if (name.empty() || password.empty()) {
        Log::error("you must pass usrName and pwd to me");
        return false;
    }
    auto operation = TableOperation::open();
    if (!operation)
        return false;
    // For a name other than the demo account both flags are first cleared on all rows, so that the
    // row written below takes them over from the previous account. A demo login leaves the flags
    // of the other rows alone.
    if (name != Settings::shared().demoAccountName())
        operation->dealData("update user set islast = '0', isauto = '0'");
    // Read before the replace, which would otherwise lose both settings. A name without a row gets
    // true and false, written as "1" and "0", the same values AddUser starts with.
    const bool recvmsg = getRecvMsgSts(name);
    const bool ctrlmode = getControlSts(name);
    keepPassword(name, password);
    // The row's rights carry over: a family member's rights stay what they were until
    // the unit list brings new ones, even when that list then fails.
    TableOperation::Params params{name, std::string(), type, std::string(flagText(savePwd)),
                                  std::string(flagText(autoLogon)), std::string(flagText(lastLogOn)),
                                  std::string(flagText(recvmsg)), std::string(flagText(ctrlmode))};
    appendRelayAddress(params);
    // The name is bound a second time, as the eleventh value, for the subselect that fetches the
    // old rights. For a name without a row the subselect yields NULL.
    params.emplace_back(name);
    const bool written = operation->dealData(
        "insert or replace into user (username, passwd, usrtype, isremember, isauto, islast, recvmsg,ctrlmode, "
        "server, port, rights) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, (select rights from user where username = ?))",
        params);
    // Type "1" ends up with kFullRights whatever was carried over. This step's outcome does not
    // change the result, which reports the replace alone.
    if (type == "1")
        operation->dealData("update user set rights = ? where username = ?", {std::string(kFullRights), name});
    return written;
}

bool UserTable::UpdatePwd(const std::string& name, const std::string& password)
{
    if (name.empty() || password.empty()) {
        Log::error("you should pass the username and new password");
        return false;
    }
    keepPassword(name, password);
    // Emptying the column keeps resolvePassword from falling back to an older password left there.
    return updateUserTable("update user set passwd = ? where username = ?", {std::string(), name});
}

void UserTable::setRights(const std::string& rights, const std::string& name)
{
    if (name.empty()) {
        Log::error("you should specify user");
        return;
    }
    updateUserTable("update user set rights = ? where username = ?", {rights, name});
}

bool UserTable::updateRecvMsgSts(bool on, const std::string& name)
{
    return updateUserTable("update user set recvmsg = ? where username = ?", {flagText(on), name});
}

bool UserTable::updateControlSts(bool single, const std::string& name)
{
    return updateUserTable("update user set ctrlmode = ? where username = ?", {flagText(single), name});
}

bool UserTable::UpdateAutoLogin(bool on, const std::string& name)
{
    return updateUserTable("update user set isauto = ? where username = ?", {flagText(on), name});
}

void UserTable::updateIsRememberInDataBase(bool on, const std::string& name)
{
    updateUserTable("update user set isremember = ? where username = ?", {flagText(on), name});
}

// Shared path of the single-row updates. Each text becomes a bound text value, in the order of the
// question marks. True means the statement completed, which is also the case when no row has the
// given name.
bool UserTable::updateUserTable(const std::string& statement, const std::vector<std::string>& params)
{
    return execute(statement, TableOperation::Params(params.begin(), params.end()));
}

std::optional<UserTable> UserTable::fromRow(const Row& row)
{
    // kCtrlMode is 8, so at least nine columns are needed; a row without server and port is still
    // accepted, since neither is read here.
    if (row.size() <= kCtrlMode)
        return std::nullopt;
    UserTable user;
    user.m_usrName = row[kName];
    user.m_usrPwd = resolvePassword(row[kName], row[kPasswd]);
    user.m_usrType = row[kType];
    user.m_rights = row[kRights];
    user.m_isSaveLogon = readFlag(row[kRemember]);
    user.m_isAutoLogon = readFlag(row[kAuto]);
    user.m_isLastLogon = readFlag(row[kLast]);
    user.m_recvmsg = readFlag(row[kRecvMsg]);
    user.m_controlSingel = readFlag(row[kCtrlMode]);
    return user;
}

std::optional<UserTable> UserTable::initWithUsrName(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const auto rows = query("select * from user where username = ?", {name});
    if (!rows || rows->empty())
        return std::nullopt;
    return fromRow(rows->front());
}

// With several rows flagged, the first one returned is taken; the query sets no order.
std::optional<UserTable> UserTable::getAutoLogonUserInfo()
{
    const auto rows = getAllAutoLoginUser();
    if (rows.empty())
        return std::nullopt;
    return fromRow(rows.front());
}

// Returns raw rows in Column order: the passwd text is what the table holds, without a look into
// the credential store. A failed query gives an empty list, as if no account were flagged.
std::vector<UserTable::Row> UserTable::getAllAutoLoginUser()
{
    return query("select * from user where isauto = '1'", {}).value_or(TableOperation::Rows{});
}

std::vector<UserTable::Row> UserTable::getLastLoginUser()
{
    return query("Select userName from user where islast='1'", {}).value_or(TableOperation::Rows{});
}

std::vector<UserTable::Row> UserTable::getIsRememberUserInfo(const std::string& name)
{
    auto rows = query("select username, passwd, isremember from user where username = ?", {name})
                    .value_or(TableOperation::Rows{});
    // The column is normally empty, so the password is put in from the store here, whatever
    // isremember says.
    for (auto& row : rows)
        row[1] = resolvePassword(row[0], row[1]);
    return rows;
}

std::vector<std::string> UserTable::getUserInfobyName(const std::string& name)
{
    const auto rows = getIsRememberUserInfo(name);
    // Callers get either three items or an empty list, so they must check the size before
    // indexing. The Base64 form is decoded here: "YWJj" comes back as "abc".
    if (rows.size() != 1)
        return {};
    const auto& row = rows.front();
    std::string plain = decodeBase64(row[1]);
    if (!plain.empty())
        Log::addSecret(plain);
    return {row[0], plain, row[2]};
}

// An unknown account or a failed query counts as on, whereas getControlSts answers false in the
// same cases.
bool UserTable::getRecvMsgSts(const std::string& name)
{
    const auto rows = query("select recvmsg from user where username = ?", {name});
    if (!rows || rows->empty())
        return true;
    return readFlag(rows->front()[0]);
}

bool UserTable::getControlSts(const std::string& name)
{
    const auto rows = query("select ctrlmode from user where username = ?", {name});
    if (!rows || rows->empty())
        return false;
    return readFlag(rows->front()[0]);
}

std::optional<UserTable::RelayServer> UserTable::getServerOf(const std::string& name)
{
    if (name.empty() || name == "(null)")
        return std::nullopt;
    const auto rows = query("select server, port from user where username = ?", {name});
    if (!rows || rows->empty()) {
        Log::warn("%s have no server !??", name.c_str());
        return std::nullopt;
    }
    const auto& row = rows->front();
    // strtol reads "8080" as 8080 and gives 0 for a text that does not start with a number.
    return RelayServer{row[0], static_cast<int>(std::strtol(row[1].c_str(), nullptr, 10))};
}

std::vector<std::string> UserTable::getAllUsrName()
{
    std::vector<std::string> names;
    for (auto& row : query("select username from user", {}).value_or(TableOperation::Rows{}))
        names.push_back(std::move(row[0]));
    return names;
}

// False also when the query failed, so it does not prove that the account is absent.
bool UserTable::isExistInDB(const std::string& name)
{
    const auto rows = query("select username from user where username = ?", {name});
    return rows && !rows->empty();
}

// The copy changes before the table is written and keeps the new value even when the write fails;
// the result tells about the table only. UpdateLastLogin and UpdateSaveLogin work the same way.
bool UserTable::UpdateAutoLogon(bool on)
{
    m_isAutoLogon = on;
    return updateUserTable("update user set isauto = ? where username = ?", {flagText(on), m_usrName});
}

bool UserTable::UpdateLastLogin(bool on)
{
    m_isLastLogon = on;
    return updateUserTable("update user set islast = ? where username = ?", {flagText(on), m_usrName});
}

bool UserTable::UpdateSaveLogin(bool on)
{
    m_isSaveLogon = on;
    return updateUserTable("update user set isremember = ? where username = ?", {flagText(on), m_usrName});
}

bool UserTable::DelSelf()
{
    // The row goes first, so a failed delete keeps both the account and its password.
    const bool deleted = updateUserTable("delete from user where username = ?", {m_usrName});
    // An account removed from this machine leaves no password behind.
    if (deleted)
        CredentialStore::shared()->remove(m_usrName);
    return deleted;
}
