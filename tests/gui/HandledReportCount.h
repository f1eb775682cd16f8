#pragma once

#include "basic/Aircon.h"
#include "util/NotificationCenter.h"

#include <atomic>
#include <string>

// The status reports of one unit that the screens have handled, counted on the posting thread
// after the screens' own observers: observers run in the order they came.
class HandledReportCount {
public:
    explicit HandledReportCount(std::string mac) : m_mac(std::move(mac))
    {
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {Aircon::kStatusChanged, Aircon::kStatusNoChanged})
            center.addObserver(name, this, [this](const Notification& n) {
                if (n.text(Aircon::kDevMacKey) == m_mac)
                    ++m_handled;
            });
    }
    ~HandledReportCount() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    HandledReportCount(const HandledReportCount&) = delete;
    HandledReportCount& operator=(const HandledReportCount&) = delete;

    int count() const { return m_handled.load(); }

private:
    const std::string m_mac;
    std::atomic<int> m_handled{0};
};
