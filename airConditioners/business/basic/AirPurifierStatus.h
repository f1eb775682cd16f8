#pragma once

#include "Status.h"

#include <atomic>
#include <string>

struct _attr_st;
struct _dev_st;

// A purifier's state: the inherited Status (of which it uses powerMode) and its own
// settings, which may be read and written from any thread.
class AirPurifierStatus : public Status {
public:
    AirPurifierStatus() = default;
    AirPurifierStatus(const AirPurifierStatus& other);
    AirPurifierStatus& operator=(const AirPurifierStatus& other);

    // Compares powerMode and the purifier's own properties only.
    UserInfo statusCompare(const Status& other) const override;
    void OutputStatus(const std::string& label) const override;

    // "code:value," for every entry of the record that a command may carry; no "END".
    static std::string commandFromAttrList(const _dev_st* dev);
    static bool canSet(const _attr_st& entry);

    int purifyMode() const { return m_purifyMode.load(); }
    void setPurifyMode(int v) { m_purifyMode.store(v); }
    int purifyWind() const { return m_purifyWind.load(); }
    void setPurifyWind(int v) { m_purifyWind.store(v); }
    int purifyQuality() const { return m_purifyQuality.load(); }
    void setPurifyQuality(int v) { m_purifyQuality.store(v); }
    bool purifyLock() const { return m_purifyLock.load(); }
    void setPurifyLock(bool v) { m_purifyLock.store(v); }
    bool purifyAddWet() const { return m_purifyAddWet.load(); }
    void setPurifyAddWet(bool v) { m_purifyAddWet.store(v); }
    bool purifyWindSwing() const { return m_purifyWindSwing.load(); }
    void setPurifyWindSwing(bool v) { m_purifyWindSwing.store(v); }
    bool purifyFilterAlert() const { return m_purifyFilterAlert.load(); }
    void setPurifyFilterAlert(bool v) { m_purifyFilterAlert.store(v); }

private:
    std::atomic<int> m_purifyMode{0};
    std::atomic<int> m_purifyWind{0};
    std::atomic<int> m_purifyQuality{0};
    std::atomic<bool> m_purifyLock{false};
    std::atomic<bool> m_purifyAddWet{false};
    std::atomic<bool> m_purifyWindSwing{false};
    std::atomic<bool> m_purifyFilterAlert{false};
};
