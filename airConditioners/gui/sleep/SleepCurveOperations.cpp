// The web operations of sleep curves: requests, units addressed, transports and local marks.
#include "SleepCurve.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "network/httpRequestDelegate.h"
#include "storage/SleepCurveTable.h"
#include "util/Log.h"
#include "util/Settings.h"

namespace {

// Operation paths under the service prefix and the request elements they take.
constexpr const char* kListPath = "sleepline/get_info";
constexpr const char* kListRoot = "get_zaircon_sleep_curve";
constexpr const char* kAddPath = "sleepline/add_sleep";
constexpr const char* kAddRoot = "add_zaircon_sleep_curve";
constexpr const char* kUpdatePath = "sleepline/update_sleep";
constexpr const char* kUpdateRoot = "update_zaircon_sleep_curve";
constexpr const char* kDeletePath = "sleepline/del_sleep";
constexpr const char* kDeleteRoot = "delete_zaircon_sleep_curve";
constexpr const char* kSelectPath = "sleepline/sleep_select";
constexpr const char* kSelectRoot = "sleep_select";
constexpr const char* kExecPath = "sleepline/sleep_exec_by_mac";
constexpr const char* kExecRoot = "sleep_exec_by_mac";
constexpr const char* kUnexecPath = "sleepline/sleep_unexec_by_mac";
constexpr const char* kUnexecRoot = "sleep_unexec_by_mac";
constexpr const char* kActiveInfoPath = "device/get_active_info";
constexpr const char* kActiveInfoRoot = "get_active_info";

// The curve id the service reads as "any curve".
constexpr const char* kNullText = "(null)";

// Refusal log lines.
constexpr const char* kNoLoginUser = "failed to get login user.";
constexpr const char* kNotLoggedIn = "you did not login yet";
constexpr const char* kCannotExec = "can't exec sleepCurve because you did not login";
constexpr const char* kNoUnitsToSelect = "have no aircon, should no curve be selected";
constexpr const char* kNoUnitsToExec = "have no aircon, should no curve in exec";
constexpr const char* kNoUnitAddressed = "no unit to address, sleep curve request not sent";
constexpr const char* kParamMissing = "参数不能为空";
constexpr const char* kInvalidData = "Invalid sleepcurve data";

// The logged-in user when it has a session; otherwise nothing, after the refusal line.
std::shared_ptr<User> userWithSession(const char* refusal)
{
    auto user = User::getLoginUser();
    // A user without a session counts as not logged in, because the requests built here all carry
    // the session as a field.
    if (!user || user->session().empty()) {
        Log::warn("%s", refusal);
        return nullptr;
    }
    return user;
}

// The built-in demo account changes nothing on the service.
bool isDemoAccount(const User& user)
{
    return user.name() == Settings::shared().demoAccountName();
}

// The address is written into the envelope as well as given to the transport, so both must come
// from the same operationAddress result.
std::string body(const std::string& root, const FieldMap& fields, const std::string& address)
{
    return PacketBuilder::getSOAPRequestPack(root, fields, address);
}

// Hands the reply back as its return value, so the calling thread waits for the exchange. A
// missing reply comes back as nothing, and each caller tests for that before it relies on the
// text.
std::optional<std::string> postBlocking(const char* path, const char* root, const FieldMap& fields)
{
    const std::string address = operationAddress(path);
    return HttpClass::RequestWithAddrAndGetResponse(address, body(root, fields, address));
}

// Replies carry the session and the account's data: only their size is logged.
void logResponse(const std::optional<std::string>& reply)
{
    if (reply)
        Log::info("Response: %zu bytes", reply->size());
    else
        Log::info("Response: none");
}

// Treats a missing reply and an empty one alike. The list and add operations test only for a
// missing reply and leave an empty one to their parsers.
bool hasText(const std::optional<std::string>& reply)
{
    return reply && !reply->empty();
}

// Offers the request to its delegate, which may keep it to cancel it later.
void offerHandle(const std::shared_ptr<httpRequestDelegate>& delegate, const std::shared_ptr<RequestData>& request)
{
    // Either may be null: operations pass their delegate through unchecked, and without a request
    // there is nothing to hand over.
    if (!delegate || !request)
        return;
    const int index = delegate->getCurrentIndex();
    delegate->setRequestDataHandle(request, index);
}

// Reports nothing about the outcome. The reply goes the delegate's way, so the operations that
// return true after this call say only that the request was handed to the transport.
void postAsynchronous(const char* path, const char* root, const FieldMap& fields,
                      const std::shared_ptr<httpRequestDelegate>& delegate)
{
    const std::string address = operationAddress(path);
    offerHandle(delegate, HttpConnectClass::requestDataWithAsynchronous(address, body(root, fields, address), delegate));
}

// Sends several requests as one batch with a single handle. Entry i of operations and entry i of
// fields describe the same request, so the two lists must be equally long; a shorter fields list
// would be read past its end.
void postBatch(const std::vector<std::pair<const char*, const char*>>& operations, const std::vector<FieldMap>& fields,
               const std::shared_ptr<httpRequestDelegate>& delegate)
{
    std::vector<std::string> addresses;
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // Must be pushed before the envelope is built, since the next line takes this address from
        // addresses.back().
        addresses.push_back(operationAddress(operations[i].first));
        bodies.push_back(body(operations[i].second, fields[i], addresses.back()));
    }
    offerHandle(delegate, HttpConnectClass::moreRequestDataWithAsynchronous(addresses, bodies, delegate));
}

