#pragma once

#include "SavedEnergy.h"
#include "energyData.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// What the energy detail page shows of one electricity-use reply: the list's rows and, for a
// searched range, its statistics and curve. Made whole from the reply text and the request's
// own parameters, so that the worker that fetched the reply reads it and the page only puts
// it up. Any thread.
struct EnergyDetailReply {
    // The name its reading is noted under (kit/WorkThreads.h).
    static constexpr const char* kReadWork = "energy list reply read";

    // Which of the page's lists the reply fills.
    enum Rows { MonthRows, DayRows, HistoryRows, RangeRows };

    // The request the reply answers.
    struct Request {
        Rows rows = MonthRows;
        int groupBy = SavedEnergy::ByDay;
        std::string start;
        std::string end;
        std::vector<std::string> macs;
        // The range page's curve plot.
        double curveHeight = 0;
        double curveWidth = 0;
    };

    // Nothing when the reply was no success (the items are then missing, not zero).
    std::optional<SavedEnergy> energy;
    std::vector<QStringList> rows;
    // The range page's figures.
    double sum = 0;
    double average = 0;
    double maximum = 0;
    double minimum = 0;
    QString maximumTime;
    QString minimumTime;
    int most = 0;  // the curve's top, the greatest whole use
    energyData::Series curve;

    static EnergyDetailReply read(const std::optional<std::string>& reply, const Request& request);
    // The curve of a reply's items over a plot of that size, and its top.
    static energyData::Series curveOf(const SavedEnergy& energy, double height, double width, int* most = nullptr);
};
