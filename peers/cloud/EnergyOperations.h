#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The electricity-use and air-report operations of the stand-in. Each unit's readings are kept
// per wall-clock hour (use in kWh, running minutes, and the indoor temperature, humidity and
// fine-dust index while it ran); the operations sum or average the requested units' hours.
//
// "electric/get_electric/" answers one item per hour, day or month of the window that has
// readings; a window by day may end on day 31 in any month (it ends at the month's end).
// "electric/get_electric_week" answers the days of the week that holds the date, named by
// weekday in the language of the request's "language" header. "air_analysis_report/get_reportdata/"
// answers a day, week or month report: a score, and per requested unit its use and three
// series in which an hour or day without readings is the gap value 9999, and a measure the
// unit never reports is marked by a -9999 point. Sessions are checked against the account
// operations; bad fields give "ERROR_PARAM".
class EnergyOperations {
public:
    static constexpr const char* kElectricPath = "electric/get_electric/";
    static constexpr const char* kWeekPath = "electric/get_electric_week";
    static constexpr const char* kReportPath = "air_analysis_report/get_reportdata/";

    struct Day {
        int year = 0;
        int month = 0;
        int day = 0;
    };
    struct HourReading {
        double kwh = 0;
        int minutes = 0;
        std::optional<double> temperature;
        std::optional<double> humidity;
        std::optional<double> pm25;
    };
    enum class Measure { Temperature, Humidity, Pm25 };

    // Registers the operations; the destructor removes them. The account operations must
    // outlive this object.
    EnergyOperations(CloudStandin& standin, const AccountOperations& accounts);
    ~EnergyOperations();
    EnergyOperations(const EnergyOperations&) = delete;
    EnergyOperations& operator=(const EnergyOperations&) = delete;

    // MACs are compared without regard to letter case.
    void setUnitName(const std::string& mac, const std::string& name);
    void addReading(const std::string& mac, Day day, int hour, HourReading reading);
    // The unit has no sensor for the measure: its report series carry the -9999 marker.
    void markNoData(const std::string& mac, Measure measure);
    // Readings for every hour of `days` days up to and including the given hour, the same for
    // the same MAC on every run.
    void seed(const std::string& mac, Day lastDay, int lastHour, int days);

    // The summed use of the units over the hours from..to (both included).
    double use(const std::vector<std::string>& macs, Day from, int fromHour, Day to, int toHour) const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
