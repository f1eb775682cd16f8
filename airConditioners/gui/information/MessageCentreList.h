#pragma once

#include "KeyedRowPages.h"

#include "storage/AlarmTbl.h"
#include "storage/HelpMsg.h"

#include <optional>

// The message centre's rows: the unresolved alarms of the listed units, then the account's
// information messages, each list in the order it was stored. A refresh reads only the two
// lists' row keys; a row's texts are read with its page when it is first shown, and only the
// pages shown last are kept, so a refresh costs little and holds little however long the
// lists grow. Rows are numbered as the table shows them: alarms first.
class MessageCentreList {
public:
    static constexpr int kPageRows = 32;
    // A screen of rows and the margins around it, with room for a scroll back.
    static constexpr std::size_t kPagesKept = 6;

    MessageCentreList();

    // Reads the lists' keys again: the rows as the store holds them now.
    void refresh();

    int alarmCount() const { return m_alarms.size(); }
    int messageCount() const { return m_messages.size(); }
    int count() const { return alarmCount() + messageCount(); }
    bool isAlarmRow(int row) const { return row >= 0 && row < alarmCount(); }
    bool isMessageRow(int row) const { return row >= alarmCount() && row < count(); }

    // The row's alarm or message; nullopt for a row of the other kind, out of range or gone from
    // the store since the refresh.
    std::optional<AlarmTbl> alarmAt(int row);
    std::optional<HelpMsg> messageAt(int row);
    // Deletes the row's message from the store and takes it out of the list: the rows after it
    // move up one, the rows before it stay. False for an alarm row or a message already gone.
    bool deleteMessage(int row);

    // Whether a row read since the refresh had gone from the store: the list wants a refresh.
    bool foundRowsGone() const { return m_alarms.foundRowsGone() || m_messages.foundRowsGone(); }
    std::size_t pagesHeld() const { return m_alarms.pagesHeld() + m_messages.pagesHeld(); }

private:
    KeyedRowPages<AlarmTbl> m_alarms;
    KeyedRowPages<HelpMsg> m_messages;
};
