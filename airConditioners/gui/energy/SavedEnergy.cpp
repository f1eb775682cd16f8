/*
 * Sends the two electricity queries and reads their replies. A query checks the session first,
 * then the units and period, and the period query also its grouping; the first check that fails
 * stores a message in the shared error text and returns false. Otherwise post wraps the fields in
 * a SOAP body and hands it to the asynchronous client. The caller later passes the reply text to
 * the matching parse method, which reads the items and adds the query's own arguments to them.
 */
#include "SavedEnergy.h"

#include "EnergyStrings.h"

#include "network/FieldMap.h"
#include "network/HttpConnectClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/httpRequestDelegate.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"

#include <cctype>
#include <cmath>
#include <mutex>

namespace {

// Lengths of the period texts by grouping: "yyyy-MM-dd HH", "yyyy-MM-dd", "yyyy-MM".
constexpr std::size_t kPeriodLength[] = {13, 10, 7};
// Indexed by the GroupBy value, as kPeriodLength is, so both tables must keep the order hour, day,
// month.
constexpr const char* kStepText[] = {"STEP_HOUR", "STEP_DAY", "STEP_MONTH"};

// Keys of the refusal messages.
constexpr const char* kLocalLoginKey = "localLoginCannotUseControl";
constexpr const char* kNoUnitKey = "selectMachine";
constexpr const char* kPeriodFormatKey = "can't get data because period format incorrect.";
constexpr const char* kReadFailedTitleKey = "getInfoFailed";

// One text serves all callers and threads, so getError gives the latest refusal whoever caused it.
// The mutex guards each read and write of it.
std::mutex g_errorMutex;
std::string g_error;

// The logged-in user's session; nothing (after the refusal) for no user or a local login.
std::optional<std::string> sessionOrRefuse()
{
    const auto user = User::getLoginUser();
    // The null test must come first, as the session is read through the pointer. An empty session
    // is how a local login shows here.
    if (!user || user->session().empty()) {
        Log::info("failed to get login user.");
        SavedEnergy::setError(LocalizedStrings::text(kLocalLoginKey));
        return std::nullopt;
    }
    return user->session();
}

// Returns false in every case, so that a query can log, store the message and leave in one return
// statement.
bool refuseNoUnitOrPeriod()
{
    Log::info("you should specify devmac and period");
    SavedEnergy::setError(LocalizedStrings::text(kNoUnitKey));
    return false;
}

bool post(const char* path, const char* element, const FieldMap& fields,
          const std::shared_ptr<httpRequestDelegate>& delegate)
{
    // The address is used twice, inside the SOAP body and as the target of the request.
    const std::string address = operationAddress(path);
    const std::string body = PacketBuilder::getSOAPRequestPack(element, fields, address);
    const std::shared_ptr<RequestData> request = HttpConnectClass::requestDataWithAsynchronous(address, body, delegate);
    if (delegate) {
        // The delegate's current index is read once the request exists and is handed back together
        // with it, so the delegate can tell which of its requests the handle belongs to.
        const int index = delegate->getCurrentIndex();
        delegate->setRequestDataHandle(request, index);
    }
    // True says only that the request was handed over; how it ends is reported to the delegate.
    return true;
}

// The most electricity one period of a household's units can take, in kilowatt-hours: a
// year of a hundred units at full power is far below it.
constexpr double kMostPossibleKwh = 1e6;

// Whether an item's value is electricity that could have been used: a plain decimal number
// from 0 up to the most possible. Anything else is no reading at all and the item is left out
// as one without a value.
bool isPossibleEnergy(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    // Testing the first character turns away "n/a", "inf" and anything with a minus sign before a
    // number is read. Digits, a leading point and a plus sign pass.
    const char lead = text[first];
    if (!std::isdigit(static_cast<unsigned char>(lead)) && lead != '.' && lead != '+')
        return false;
    const double value = leadingNumber(text);
    // Both limits are included: 0 is a valid reading and keeps its item, while 2000000 is above
    // the maximum and loses it.
    return std::isfinite(value) && value >= 0 && value <= kMostPossibleKwh;
}

// Both replies alike: the items under the result's group, in document order.
std::optional<SavedEnergy> readReply(const std::optional<std::string>& reply, const std::string& resultElement)
{
    WebServiceReply::Options options;
    options.postOnlySessionVoid = true;
    options.notValidTitleKey = kReadFailedTitleKey;
    const WebServiceReply parsed = WebServiceReply::parse(reply, resultElement, kReadFailedTitleKey, nullptr, options);
    if (!parsed.ok())
        return std::nullopt;
    SavedEnergy energy;
    // The leading "//" finds the result element at any depth, so the SOAP elements around it need
    // not be named; group and item must be direct children.
    for (const XmlElement& item : parsed.document().nodesForXPath("//" + resultElement + "/group/item")) {
        const auto dates = item.elementsForName("date");
        // An item needs a date and a possible value to be kept. Each failure skips just that item,
        // and the rest of the reply is still read.
        if (dates.empty()) {
            Log::info("parse Period error, ignor the data");
            continue;
        }
        Energy one;
        one.DateTime = dates.front().stringValue();
        const auto values = item.elementsForName("value");
        if (values.empty()) {
            Log::info("did not get energy data of %s, ignor the data", one.DateTime.c_str());
            continue;
        }
        one.SavedVal = values.front().stringValue();
        if (!isPossibleEnergy(one.SavedVal)) {
            Log::info("the energy data of %s is no possible reading, ignor the data", one.DateTime.c_str());
            continue;
        }
        const auto times = item.elementsForName("time");
        // The used time is optional: without it the item stays, with usedTime as Energy
        // initialises it.
        if (times.empty())
            Log::info("did not get used time of %s from server...", one.DateTime.c_str());
        else
            one.usedTime = times.front().stringValue();
        energy.Saved.push_back(std::move(one));
    }
    // A successful reply without a usable item gives an object with an empty Saved list. Callers
    // can thus tell "no data" from a failed reply, which gives nothing.
    return energy;
}

}  // namespace

