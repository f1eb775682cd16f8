/*
 * Keeps one unit's address, name and granted function codes for a member, and grants or revokes a
 * code through the family service. A change is checked against the local map, posted with the
 * master's session, and written to the map once the reply confirms it. One mutex guards the map,
 * so screens can read grants while a worker changes them. A code text may stand for two codes,
 * which are stored singly but sent as one text.
 */
#include "DevInfo.h"

#include "FamilyRequest.h"

#include "network/FieldMap.h"
#include "network/WebServiceReply.h"
#include "util/Log.h"

#include <sstream>

namespace {

constexpr const char* kStartOperation = "start_main_fun";
constexpr const char* kStartRoot = "start_main_fun_info";
constexpr const char* kStartResult = "start_main_fun_result";
constexpr const char* kStopOperation = "stop_main_fun";
constexpr const char* kStopRoot = "stop_main_fun_info";
constexpr const char* kStopResult = "stop_main_fun_result";
constexpr const char* kGranted = "1";

constexpr FamilyRequest::Refusals kSetRefusals{
    "can't set func for user because did not logint or not family master",
    "can't set func for user because did not logint or not family master"};

// The codes a row's code text stands for: the swing pair is two codes.
std::vector<std::string> codesOf(const std::string& code)
{
    if (code == DevInfo::kWindPair)
        return {"20e005", "20e006"};
    return {code};
}

std::string describe(const DevInfo::Funcs& funcs)
{
    std::ostringstream out;
    out << "{";
    // The stream position is 1 right after the brace, so the first entry gets no comma: {20e002 =
    // 1, 20e007 = 1}.
    for (const auto& [code, value] : funcs)
        out << (out.tellp() > 1 ? ", " : "") << code << " = " << value;
    out << "}";
    return out.str();
}

}  // namespace

DevInfo::DevInfo(Token, std::string mac, std::string name, Funcs funcs)
    : m_devMac(std::move(mac)), m_devName(std::move(name)), m_funcs(std::move(funcs))
{
}

std::shared_ptr<DevInfo> DevInfo::initWithValue(const std::string& mac, const std::string& name,
                                                const std::optional<Funcs>& funcs)
{
    // Without given grants the record starts with an empty map, so it holds no function.
    return std::make_shared<DevInfo>(Token{}, mac, name, funcs.value_or(Funcs{}));
}

std::string DevInfo::devMac() const { return m_devMac; }
std::string DevInfo::devName() const { return m_devName; }

DevInfo::Funcs DevInfo::funcs() const
{
    // The map is returned as a copy made under the lock, so the caller can walk it freely while
    // the record changes.
    std::lock_guard lock(m_mutex);
    return m_funcs;
}

bool DevInfo::holds(const std::string& code) const
{
    // The presence of a code counts, not its stored value. A pair is held only when both of its
    // codes are there: 20e005 alone gives false.
    std::lock_guard lock(m_mutex);
    for (const auto& single : codesOf(code))
        if (!m_funcs.count(single))
            return false;
    return true;
}

void DevInfo::resetFuncs(const Funcs& funcs)
{
    std::lock_guard lock(m_mutex);
    if (&funcs != &m_funcs)
        m_funcs = funcs;
}

// Returns true only when the service confirmed a change. Missing arguments, no master session, a
// state that is already as wanted and a failed reply all return false and leave the map untouched.
bool DevInfo::setFuncForDeviceOfUser(const std::string& code, bool on, const std::string& member)
{
    if (code.empty() || member.empty()) {
        Log::info("you should specify FuncCode and Sub User");
        return false;
    }
    const auto session = FamilyRequest::masterSession(kSetRefusals);
    if (!session)
        return false;
    Log::info("Funcs:%s", describe(funcs()).c_str());
    // Nothing is sent when the record already agrees with the wanted state.
    if (holds(code) == on)
        return false;

    FieldMap fields;
    fields.set("userid", member);
    fields.set("mac", m_devMac);
    fields.set("funid", code);  // the pair stays one text, comma included
    fields.set("session", *session);
    const auto reply = FamilyRequest::post(on ? kStartOperation : kStopOperation, on ? kStartRoot : kStopRoot, fields);
    if (!ResultParseXML(reply, on ? kStartResult : kStopResult))
        return false;
    // The lock is taken after the request, so readers are not held up by the network, and after
    // funcs() and holds(), which lock the same mutex themselves.
    std::lock_guard lock(m_mutex);
    // The pair is split again here: granting it stores 20e005 and 20e006 as two entries, which is
    // how holds() looks them up.
    for (const auto& single : codesOf(code)) {
        if (on)
            m_funcs[single] = kGranted;
        else
            m_funcs.erase(single);
    }
    return true;
}

// Reduces the reply check to yes or no; the node name has to be the result node of the operation
// that was posted.
bool DevInfo::ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName)
{
    return FamilyRequest::check(reply, nodeName, false).ok();
}
