/*
 * Keeps units, groups, rights, messages and cloud mode lists per account and serves the device
 * requests on them. The constructor registers one handler per path; each resolves the session to
 * an account name first, then reads or changes that account's entry under the State's mutex. The
 * setters change the same State, so tests can prepare data, force refusals and look at the outcome
 * between requests. Two callbacks, the member lookup and the cloud mode starter, are copied under
 * the mutex and called without it.
 */
#include "DeviceOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "StandinText.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace cloudstandin {

namespace {

// Id by which a cloud mode request names the units whose own groupId is empty; it is not stored in
// the units by these handlers.
constexpr const char* kDefaultGroupId = "SYSGRPID";
// Sent as "funid" for an account whose rights were never set. A member gets the rights from its
// lookup instead, even when they are empty.
constexpr const char* kFullRights =
    "20e001,20e002,20e004,20e005,20e006,20e007,20e00a,20e00b,20e00c,20e00d,20e00e,20e00o,20e00q,spc001,vim001";

// Returns the first top-level field of that name, or null when there is none. The pointer leads
// into the request's own vector, so it is valid only while the request lives and its fields stay
// unchanged.
const StandinField* fieldNamed(const RecordedRequest& request, const std::string& name)
{
    for (const auto& field : request.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

}  // namespace

// Shared by the DeviceOperations object and the handlers it registers, so it lasts until the last
// of them is gone. Everything except the accounts reference is guarded by the mutex; accounts is
// used before the lock is taken.
struct DeviceOperations::State {
    struct Account {
        std::vector<Unit> units;
        // Unset and empty differ: unset rights are answered with kFullRights, while an empty
        // string is sent as it stands.
        std::optional<std::string> rights;
        // MACs separated by commas. Unset leaves "cloud_mac" out of the extra reply, whereas an
        // empty string sends the element without text.
        std::optional<std::string> cloudMacs;
        std::optional<std::string> sleepMacs;
        std::vector<Message> messages;
    };
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    mutable std::mutex mutex;
    // Keyed by the account name that a session resolves to. Handlers reach it with operator[], so
    // the first request that gets that far creates an empty entry.
    std::map<std::string, Account> byName;
    bool refuseCityChange = false;
    bool refuseRename = false;
    bool refuseUnbind = false;
    std::optional<std::string> bindTemperature;
    MemberLookup memberLookup;
    CloudModeStarter cloudModeStarter;
    // One counter for all accounts and for both kinds of made-up id, so a number is not used
    // twice: a bind may take "SG1" and the next new group becomes "C2".
    int nextGroup = 1;
};

DeviceOperations::DeviceOperations(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin), m_state(std::make_shared<State>(accounts))
{
    // Each handler captures this shared pointer rather than the object itself, so a handler copy
    // that is still running when the object is destroyed keeps valid data.
    auto state = m_state;
    standin.addOperation(kListPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("get_dev_result");
        MemberLookup lookup;
        {
            // Only the copy is made under the lock. The mutex is not recursive, so a lookup that
            // called back into this object, for example unitsOf(), would deadlock if it ran with
            // the lock held.
            std::lock_guard lock(state->mutex);
            lookup = state->memberLookup;
        }
        const std::optional<MemberView> member = lookup ? lookup(*user) : std::nullopt;
        std::lock_guard lock(state->mutex);
        // A member has no unit list of its own here: the units come from the master's account and
        // are narrowed below to the MACs granted to the member. Without a member view the user
        // sees the whole of their own list.
        const auto& account = state->byName[member ? member->master : *user];
        std::vector<Unit> visible;
        for (const auto& unit : account.units)
            if (!member || std::any_of(member->macs.begin(), member->macs.end(),
                                       [&unit](const std::string& mac) { return sameMac(mac, unit.mac); }))
                visible.push_back(unit);
        const std::string rights = member ? member->rights : account.rights.value_or(kFullRights);
        // The map sorts by id, so this vector keeps the order in which groups first appear. Units
        // in groups B, A, B give the classes B and A, with both B units inside the first.
        std::vector<std::string> order;
        std::map<std::string, StandinField> classes;
        for (const auto& unit : visible) {
            if (!classes.count(unit.groupId)) {
                order.push_back(unit.groupId);
                // The name is taken from the first visible unit of the group; later units with the
                // same id add only their "dev" entry.
                classes[unit.groupId] =
                    StandinField("class", std::vector<StandinField>{{"id", unit.groupId}, {"name", unit.groupName}});
            }
            classes[unit.groupId].children.push_back(StandinField(
                "dev", std::vector<StandinField>{{"tname", unit.catalogue}, {"mname", unit.typeId}, {"name", unit.name},
                                                 {"id", unit.mac}, {"city", unit.city}, {"online", unit.online ? "1" : "0"}}));
        }
        std::vector<StandinField> list;
        for (const auto& id : order)
            list.push_back(classes[id]);
        return StandinReply::ok({{"funid", rights}, StandinField("dev_list", list)})
            .inElement("get_dev_result");
    });
    standin.addOperation(kBindPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("dev_bind_result");
        const StandinField* cls = fieldNamed(request, "class");
        const StandinField* dev = fieldNamed(request, "dev");
        // The unit's MAC is the one value a bind cannot do without. The class may be missing, in
        // which case both group texts below are empty and the new unit gets no group from the
        // request.
        if (!dev || dev->child("id").empty())
            return StandinReply::code("ERROR_PARAM", std::string("no unit")).inElement("dev_bind_result");
        std::lock_guard lock(state->mutex);
        auto& account = state->byName[*user];
        Unit unit;
        unit.mac = dev->child("id");
        unit.name = dev->child("name");
        unit.typeId = dev->child("mname");
        unit.catalogue = dev->child("type");
        unit.city = dev->child("city");
        const std::string groupId = cls ? cls->child("id") : std::string();
        const std::string groupName = cls ? cls->child("name") : std::string();
        // A given id decides the group. If another unit of the account already carries that id,
        // its name is taken over and the name in the request is ignored; the request's name counts
        // only for a group not known yet.
        if (!groupId.empty()) {
            unit.groupId = groupId;
            for (const auto& other : account.units)
                if (other.groupId == groupId)
                    unit.groupName = other.groupName;
            if (unit.groupName.empty())
                unit.groupName = groupName;
        } else if (!groupName.empty()) {
            for (const auto& other : account.units)
                if (other.groupName == groupName)
                    unit.groupId = other.groupId;
            if (unit.groupId.empty())
                unit.groupId = "SG" + std::to_string(state->nextGroup++);
            unit.groupName = groupName;
        }
        // A MAC that is already bound is replaced as a whole and keeps its place in the list, so
        // values the request does not carry fall back to those of a fresh Unit. This path skips
        // the limit: an account holding kMaxUnits units can still bind one of them again.
        auto existing = std::find_if(account.units.begin(), account.units.end(),
                                     [&](const Unit& u) { return sameMac(u.mac, unit.mac); });
        if (existing != account.units.end()) {
            *existing = unit;
        } else {
            if (account.units.size() >= kMaxUnits)
                return StandinReply::code(kTooManyCode, std::string("too many units")).inElement("dev_bind_result");
            account.units.push_back(unit);
        }
        std::vector<StandinField> extra;
        if (state->bindTemperature)
            extra.emplace_back("temp", *state->bindTemperature);
        return StandinReply::ok(extra).inElement("dev_bind_result");
    });
    standin.addOperation(kUnbindPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("dev_unbind_result");
        std::lock_guard lock(state->mutex);
        // The refusal comes before the search, so it also answers for a MAC that is not bound, and
        // the list stays unchanged.
        if (state->refuseUnbind)
            return StandinReply::code("ERROR_SERVER", std::string("refused")).inElement("dev_unbind_result");
        auto& units = state->byName[*user].units;
        const std::string mac = request.field("mac");
        const auto it = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return sameMac(u.mac, mac); });
        if (it == units.end())
            return StandinReply::code("ERROR_NO_DEV", std::string("not bound")).inElement("dev_unbind_result");
        units.erase(it);
        return StandinReply::ok().inElement("dev_unbind_result");
    });
    standin.addOperation(kExtraPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("get_extra_result");
        std::lock_guard lock(state->mutex);
        const auto& account = state->byName[*user];
        // Only values that were set become elements, which lets a test tell a missing element from
        // an empty one.
        std::vector<StandinField> fields;
        if (account.cloudMacs)
            fields.emplace_back("cloud_mac", *account.cloudMacs);
        if (account.sleepMacs)
            fields.emplace_back("sleep_mac", *account.sleepMacs);
        return StandinReply::ok(fields).inElement("get_extra_result");
    });
    standin.addOperation(kMessagePath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("message_not_receiven_result");
        std::lock_guard lock(state->mutex);
        auto& messages = state->byName[*user].messages;
        std::vector<StandinField> list;
        for (const auto& message : messages)
            list.push_back(StandinField(
                "msg", std::vector<StandinField>{{"messagcontent", message.content}, {"messagtime", message.time}}));
        // The count has to be taken before the list is cleared, or it would read 0 beside a filled
        // message list.
        const std::string count = std::to_string(messages.size());
        messages.clear();  // handed out once
        return StandinReply::ok({{"message_number", count}, StandinField("messagelist", list)})
            .inElement("message_not_receiven_result");
    });
    standin.addOperation(kDelClassPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("del_class_result");
        const std::string id = request.field("classid");
        std::lock_guard lock(state->mutex);
        int moved = 0;
        // Deleting a group keeps its units and only clears their group. The test for an empty id
        // matters because units without a group have an empty groupId too and would otherwise
        // match and be counted as moved.
        for (auto& unit : state->byName[*user].units)
            if (!id.empty() && unit.groupId == id) {
                unit.groupId.clear();
                unit.groupName.clear();
                ++moved;
            }
        if (moved == 0)
            return StandinReply::code("ERROR_NO_CLASS", std::string("no such group")).inElement("del_class_result");
        return StandinReply::ok().inElement("del_class_result");
    });
    standin.addOperation(kChangeClassPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("change_class_result");
        std::lock_guard lock(state->mutex);
        if (state->refuseUnbind)
            return StandinReply::code("ERROR_SERVER", std::string("refused")).inElement("dev_unbind_result");
        auto& units = state->byName[*user].units;
        const std::string mac = request.field("mac");
        // The iterator stays valid to the end of the handler because the list is neither grown nor
        // shrunk while the lock is held.
        const auto it = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return sameMac(u.mac, mac); });
        if (it == units.end())
            return StandinReply::code("ERROR_NO_DEV", std::string("not bound")).inElement("change_class_result");
        std::string id = request.field("after_id");
        std::string name = request.field("after_name");
        // Group choice follows the bind handler: a known id brings its stored name, and a name
        // alone finds its id or gets a new one such as "C3". With both texts empty neither branch
        // runs, and the unit ends up without a group.
        if (!id.empty()) {
            for (const auto& u : units)
                if (u.groupId == id && !u.groupName.empty())
                    name = u.groupName;
        } else if (!name.empty()) {
            for (const auto& u : units)
                if (u.groupName == name && !u.groupId.empty())
                    id = u.groupId;
            if (id.empty())
                id = "C" + std::to_string(state->nextGroup++);
        }
        it->groupId = id;
        it->groupName = name;
        // The id goes back to the caller because it may just have been made up here; it is empty
        // when the unit left its group.
        return StandinReply::ok({StandinField("classid", id)}).inElement("change_class_result");
    });
    standin.addOperation(kCloudModePath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("weather_info");
        std::vector<std::string> macs;
        std::string city;
        CloudModeStarter starter;
        {
            // The block ends the lock before the starter is called. What is needed afterwards, the
            // MACs, the city and the starter, is copied out, so no reference into the account is
            // used once another request may change it.
            std::lock_guard lock(state->mutex);
            auto& account = state->byName[*user];
            const std::string mac = request.field("mac");
            const auto it = std::find_if(account.units.begin(), account.units.end(), [&](const Unit& u) { return sameMac(u.mac, mac); });
            if (it == account.units.end())
                return StandinReply::code("ERROR_NO_DEV", std::string("not bound")).inElement("weather_info");
            // One unit, or the named group's units of the same kind.
            const std::string groupId = request.field("classid");
            // Without a group id only the unit found above is in scope, compared by address. With
            // one, the scope is the units of that group that share its catalogue: if the group
            // holds two units of the same catalogue and one of another, two are chosen. The
            // default group id stands for the units without a group.
            for (const auto& unit : account.units) {
                const bool inScope = groupId.empty()
                                         ? &unit == &*it
                                         : unit.catalogue == it->catalogue
                                               && (unit.groupId == groupId || (groupId == kDefaultGroupId && unit.groupId.empty()));
                if (inScope)
                    macs.push_back(unit.mac);
            }
            // MACs already listed are not added again. Each new one is followed by a comma, and a
            // separator goes in front only when the stored text lacks its final comma: "A,B" plus
            // C becomes "A,B,C,", and so does "A,B,".
            const auto listed = splitAtComma(account.cloudMacs.value_or(""));
            std::string list = account.cloudMacs.value_or("");
            for (const auto& each : macs)
                if (std::none_of(listed.begin(), listed.end(), [&](const std::string& m) { return sameMac(m, each); }))
                    list += (list.empty() || list.back() == ',' ? "" : ",") + each + ",";
            account.cloudMacs = list;
            city = it->city;
            // Copied under the lock, so replacing the starter during a request does not affect
            // this call.
            starter = state->cloudModeStarter;
        }
        // The service sets the units itself; their answers reach the app before this reply.
        if (starter)
            starter(macs);
        // Only "cityid" comes from the stored unit; the other values are the same for every
        // request.
        return StandinReply::ok({StandinField("city", "Beijing"), StandinField("cityid", city), StandinField("temp", "25"),
                                 StandinField("weather", "Sunny")})
            .inElement("weather_info");
    });
    standin.addOperation(kCancelCloudModePath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("auto_cancel_result");
        const std::string groupId = request.field("classid");
        std::lock_guard lock(state->mutex);
        auto& account = state->byName[*user];
        std::string kept;
        // Rebuilds the list without the MACs of the named group. With "A,B,C," and only B in the
        // group, "A,C," remains. A MAC that no bound unit has matches no group and is kept.
        for (const auto& mac : splitAtComma(account.cloudMacs.value_or(""))) {
            // The app names the units without a group on the server by the default group's id.
            const bool inGroup = std::any_of(account.units.begin(), account.units.end(), [&](const Unit& unit) {
                return sameMac(unit.mac, mac)
                       && (unit.groupId == groupId || (groupId == kDefaultGroupId && unit.groupId.empty()));
            });
            if (!inGroup)
                kept += mac + ",";
        }
        // The list is now set even if it was unset before, so a later extra request sends
        // "cloud_mac", possibly without text.
        account.cloudMacs = kept;
        return StandinReply::ok().inElement("auto_cancel_result");
    });
    standin.addOperation(kRenameClassPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("change_classname_result");
        std::string id;
        std::string name;
        // Id and name are children of the "class" field. Should the request hold several such
        // fields, the last one decides.
        for (const auto& field : request.fields)
            if (field.name == "class") {
                id = field.child("id");
                name = field.child("name");
            }
        if (name.empty())
            return StandinReply::code("ERROR_PARAM", std::string("no name")).inElement("change_classname_result");
        std::lock_guard lock(state->mutex);
        // An empty id asks for a new group: it takes the next number, and the loop below moves the
        // account's units without a group into it. With a given id the units keep that id and only
        // their group name changes.
        const std::string newId = id.empty() ? "C" + std::to_string(state->nextGroup++) : id;
        for (auto& unit : state->byName[*user].units)
            if (unit.groupId == id) {
                unit.groupId = newId;
                unit.groupName = name;
            }
        // Answered as a success even when no unit matched, since a group exists here only through
        // the units that carry its id.
        return StandinReply::ok({StandinField("id", newId)}).inElement("change_classname_result");
    });
    standin.addOperation(kChangeCityPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("change_city_result");
        const std::string mac = request.field("mac");
        const std::string city = request.field("city");
        std::lock_guard lock(state->mutex);
        if (state->refuseCityChange)
            return StandinReply::code("ERROR_SERVER", std::string("refused")).inElement("change_city_result");
        // Changes the first unit with this MAC. An empty city never matches, so it gets the same
        // "ERROR_PARAM" as an unknown unit and the stored city is kept.
        for (auto& unit : state->byName[*user].units)
            if (sameMac(unit.mac, mac) && !city.empty()) {
                unit.city = city;
                return StandinReply::ok().inElement("change_city_result");
            }
        return StandinReply::code("ERROR_PARAM", std::string("no unit")).inElement("change_city_result");
    });
    standin.addOperation(kRenameUnitPath, [state](const RecordedRequest& request) {
        const auto user = state->accounts.userForSession(request.field("session"));
        if (!user)
            return StandinReply::sessionVoid().inElement("update_macname_result");
        const std::string mac = request.field("mac");
        const std::string name = request.field("upname");
        std::lock_guard lock(state->mutex);
        // The order decides the code: a forced refusal hides an empty name, and an empty name is
        // reported before an unknown MAC.
        if (state->refuseRename)
            return StandinReply::code("ERROR_SERVER", std::string("refused")).inElement("update_macname_result");
        if (name.empty())
            return StandinReply::code("ERROR_PARAM", std::string("no name")).inElement("update_macname_result");
        for (auto& unit : state->byName[*user].units)
            if (sameMac(unit.mac, mac)) {
                unit.name = name;
                return StandinReply::ok().inElement("update_macname_result");
            }
        return StandinReply::code("ERROR_NO_DEV", std::string("not bound")).inElement("update_macname_result");
    });
}

