#pragma once

#include <optional>
#include <string>

class FieldMap;
class WebServiceReply;

// What the family operations share: the master check, the blocking post under
// "familyauth/" and the family reply check. Class operations only.
class FamilyRequest {
public:
    // The refusal lines of the master check, by operation.
    struct Refusals {
        const char* noSession;
        const char* notMaster;
    };
    static constexpr const char* kNotMaster = "不是户主，不可操作";
    static constexpr const char* kNotLoggedInSearch = "did not login server yet,can't search member";

    FamilyRequest() = delete;

    // The session of the logged-in master, or nothing after logging the refusal.
    static std::optional<std::string> masterSession(const Refusals& refusals);
    // Posts the body of the request root to "familyauth/<operation>" and waits for the reply.
    static std::optional<std::string> post(const std::string& operation, const std::string& root,
                                           const FieldMap& fields);
    // The family reply check for a reply root: a refusal posts "netWorkError" with the
    // operation's failure title; a reply that cannot be read posts it with the title of
    // "makeFailed", or, for the three readers (asReader), with the operation's own title.
    static WebServiceReply check(const std::optional<std::string>& reply, const std::string& resultRoot,
                                 bool asReader);
    // The failure title key of a reply root ("makeFailed" for a root of no family operation).
    static std::string titleKeyOf(const std::string& resultRoot);
    // The object "netWorkError" names for the family operations.
    static const void* poster();
};
