#include "LoginRoadHandOver.h"

#include "storage/Device.h"
#include "util/Log.h"

#include <atomic>
#include <mutex>

namespace {

// Stands in until the app installs the real hand-over: says what was asked and does nothing.
class LoggingHandOver final : public LoginRoadHandOver {
public:
    void startLocalSearch() override { Log::warn("%s: no unit manager hand-over installed", __func__); }
    void setCancelSearchAir(bool cancel) override { m_cancel = cancel; }
    bool cancelSearchAir() const override { return m_cancel; }
    void initData() override { Log::warn("%s: no unit manager hand-over installed", __func__); }
    void initForVirtualAircon() override { Log::warn("%s: no unit manager hand-over installed", __func__); }
    bool hasUnits() const override { return false; }
    void SwitchAirconGroupTo(int) override {}
    std::vector<Device> rmtDev() const override { return {}; }
    void showMainMenu(bool) override { Log::warn("%s: no shell hand-over installed", __func__); }
    ViewController* makeHelpPage(const std::string&, const std::string&) override { return nullptr; }

private:
    // Atomic because the flag may be set on one thread while another reads it.
    std::atomic<bool> m_cancel{false};
};

std::mutex g_mutex;
std::shared_ptr<LoginRoadHandOver> g_installed;

}  // namespace

void LoginRoadHandOver::install(std::shared_ptr<LoginRoadHandOver> handOver)
{
    std::lock_guard lock(g_mutex);
    g_installed = std::move(handOver);
}

std::shared_ptr<LoginRoadHandOver> LoginRoadHandOver::shared()
{
    // One fallback serves all calls, so a cancel flag set through one shared() is still there at
    // the next.
    static const auto fallback = std::make_shared<LoggingHandOver>();
    std::lock_guard lock(g_mutex);
    return g_installed ? g_installed : fallback;
}