// Maps a missing id and the text "(null)" to the same empty field, so both give an identical
// request; an id such as "17" passes unchanged.
std::string curveIdField(const std::optional<std::string>& curveId)
{
    return !curveId || *curveId == kNullText ? std::string() : *curveId;
}

// The curve_id entry is present even when it has no value, so a cancellation has the same three
// fields whether or not it names a curve.
FieldMap unexecFields(const User& user, const std::string& mac, const std::optional<std::string>& curveId)
{
    return FieldMap{{"session", user.session()}, {"mac", mac}, {"curve_id", curveIdField(curveId)}};
}

// The "mac" field of a cancellation, after the refusals every cancellation shares.
std::optional<std::pair<std::shared_ptr<User>, std::string>> cancelTarget(const SleepCurve::AddressedUnits& units)
{
    auto user = userWithSession(kNotLoggedIn);
    // The two refusals differ in the log: a missing session has been logged by userWithSession,
    // while the demo account is turned away without a line.
    if (!user || isDemoAccount(*user))
        return std::nullopt;
    // The false asks for the bare form, so a single unit goes out as "A1" and not as "A1,".
    const auto mac = SleepCurve::macField(units, user->controlSingel(), false);
    if (!mac) {
        Log::warn("%s", kNoUnitAddressed);
        return std::nullopt;
    }
    return std::make_pair(std::move(user), *mac);
}

// Applies the same refusals as cancelTarget to starting a curve, with its own log line. The other
// difference is the true given to macField, which adds a trailing comma to a single unit.
std::optional<std::pair<std::shared_ptr<User>, std::string>> execTarget(const SleepCurve::AddressedUnits& units)
{
    auto user = userWithSession(kCannotExec);
    if (!user || isDemoAccount(*user))
        return std::nullopt;
    const auto mac = SleepCurve::macField(units, user->controlSingel(), true);
    if (!mac) {
        Log::warn("%s", kNoUnitAddressed);
        return std::nullopt;
    }
    return std::make_pair(std::move(user), *mac);
}

}  // namespace

// Builds the "mac" field. Under single control a focused "A1" gives "A1", or "A1," in the execute
// form; otherwise group macs "A1" and "B2" give "A1,B2" in both forms. Nothing means that no unit
// can be addressed, and callers must then not send a request that needs one.
std::optional<std::string> SleepCurve::macField(const AddressedUnits& units, bool singleControl, bool executeForm)
{
    // Both flags are required under single control too, although that branch reads only
    // focusedMac.
    if (!units.hasGroups || !units.hasCurrentGroup)
        return std::nullopt;
    if (singleControl) {
        if (!units.focusedMac || units.focusedMac->empty())
            return std::nullopt;
        return executeForm ? *units.focusedMac + "," : *units.focusedMac;
    }
    // Stops an empty group from producing a request with an empty mac field.
    if (units.groupMacs.empty())
        return std::nullopt;
    std::string joined;
    for (const auto& mac : units.groupMacs) {
        // The separator depends on the text so far, so it falls between macs and not after the
        // last: "A1" first, then "A1,B2".
        if (!joined.empty())
            joined += ',';
        joined += mac;
    }
    return joined;
}

