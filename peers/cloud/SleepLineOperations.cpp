/*
 * Keeps sleep curves and the units they run on in memory and answers the requests that list,
 * change, start and stop them. Each handler goes through withUser, which resolves the session to
 * an account and then holds the State mutex for the whole operation. The public methods take the
 * same mutex, so tests can seed and read while requests arrive. A run stores only the owner and
 * the curve id; the curve itself is looked up when a request asks about the unit, so edits show up
 * at once.
 */
#include "SleepLineOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "SessionUser.h"

#include <algorithm>
#include <mutex>

namespace cloudstandin {

namespace {

constexpr const char* kLineNull = "ERROR_LINE_NULL";
constexpr const char* kBindNull = "ERROR_BIND_NULL";
constexpr const char* kRepeat = "ERROR_SLEEPLINE_REPEAT";
constexpr const char* kParam = "ERROR_PARAM";

// MACs of a "mac" field: split at commas, empty items (a trailing comma) dropped.
std::vector<std::string> macList(const std::string& text)
{
    std::vector<std::string> macs;
    std::size_t start = 0;
    // The bound includes text.size() so that the last item needs no comma after it. "a,,b," gives
    // "a" and "b": the empty stretches at 2 and at the end are dropped. Order and duplicates are
    // kept, and spaces are not trimmed.
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > start)
            macs.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return macs;
}

// Null tells a missing element from an empty one, which request.field() cannot do. The pointer
// leads into request.fields and is valid only as long as the request is.
const StandinField* child(const RecordedRequest& request, const std::string& name)
{
    for (const auto& field : request.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// The list replies carry the week inside the curve; select() passes false because it puts the week
// beside the curve instead.
StandinField curveField(const SleepLineOperations::Curve& curve, bool withWeek)
{
    std::vector<StandinField> fields{{"id", curve.id}, {"name", curve.name}};
    if (withWeek)
        fields.emplace_back("week", curve.week);
    fields.emplace_back("data", curve.data);
    return StandinField("curve", std::move(fields));
}

// The text before the first comma: "a,b,c" gives "a". Without a comma find returns npos and the
// whole text comes back.
std::string firstTime(const std::string& data)
{
    return data.substr(0, data.find(','));
}

}  // namespace

// Shared by the object and the eight registered handlers. The methods whose names end in Locked
// expect the caller to hold the mutex; it is not recursive, so taking it again inside them would
// deadlock. The account operations are held by reference and must still exist whenever a handler
// runs.
struct SleepLineOperations::State {
    const AccountOperations& accounts;
    mutable std::mutex mutex;
    std::vector<Curve> systemCurves;
    std::map<std::string, std::vector<Curve>> own;                         // user -> curves
    // A unit runs one curve at a time, whichever account of the family started it.
    struct Run {
        // Needed besides the id because an own curve is found only in its owner's list; another
        // account asking about the unit could not resolve the id alone.
        std::string owner;
        std::string curveId;
    };
    std::map<std::string, Run> runningOn;  // MAC -> the curve running there
    int nextId = 1;

    explicit State(const AccountOperations& accountOperations) : accounts(accountOperations) {}

    // Searches the system curves first, then this user's own, so a system curve wins if both carry
    // the id. Returns a copy, which does not depend on later changes to the lists.
    std::optional<Curve> findLocked(const std::string& user, const std::string& id) const
    {
        for (const auto& curve : systemCurves)
            if (curve.id == id)
                return curve;
        if (const auto found = own.find(user); found != own.end())
            for (const auto& curve : found->second)
                if (curve.id == id)
                    return curve;
        return std::nullopt;
    }

    // Seeded curves bring their own ids: a new curve skips every id any curve already has, so
    // no two rows of a list can ever name the same curve.
    std::string freshIdLocked()
    {
        // Looks through the curves of all accounts, not just the one adding, because addCurve may
        // have seeded any id anywhere.
        const auto taken = [this](const std::string& id) {
            const auto sameId = [&id](const Curve& curve) { return curve.id == id; };
            if (std::any_of(systemCurves.begin(), systemCurves.end(), sameId))
                return true;
            return std::any_of(own.begin(), own.end(), [&](const auto& entry) {
                return std::any_of(entry.second.begin(), entry.second.end(), sameId);
            });
        };
        // With "C1" and "C2" seeded and nextId at 1, the loop tries both, returns "C3" and leaves
        // nextId at 4. The counter only grows, so an id given out here is not given out again
        // after its curve is deleted.
        std::string id;
        do
            id = "C" + std::to_string(nextId++);
        while (taken(id));
        return id;
    }

    // The session is checked before the mutex is taken, so a request without a known session never
    // enters the operation. The operation runs with the mutex held and must not call the public
    // methods, which lock it too.
    template <typename Operation>
    StandinReply withUser(const RecordedRequest& request, Operation operation)
    {
        return withSessionUser(accounts, mutex, request, operation);
    }

    // Both groups are sent even when empty. Looking up own[user] creates an empty entry for an
    // account without curves, which reads the same as having none.
    StandinReply list(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            std::vector<StandinField> system, custom;
            for (const auto& curve : systemCurves)
                system.push_back(curveField(curve, true));
            for (const auto& curve : own[user])
                custom.push_back(curveField(curve, true));
            return StandinReply::ok({StandinField("system_sleep_curve_list", std::move(system)),
                                     StandinField("custom_sleep_curve_list", std::move(custom))});
        });
    }

