/*
 * Answers a household master's requests to add members, give them units and grant functions per
 * unit, all from maps held in memory. A request first passes through master(), which turns the
 * session into a master's name or a ready refusal; only then is the mutex taken and the member and
 * unit looked up. The handlers registered by the constructor and the object's own methods work on
 * one shared State under one mutex. The same records feed memberLookup(), which hands a member's
 * units and merged rights to code outside.
 */
#include "FamilyOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "StandinText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace cloudstandin {

namespace {

// The destructor removes exactly these paths, so a path registered in the constructor must be
// listed here too, or its handler stays registered after the object is gone.
const std::vector<const char*>& allPaths()
{
    static const std::vector<const char*> paths{
        FamilyOperations::kListPath,     FamilyOperations::kAddPath,      FamilyOperations::kSearchPath,
        FamilyOperations::kAssignPath,   FamilyOperations::kUnassignPath, FamilyOperations::kFunctionsPath,
        FamilyOperations::kStartPath,    FamilyOperations::kStopPath,
    };
    return paths;
}

}  // namespace

// The mutex guards the four maps. The account operations are called without it held, before it is
// taken or after it is released. They are held by reference, so they must outlive each handler
// that shares this State.
struct FamilyOperations::State {
    struct Unit {
        std::string mac;  // upper case
        // Grants belong to this member's hold on the unit: taking the unit away drops them, and
        // giving it again starts with none.
        std::set<std::string> functions;
    };
    struct MemberRecord {
        std::string master;
        std::vector<Unit> units;
    };

    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    mutable std::mutex mutex;
    std::map<std::string, std::vector<std::string>> membersOf;  // master -> members in order
    // Keyed by member, so an account can be in one family at a time. add() fills this map and
    // membersOf under one lock, which keeps a record behind each name that list() walks.
    std::map<std::string, MemberRecord> records;                // member -> record
    // Keyed by MAC alone, so binding the same MAC under a second master replaces the name that
    // both see.
    std::map<std::string, std::string> unitNames;               // MAC -> name
    // A master without an entry here has no restriction on the MACs it can give; see assign().
    std::map<std::string, std::set<std::string>> boundUnits;    // master -> MACs

    // Refusals and successes of an operation both go through here with the same element name, so a
    // client finds the code in one place whatever the outcome.
    static StandinReply in(StandinReply reply, const char* resultElement)
    {
        reply.inElement(resultElement);
        return reply;
    }

    // The master a request speaks for, or the refusal to answer with.
    struct Caller {
        std::string master;
        // Empty when the caller is accepted. It must be tested before the master's name is used,
        // because a refusal carries an empty name.
        std::optional<StandinReply> refusal;
    };
    // Goes from session to user to account and accepts only type "1". An unknown session gets the
    // void-session reply, while a known user of another type, such as a member with type "2", gets
    // ERROR_NOT_MASTER.
    Caller master(const RecordedRequest& request, const char* resultElement) const
    {
        const auto user = accounts.userForSession(request.field("session"));
        if (!user)
            return {{}, in(StandinReply::sessionVoid(), resultElement)};
        const auto account = accounts.account(*user);
        if (!account || account->userType != "1")
            return {{}, in(StandinReply::code("ERROR_NOT_MASTER", std::string("only the household master may do this")),
                           resultElement)};
        return {*user, std::nullopt};
    }

    // The member of the caller named by "userid", or nullptr.
    MemberRecord* memberOf(const std::string& masterName, const std::string& member)
    {
        // Comparing the master as well as the name keeps one master from reaching another's
        // member; both cases look like an unknown member. The pointer leads into records, so the
        // caller must hold the mutex for as long as it uses it.
        const auto found = records.find(member);
        return found != records.end() && found->second.master == masterName ? &found->second : nullptr;
    }

    // Stored MACs are upper case, so only the argument needs converting. The pointer goes stale
    // once the record's unit list grows or shrinks.
    static Unit* unitOf(MemberRecord& record, const std::string& mac)
    {
        for (auto& unit : record.units)
            if (unit.mac == upperCase(mac))
                return &unit;
        return nullptr;
    }

    // Answers one "familyuser" per member, in the order they were added, with one "dev" for each
    // unit. A unit that was given without ever being bound is listed with an empty name.
    StandinReply list(const RecordedRequest& request)
    {
        static constexpr const char* kResult = "get_family_user_result";
        const auto caller = master(request, kResult);
        if (caller.refusal)
            return *caller.refusal;
        std::lock_guard lock(mutex);
        std::vector<StandinField> families;
        for (const auto& name : membersOf[caller.master]) {
            std::vector<StandinField> devs;
            const auto& record = records[name];
            for (const auto& unit : record.units)
                devs.push_back(StandinField("dev", std::vector<StandinField>{
                                                       {"userid", name}, {"id", unit.mac}, {"name", unitNames[unit.mac]}}));
            // The user id travels only inside "dev" elements, so a member without units needs this
            // blank one to appear by name at all.
            if (record.units.empty())
                devs.push_back(StandinField("dev", std::vector<StandinField>{{"userid", name}, {"id", ""}, {"name", ""}}));
            families.push_back(StandinField("familyuser", std::move(devs)));
        }
        return in(StandinReply::ok(std::move(families)), kResult);
    }

