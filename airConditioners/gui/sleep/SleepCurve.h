#pragma once

#include "CurveExecPoint.h"
#include "CurvePoint.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class httpRequestDelegate;

// One sleep curve: a named profile of set temperatures at half-hour times, kept and run by the
// cloud service on chosen units and week days. The class operations talk to the service (the
// curve list, add, update, delete, selection, execution and cancellation), read its replies,
// and keep the per-account marks of the local "SleepCurve" table.
//
// Curves are shared by reference between parsers, screens and the unit manager; nobody changes
// a curve while another thread reads it, so a curve has no lock of its own.
class SleepCurve {
public:
    using Ptr = std::shared_ptr<SleepCurve>;
    using List = std::vector<Ptr>;
    using Points = std::vector<CurvePoint>;
    using Texts = std::vector<std::string>;

    // What the unit manager holds at the moment of a curve operation that acts on units:
    // whether it has unit groups and a valid current group, the focused unit of that group and
    // the MACs of all the group's units in the manager's order. The operations pick the focused
    // unit or the whole group from the logged-in user's control mode.
    struct AddressedUnits {
        bool hasGroups = false;                 // at least one unit group
        bool hasCurrentGroup = false;           // the current group index is valid
        std::optional<std::string> focusedMac;  // the focused unit of the current group, when there is one
        std::vector<std::string> groupMacs;     // every unit of the current group, in order
    };

    // Result elements of the replies the parsers read.
    static constexpr const char* kListResult = "get_zaircon_sleep_curve_result";
    static constexpr const char* kAddResult = "add_zaircon_sleep_curve_result";
    static constexpr const char* kUpdateResult = "update_zaircon_sleep_curve_result";
    static constexpr const char* kDeleteResult = "delete_zaircon_sleep_curve_result";
    static constexpr const char* kSelectResult = "sleep_select_result";
    static constexpr const char* kExecResult = "sleep_exec_by_mac_result";
    static constexpr const char* kUnexecResult = "sleep_unexec_by_mac_result";
    static constexpr const char* kActiveInfoResult = "get_active_info_result";

    // Curve types of the local table.
    static constexpr int kDownloadMarkType = 0;
    static constexpr int kOwnCurveType = 1;

    // ---- Model.
    // A new curve with that id, no name, no points, no units, no days, both flags off.
    explicit SleepCurve(std::string id);
    static Ptr initWithID(const std::string& id);
    // A curve of the given points; nullptr (logged) when there is no point. The flag is kept
    // for the callers' sake and not used.
    static Ptr initWithData(bool flag, const std::string& id, const std::string& name, Points values,
                            std::optional<Texts> devmac);

    // "name(first time-last time)", e.g. "A(22:00-06:00)".
    std::string titleForNameAndTime() const;

    bool isSystem() const { return m_isSystem; }
    void setIsSystem(bool value) { m_isSystem = value; }
    bool bExistInLocal() const { return m_bExistInLocal; }
    void setBExistInLocal(bool value) { m_bExistInLocal = value; }
    const std::string& ID() const { return m_id; }
    void setID(std::string value) { m_id = std::move(value); }
    const std::string& name() const { return m_name; }
    void setName(std::string value) { m_name = std::move(value); }
    const std::optional<Texts>& devmac() const { return m_devmac; }
    void setDevmac(std::optional<Texts> value) { m_devmac = std::move(value); }
    const Points& values() const { return m_values; }
    Points& values() { return m_values; }
    void setValues(Points value) { m_values = std::move(value); }
    const std::optional<Texts>& executeDays() const { return m_executeDays; }
    void setExecuteDays(std::optional<Texts> value) { m_executeDays = std::move(value); }
    const std::string& customID() const { return m_customID; }
    void setCustomID(std::string value) { m_customID = std::move(value); }

    // ---- Text forms.
    // The time check: "H:M" with 0 <= H <= 23 and M 0 or 30 gives "HH:MM"; anything else nothing.
    static std::optional<std::string> ValidateTime(std::string_view text);
    // "time,temp,time,temp" for the service and the rows of own curves.
    static std::string curveDataString(const Points& points);
    // "time, temp,time, temp": the form of the download marks in the local table.
    static std::string downloadMarkDataString(const Points& points);
    // The curve-list reader (items trimmed of blanks and tabs) and the sleep_select reader
    // (items untouched); a pair whose time fails the check is dropped.
    static Points pointsFromListData(std::string_view data);
    static Points pointsFromSelectData(std::string_view data);
    // Days joined by commas; "" for none.
    static std::string weekString(const std::optional<Texts>& days);
    // Split at every comma, unchecked; "" gives one empty item.
    static Texts splitAtCommas(std::string_view text);

