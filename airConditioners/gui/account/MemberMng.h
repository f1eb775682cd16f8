#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Member;

// The household's family members on the cloud service. Class operations only; each one
// blocks for its web call and is refused here, unsent, unless a master is logged in with a
// session.
class MemberMng {
public:
    using Members = std::vector<std::shared_ptr<Member>>;

    MemberMng() = delete;

    // Every member with its units; empty for none, nothing on a refusal or failure.
    static std::optional<Members> getInfosOfMembers();
    // Adds the account as a member: a new member without units, or nullptr.
    static std::shared_ptr<Member> addSubUser(const std::string& name);
    // Account names the service finds for the name.
    static std::optional<std::vector<std::string>> searchMemberByName(const std::string& name);

    static bool ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName);
    static std::optional<std::vector<std::string>> SearchSubUserParserXML(const std::optional<std::string>& reply);
    // Reader of "get_family_user". A member whose units the reply lists in separate runs is
    // one member, with the units in reply order.
    static std::optional<Members> SubUserDevParserXML(const std::optional<std::string>& reply);
};
