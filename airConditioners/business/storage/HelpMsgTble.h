#pragma once

#include "HelpMsgFields.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Information messages of each account in the table "HelpMsgTbl". An instance is one
// row; the operations are class operations.
class HelpMsgTble : public HelpMsgFields {
public:
    static constexpr const char* kDefaultIcon = "icon";

    static std::optional<std::vector<HelpMsgTble>> getAllMsgInfos(const std::string& user);
    // The row keys of the user's messages, in the same order: a long list read without its texts.
    static std::vector<long long> messageKeys(const std::string& user);
    // The user's messages of the keys, by key; a key whose row has gone is missing.
    static std::map<long long, HelpMsgTble> messagesByKey(const std::string& user, const std::vector<long long>& keys);
    static bool setRead(const std::string& msgId, const std::string& user);
    static bool delAlarmInfo(const std::string& msgId, const std::string& user);
    static bool addAlarmInfo(const std::string& text, const std::string& user);
    static bool addAlarmInfo(const std::string& text, const std::string& receivedAt, const std::string& user);
    // An empty icon stores "icon"; an empty id stores a generated one.
    static bool addContent(const std::string& text, const std::string& icon, const std::string& user,
                           const std::string& msgId);
    // A message id in the form "yyyyMMddHHmmssSSS" (local time). Ids of one process are
    // all different, however fast they are asked for.
    static std::string newMessageId();
};