// ---- The curve list.

std::optional<SleepCurve::List> SleepCurve::getSleepCurvesList()
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user)
        return std::nullopt;
    const auto reply = postBlocking(kListPath, kListRoot, FieldMap{{"session", user->session()}});
    logResponse(reply);
    if (!reply)
        return std::nullopt;
    auto curves = SleepCurveParserXML(reply);
    // Runs only on a list that holds curves. SleepCurveParserXML gives nothing for a failed reply
    // and for a list without usable curves, so neither of these reaches the download marks.
    if (curves)
        cleanDownloadMarks(*curves);
    return curves;
}

// True means the request was handed over, not that it succeeded. Unlike the blocking form, it
// neither parses the reply nor calls cleanDownloadMarks.
bool SleepCurve::getSleepCurvesListWithAsynchronous(const std::shared_ptr<httpRequestDelegate>& delegate)
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user)
        return false;
    postAsynchronous(kListPath, kListRoot, FieldMap{{"session", user->session()}}, delegate);
    return true;
}

bool SleepCurve::getAllSleepReserveSleepListWithAsynchronous(const std::shared_ptr<httpRequestDelegate>& delegate,
                                                             const AddressedUnits& units)
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user)
        return false;
    // The two lists must grow together, because postBatch pairs them by index: entry 0 is the
    // curve list and entry 1, when added, is the selection on the units.
    std::vector<std::pair<const char*, const char*>> operations{{kListPath, kListRoot}};
    std::vector<FieldMap> fields{FieldMap{{"session", user->session()}}};
    const auto mac = macField(units, user->controlSingel(), false);
    // Having no unit to address is no failure here. The curve list is still requested and the
    // method still returns true, so true does not tell the caller that the selection was requested
    // as well.
    if (mac) {
        operations.emplace_back(kSelectPath, kSelectRoot);
        fields.push_back(FieldMap{{"session", user->session()}, {"mac", *mac}});
    } else {
        Log::info("%s", kNoUnitsToSelect);
    }
    postBatch(operations, fields, delegate);
    return true;
}

// ---- Own curves: add, update, delete.

SleepCurve::Ptr SleepCurve::addNewSleepCurve(const std::optional<std::string>& name, const std::optional<Points>& data,
                                             const std::optional<Texts>& workDays)
{
    // The input is checked before the login, so a missing argument is logged as such even when
    // nobody is logged in. The name has to be present but may be empty text; the points have to be
    // present and, by the next test, not empty.
    if (!name || !data) {
        Log::warn("%s", kParamMissing);
        return nullptr;
    }
    if (data->empty()) {
        Log::warn("%s", kInvalidData);
        return nullptr;
    }
    const auto user = userWithSession(kNoLoginUser);
    if (!user || isDemoAccount(*user))
        return nullptr;
    // Both texts are built once, so the service and the local table receive the same week and
    // data.
    const std::string week = weekString(workDays);
    const std::string dataText = curveDataString(*data);
    const auto reply = postBlocking(kAddPath, kAddRoot,
                                    FieldMap{{"session", user->session()},
                                             {"curve", FieldMap{{"name", *name}, {"week", week}, {"data", dataText}}}});
    if (!reply)
        return nullptr;
    logResponse(reply);
    // The id comes from the service, so the local row cannot be written before the reply is read.
    // Without an id the curve is neither saved nor returned.
    const auto id = AddSleepCurveParserXML(reply);
    if (!id)
        return nullptr;
    // The row is saved under the user's name, which deleteSleepCurve also passes when it removes
    // the row.
    SleepCurveTable::save2Local(*id, *name, dataText, kOwnCurveType, user->name(), week, *id);
    return initWithData(false, *id, *name, *data, std::nullopt);
}