    // ---- Web operations (blocking ones block the calling thread; never call them on the main
    // thread while it must stay responsive).
    static std::optional<List> getSleepCurvesList();
    static bool getSleepCurvesListWithAsynchronous(const std::shared_ptr<httpRequestDelegate>& delegate);
    static Ptr addNewSleepCurve(const std::optional<std::string>& name, const std::optional<Points>& data,
                                const std::optional<Texts>& workDays);
    // Sends this curve's id with the given name (or its own when none), points and days.
    bool editSleepCurve(const std::optional<std::string>& name, const Points& data,
                        const std::optional<Texts>& workDays) const;
    static bool deleteSleepCurve(const std::string& curveId);
    static void deleteSleepCurveWithAsynchronous(const std::string& curveId,
                                                 const std::shared_ptr<httpRequestDelegate>& delegate);

    // The operations below address the units of the unit manager, handed in as it holds them
    // now; the focused unit alone under single-unit control, else the current group.
    // The curves selected on the addressed units; the flag sink (the manager's
    // setBHaveSelectedCurve) hears whether there is at least one.
    static std::optional<List> getCurrentCurveWithDevice(const AddressedUnits& units,
                                                         const std::function<void(bool)>& setBHaveSelectedCurve);
    static bool execSleepCurveOnCurrentGroup(const std::string& curveId, const AddressedUnits& units);
    static bool execSleepCurveOnCurrentGroupWithAsynchronous(const std::string& curveId,
                                                             const std::shared_ptr<httpRequestDelegate>& delegate,
                                                             const AddressedUnits& units);
    static std::optional<std::vector<CurveExecPoint>> getCurrentExecPoint(const AddressedUnits& units);
    // No id (or the text "(null)") stops whatever curve runs on the units.
    static bool cancelExecSleepCurve(const std::optional<std::string>& curveId, const AddressedUnits& units);
    static bool cancelExecSleepCurveWithAsynchronous(const std::optional<std::string>& curveId,
                                                     const std::shared_ptr<httpRequestDelegate>& delegate,
                                                     const AddressedUnits& units);
    static bool cancelExecAllSleepCurveWithAsynchronous(const Texts& curveIds,
                                                        const std::shared_ptr<httpRequestDelegate>& delegate,
                                                        const AddressedUnits& units);
    // The curve list (reply "0") and, when units can be addressed, their selection (reply "1").
    static bool getAllSleepReserveSleepListWithAsynchronous(const std::shared_ptr<httpRequestDelegate>& delegate,
                                                            const AddressedUnits& units);

    // The "mac" field for the addressed units: the execute form ends a single unit's MAC with a
    // comma. Nothing when there is no unit to address.
    static std::optional<std::string> macField(const AddressedUnits& units, bool singleControl, bool executeForm);

    // ---- Reply parsers (any thread; "netWorkError" is posted on the calling thread).
    static std::optional<List> SleepCurveParserXML(const std::optional<std::string>& reply);
    static std::optional<std::string> AddSleepCurveParserXML(const std::optional<std::string>& reply);
    static bool successParseXML(const std::optional<std::string>& reply, const std::string& nodeName);
    static std::optional<List> getCurrentCurveParserXML(const std::optional<std::string>& reply);
    static std::optional<std::vector<CurveExecPoint>> execPointParseXML(const std::optional<std::string>& reply);
    static bool parseXMLForExecSleepCurve(const std::optional<std::string>& reply);
    static bool parseXMLForCancelExecSleepCurve(const std::optional<std::string>& reply);
    // After a curve list: drops the local rows of downloaded copies that the list no longer has,
    // so that their system curves stop showing as downloaded.
    static void cleanDownloadMarks(const List& curves);

    // ---- Local copies of the logged-in user.
    static bool saveCurve2Local(const std::optional<std::string>& curveId, const std::string& name,
                                const std::optional<Points>& data, const std::optional<Texts>& workDays, int type,
                                const std::string& customId);
    static bool isExistInLocal(const std::string& curveId);
    // The customIDs of the user's download marks, in row order; nothing when there is none.
    static std::optional<Texts> getAllCustomIDDownloadFromShop();

    // The object every "netWorkError" of these operations names.
    static const void* classObject();

private:
    bool m_isSystem = false;
    bool m_bExistInLocal = false;
    std::string m_id;
    std::string m_name;
    std::optional<Texts> m_devmac;
    Points m_values;
    std::optional<Texts> m_executeDays;
    std::string m_customID;
};
