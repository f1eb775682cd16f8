/*
 * Converts a timer's stored day and unit lists into tickable entries and back. Days are recognised
 * by their position in the list, units by the MAC kept as the entry's id. Each conversion builds a
 * new list, so changing the entries leaves the timer's lists alone.
 */
#include "SelectionItem.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"

#include <algorithm>
#include <cstdlib>

namespace {
const char* const kDayKeys[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr int kDays = 7;
}  // namespace

SelectionItem::Items SelectionItem::selectionsForPeriodArray(const std::optional<Texts>& periodArray)
{
    Items items;
    for (const char* key : kDayKeys)
        items.push_back(std::make_shared<SelectionItem>(QString::fromStdString(LocalizedStrings::text(key)), false));
    if (periodArray)
        for (const auto& day : *periodArray) {
            // atoi gives 0 for text that does not start with a number, and the range test drops
            // it.
            const int n = std::atoi(day.c_str());
            if (n >= 1 && n <= kDays)
                items[n - 1]->setSelected(true);
        }
    return items;
}

SelectionItem::Texts SelectionItem::periodArrayForSelections(const Items& items)
{
    Texts days;
    // Position gives the day, so ticks at indexes 0 and 4 give "1" and "5". The loop also ends
    // early on a list shorter than seven.
    for (int i = 1; i <= kDays && i <= int(items.size()); ++i)
        if (items[i - 1]->selected())
            days.push_back(std::to_string(i));
    return days;
}

SelectionItem::Items SelectionItem::selectionsForMacArray(const std::optional<Texts>& macArray, int deviceType)
{
    Items items;
    // Without a unit manager the list is empty.
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return items;
    for (const auto& unit : manager->devicesWithType(deviceType)) {
        const std::string mac = unit->WiFiMac();
        // A missing list ticks nothing.
        const bool ticked = macArray && std::find(macArray->begin(), macArray->end(), mac) != macArray->end();
        items.push_back(std::make_shared<SelectionItem>(QString::fromStdString(unit->nickname()), mac, ticked));
    }
    return items;
}

SelectionItem::Texts SelectionItem::macArrayForSelections(const Items& items)
{
    Texts macs;
    // Entries without an id are skipped even when ticked.
    for (const auto& item : items)
        if (item->selected() && item->itemId())
            macs.push_back(*item->itemId());
    return macs;
}