bool SleepCurve::editSleepCurve(const std::optional<std::string>& name, const Points& data,
                                const std::optional<Texts>& workDays) const
{
    if (data.empty()) {
        Log::warn("%s", kParamMissing);
        return false;
    }
    const auto user = userWithSession(kNoLoginUser);
    if (!user)
        return false;
    // Without a new name the current one is sent, so the update carries a name in either case.
    // Being const, the method changes the service and the local table but not this object, which
    // keeps its old name and points.
    const std::string sentName = name.value_or(m_name);
    const std::string dataText = curveDataString(data);
    const auto reply = postBlocking(kUpdatePath, kUpdateRoot,
                                    FieldMap{{"session", user->session()},
                                             {"curve", FieldMap{{"id", m_id},
                                                                {"week", weekString(workDays)},
                                                                {"name", sentName},
                                                                {"data", dataText}}}});
    if (!hasText(reply))
        return false;
    // Besides judging the reply, this call posts the notification for a refused update, so the
    // caller has only the result to look at.
    const bool updated = successParseXML(reply, kUpdateResult);
    logResponse(reply);
    // The local row follows the service: a refused or unreadable update leaves it as it was.
    if (updated)
        SleepCurveTable::updateSleepCurve(m_id, sentName, dataText, user->name());
    return updated;
}

// Deletes on the service first and in the local table only after a confirmed success, so an
// unanswered or refused request keeps the local copy.
bool SleepCurve::deleteSleepCurve(const std::string& curveId)
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user || isDemoAccount(*user))
        return false;
    const auto reply = postBlocking(kDeletePath, kDeleteRoot,
                                    FieldMap{{"session", user->session()}, {"curve_id", curveId}});
    logResponse(reply);
    if (!hasText(reply))
        return false;
    const bool deleted = successParseXML(reply, kDeleteResult);
    if (deleted)
        SleepCurveTable::delCurveFromLocal(curveId, user->name());
    return deleted;
}

// Gives the caller no sign of whether a request was sent, since a refusal simply returns. The
// local row is not removed here, in contrast to deleteSleepCurve.
void SleepCurve::deleteSleepCurveWithAsynchronous(const std::string& curveId,
                                                  const std::shared_ptr<httpRequestDelegate>& delegate)
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user || isDemoAccount(*user))
        return;
    postAsynchronous(kDeletePath, kDeleteRoot, FieldMap{{"session", user->session()}, {"curve_id", curveId}},
                     delegate);
}

// ---- Curves on units.

std::optional<SleepCurve::List> SleepCurve::getCurrentCurveWithDevice(
    const AddressedUnits& units, const std::function<void(bool)>& setBHaveSelectedCurve)
{
    const auto user = userWithSession(kNoLoginUser);
    if (!user)
        return std::nullopt;
    // macField makes the same test. Repeating it here lets the plain case of having no units be
    // logged as information, while a missing mac after this point is logged as a warning.
    if (!units.hasGroups || !units.hasCurrentGroup) {
        Log::info("%s", kNoUnitsToSelect);
        return std::nullopt;
    }
    const auto mac = macField(units, user->controlSingel(), false);
    if (!mac) {
        Log::warn("%s", kNoUnitAddressed);
        return std::nullopt;
    }
    const auto reply = postBlocking(kSelectPath, kSelectRoot, FieldMap{{"session", user->session()}, {"mac", *mac}});
    logResponse(reply);
    // Leaves before the callback, so without a reply the caller's selected-curve flag is not
    // touched.
    if (!hasText(reply))
        return std::nullopt;
    auto curves = getCurrentCurveParserXML(reply);
    // Called for each reply that has text. It passes false both when the reply could not be parsed
    // and when it held no usable curve; the return value tells the two apart, as nothing and as an
    // empty list.
    if (setBHaveSelectedCurve)
        setBHaveSelectedCurve(curves && !curves->empty());
    return curves;
}

// Waits for the service's verdict on starting the curve. A single unit is sent as "A1,", since
// execTarget asks for the execute form.
bool SleepCurve::execSleepCurveOnCurrentGroup(const std::string& curveId, const AddressedUnits& units)
{
    const auto target = execTarget(units);
    if (!target)
        return false;
    // These names refer into target, so target has to live until the request has been built.
    const auto& [user, mac] = *target;
    const auto reply = postBlocking(kExecPath, kExecRoot,
                                    FieldMap{{"session", user->session()}, {"curve_id", curveId}, {"mac", mac}});
    logResponse(reply);
    // The order matters: an empty reply fails here without reaching successParseXML, and so
    // without a notification from it.
    return hasText(reply) && successParseXML(reply, kExecResult);
}