DeviceOperations::~DeviceOperations()
{
    // The list has to name every path the constructor registers; one left out would go on
    // answering from the State after this object is gone.
    for (const char* path : {kListPath, kBindPath, kUnbindPath, kExtraPath, kMessagePath, kDelClassPath, kRenameClassPath, kChangeClassPath, kCloudModePath, kCancelCloudModePath, kChangeCityPath, kRenameUnitPath})
        m_standin.removeOperation(path);
}

void DeviceOperations::addUnit(const std::string& account, Unit unit)
{
    std::lock_guard lock(m_state->mutex);
    // Appends without the duplicate check or the kMaxUnits limit of a bind, so a test can fill an
    // account up to the limit or past it.
    m_state->byName[account].units.push_back(std::move(unit));
}

std::vector<DeviceOperations::Unit> DeviceOperations::unitsOf(const std::string& account) const
{
    std::lock_guard lock(m_state->mutex);
    // Looks the account up with find, because operator[] would create an entry for an unknown
    // name. The units are returned as a copy, which later requests do not change.
    const auto it = m_state->byName.find(account);
    return it == m_state->byName.end() ? std::vector<Unit>{} : it->second.units;
}

void DeviceOperations::setRights(const std::string& account, const std::string& rights)
{
    std::lock_guard lock(m_state->mutex);
    m_state->byName[account].rights = rights;
}