    // Checks run before an id is drawn, so a refused request uses up no number. Names must be
    // unique only within the account: a system curve or another account may have the same one. The
    // week may be empty.
    StandinReply add(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            const StandinField* curve = child(request, "curve");
            if (!curve || curve->child("name").empty() || curve->child("data").empty())
                return StandinReply::code(kParam, std::string("a curve needs a name and data"));
            auto& curves = own[user];
            if (std::any_of(curves.begin(), curves.end(), [&](const Curve& c) { return c.name == curve->child("name"); }))
                return StandinReply::code(kRepeat, std::string("a curve of that name exists"));
            Curve added{freshIdLocked(), curve->child("name"), curve->child("week"), curve->child("data")};
            curves.push_back(added);
            return StandinReply::ok({{"curve_id", added.id}});
        });
    }

    // Only the account's own curves can be changed; the id of a system curve gets the same refusal
    // as an unknown one. The stored id stays, so units running the curve keep running it and
    // report the new data.
    StandinReply update(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            const StandinField* curve = child(request, "curve");
            if (!curve)
                return StandinReply::code(kParam, std::string("no curve"));
            for (auto& stored : own[user]) {
                if (stored.id != curve->child("id"))
                    continue;
                stored.name = curve->child("name");
                stored.week = curve->child("week");
                stored.data = curve->child("data");
                return StandinReply::ok();
            }
            return StandinReply::code(kLineNull, std::string("no such curve"));
        });
    }

    StandinReply remove(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            auto& curves = own[user];
            const std::string id = request.field("curve_id");
            const auto found = std::find_if(curves.begin(), curves.end(), [&](const Curve& c) { return c.id == id; });
            if (found == curves.end())
                return StandinReply::code(kLineNull, std::string("no such curve"));
            curves.erase(found);
            // Also ends the curve's runs. Left in place, they would point at a missing curve:
            // activeInfo() would still list the unit, with an empty time, and select() would leave
            // it out. The owner is compared too, because seeded ids may repeat between accounts.
            std::erase_if(runningOn, [&](const auto& entry) { return entry.second.owner == user && entry.second.curveId == id; });
            return StandinReply::ok();
        });
    }

    // If A and B run one curve and D another, "A,D,B" gives two infos, the first naming "A,B" and
    // the second "D". Units that run nothing are left out, so the reply can be an ok with no
    // infos.
    StandinReply select(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string&) {
            // One info per curve, naming the requested units it runs on, in request order; the
            // curves other accounts started on those units are among them.
            std::vector<std::pair<Run, std::vector<std::string>>> byCurve;
            for (const auto& mac : macList(request.field("mac"))) {
                const auto found = runningOn.find(mac);
                if (found == runningOn.end())
                    continue;
                const Run& run = found->second;
                // A linear search over a vector keeps the order in which the curves first appear
                // in the request; a map would sort them.
                auto entry = std::find_if(byCurve.begin(), byCurve.end(), [&](const auto& e) {
                    return e.first.owner == run.owner && e.first.curveId == run.curveId;
                });
                if (entry == byCurve.end())
                    byCurve.push_back({run, {mac}});
                else
                    entry->second.push_back(mac);
            }
            std::vector<StandinField> infos;
            for (const auto& [run, macs] : byCurve) {
                const auto curve = findLocked(run.owner, run.curveId);
                // Reached when the run names a curve that its owner does not have, which
                // setRunning() allows.
                if (!curve)
                    continue;
                std::string joined;
                // The comma goes in front of every item but the first, so the joined text has none
                // at the end.
                for (const auto& mac : macs)
                    joined += (joined.empty() ? "" : ",") + mac;
                infos.push_back(StandinField(
                    "info", std::vector<StandinField>{{"mac", joined}, curveField(*curve, false), {"week", curve->week}}));
            }
            return StandinReply::ok(std::move(infos));
        });
    }

    // Units and curve are both checked before the first write, so a refused request changes no
    // unit. The account may start a system curve or one of its own, and becomes the owner of the
    // run either way.
    StandinReply exec(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            const auto macs = macList(request.field("mac"));
            if (macs.empty())
                return StandinReply::code(kBindNull, std::string("no unit named"));
            const std::string id = request.field("curve_id");
            if (!findLocked(user, id))
                return StandinReply::code(kLineNull, std::string("no such curve"));
            // Assigning replaces the run already on the unit, including one another account
            // started; this keeps it to one curve per unit.
            for (const auto& mac : macs)
                runningOn[mac] = Run{user, id};
            return StandinReply::ok();
        });
    }

    // Stopping is partly tolerant: if "A,B" is sent and only A runs a matching curve, the reply is
    // ok. It is refused only when not a single unit was stopped.
    StandinReply unexec(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string& user) {
            const auto macs = macList(request.field("mac"));
            if (macs.empty())
                return StandinReply::code(kBindNull, std::string("no unit named"));
            // Any account bound to the unit may stop what runs there.
            const std::string id = request.field("curve_id");
            int stopped = 0;
            for (const auto& mac : macs) {
                const auto found = runningOn.find(mac);
                // An empty curve_id matches whatever runs on the unit; a given one stops only that
                // curve, so a late request cannot end a different curve started since.
                if (found != runningOn.end() && (id.empty() || found->second.curveId == id)) {
                    runningOn.erase(found);
                    ++stopped;
                }
            }
            if (stopped == 0)
                return StandinReply::code(kLineNull, std::string("no curve runs there"));
            return StandinReply::ok();
        });
    }

    // Gives one info for each running unit in request order, without grouping by curve as select()
    // does. A run whose curve cannot be found is still listed, with an empty time.
    StandinReply activeInfo(const RecordedRequest& request)
    {
        return withUser(request, [&](const std::string&) {
            std::vector<StandinField> infos;
            for (const auto& mac : macList(request.field("mac"))) {
                const auto found = runningOn.find(mac);
                if (found == runningOn.end())
                    continue;
                const Run& run = found->second;
                const auto curve = findLocked(run.owner, run.curveId);
                infos.push_back(StandinField("info", std::vector<StandinField>{
                                                         {"mac", mac},
                                                         {"id", run.curveId},
                                                         {"time", curve ? firstTime(curve->data) : std::string()},
                                                     }));
            }
            return StandinReply::ok(std::move(infos));
        });
    }
};