// True says only that the request was handed over; whether the curve started is in the reply,
// which parseXMLForExecSleepCurve can judge by the rules of the blocking form.
bool SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous(const std::string& curveId,
                                                              const std::shared_ptr<httpRequestDelegate>& delegate,
                                                              const AddressedUnits& units)
{
    const auto target = execTarget(units);
    if (!target)
        return false;
    const auto& [user, mac] = *target;
    postAsynchronous(kExecPath, kExecRoot,
                     FieldMap{{"session", user->session()}, {"curve_id", curveId}, {"mac", mac}}, delegate);
    return true;
}

std::optional<std::vector<CurveExecPoint>> SleepCurve::getCurrentExecPoint(const AddressedUnits& units)
{
    const auto user = userWithSession(kNotLoggedIn);
    if (!user)
        return std::nullopt;
    // Tests only for groups. A missing current group passes on to macField, which yields nothing,
    // and is then logged as a warning.
    if (!units.hasGroups) {
        Log::info("%s", kNoUnitsToExec);
        return std::nullopt;
    }
    const auto mac = macField(units, user->controlSingel(), false);
    if (!mac) {
        Log::warn("%s", kNoUnitAddressed);
        return std::nullopt;
    }
    const auto reply =
        postBlocking(kActiveInfoPath, kActiveInfoRoot, FieldMap{{"session", user->session()}, {"mac", *mac}});
    logResponse(reply);
    if (!hasText(reply))
        return std::nullopt;
    // Gives nothing for a failed reply and also for a valid one without a usable record, so the
    // caller cannot tell these apart.
    return execPointParseXML(reply);
}

// Cancels one curve, or sends an empty curve_id when none is given. True also covers a refusal by
// the service, which successParseXML counts as done. False is left for no session, the demo
// account, no unit, no reply text, an invalid reply or an expired session.
bool SleepCurve::cancelExecSleepCurve(const std::optional<std::string>& curveId, const AddressedUnits& units)
{
    const auto target = cancelTarget(units);
    if (!target)
        return false;
    const auto& [user, mac] = *target;
    const auto reply = postBlocking(kUnexecPath, kUnexecRoot, unexecFields(*user, mac, curveId));
    logResponse(reply);
    if (!hasText(reply))
        return false;
    logResponse(reply);
    return successParseXML(reply, kUnexecResult);
}

// Shares its refusals and fields with the blocking form, but true means only that the request was
// handed over.
bool SleepCurve::cancelExecSleepCurveWithAsynchronous(const std::optional<std::string>& curveId,
                                                      const std::shared_ptr<httpRequestDelegate>& delegate,
                                                      const AddressedUnits& units)
{
    const auto target = cancelTarget(units);
    if (!target)
        return false;
    const auto& [user, mac] = *target;
    postAsynchronous(kUnexecPath, kUnexecRoot, unexecFields(*user, mac, curveId), delegate);
    return true;
}

// Sends one cancellation per id in a single batch, all for the same units. Ids are not compared,
// so a repeated id is sent again.
bool SleepCurve::cancelExecAllSleepCurveWithAsynchronous(const Texts& curveIds,
                                                         const std::shared_ptr<httpRequestDelegate>& delegate,
                                                         const AddressedUnits& units)
{
    // Comes before the login check, so an empty list returns without a log line and no empty batch
    // is posted.
    if (curveIds.empty())
        return false;
    const auto target = cancelTarget(units);
    if (!target)
        return false;
    const auto& [user, mac] = *target;
    std::vector<std::pair<const char*, const char*>> operations;
    std::vector<FieldMap> fields;
    for (const auto& id : curveIds) {
        operations.emplace_back(kUnexecPath, kUnexecRoot);
        fields.push_back(unexecFields(*user, mac, id));
    }
    postBatch(operations, fields, delegate);
    return true;
}
