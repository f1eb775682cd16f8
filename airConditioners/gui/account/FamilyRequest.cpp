/*
 * Carries a family operation from the login check to the checked reply. Member and MemberMng first
 * ask masterSession for the session, then let post wrap the fields in a SOAP body and wait for the
 * answer, and last hand that answer to check under the result root they expect. The result root
 * also picks the title of a failure. Nothing is kept between calls except a constant title table.
 */
#include "FamilyRequest.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "util/Log.h"

#include <map>

namespace {

constexpr const char* kOperationFolder = "familyauth/";
constexpr const char* kGenericTitleKey = "makeFailed";

// Keyed by the result root of the reply, not by the operation name. The table is built on first
// use and not changed afterwards.
const std::map<std::string, std::string>& titleKeys()
{
    static const std::map<std::string, std::string> keys{
        {"get_family_user_result", "getChildUserFailed"},
        {"add_familyuser_result", "addChildUserFailed"},
        {"search_family_user_result", "searchChildUserFailed"},
        {"assign_equipment_result", "airconOperFailed"},
        {"unassign_equipment_result", "airconOperFailed"},
        {"get_main_fun_result", "getOperStatusFailed"},
        {"start_main_fun_result", "startMainControlFailed"},
        {"stop_main_fun_result", "guanbiMainControlFailed"},
    };
    return keys;
}

}  // namespace

std::optional<std::string> FamilyRequest::masterSession(const Refusals& refusals)
{
    const auto user = User::getLoginUser();
    // A user with an empty session counts as not logged in, and this is tested before the user
    // type so that the log tells the two refusals apart.
    if (!user || user->session().empty()) {
        Log::info("%s", refusals.noSession);
        return std::nullopt;
    }
    if (user->userType() != User::kMasterType) {
        Log::info("%s", refusals.notMaster);
        return std::nullopt;
    }
    return user->session();
}

std::optional<std::string> FamilyRequest::post(const std::string& operation, const std::string& root,
                                               const FieldMap& fields)
{
    const std::string address = operationAddress(kOperationFolder + operation);
    // Logs the operation name alone; the fields carry the session and stay out of the log.
    Log::info("%s %s", __func__, operation.c_str());
    return HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack(root, fields, address));
}

std::string FamilyRequest::titleKeyOf(const std::string& resultRoot)
{
    const auto found = titleKeys().find(resultRoot);
    return found == titleKeys().end() ? kGenericTitleKey : found->second;
}

WebServiceReply FamilyRequest::check(const std::optional<std::string>& reply, const std::string& resultRoot,
                                     bool asReader)
{
    WebServiceReply::Options options;
    const std::string titleKey = titleKeyOf(resultRoot);
    options.notValidTitleKey = asReader ? titleKey : kGenericTitleKey;
    auto parsed = WebServiceReply::parse(reply, resultRoot, titleKey, poster(), options);
    if (parsed.status() == WebServiceReply::Status::Failed)
        Log::info("%s %s: %s", __func__, parsed.code().c_str(), parsed.message().c_str());
    return parsed;
}

const void* FamilyRequest::poster()
{
    // The address of this byte serves as the poster's identity, so its value has no meaning.
    static const char marker = 0;
    return &marker;
}