void DeviceOperations::setExtra(const std::string& account, std::optional<std::string> cloudMacs,
                                std::optional<std::string> sleepMacs)
{
    std::lock_guard lock(m_state->mutex);
    auto& entry = m_state->byName[account];
    // Both values are replaced together; passing nothing for one removes it, so its element drops
    // out of the extra reply.
    entry.cloudMacs = std::move(cloudMacs);
    entry.sleepMacs = std::move(sleepMacs);
}

void DeviceOperations::addMessage(const std::string& account, Message message)
{
    std::lock_guard lock(m_state->mutex);
    m_state->byName[account].messages.push_back(std::move(message));
}

void DeviceOperations::setBindTemperature(std::optional<std::string> temp)
{
    std::lock_guard lock(m_state->mutex);
    // Once set, the text goes into each successful bind reply as "temp", for all accounts, until
    // nothing is passed here.
    m_state->bindTemperature = std::move(temp);
}

void DeviceOperations::setMemberLookup(MemberLookup lookup)
{
    std::lock_guard lock(m_state->mutex);
    // An empty lookup turns member handling off, and each user then gets their own list. A request
    // that has already copied the old lookup finishes with it.
    m_state->memberLookup = std::move(lookup);
}

void DeviceOperations::setCloudModeStarter(CloudModeStarter starter)
{
    std::lock_guard lock(m_state->mutex);
    m_state->cloudModeStarter = std::move(starter);
}

std::optional<std::string> DeviceOperations::cloudMacsOf(const std::string& account) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->byName.find(account);
    // Returns nothing both for an unknown account and for one whose list was never set.
    return it == m_state->byName.end() ? std::nullopt : it->second.cloudMacs;
}

void DeviceOperations::setRefuseCityChange(bool refuse)
{
    std::lock_guard lock(m_state->mutex);
    m_state->refuseCityChange = refuse;
}

void DeviceOperations::setRefuseRename(bool refuse)
{
    std::lock_guard lock(m_state->mutex);
    m_state->refuseRename = refuse;
}

void DeviceOperations::setRefuseUnbind(bool refuse)
{
    std::lock_guard lock(m_state->mutex);
    m_state->refuseUnbind = refuse;
}

}  // namespace cloudstandin
