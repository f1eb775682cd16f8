// What the relay server pushes and what a remote notification carries: the pushed texts
// (online and offline states, timer events, around temperatures, message references) and a
// notification payload's "mac" and "code", which the app keeps in its alarm table. The input
// is the pushed text, then (after a NUL byte) the payload's MAC and code separated by a second
// NUL byte.
#include "FuzzSupport.h"

#include "network/PushText.h"
#include "storage/AlarmTbl.h"
#include "storage/TableOperation.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    fuzzsupport::privateFolders();
    if (!TableOperation::readyDatabaseFile())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t firstNul = input.find('\0');
    const std::string text = input.substr(0, firstNul);

    const PushText parsed = PushText::parse(text);
    if (parsed.hasMac() && parsed.mac().size() > text.size())
        __builtin_trap();
    const PushText reference = PushText::messageReference(text);
    if (reference.messageId().size() > text.size())
        __builtin_trap();
    PushText::isTimerText(text);
    PushText::isAroundTempText(text);

    if (firstNul == std::string::npos)
        return 0;
    const std::string payload = input.substr(firstNul + 1);
    const size_t secondNul = payload.find('\0');
    const std::string mac = payload.substr(0, secondNul);
    const std::string code = secondNul == std::string::npos ? std::string("E1") : payload.substr(secondNul + 1);
    // A payload's fields reach the database only as values, whatever they hold.
    AlarmTbl::addAlarmInfo(code, mac, std::string());
    AlarmTbl::getAllAlarmInfos({mac});
    AlarmTbl::getAlarmSummer({mac});
    AlarmTbl::setRead(code, mac);
    AlarmTbl::delAlarmInfo(code, mac);
    return 0;
}