    // Refusals are tested in a fixed order: an empty name or the master's own, then an unknown
    // account, then one already tied to a family. Nothing is stored until all of them have passed.
    StandinReply add(const RecordedRequest& request)
    {
        static constexpr const char* kResult = "add_familyuser_result";
        const auto caller = master(request, kResult);
        if (caller.refusal)
            return *caller.refusal;
        const std::string name = request.field("userid");
        auto account = accounts.account(name);
        if (name.empty() || name == caller.master)
            return in(StandinReply::code("ERROR_PARAM", std::string("a family member must be another account")), kResult);
        if (!account)
            return in(StandinReply::code("ERROR_USER_NOT_EXIST", std::string("the user does not exist")), kResult);
        {
            std::lock_guard lock(mutex);
            // The first test finds members of any family, the second finds masters who have an
            // entry of their own, so a family cannot be nested in another.
            if (records.count(name) || membersOf.count(name))
                return in(StandinReply::code("ERROR_USER_EXIST", std::string("the user already belongs to a family")),
                          kResult);
            records[name] = MemberRecord{caller.master, {}};
            membersOf[caller.master].push_back(name);
        }
        // Done after the lock's block has closed, so the account operations are not entered with
        // this mutex held. master() accepts only type "1", so an account with this type cannot
        // manage a family.
        account->userType = std::string(1, '2');  // the family-member type
        accounts.addAccount(name, *account);
        return in(StandinReply::ok(), kResult);
    }

    // Reads only the account operations and none of the maps here, so it takes no lock. An account
    // that already belongs to a family is found too; add() is what refuses it.
    StandinReply search(const RecordedRequest& request)
    {
        static constexpr const char* kResult = "search_family_user_result";
        const auto caller = master(request, kResult);
        if (caller.refusal)
            return *caller.refusal;
        const std::string name = request.field("userid");
        if (name.empty() || !accounts.account(name))
            return in(StandinReply::code("ERROR_USER_NOT_EXIST", std::string("no such user")), kResult);
        return in(StandinReply::ok({{"userid", name}}), kResult);
    }

    // Serves both giving and taking away. The member, the binding and the present holding are
    // checked in that order, and the list changes only when all three fit the direction.
    StandinReply assign(const RecordedRequest& request, bool give)
    {
        const char* result = give ? "assign_equipment_result" : "unassign_equipment_result";
        const auto caller = master(request, result);
        if (caller.refusal)
            return *caller.refusal;
        const std::string mac = upperCase(request.field("mac"));
        std::lock_guard lock(mutex);
        MemberRecord* record = memberOf(caller.master, request.field("userid"));
        if (!record || mac.empty())
            return in(StandinReply::code("ERROR_PARAM", std::string("no such member or unit")), result);
        const auto bound = boundUnits.find(caller.master);
        // The limit starts with the master's first bindUnit() call. With only AA bound, a request
        // for BB gets ERROR_DEVICE; with nothing bound, BB passes this test.
        if (bound != boundUnits.end() && !bound->second.count(mac))
            return in(StandinReply::code("ERROR_DEVICE", std::string("the unit is not bound to this household")), result);
        // Kept as a flag rather than the pointer, since the push or erase below would leave a
        // pointer into the list stale.
        const bool held = unitOf(*record, mac) != nullptr;
        if (give && held)
            return in(StandinReply::code("ERROR_DEVICE_EXIST", std::string("the member already has the unit")), result);
        if (!give && !held)
            return in(StandinReply::code("ERROR_DEVICE", std::string("the member does not have the unit")), result);
        if (give)
            record->units.push_back(Unit{mac, {}});
        else
            std::erase_if(record->units, [&mac](const Unit& unit) { return unit.mac == mac; });
        return in(StandinReply::ok(), result);
    }

    StandinReply functions(const RecordedRequest& request)
    {
        static constexpr const char* kResult = "get_main_fun_result";
        const auto caller = master(request, kResult);
        if (caller.refusal)
            return *caller.refusal;
        std::lock_guard lock(mutex);
        MemberRecord* record = memberOf(caller.master, request.field("userid"));
        Unit* unit = record ? unitOf(*record, request.field("mac")) : nullptr;
        if (!unit)
            return in(StandinReply::code("ERROR_DEVICE", std::string("the member does not have the unit")), kResult);
        std::string list;
        // The set yields the codes sorted as text and without repeats, so "2" and "10" give
        // "10,2". A unit with no grants gives an empty list and still succeeds.
        for (const auto& code : unit->functions)
            list += (list.empty() ? "" : ",") + code;
        return in(StandinReply::ok({{"funid", list}}), kResult);
    }

