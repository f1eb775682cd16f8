// The readers of the sleep-curve replies.
#include "SleepCurve.h"

#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlElement.h"
#include "storage/SleepCurveTable.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

namespace {

// Failure titles (string-table keys).
constexpr const char* kGetInfoFailed = "getInfoFailed";
constexpr const char* kMakeFailed = "makeFailed";
constexpr const char* kDeleteFailed = "delSleepFailed";
constexpr const char* kEditFailed = "editSleepFailed";
constexpr const char* kRunFailed = "runSleepFailed";

// A refusal the service gives for a curve that is gone; the caller fails without an alert.
constexpr const char* kCodeLineNull = "ERROR_LINE_NULL";

constexpr const char* kSystemList = "system_sleep_curve_list";
constexpr const char* kCustomList = "custom_sleep_curve_list";

// A reply that is not valid goes out under the parser's title; of the failing codes only an
// expired session is posted.
WebServiceReply readReply(const std::optional<std::string>& reply, const char* resultElement, const char* title)
{
    WebServiceReply::Options options;
    options.postOnlySessionVoid = true;
    return WebServiceReply::parse(reply, resultElement, title, SleepCurve::classObject(), options);
}

// The string value of the first child of that name; nothing when there is no such child.
std::optional<std::string> firstChild(const XmlElement& element, const char* name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.front().stringValue();
}

// Treats an empty element like a missing one, for fields a record cannot do without. The list
// reader uses firstChild instead, so an empty week is accepted there.
std::optional<std::string> nonEmptyChild(const XmlElement& element, const char* name)
{
    auto text = firstChild(element, name);
    if (text && text->empty())
        return std::nullopt;
    return text;
}

void logPoints(const SleepCurve::Points& points)
{
    Log::info("points: %s", SleepCurve::curveDataString(points).c_str());
}

}  // namespace

// Reads the system curves first and the custom ones after them, and the result keeps that order. A
// curve that lacks a needed part is skipped without failing the rest.
std::optional<SleepCurve::List> SleepCurve::SleepCurveParserXML(const std::optional<std::string>& reply)
{
    const auto parsed = readReply(reply, kListResult, kGetInfoFailed);
    if (!parsed.ok())
        return std::nullopt;
    // The user's name is needed below to look each curve up in the local table, so a reply read
    // after logout gives nothing.
    const auto user = User::getLoginUser();
    if (!user) {
        Log::warn("can't get operate sleep curve because you did not login");
        return std::nullopt;
    }
    List curves;
    for (const char* list : {kSystemList, kCustomList}) {
        const auto elements =
            parsed.document().nodesForXPath(std::string("//") + kListResult + "/" + list + "/curve");
        for (const auto& element : elements) {
            const auto id = firstChild(element, "id");
            const auto data = firstChild(element, "data");
            const auto week = firstChild(element, "week");
            // These three elements must exist, though an empty week is allowed. A missing name
            // does not drop the curve; it becomes an empty name.
            if (!id || !data || !week)
                continue;
            // The list reply and the selection reply have separate point readers, and
            // getCurrentCurveParserXML uses the other one.
            auto points = pointsFromListData(*data);
            if (points.empty())
                continue;
            logPoints(points);
            auto curve = initWithData(false, *id, firstChild(element, "name").value_or(std::string()),
                                      std::move(points), std::nullopt);
            curve->setExecuteDays(splitAtCommas(*week));
            // The string_view makes this a comparison of text; two const char pointers would be
            // compared by address.
            curve->setIsSystem(std::string_view(list) == kSystemList);
            curve->setBExistInLocal(SleepCurveTable::isExistInLocal(*id, user->name()));
            Log::info("CurveList: id -----> %s", id->c_str());
            curves.push_back(std::move(curve));
        }
    }
    // Turning an empty list into nothing keeps getSleepCurvesList from calling cleanDownloadMarks
    // with no curves.
    if (curves.empty())
        return std::nullopt;
    return curves;
}

// Takes the first curve_id of the reply and ignores further ones.
std::optional<std::string> SleepCurve::AddSleepCurveParserXML(const std::optional<std::string>& reply)
{
    const auto parsed = readReply(reply, kAddResult, kMakeFailed);
    if (!parsed.ok())
        return std::nullopt;
    const auto ids = parsed.fields("curve_id");
    // An empty id names no curve: nothing could be updated, deleted or run with it.
    if (ids.empty() || ids.front().empty())
        return std::nullopt;
    return ids.front();
}