SleepLineOperations::SleepLineOperations(CloudStandin& standin, const AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // Each handler copies this shared pointer, so State lives until the last handler is gone, even
    // if the object is destroyed first.
    auto state = m_state;
    standin.addOperation(kListPath, [state](const RecordedRequest& r) { return state->list(r); });
    standin.addOperation(kAddPath, [state](const RecordedRequest& r) { return state->add(r); });
    standin.addOperation(kUpdatePath, [state](const RecordedRequest& r) { return state->update(r); });
    standin.addOperation(kDeletePath, [state](const RecordedRequest& r) { return state->remove(r); });
    standin.addOperation(kSelectPath, [state](const RecordedRequest& r) { return state->select(r); });
    standin.addOperation(kExecPath, [state](const RecordedRequest& r) { return state->exec(r); });
    standin.addOperation(kUnexecPath, [state](const RecordedRequest& r) { return state->unexec(r); });
    standin.addOperation(kActiveInfoPath, [state](const RecordedRequest& r) { return state->activeInfo(r); });
}

// This list must match the paths registered in the constructor. A path added only there would stay
// registered after the object is gone.
SleepLineOperations::~SleepLineOperations()
{
    for (const char* path : {kListPath, kAddPath, kUpdatePath, kDeletePath, kSelectPath, kExecPath, kUnexecPath,
                             kActiveInfoPath})
        m_standin.removeOperation(path);
}

// The id is taken as given, with no check for duplicates; lookups return the first match, so
// callers should pass distinct ids.
void SleepLineOperations::addSystemCurve(Curve curve)
{
    std::lock_guard lock(m_state->mutex);
    m_state->systemCurves.push_back(std::move(curve));
}

// Skips the checks of add(): neither the name nor the id is compared with existing curves, and
// empty fields are accepted.
void SleepLineOperations::addCurve(const std::string& user, Curve curve)
{
    std::lock_guard lock(m_state->mutex);
    m_state->own[user].push_back(std::move(curve));
}

// Returns a copy made under the lock. An unknown account gives an empty list and, unlike a list
// request, gets no entry.
std::vector<SleepLineOperations::Curve> SleepLineOperations::curves(const std::string& user) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->own.find(user);
    return found == m_state->own.end() ? std::vector<Curve>{} : found->second;
}

// Goes by who started the run, so a unit drops out of this account's result as soon as another
// account starts a curve on it.
std::map<std::string, std::string> SleepLineOperations::running(const std::string& user) const
{
    std::lock_guard lock(m_state->mutex);
    std::map<std::string, std::string> started;
    for (const auto& [mac, run] : m_state->runningOn)
        if (run.owner == user)
            started[mac] = run.curveId;
    return started;
}

// Does not check that the curve exists. With an unknown id the unit shows up in activeInfo() with
// an empty time but not in select().
void SleepLineOperations::setRunning(const std::string& user, const std::string& mac, const std::string& curveId)
{
    std::lock_guard lock(m_state->mutex);
    m_state->runningOn[mac] = State::Run{user, curveId};
}

}  // namespace cloudstandin
