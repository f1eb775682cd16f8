/*
 * Supplies two kinds of monitor that share SystemWatch as their trigger. The Wi-Fi monitor
 * computes its state afresh at each query, and its handler is told only that something changed.
 * The host monitor instead stores the outcome of its last TCP probe, so its state changes only
 * when a probe finishes, and its handler is called then. Stopping either one destroys its watch;
 * for the host monitor it also ends a running probe.
 */
#include "QtReachabilitySource.h"

#include "util/Settings.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kHostProbeTimeout{5000};

QNetworkInformation* systemInformation()
{
    // The backend is loaded once, on first use; without one this returns null on each call, and
    // callers must cope.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

bool interfaceIsUp(const QNetworkInterface& interface)
{
    const auto flags = interface.flags();
    return interface.isValid() && (flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
           && !interface.addressEntries().isEmpty();
}

// Calls back whenever the system reports another network state.
class SystemWatch : public QObject {
public:
    explicit SystemWatch(std::function<void()> changed)
    {
        if (QNetworkInformation* info = systemInformation()) {
            // With this as context, destroying the watch ends the connection, and changed is not
            // called afterwards.
            connect(info, &QNetworkInformation::reachabilityChanged, this, [changed] { changed(); });
        }
    }
};

class WiFiReachability final : public Reachability {
public:
    State currentState() const override
    {
        const QNetworkInterface interface =
            QNetworkInterface::interfaceFromName(QString::fromStdString(Settings::shared().wifiInterface()));
        QNetworkInformation* info = systemInformation();
        const bool loopback = interface.isValid() && (interface.flags() & QNetworkInterface::IsLoopBack);
        // The named interface decides when there is no backend, when the backend knows nothing, or
        // when the interface is loopback, which system-wide reachability would not reflect.
        if (!info || loopback || info->reachability() == QNetworkInformation::Reachability::Unknown)
            return {interfaceIsUp(interface) ? Status::ReachableViaWiFi : Status::NotReachable, false};
        const auto reach = info->reachability();
        const bool local = reach == QNetworkInformation::Reachability::Local
                           || reach == QNetworkInformation::Reachability::Site
                           || reach == QNetworkInformation::Reachability::Online;
        const bool cellular = info->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
        // Only a cellular medium is excluded, so a wired connection also counts as
        // ReachableViaWiFi.
        return {local && !cellular ? Status::ReachableViaWiFi : Status::NotReachable, false};
    }
    void startNotifier(ChangeHandler handler) override
    {
        // The handler is not called at the start; whoever needs the first state asks
        // currentState().
        m_watch = std::make_unique<SystemWatch>([this, handler] { handler(this); });
    }
    void stopNotifier() override { m_watch.reset(); }

private:
    std::unique_ptr<SystemWatch> m_watch;
};

class HostReachability final : public Reachability {
public:
    explicit HostReachability(std::string host) : m_host(std::move(host)) {}
    // The watch and the socket's callbacks hold a bare this, so they must end with the monitor.
    ~HostReachability() override { stopNotifier(); }

    State currentState() const override { return m_state; }
    void startNotifier(ChangeHandler handler) override
    {
        m_handler = std::move(handler);
        m_watch = std::make_unique<SystemWatch>([this] { probe(); });
        probe();
    }
    void stopNotifier() override
    {
        m_watch.reset();
        m_handler = nullptr;
        // Also ends the callbacks and the timeout, which have the socket as context. The QPointer
        // turns null, so stopping twice is harmless.
        delete m_socket;
    }

private:
    void probe()
    {
        // A new probe replaces one still running, so at most one is pending.
        delete m_socket;
        // Without a host nothing is probed and the state stays as it was.
        if (m_host.empty())
            return;
        m_socket = new QTcpSocket;
        QPointer<QTcpSocket> socket = m_socket;
        auto finish = [this, socket](bool reachable) {
            // Connection, error and timeout compete, and only the first counts: it clears
            // m_socket, so a later one no longer matches.
            if (!socket || socket != m_socket)
                return;
            QTcpSocket* done = m_socket;
            m_socket = nullptr;
            done->disconnect();
            // This runs inside one of the socket's own signals, so deleting it directly would pull
            // it from under its caller.
            done->deleteLater();
            // Stored before the handler runs, because the handler reads currentState().
            m_state = {reachable ? Status::ReachableViaWiFi : Status::NotReachable, false};
            if (m_handler)
                m_handler(this);
        };
        QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [finish] { finish(true); });
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket, [finish] { finish(false); });
        // The probe gets its whole time: past two seconds Qt's one-shot timers are coarse and may
        // end 5 % early.
        QTimer::singleShot(kHostProbeTimeout, Qt::PreciseTimer, m_socket, [finish] { finish(false); });
        // The port is read at each probe, whereas the host is fixed at construction.
        m_socket->connectToHost(QString::fromStdString(m_host), quint16(Settings::shared().cloudPort()));
    }

    std::string m_host;
    State m_state;
    ChangeHandler m_handler;
    std::unique_ptr<SystemWatch> m_watch;
    QPointer<QTcpSocket> m_socket;
};

}  // namespace

QtReachabilitySource::QtReachabilitySource() = default;

Reachability* QtReachabilitySource::reachabilityForLocalWiFi()
{
    // The caller owns the returned monitor, here and below.
    return new WiFiReachability;
}

Reachability* QtReachabilitySource::reachabilityWithHostName(const std::string& host)
{
    return new HostReachability(host);
}
