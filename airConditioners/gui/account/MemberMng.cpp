/*
 * Lists, adds and searches the household's members on the service. Each operation turns down
 * unusable input, gets the master session, posts its fields and passes the reply to a parser that
 * runs the family reply check first. The class stores no members: results belong to the caller,
 * and a later change on the service shows only after another call. The parsers take the bare
 * reply, so they need neither a login nor a connection.
 */
#include "MemberMng.h"

#include "DevInfo.h"
#include "FamilyRequest.h"
#include "Member.h"

#include "network/FieldMap.h"
#include "network/WebServiceReply.h"
#include "util/Log.h"

#include <map>

namespace {

constexpr const char* kListOperation = "get_family_user";
constexpr const char* kListRoot = "get_family_user_info";
constexpr const char* kListResult = "get_family_user_result";
// Each dev node carries its owner's userid next to the unit's id and name, so members have to be
// gathered from the units.
constexpr const char* kListNodes = "//get_family_user_result/familyuser/dev";
constexpr const char* kAddOperation = "add_familyuser";
constexpr const char* kAddRoot = "add_familyuser";
constexpr const char* kAddResult = "add_familyuser_result";
constexpr const char* kSearchOperation = "search_family_user_info";
constexpr const char* kSearchRoot = "search_family_user_info";
constexpr const char* kSearchResult = "search_family_user_result";

constexpr FamilyRequest::Refusals kReadRefusals{FamilyRequest::kNotLoggedInSearch, FamilyRequest::kNotMaster};
constexpr FamilyRequest::Refusals kAddRefusals{"can't send verify code, did not login or have no right",
                                               "can't send verify code, did not login or have no right"};

}  // namespace

std::optional<MemberMng::Members> MemberMng::getInfosOfMembers()
{
    const auto session = FamilyRequest::masterSession(kReadRefusals);
    if (!session)
        return std::nullopt;
    FieldMap fields;
    fields.set("session", *session);
    // A missing reply is passed on as it is; the parser's reply check deals with it.
    return SubUserDevParserXML(FamilyRequest::post(kListOperation, kListRoot, fields));
}

std::shared_ptr<Member> MemberMng::addSubUser(const std::string& name)
{
    // Tested before the session, so an empty name is logged as such even when nobody is logged in.
    if (name.empty()) {
        Log::info("you should specify a sub user and verify code");
        return nullptr;
    }
    const auto session = FamilyRequest::masterSession(kAddRefusals);
    if (!session)
        return nullptr;
    FieldMap fields;
    fields.set("session", *session);
    fields.set("userid", name);
    if (!ResultParseXML(FamilyRequest::post(kAddOperation, kAddRoot, fields), kAddResult))
        return nullptr;
    // Built from the name that was sent, not from the reply. The caller has to put it into its own
    // list or read the members again.
    return Member::initWithInfo(name);
}

std::optional<std::vector<std::string>> MemberMng::searchMemberByName(const std::string& name)
{
    if (name.empty()) {
        Log::info("you should specify a name");
        return std::nullopt;
    }
    const auto session = FamilyRequest::masterSession(kReadRefusals);
    if (!session)
        return std::nullopt;
    FieldMap fields;
    fields.set("session", *session);
    fields.set("userid", name);
    return SearchSubUserParserXML(FamilyRequest::post(kSearchOperation, kSearchRoot, fields));
}

bool MemberMng::ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName)
{
    return FamilyRequest::check(reply, nodeName, false).ok();
}

std::optional<std::vector<std::string>> MemberMng::SearchSubUserParserXML(const std::optional<std::string>& reply)
{
    const auto parsed = FamilyRequest::check(reply, kSearchResult, true);
    if (!parsed.ok())
        return std::nullopt;
    const auto lists = parsed.fields("userid");
    // A reply without the list gives nothing, just as a failed one does.
    if (lists.empty())
        return std::nullopt;
    std::vector<std::string> names;
    std::string::size_type start = 0;
    const std::string& list = lists.front();
    // The names come in one text: "ann,bob" gives "ann" and "bob", and a text without a comma
    // gives a single name. Empty parts are kept.
    while (true) {
        const auto comma = list.find(',', start);
        names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

std::optional<MemberMng::Members> MemberMng::SubUserDevParserXML(const std::optional<std::string>& reply)
{
    const auto parsed = FamilyRequest::check(reply, kListResult, true);
    if (!parsed.ok())
        return std::nullopt;
    Members members;
    // The map finds a member by exact, case-sensitive name, while the vector keeps the order of
    // first appearance. Nodes for ann with unit 1, bob with unit 2 and ann with unit 3 give ann
    // with units 1 and 3, then bob with unit 2.
    std::map<std::string, std::shared_ptr<Member>> byName;
    for (const auto& node : parsed.document().nodesForXPath(kListNodes)) {
        const std::string usrid = node.childText("userid");
        // Must stay a reference: a new name gets a null entry in the map, and the assignment below
        // fills that entry. With a copy, the next node of the same member would create a second
        // one.
        auto& member = byName[usrid];
        if (!member) {
            // A member the reply lists again after another one is still the same member.
            member = Member::initWithInfo(usrid);
            members.push_back(member);
        }
        // No grants are passed on here; Member::getFuncsOfDevice reads them for a single unit.
        const std::string mac = node.childText("id");
        if (!mac.empty())  // a dev node without a unit lists a member without units
            member->appendDevice(DevInfo::initWithValue(mac, node.childText("name")));
    }
    // A valid reply without dev nodes gives an empty list, which callers can tell from the nothing
    // of a failure.
    return members;
}