bool SavedEnergy::getSavedEnergyOfDev(const std::vector<std::string>& macs, const std::optional<std::string>& start,
                                      const std::optional<std::string>& end, int groupBy,
                                      const std::shared_ptr<httpRequestDelegate>& delegate)
{
    Log::info("%s start.", __func__);
    const auto session = sessionOrRefuse();
    if (!session)
        return false;
    if (macs.empty() || !start || !end)
        return refuseNoUnitOrPeriod();
    // The range of groupBy is tested first because it indexes the length table here and the step
    // table below. Only the length of each text is compared: one of 10 characters passes with
    // ByDay and is refused with ByHour.
    if (groupBy < ByHour || groupBy > ByMonth || start->size() != kPeriodLength[groupBy]
        || end->size() != kPeriodLength[groupBy]) {
        Log::info("can't get data because period format incorrect.");
        setError(LocalizedStrings::text(kPeriodFormatKey));
        return false;
    }
    const std::string mac = joinedTexts(macs);
    Log::info("---------->>>>%s", mac.c_str());
    // Reading the optionals is valid here because the checks above returned for each missing one.
    const FieldMap fields{{"session", *session}, {"mac", mac}, {"start", *start}, {"end", *end},
                          {"step", std::string(kStepText[groupBy])}};
    return post(kPeriodPath, kPeriodElement, fields, delegate);
}

bool SavedEnergy::getWeekSavedEnergy(const std::vector<std::string>& macs, const std::optional<std::string>& date,
                                     const std::shared_ptr<httpRequestDelegate>& delegate)
{
    const auto session = sessionOrRefuse();
    if (!session)
        return false;
    if (macs.empty() || !date)
        return refuseNoUnitOrPeriod();
    // No step is sent, since this operation always groups by day; parseWeekSavedEnergy records
    // that as ByDay.
    const FieldMap fields{{"session", *session}, {"mac", joinedTexts(macs)}, {"date", *date}};
    return post(kWeekPath, kWeekElement, fields, delegate);
}

std::optional<SavedEnergy> SavedEnergy::ParseSavedEnergy(const std::optional<std::string>& reply, int)
{
    // The grouping does not affect how items are read; parseSavedEnergyOfDev stores it in step.
    return readReply(reply, kPeriodResult);
}

std::optional<SavedEnergy> SavedEnergy::ParseWeekSavedEnergy(const std::optional<std::string>& reply)
{
    return readReply(reply, kWeekResult);
}

std::optional<SavedEnergy> SavedEnergy::parseSavedEnergyOfDev(const std::optional<std::string>& reply,
                                                              const std::vector<std::string>& macs,
                                                              const std::optional<std::string>& start,
                                                              const std::optional<std::string>& end, int groupBy)
{
    // A missing reply ends here, before readReply runs, so none of its error handling takes place.
    if (!reply)
        return std::nullopt;
    auto energy = ParseSavedEnergy(reply, groupBy);
    if (energy) {
        // The reader fills only the items, so the query's arguments are added here. They must be
        // those the request was sent with, or the items would be labelled with the wrong period or
        // units.
        energy->step = groupBy;
        energy->start = start;
        energy->end = end;
        energy->DevIDs = macs;
    }
    return energy;
}

std::optional<SavedEnergy> SavedEnergy::parseWeekSavedEnergy(const std::optional<std::string>& reply,
                                                             const std::vector<std::string>& macs,
                                                             const std::optional<std::string>&)
{
    if (!reply)
        return std::nullopt;
    auto energy = ParseWeekSavedEnergy(reply);
    if (energy) {
        // Only the step and units are recorded; start and end stay empty for a week, and the date
        // argument is not used.
        energy->step = ByDay;
        energy->DevIDs = macs;
    }
    return energy;
}

std::string SavedEnergy::getError()
{
    std::lock_guard lock(g_errorMutex);
    // The copy is made while the lock is still held, so the caller's text cannot change under it.
    return g_error;
}

void SavedEnergy::setError(const std::string& error)
{
    std::lock_guard lock(g_errorMutex);
    g_error = error;
}
