/*
 * Keeps one Wi-Fi monitor and one cloud monitor and turns their reports into app-wide flags and
 * notifications. CheckNetWork() replaces both monitors; later reports enter through
 * reachabilityChanged(), which passes on only those of the current two, and end in
 * configureNetworkSts(). The flags live in the shared AppState, where the cloud flag and the run
 * state together decide whether synchronData is posted.
 */
#include "NetworkWatch.h"

#include "Reachability.h"

#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

NetworkWatch::NetworkWatch(std::shared_ptr<ReachabilitySource> source, const void* poster)
    : m_source(std::move(source)), m_poster(poster)
{
}

NetworkWatch::~NetworkWatch()
{
    // The handlers hold a bare this, so both monitors must fall silent before the object goes.
    if (m_wifi)
        m_wifi->stopNotifier();
    if (m_cloud)
        m_cloud->stopNotifier();
}

void NetworkWatch::CheckNetWork()
{
    Log::info("Checking Network ....");
    if (m_checking || !m_source)
        return;
    // Set until both monitors are replaced, so a call from inside a report cannot swap a monitor
    // still in use.
    m_checking = true;
    auto handler = [this](Reachability* monitor) { reachabilityChanged(monitor); };

    if (m_wifi)
        m_wifi->stopNotifier();
    // Stored before its notifier starts, so that even a report made during the start passes the
    // identity test in reachabilityChanged().
    m_wifi.reset(m_source->reachabilityForLocalWiFi());
    if (m_wifi) {
        m_wifi->startNotifier(handler);
        updateInterfaceWithReachability(m_wifi.get());
    }

    if (m_cloud)
        m_cloud->stopNotifier();
    m_cloud.reset(m_source->reachabilityWithHostName(m_cloudHost));
    if (m_cloud)
        m_cloud->startNotifier(handler);
    m_checking = false;
}

void NetworkWatch::reachabilityChanged(Reachability* monitor)
{
    if (monitor && (monitor == m_wifi.get() || monitor == m_cloud.get()))
        updateInterfaceWithReachability(monitor);
}

void NetworkWatch::updateInterfaceWithReachability(Reachability* monitor)
{
    // Anything that is not the cloud monitor counts as Wi-Fi; callers must pass one of the two,
    // never null.
    configureNetworkSts(monitor == m_cloud.get() ? CloudKind : WiFiKind, monitor);
}

void NetworkWatch::configureNetworkSts(int kind, Reachability* monitor)
{
    const Reachability::State state = monitor->currentState();
    const char* text = state.status == Reachability::Status::ReachableViaWiFi   ? "Reachable WiFi"
                       : state.status == Reachability::Status::ReachableViaWWAN ? "Reachable WWAN"
                                                                                 : "Access Not Available";
    if (state.connectionRequired)
        Log::info("%s, Connection Required", text);
    else
        Log::info("%s", text);
    const bool reachable = Reachability::isReachable(state);

    AppState& app = AppState::shared();
    if (kind == WiFiKind) {
        app.setWiFiConnected(reachable);
        NotificationCenter::defaultCenter().post(reachable ? AppState::kWiFiConnected : AppState::kWiFiDisconnected, nullptr);
    } else {
        app.setCloudReachable(reachable);
    }
    // The cloud is back after a start from the local list: the main menu logs in again.
    if (app.cloudReachable() && app.changeMRunsts(AppState::StartedFromLocal, AppState::Resynchronising))
        NotificationCenter::defaultCenter().post(kSynchronData, m_poster);
}
