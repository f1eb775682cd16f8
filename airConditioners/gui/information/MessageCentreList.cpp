/*
 * Joins two paged lists into one row numbering, alarms first. refresh gives each list its keys and
 * a loader for the records; the message calls subtract the alarm count, so with 3 alarms row 4 is
 * message 1.
 */
#include "MessageCentreList.h"

#include "storage/AlarmInfo.h"
#include "storage/HelpMsgTble.h"

MessageCentreList::MessageCentreList() : m_alarms(kPageRows, kPagesKept), m_messages(kPageRows, kPagesKept) {}

void MessageCentreList::refresh()
{
    // The pages read later keep to the units and the account of this refresh.
    std::vector<std::string> macs = AlarmInfo::listedMacs();
    // The keys are read before macs is moved into the loader below, which leaves the local list
    // unusable.
    std::vector<long long> alarmKeys = AlarmTbl::unresolvedAlarmKeys(macs);
    m_alarms.reset(std::move(alarmKeys), [macs = std::move(macs)](const std::vector<long long>& keys) {
        return AlarmTbl::unresolvedAlarmsByKey(macs, keys);
    });

    const std::optional<std::string> account = HelpMsg::listedAccount();
    if (!account) {
        // Empties the list, or the messages of an earlier account would stay on show.
        m_messages.reset({}, nullptr);
        return;
    }
    m_messages.reset(HelpMsgTble::messageKeys(*account), [account = *account](const std::vector<long long>& keys) {
        std::map<long long, HelpMsg> messages;
        for (auto& [key, row] : HelpMsgTble::messagesByKey(account, keys))
            messages.emplace(key, HelpMsg(row));
        return messages;
    });
}

std::optional<AlarmTbl> MessageCentreList::alarmAt(int row)
{
    return isAlarmRow(row) ? m_alarms.at(row) : std::nullopt;
}

std::optional<HelpMsg> MessageCentreList::messageAt(int row)
{
    return isMessageRow(row) ? m_messages.at(row - alarmCount()) : std::nullopt;
}

bool MessageCentreList::deleteMessage(int row)
{
    std::optional<HelpMsg> message = messageAt(row);
    // A message already gone from the store reads as nothing, and its key then stays in the list
    // until a refresh.
    if (!message)
        return false;
    message->delMsg();
    m_messages.erase(row - alarmCount());
    return true;
}