    // Changes only the codes named and leaves the unit's other grants alone. Starting a code
    // already granted, or stopping one that is not, changes nothing and still succeeds.
    StandinReply grant(const RecordedRequest& request, bool on)
    {
        const char* result = on ? "start_main_fun_result" : "stop_main_fun_result";
        const auto caller = master(request, result);
        if (caller.refusal)
            return *caller.refusal;
        const auto codes = splitAtComma(request.field("funid"));
        std::lock_guard lock(mutex);
        MemberRecord* record = memberOf(caller.master, request.field("userid"));
        Unit* unit = record ? unitOf(*record, request.field("mac")) : nullptr;
        if (!unit || codes.empty())
            return in(StandinReply::code("ERROR_PARAM", std::string("no such member, unit or function")), result);
        for (const auto& code : codes) {
            if (on)
                unit->functions.insert(code);
            else
                unit->functions.erase(code);
        }
        return in(StandinReply::ok(), result);
    }
};

FamilyOperations::FamilyOperations(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin), m_state(std::make_shared<State>(accounts))
{
    // Each handler captures its own share of the State and not this object, so one still running
    // when the destructor returns keeps valid maps and a valid mutex.
    auto state = m_state;
    standin.addOperation(kListPath, [state](const RecordedRequest& r) { return state->list(r); });
    standin.addOperation(kAddPath, [state](const RecordedRequest& r) { return state->add(r); });
    standin.addOperation(kSearchPath, [state](const RecordedRequest& r) { return state->search(r); });
    // Giving and taking away share one method, as do starting and stopping; the flag picks the
    // direction and the result element.
    standin.addOperation(kAssignPath, [state](const RecordedRequest& r) { return state->assign(r, true); });
    standin.addOperation(kUnassignPath, [state](const RecordedRequest& r) { return state->assign(r, false); });
    standin.addOperation(kFunctionsPath, [state](const RecordedRequest& r) { return state->functions(r); });
    standin.addOperation(kStartPath, [state](const RecordedRequest& r) { return state->grant(r, true); });
    standin.addOperation(kStopPath, [state](const RecordedRequest& r) { return state->grant(r, false); });
}

FamilyOperations::~FamilyOperations()
{
    for (const char* path : allPaths())
        m_standin.removeOperation(path);
}

// The first call for a master also switches on the check in assign() that limits its members to
// bound units. Binding the same MAC again only replaces the name.
void FamilyOperations::bindUnit(const std::string& master, const std::string& mac, const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->boundUnits[master].insert(upperCase(mac));
    m_state->unitNames[upperCase(mac)] = name;
}

std::vector<std::string> FamilyOperations::members(const std::string& master) const
{
    std::lock_guard lock(m_state->mutex);
    // Looked up with find() because operator[] would add an empty entry, and add() reads an entry
    // here as the mark of a master.
    const auto found = m_state->membersOf.find(master);
    return found == m_state->membersOf.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> FamilyOperations::unitsOf(const std::string& member) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<std::string> macs;
    const auto found = m_state->records.find(member);
    if (found != m_state->records.end())
        for (const auto& unit : found->second.units)
            macs.push_back(unit.mac);
    return macs;
}

// An unknown member, a unit not held and a unit without grants all give the same empty set.
std::set<std::string> FamilyOperations::functionsOf(const std::string& member, const std::string& mac) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->records.find(member);
    if (found == m_state->records.end())
        return {};
    for (const auto& unit : found->second.units)
        if (unit.mac == upperCase(mac))
            return unit.functions;
    return {};
}

// Goes through the lookup so that the merging of codes is written once. The lookup locks the mutex
// itself, and std::mutex is not recursive, so this must not be called with it held.
std::string FamilyOperations::rightsListOf(const std::string& member) const
{
    const auto view = memberLookup()(member);
    return view ? view->rights : std::string();
}

std::optional<std::string> FamilyOperations::masterOf(const std::string& member) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->records.find(member);
    return found == m_state->records.end() ? std::nullopt : std::optional<std::string>(found->second.master);
}

DeviceOperations::MemberLookup FamilyOperations::memberLookup() const
{
    // A weak pointer lets the lookup be kept elsewhere without keeping the State alive. Once the
    // State is gone, each user is answered as one outside any family.
    std::weak_ptr<State> weak = m_state;
    return [weak](const std::string& user) -> std::optional<DeviceOperations::MemberView> {
        const auto state = weak.lock();
        if (!state)
            return std::nullopt;
        std::lock_guard lock(state->mutex);
        const auto found = state->records.find(user);
        if (found == state->records.end())
            return std::nullopt;
        DeviceOperations::MemberView view{found->second.master, {}, {}};
        // Merging through a set removes codes granted on several units: "b" and "c" on one unit
        // with "a" and "b" on another give "a,b,c".
        std::set<std::string> codes;
        for (const auto& unit : found->second.units) {
            view.macs.push_back(unit.mac);
            codes.insert(unit.functions.begin(), unit.functions.end());
        }
        for (const auto& code : codes)
            view.rights += (view.rights.empty() ? "" : ",") + code;
        return view;
    };
}

}  // namespace cloudstandin