// Judges replies that only report success or failure. nodeName is both the result element to look
// for and the key that picks the failure title, so a new operation needs its own branch below or
// its refusals return false without a notification.
bool SleepCurve::successParseXML(const std::optional<std::string>& reply, const std::string& nodeName)
{
    WebServiceReply::Options options;
    options.silent = true;  // posted below, by operation
    const auto parsed = WebServiceReply::parse(reply, nodeName, std::string(), classObject(), options);
    if (parsed.status() == WebServiceReply::Status::NotValid)
        return false;
    if (parsed.ok())
        return true;
    // Has to come before the choice by operation: otherwise a cancellation refused for an expired
    // session would reach the kUnexecResult branch and count as done.
    if (parsed.code() == WebServiceReply::kCodeSessionVoid) {
        NotificationCenter::defaultCenter().post(
            WebServiceReply::kNotificationName, classObject(),
            {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
        return false;
    }
    const std::string& message = parsed.message();
    Log::info("%s: %s", nodeName.c_str(), message.c_str());

    const char* title = nullptr;
    if (nodeName == kDeleteResult)
        title = kDeleteFailed;
    else if (nodeName == kUpdateResult)
        title = kEditFailed;
    else if (nodeName == kExecResult)
        title = kRunFailed;
    else if (nodeName == kUnexecResult)
        return true;  // a refused cancellation counts as done
    else
        return false;
    // The title is set by now, since the branches without one have returned. The localized title
    // is the key of the posted entry and the service's message its value. The excepted code skips
    // the alert but still returns false.
    if (parsed.code() != kCodeLineNull)
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, classObject(),
                                                 {{LocalizedStrings::text(title), message}});
    return false;
}

// Gives one curve for each usable info record. A valid reply without any yields an empty list, not
// nothing, so a caller can tell "no curve selected" from a failure.
std::optional<SleepCurve::List> SleepCurve::getCurrentCurveParserXML(const std::optional<std::string>& reply)
{
    const auto parsed = readReply(reply, kSelectResult, kGetInfoFailed);
    if (!parsed.ok())
        return std::nullopt;
    List curves;
    for (const auto& info : parsed.document().nodesForXPath(std::string("//") + kSelectResult + "/info")) {
        const auto mac = nonEmptyChild(info, "mac");
        if (!mac) {
            Log::warn("Error: sleep curve not on any dev !?\?!");
            continue;
        }
        const auto curveElements = info.elementsForName("curve");
        // Reads from the first curve element only. A record without one gives nothing for each
        // field and is dropped at the id test.
        const auto field = [&](const char* name) -> std::optional<std::string> {
            return curveElements.empty() ? std::nullopt : nonEmptyChild(curveElements.front(), name);
        };
        const auto id = field("id");
        if (!id) {
            Log::warn("Error: sleep curve has no ID !?\?!");
            continue;
        }
        const auto name = field("name");
        if (!name) {
            Log::warn("Error: sleep curve has no Name !?\?!");
            continue;
        }
        const auto data = field("data");
        if (!data) {
            Log::warn("Error: sleep curve has no data !?\?!");
            continue;
        }
        auto points = pointsFromSelectData(*data);
        // Logged before the emptiness test, so data that gave no points still leaves a trace.
        logPoints(points);
        if (points.empty())
            continue;
        // A record may name several units: a mac field of "A1,B2" is split at the comma and handed
        // to the curve as a list.
        auto curve = initWithData(false, *id, *name, std::move(points), splitAtCommas(*mac));
        // Read from the info record, beside the curve element and not inside it. It is optional
        // here, whereas the list reader skips a curve without a week.
        const auto week = firstChild(info, "week");
        curve->setExecuteDays(week ? splitAtCommas(*week) : Texts{});
        curves.push_back(std::move(curve));
    }
    return curves;
}

// Collects mac, curve id and time from each info record; a record in which one is missing or empty
// is logged and skipped. In contrast to getCurrentCurveParserXML, an empty result becomes nothing.
std::optional<std::vector<CurveExecPoint>> SleepCurve::execPointParseXML(const std::optional<std::string>& reply)
{
    const auto parsed = readReply(reply, kActiveInfoResult, kMakeFailed);
    if (!parsed.ok())
        return std::nullopt;
    std::vector<CurveExecPoint> points;
    for (const auto& info : parsed.document().nodesForXPath(std::string("//") + kActiveInfoResult + "/info")) {
        const auto mac = nonEmptyChild(info, "mac");
        if (!mac) {
            Log::warn("Error: have no dev mac !?\?!");
            continue;
        }
        const auto id = nonEmptyChild(info, "id");
        if (!id) {
            Log::warn("Error: have no curve id !?\?!");
            continue;
        }
        const auto time = nonEmptyChild(info, "time");
        if (!time) {
            Log::warn("Error: have no curve exec point !?\?!");
            continue;
        }
        points.emplace_back(*mac, *id, *time);
    }
    if (points.empty())
        return std::nullopt;
    return points;
}

bool SleepCurve::parseXMLForExecSleepCurve(const std::optional<std::string>& reply)
{
    Log::info("%s: %zu bytes", __func__, reply ? reply->size() : 0);
    // An empty reply fails without a notification, just as in the blocking call.
    if (!reply || reply->empty())
        return false;
    return successParseXML(reply, kExecResult);
}

// Follows the rule of the blocking cancellation: a refusal by the service gives true, while an
// expired session, an invalid reply or an empty one gives false.
bool SleepCurve::parseXMLForCancelExecSleepCurve(const std::optional<std::string>& reply)
{
    Log::info("%s: %zu bytes", __func__, reply ? reply->size() : 0);
    if (!reply || reply->empty())
        return false;
    return successParseXML(reply, kUnexecResult);
}
