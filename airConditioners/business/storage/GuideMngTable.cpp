/*
 * Reads and writes one flag row per guided function, translating the caller's index into the row's
 * name first. An index out of range, a failed open and a failed statement all give false.
 */
#include "GuideMngTable.h"

#include "TableOperation.h"

namespace {

// Row names as the shipped file spells them.
constexpr const char* kFunctionNames[GuideMngTable::kFlagCount] = {
    "Lancher", "AirConMatch", "Controler", "Group", "SleepCurve", "Power", "Bind",
};

// Bounds-checks the index, so both public methods can treat null as an unknown function.
const char* functionName(int index)
{
    return index >= 0 && index < GuideMngTable::kFlagCount ? kFunctionNames[index] : nullptr;
}

}  // namespace

bool GuideMngTable::isFirstUse(int index)
{
    const char* name = functionName(index);
    if (!name)
        return false;
    auto operation = TableOperation::open();
    if (!operation)
        return false;
    const auto rows = operation->selectData("select isFirst from FuncGroupSts where FuncName = ?",
                                            {std::string(name)});
    // A missing row counts as already used, so no guide is shown for it.
    return rows && !rows->empty() && rows->front()[0] == "1";
}

bool GuideMngTable::setUsed(int index, bool used)
{
    const char* name = functionName(index);
    if (!name)
        return false;
    auto operation = TableOperation::open();
    // The column holds the opposite of the argument: used = true stores 0, and false stores 1,
    // which makes isFirstUse true again.
    return operation
        && operation->dealData("update FuncGroupSts set isFirst = ? where FuncName = ?",
                               {used ? 0 : 1, std::string(name)});
}
