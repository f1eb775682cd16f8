/*
 * Holds a purifier's settings as separate atomics, copies and compares them, and turns a device
 * record into the settings part of a command. Copying and comparing go through the getters and
 * setters, field by field, so a new setting has to be added to operator=, statusCompare and
 * OutputStatus by hand. commandFromAttrList filters the record through canSet and joins what
 * passes.
 */
#include "AirPurifierStatus.h"

#include "ProtocolTypes.h"
#include "WireBytes.h"
#include "util/Log.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace {

constexpr size_t kMaxCommandLength = 511;
constexpr std::string_view kSettableCodes[] = {"221001", "221002", "22100b", "22100a", "221009",
                                               "221004", "221005", "221006", "221007"};

}  // namespace

// Atomics cannot be copied, so no copy constructor could be generated; the members take their
// start values first and the assignment then fills them.
AirPurifierStatus::AirPurifierStatus(const AirPurifierStatus& other) : Status(other)
{
    *this = other;
}

AirPurifierStatus& AirPurifierStatus::operator=(const AirPurifierStatus& other)
{
    if (this == &other)
        return *this;
    // Each load and store is atomic by itself, but the group is not: a writer active during the
    // copy can leave old and new settings side by side.
    Status::operator=(other);
    setPurifyMode(other.purifyMode());
    setPurifyWind(other.purifyWind());
    setPurifyQuality(other.purifyQuality());
    setPurifyLock(other.purifyLock());
    setPurifyAddWet(other.purifyAddWet());
    setPurifyWindSwing(other.purifyWindSwing());
    setPurifyFilterAlert(other.purifyFilterAlert());
    return *this;
}

UserInfo AirPurifierStatus::statusCompare(const Status& otherStatus) const
{
    // A plain Status compares as a purifier whose own settings are all at their start values.
    static const AirPurifierStatus kFresh;
    // The cast yields null for a plain Status. powerMode is still read from otherStatus below,
    // because kFresh would only supply its start value.
    const auto* asPurifier = dynamic_cast<const AirPurifierStatus*>(&otherStatus);
    const AirPurifierStatus& other = asPurifier ? *asPurifier : kFresh;
    const struct {
        const char* key;
        int mine;
        int theirs;
    } fields[] = {
        {kPowerModeKey, powerMode(), otherStatus.powerMode()},
        {"purifyMode", purifyMode(), other.purifyMode()},
        {"purifyWind", purifyWind(), other.purifyWind()},
        {"purifyQuality", purifyQuality(), other.purifyQuality()},
        {"purifyLock", purifyLock(), other.purifyLock()},
        {"purifyAddWet", purifyAddWet(), other.purifyAddWet()},
        {"purifyWindSwing", purifyWindSwing(), other.purifyWindSwing()},
        {"purifyFilterAlert", purifyFilterAlert(), other.purifyFilterAlert()},
    };
    UserInfo changes;
    // Only keys that differ are entered, each with the value "1", so an empty result means that
    // nothing compared here has changed.
    for (const auto& f : fields)
        if (f.mine != f.theirs)
            changes[f.key] = std::string("1");
    Log::info("!!  Status changed %d items", static_cast<int>(changes.size()));
    return changes;
}

void AirPurifierStatus::OutputStatus(const std::string& label) const
{
    Status::OutputStatus(label);
    std::ostringstream text;
    text << "  purifyMode " << purifyMode() << ", purifyWind " << purifyWind() << ", purifyQuality "
         << purifyQuality() << ", purifyLock " << (purifyLock() ? "YES" : "NO") << ", purifyAddWet "
         << (purifyAddWet() ? "YES" : "NO") << ", purifyWindSwing " << (purifyWindSwing() ? "YES" : "NO")
         << ", purifyFilterAlert " << (purifyFilterAlert() ? "YES" : "NO");
    Log::info("%s", text.str().c_str());
}

bool AirPurifierStatus::canSet(const _attr_st& entry)
{
    // The match is exact and case-sensitive; codes outside the list are left out of the command.
    const std::string code = unitproto::fieldText(entry.code);
    return std::find(std::begin(kSettableCodes), std::end(kSettableCodes), code) != std::end(kSettableCodes);
}

std::string AirPurifierStatus::commandFromAttrList(const _dev_st* dev)
{
    std::string command;
    if (!dev)
        return command;
    // The count comes from the record, so it is held to the array's capacity; a negative count
    // becomes 0 and gives an empty text.
    const int count = std::clamp(dev->attr_num, 0, unitproto::kRecordAttrCapacity);
    for (int i = 0; i < count; ++i) {
        const _attr_st& entry = dev->attrs[i];
        if (!canSet(entry))
            continue;
        // Code 22100b with value 321003 becomes "22100b:321003,", 14 characters. If 504 are
        // already used, the sum of 518 exceeds 511 and the loop ends, so later entries are left
        // out too, even shorter ones.
        const std::string part = unitproto::fieldText(entry.code) + ":" + unitproto::fieldText(entry.value) + ",";
        // An entry that does not fit whole is left out rather than cut.
        if (command.size() + part.size() > kMaxCommandLength)
            break;
        command += part;
    }
    return command;
}
