// The unit's link: LAN login, the report thread, keep-alive rounds, the fall-back to the
// relay, the link notifications, and turning reports into status and alarms.
#include "Aircon.h"

#include "AirPurifierStatus.h"
#include "AttributeStatusReader.h"
#include "AirconMng.h"
#include "CmdSender.h"
#include "CommandText.h"
#include "LinkTimings.h"
#include "Status.h"
#include "TransmitDevice.h"
#include "network/PacketBuilder.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ReportParser.h"
#include "protocol/SerialNumbers.h"
#include "protocol/UnitLink.h"
#include "protocol/WireBytes.h"
#include "storage/AlarmTbl.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <system_error>
#include <sys/socket.h>
#include <unistd.h>

using unitproto::loadFd;
using unitproto::storeFd;
namespace result = unitproto::result;
namespace message_kind = unitproto::message_kind;

namespace {

// The text under kOnlineStsKey that means the service has the unit online; updateOnlineStsOnServer
// handles any other text as offline.
constexpr const char* kOnlineOn = "1";

// Empties the wake descriptor after a wake-up; left unread, it would make the next poll in
// reportPass return at once. The loop ends when a read brings nothing, so the descriptor has to be
// non-blocking, or the last read would hold the report thread.
void drainEventFd(int fd)
{
    uint64_t value = 0;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}


}  // namespace

// Gives -1 when there is no relay device, so a caller that compares a positive descriptor with the
// result takes it for the unit's own socket.
int Aircon::relayConnection() const
{
    const auto relay = TransmitDevice::existingDevice();
    return relay ? relay->getConnection() : -1;
}

// Called after a change to the link, once m_linkMutex is released. The count written to the
// descriptor stays until it is drained, so a wake that comes just before the report thread enters
// poll still ends that poll.
void Aircon::wakeReportThread()
{
    if (const int wake = m_wakeFd.load(); wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
    m_pauseWake.notify_all();
}

// Returns true when the whole duration has passed and false when a stop was requested, so callers
// can end the thread on false.
bool Aircon::pauseReport(const std::stop_token& stop, std::chrono::milliseconds duration)
{
    // The predicate stays false, so the wait ends by time-out or by the stop request, and wait_for
    // gives false in both cases. The stop token is therefore asked separately.
    std::unique_lock lock(m_pauseMutex);
    return !m_pauseWake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

// ---- The own socket's leases.

Aircon::SocketLease Aircon::leaseSocket()
{
    // Descriptor, generation and kind are taken under one lock, so they describe the same link.
    // While the lease is out, a retired socket stays open and the system cannot give its number to
    // another socket under a running read or write.
    std::lock_guard lock(m_linkMutex);
    SocketLease lease;
    lease.fd = loadFd(*m_dev);
    lease.generation = m_linkGeneration;
    lease.direct = m_dev->direct == 1;
    // An empty lease is not counted; returnSocket skips it by the same test, which keeps the count
    // balanced.
    if (lease.fd > 0)
        ++m_socketLeases;
    return lease;
}

// Gives a lease back, and the last one closes what was retired meanwhile. Leases are counted for
// the unit, not per socket: with a reader and a sender holding one each, the count is 2, a socket
// retired then is kept, the first return leaves 1 and the second closes it.
void Aircon::returnSocket(const SocketLease& lease)
{
    if (lease.fd < 1)
        return;
    std::lock_guard lock(m_linkMutex);
    if (--m_socketLeases > 0)
        return;
    for (const int fd : m_retiredFds)
        ::close(fd);
    m_retiredFds.clear();
}

// Takes a socket out of use without waiting for its users. The caller holds m_linkMutex, and has
// to store the new descriptor and raise m_linkGeneration itself, since neither is touched here.
void Aircon::retireSocketLocked(int fd)
{
    if (fd < 1)
        return;
    // Wakes a reader waiting on it and fails a write in progress at once.
    ::shutdown(fd, SHUT_RDWR);
    // With leases out only the shutdown happens now; the close is left to returnSocket.
    if (m_socketLeases == 0)
        ::close(fd);
    else
        m_retiredFds.push_back(fd);
}

// ---- Login and the own socket.

bool Aircon::Login()
{
    // Opens the unit's own link and starts its reader. True for a unit off the LAN means only that
    // it needs no own socket. The call blocks for the connection attempt, which is why
    // ActiveController runs it on the worker queue.
    const std::string mac = WiFiMac();
    if (mac.empty() || isLetGo())
        return false;
    {
        std::lock_guard lock(m_linkMutex);
        unitproto::setTextField(m_dev->dev_pass, Settings::shared().modulePassword());
    }
    if (!isLocalMachine())
        return true;
    // Out of descriptors, the unit does without its own link: the relay, or offline.
    if (!ensureWakeFd() || connectOwnLink() != 0) {
        Log::info("Failed to login MAC[%s] IP[%s]", mac.c_str(), WiFiIP().value_or("").c_str());
        {
            // Only an empty slot is set to 0; a descriptor that somebody else stored during the
            // attempt stays.
            std::lock_guard lock(m_linkMutex);
            if (loadFd(*m_dev) <= 0)
                storeFd(*m_dev, 0);
        }
        setAirconAsRemoteDevice();
        return false;
    }
    Log::info("after Login_dev, fd = %d", linkFd());
    return startReportThread();
}

// Connects in three steps: copy the address under the lock, connect without it, then store the
// socket if the link is still the one copied. Both Login and the report thread's reconnection come
// here and may overlap; the generation decides whose socket stands.
int Aircon::connectOwnLink()
{
    const int relay = relayConnection();
    _dev_st probe{};
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_linkMutex);
        std::memcpy(probe.ip, m_dev->ip, sizeof probe.ip);
        std::memcpy(probe.mac, m_dev->mac, sizeof probe.mac);
        // Noted for the check after the attempt. If it is 7 here and ActiveController raises it to
        // 8 during the connection, the new socket is closed and not stored.
        generation = m_linkGeneration;
    }
    // The attempt runs on a copy so that no lock is held while connecting.
    const int rc = login_dev(&probe, Settings::shared().unitPort(),
                             static_cast<int>(LinkTimings::linkConnectBound().count()));
    const int fd = loadFd(probe);
    {
        std::lock_guard lock(m_linkMutex);
        if (generation != m_linkGeneration || !isLocalMachine() || isLetGo()) {
            // Someone replaced the link meanwhile, theirs stands; or the unit left the LAN or
            // was let go, and a socket stored now would be nobody's to read or close.
            if (fd > 0)
                ::close(fd);
            // Success means that the unit has a LAN link, even if another thread made it.
            return loadFd(*m_dev) > 0 && isLocalMachine() && !isLetGo() ? result::ok : result::failed;
        }
        // The relay's socket is shared by other units, so it is replaced in this record but not
        // shut down.
        const int old = loadFd(*m_dev);
        if (old > 0 && old != relay)
            retireSocketLocked(old);
        // A failed attempt is stored too, as 0, and counts as a change of link: the old socket has
        // been given up by then.
        storeFd(*m_dev, rc == result::ok && fd > 0 ? fd : 0);
        ++m_linkGeneration;
    }
    wakeReportThread();
    return rc == result::ok && fd > 0 ? result::ok : result::failed;
}

// Gives up whatever socket the unit has. Callers follow it with setAirconAsRemoteDevice, which
// picks the relay or offline.
void Aircon::dropOwnSocket()
{
    const int relay = relayConnection();
    const auto transmit = TransmitDevice::existingDevice();
    {
        std::lock_guard lock(m_linkMutex);
        const int fd = loadFd(*m_dev);
        // A descriptor that is the relay's belongs to TransmitDevice and is handed to it; retiring
        // it here would bypass its owner.
        if (fd > 0 && fd == relay && transmit) {
            transmit->closeFD(m_dev->fd);
        } else if (fd > 0) {
            retireSocketLocked(fd);
            storeFd(*m_dev, -1);
        }
        // Raised even when there was no socket, so that a connection attempt or a queued status
        // query begun earlier sees that the link has changed.
        ++m_linkGeneration;
    }
    wakeReportThread();
}

// ---- Report thread.

bool Aircon::startReportThread()
{
    // Makes sure that one thread reads the unit's own link, then asks for the status. A unit on
    // the relay needs no thread, and a running thread is kept and picks up the new socket in its
    // next pass.
    if (isLetGo())
        return false;
    m_stopReport.store(false);
    if (!isLocalMachine())
        return true;
    bool noThread = false;
    {
        // The running flag is tested here and cleared in reportPass under this same mutex, so a
        // thread about to end cannot be mistaken for one that will go on reading.
        std::lock_guard lock(m_threadMutex);
        if (!m_reportRunning.load()) {
            // Joining under the mutex does not deadlock: a thread that has cleared the flag has
            // released the mutex and does not take it again.
            if (m_reportThread.joinable())
                m_reportThread.join();  // it has ended by itself
            Log::info("%s start report thread...", WiFiMac().c_str());
            m_reportRunning.store(true);
            try {
                // The thread holds a weak reference and takes a strong one for the length of a
                // pass, so it does not keep a dropped unit alive between passes.
                m_reportThread = std::jthread([weak = weak_from_this()](std::stop_token stop) {
                    // Kept outside the loop because the closing log line runs after the strong
                    // reference is gone.
                    std::string mac;
                    while (true) {
                        auto self = weak.lock();
                        if (!self)
                            return;
                        mac = self->WiFiMac();
                        if (!self->reportPass(stop))
                            break;
                        // Dropping the reference may end the unit; the stop token then ends the loop.
                        self.reset();
                        // Uses only the token and the weak reference, since the unit may have
                        // ended with the reset above.
                        if (stop.stop_requested() && weak.expired())
                            return;
                    }
                    Log::info("[%s] CheckAirconReport exited ...", mac.c_str());
                });
            } catch (const std::system_error& e) {
                m_reportRunning.store(false);
                noThread = true;
                Log::error("[%s] no thread for the unit's reports (%s)", WiFiMac().c_str(), e.what());
            }
        }
    }
    if (noThread) {
        // Out of threads: the link nobody reads is given up, the unit goes to the relay or offline.
        dropOwnSocket();
        setAirconAsRemoteDevice();
        return false;
    }
    // Sent also when the thread was already running: the link is new either way, and the answer
    // brings the first status since it was made.
    issueQuery(isAirPurifier() ? "0000ZZ" : "60e0ZZ");
    return true;
}

// One round of the report thread: reconnect if there is no socket, otherwise wait for one message
// and handle it. True asks for another pass. False ends the thread, and m_reportRunning must be
// cleared before that, or startReportThread would start no successor.
bool Aircon::reportPass(const std::stop_token& stop)
{
    // Returns false so that the result can be passed straight on as the result of the pass.
    auto endThread = [this] {
        std::lock_guard lock(m_threadMutex);
        m_reportRunning.store(false);
        return false;
    };
    if (stop.stop_requested())
        return endThread();
    if (!isLocalMachine()) {
        Log::info("rmt aircon, use transmit server report process");
        // Settles the race with a login. If startReportThread got the mutex first, it saw a
        // running thread and started none, so this one has to stay; if this thread gets it first
        // and clears the flag, the login starts a new one.
        std::lock_guard lock(m_threadMutex);
        // A login that made the unit local again meanwhile keeps this thread.
        if (isLocalMachine())
            return true;
        m_reportRunning.store(false);
        return false;
    }

    int fd = linkFd();
    if (fd < 1) {
        Log::info("[%s] fd invalid, reconnect and start check process", WiFiMac().c_str());
        // In the background no connection is tried. A full pause gives true and another pass,
        // which finds the unit off the LAN and ends the thread; a stop during the pause goes to
        // endThread().
        if (bDisconnect()) {
            setAirconAsRemoteDevice();
            return pauseReport(stop, LinkTimings::unitBackgroundPause()) || endThread();
        }
        // The pause comes before the attempt, which gives a login already under way the time to
        // store its socket; the test after the pause then leaves the loop without a second
        // connection.
        for (int attempt = 0; attempt < LinkTimings::unitReconnectAttempts; ++attempt) {
            if (!pauseReport(stop, LinkTimings::unitReconnectPause()))
                return endThread();
            if (linkFd() > 0 || !isLocalMachine())
                break;
            if (connectOwnLink() == result::ok) {
                Log::info("CheckAirconReport: relogin fd = %d ", linkFd());
                break;
            }
            Log::info("CheckReport:[%s] login_dev failed", WiFiMac().c_str());
        }
        fd = linkFd();
        if (fd < 1) {
            // A unit that was online falls back to the relay or offline. One not yet online is
            // left as it is, and the next pass tries again while it stays on the LAN.
            if (isOnline() && isLocalMachine())
                setAirconAsRemoteDevice();
            return true;
        }
    }

    // Taken before the wait and held until the message is handled, so the descriptor given to poll
    // and to the read stays this socket even if the link is replaced.
    const SocketLease lease = leaseSocket();
    if (lease.fd != fd || !lease.direct) {
        // Replaced meanwhile, or the relay's socket: the next pass looks again.
        returnSocket(lease);
        return true;
    }
    // Sleeps on the socket: every change of the link writes the wake descriptor.
    const int wake = m_wakeFd.load();
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // Without a wake descriptor only the socket is watched, and the idle time-out bounds how long
    // a stop or a change of link goes unseen.
    const int ready = ::poll(waits, wake >= 0 ? 2 : 1,
                             static_cast<int>(LinkTimings::unitReportIdleWait().count()));
    if (wake >= 0 && (waits[1].revents & POLLIN))
        drainEventFd(wake);
    // Hang-up and error count as readable so that the read reports the broken link; ignored, they
    // would end each poll at once with nothing done about it.
    if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (stop.stop_requested()) {
            returnSocket(lease);
            return endThread();
        }
        if (bDisconnect()) {
            Log::info("diconnect with [%s]", WiFiMac().c_str());
            dropOwnSocket();
            setAirconAsRemoteDevice();
        } else {
            Log::debug("[%s] report data! ", WiFiMac().c_str());
            getReport(lease);
        }
    }
    returnSocket(lease);
    // The lease is returned before this pause, so a socket retired meanwhile is not kept open for
    // its length.
    std::this_thread::sleep_for(LinkTimings::unitAfterWaitPause());
    return true;
}

// Reads one message from the leased socket and acts on its kind. A status report is only passed on
// as a notification here; decoding it is the work of parseReport. The caller keeps the lease and
// returns it.
void Aircon::getReport(const SocketLease& lease)
{
    _report_st report{};
    report.fd = lease.fd;
    // Read under the lease alone: whoever closes the link meanwhile only shuts it down.
    const int kind = get_report_dev(&report, static_cast<int>(LinkTimings::messageReadBound().count()));
    {
        std::lock_guard lock(m_linkMutex);
        // The socket was replaced or closed meanwhile: nothing read from it counts.
        if (lease.generation != m_linkGeneration)
            return;
    }
    const std::string mac = WiFiMac();
    switch (kind) {
    case message_kind::unitReport: {
        const std::string sender = unitproto::fieldText(report.mac);
        // Only this unit speaks on its own link: a report naming another unit is not believed.
        if (!commandtext::equalsIgnoringCase(sender, mac)) {
            Log::warn("[%s] report naming [%s] on its link dropped", mac.c_str(), sender.c_str());
            return;
        }
        // The length comes from the message, so it is held within what was read: a negative one
        // becomes 0, and 300 with a body of 256 bytes copies 256.
        const size_t length = report.len > 0 ? static_cast<size_t>(report.len) : 0;
        std::vector<unsigned char> bytes(report.body.begin(),
                                         report.body.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(length, report.body.size())));
        post(TransmitDevice::kStatusReport, {{TransmitDevice::kReportMacKey, sender},
                                             {TransmitDevice::kReportDataKey, std::move(bytes)},
                                             {kCommandSnKey, static_cast<long long>(report.sn)}});
        break;
    }
    case message_kind::keepAliveAnswer:
        Log::info("keep alive response from aircon [%s]", mac.c_str());
        // Answers the question HeartCheck left open; still set at a later check, the flag would
        // cost the unit its link.
        m_waitKeepAliveRes.store(false);
        // Tested again because the unit may have left the LAN since the read, and a late answer
        // must not mark it online.
        if (isLocalMachine() && linkFd() >= 1) {
            m_isOnline.store(true);
            m_canBeConnect.store(true);
        }
        break;
    case message_kind::pushText:
        Log::info("It's in local device, push msg should not be here.");
        break;
    // A message that cannot be parsed is dropped but the link is kept, unlike the read error
    // below.
    case result::badReport:
        Log::info(" [%s] failed to parse report data from aircon. ", mac.c_str());
        break;
    case result::readError:
        // A read error and the peer's end of stream both mean the link is gone.
        Log::info("[%s] fd abnormal", mac.c_str());
        dropOwnSocket();
        setAirconAsRemoteDevice();
        break;
    default:
        break;
    }
}

// ---- Keep-alive and fall-back.

void Aircon::HeartCheck()
{
    // Works across calls: one check sends a keep-alive and sets m_waitKeepAliveRes, getReport
    // clears it on the answer, and a later check that still finds it set gives the link up.
    if (isVirtualDevice() || isLetGo() || !isLocalMachine() || bDisconnect())
        return;
    // A command sent since the last check stands in for the keep-alive. The exchange resets the
    // flag, so one send skips one check.
    if (m_bSkipHeatCheck.exchange(false))
        return;
    Log::info("%s Heart check ", WiFiMac().c_str());
    if (!isOnline())
        return;
    if (m_waitKeepAliveRes.exchange(false)) {
        dropOwnSocket();
        setAirconAsRemoteDevice();
        return;
    }
    const auto keepAlive = produceCommand(isAirPurifier() ? "0000ZW" : "20e0ZW", nullptr, 0);
    if (keepAlive && m_cmdSender) {
        // Set before the send: an answer that came in between would otherwise clear nothing, and
        // the flag set after it would look like a missing answer.
        m_waitKeepAliveRes.store(true);
        m_cmdSender->issueCommand(*keepAlive);
    }
}

// Takes the unit off the LAN. If the service has it online and the relay is connected, it goes on
// over the relay's socket; otherwise it is marked offline and kNoAirconOnLine is posted. With
// relay descriptor 12 the record gets 12 and the method returns at the linkFd() test; with -1 it
// runs on to the offline part.
void Aircon::setAirconAsRemoteDevice()
{
    // A unit let go takes no link and posts nothing: its MAC may be a newer unit's now.
    if (isVirtualDevice() || isLetGo())
        return;
    const std::string mac = WiFiMac();
    // The callers closed the unit's own socket, but its report thread may have connected again
    // before the unit was marked off the LAN: such a socket is closed here, not left open.
    const auto retireOwnSocketLocked = [this](int relay) {
        // Needs m_linkMutex held. The relay's descriptor is left alone because other units use it.
        const int fd = loadFd(*m_dev);
        if (fd > 0 && fd != relay && m_dev->direct == 1) {
            retireSocketLocked(fd);
            storeFd(*m_dev, -1);
            ++m_linkGeneration;
        }
    };
    if (isOnlineOnServer()) {
        Log::info("%s is offline in local, switch to remote control", mac.c_str());
        m_isLocalMachine.store(false);
        setWiFiIP(std::nullopt);
        // The relay link as it stands: opening one here would connect on the notice's thread,
        // the main thread for the Wi-Fi notices, and after a logout nobody would close it.
        const int relay = relayConnection();
        {
            std::lock_guard lock(m_linkMutex);
            // Has to come before direct is cleared, since the helper retires only a socket still
            // marked as direct.
            retireOwnSocketLocked(relay);
            m_dev->direct = 0;
            if (relay > 0) {
                storeFd(*m_dev, relay);
                ++m_linkGeneration;
            }
        }
        wakeReportThread();
        m_isOnline.store(relay > 0);
        m_canBeConnect.store(relay > 0);
    }
    // The unit already has the relay's link, so it is not offline and no notice is due.
    if (linkFd() > 0 && !isLocalMachine())
        return;
    Log::info("setAirconAsRemoteDevice:%s is offline ...", mac.c_str());
    m_isOnline.store(false);
    m_canBeConnect.store(false);
    m_isLocalMachine.store(false);
    setWiFiIP(std::nullopt);
    const int relay = relayConnection();
    {
        std::lock_guard lock(m_linkMutex);
        retireOwnSocketLocked(relay);
        m_dev->direct = 0;
    }
    wakeReportThread();
    // Makes the next status report count as the first since the link, and makes
    // QueryAlarmAndStatus ask for alarms again.
    m_isSynced.store(false);
    post(kNoAirconOnLine, {{kDevMacKey, mac}, {kCommandSnKey, 0LL}});
}

// ---- Notification handlers.

void Aircon::updateConnection(const Notification& notification)
{
    // Takes over the relay's new descriptor for a unit off the LAN, or marks the unit offline when
    // the relay is gone. The old number is overwritten without closing it, as the relay owns it.
    if (notification.userInfo.empty() || !notification.has(TransmitDevice::kNewFdKey) || isVirtualDevice())
        return;
    // A LAN unit keeps its own link; one that is still connecting is left to its login.
    if (isLocalMachine())
        return;
    const int fd = static_cast<int>(notification.integer(TransmitDevice::kNewFdKey, -1));
    const std::string mac = WiFiMac();
    Log::info("[%s] update fd with server fd[%d]", mac.c_str(), fd);
    {
        std::lock_guard lock(m_linkMutex);
        storeFd(*m_dev, fd);
        ++m_linkGeneration;
    }
    wakeReportThread();
    if (fd <= 0) {
        m_isOnline.store(false);
        // Cleared with the relay, so a later fall-back does not count on the service until it
        // reports the unit online again.
        m_isOnlineOnServer.store(false);
        m_canBeConnect.store(false);
        post(kNoAirconOnLine, {{kDevMacKey, mac}});
        return;
    }
    m_isOnlineOnServer.store(true);
    Log::info("[%s] updateConnection ", mac.c_str());
    // A new relay link concerns all units on it; asking for the selected one alone avoids a burst
    // of queries.
    if (isFocusedUnit())
        queryStatusFromWorker();
}

void Aircon::ActiveController(const Notification& notification)
{
    // Handles two notices: loss of the Wi-Fi, which ends the LAN link, and the monitor's result,
    // whose keys are the MACs found and whose values are their IPs.
    if (isVirtualDevice())
        return;
    const std::string mac = WiFiMac();
    if (notification.name == AppState::kWiFiDisconnected) {
        if (!isLocalMachine())
            return;
        // Off the LAN before the socket goes: the report thread, woken by the close, would
        // otherwise find a LAN unit without a socket and connect again.
        m_isLocalMachine.store(false);
        {
            std::lock_guard lock(m_linkMutex);
            retireSocketLocked(loadFd(*m_dev));
            storeFd(*m_dev, -1);
            ++m_linkGeneration;
        }
        wakeReportThread();
        setAirconAsRemoteDevice();
        return;
    }

    // In the background the links stay closed: a unit the monitor finds on the LAN meanwhile
    // is linked when the app comes back, not linked to be dropped again at once.
    if (bDisconnect())
        return;
    std::optional<std::string> seenIp;
    for (const auto& [key, value] : notification.userInfo)
        if (commandtext::equalsIgnoringCase(key, mac))
            seenIp = notification.text(key);
    // Absence from one monitor result changes nothing; a dead link is found by the report thread
    // or HeartCheck.
    if (!seenIp) {
        Log::debug("monitor result is none business of %s...", mac.c_str());
        return;
    }
    // All three must hold. A unit found under another IP, or one without a socket, goes through a
    // new login.
    if (isLocalMachine() && WiFiIP() == seenIp && linkFd() > 0) {
        Log::info("%s is in local, not need active", mac.c_str());
        return;
    }
    Log::info("[%s]-->[%s] be found in local WiFi", mac.c_str(), seenIp->c_str());
    setWiFiIP(seenIp);
    const int relay = relayConnection();
    const auto transmit = TransmitDevice::existingDevice();
    {
        std::lock_guard lock(m_linkMutex);
        unitproto::setTextField(m_dev->ip, *seenIp);
        const int fd = loadFd(*m_dev);
        if (fd > 0 && fd != relay)
            retireSocketLocked(fd);
        // From here until the login stores a socket the unit has no descriptor, so a send fails
        // cleanly and cannot go to the old link.
        storeFd(*m_dev, 0);
        ++m_linkGeneration;
        // Set under the mutex together with the descriptor and the kind, because connectOwnLink
        // checks it under the same mutex before storing a socket.
        m_isLocalMachine.store(true);
        m_dev->direct = 1;
        m_dev->local_login = 1;
    }
    wakeReportThread();
    Log::info("[%s] will login [%s]", mac.c_str(), seenIp->c_str());
    GlobalQueue::async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        Log::info("~~~~~ login start %s", self->WiFiMac().c_str());
        const bool ok = self->Login();
        Log::info("~~~~~ login %s %s", ok ? "success" : "fail", self->WiFiMac().c_str());
        if (ok) {
            self->m_canBeConnect.store(true);
            self->m_isOnline.store(true);
            Log::info("aircon need report status ... ");
        } else {
            // Login can fail before it reaches setAirconAsRemoteDevice, for instance for a unit
            // let go, so the LAN marks set above are taken back here too.
            self->m_isLocalMachine.store(false);
            std::lock_guard lock(self->m_linkMutex);
            self->m_dev->direct = 0;
        }
    });
}

// Notes whether the service sees the unit and moves a unit without a LAN link on or off the relay
// accordingly.
void Aircon::updateOnlineStsOnServer(const Notification& notification)
{
    const std::string mac = WiFiMac();
    if (isVirtualDevice() || !commandtext::equalsIgnoringCase(notification.text(kDevMacKey), mac))
        return;
    Log::info("[%s] update online sts on server", mac.c_str());
    if (notification.text(TransmitDevice::kOnlineStsKey) == kOnlineOn) {
        m_isOnlineOnServer.store(true);
        // A unit already online keeps the link it has; only the service's flag is noted, for a
        // later fall-back.
        if (!isOnline()) {
            m_isOnline.store(true);
            m_isLocalMachine.store(false);
            setWiFiIP(std::nullopt);
            m_isSynced.store(false);
            const int relay = relayConnection();
            {
                std::lock_guard lock(m_linkMutex);
                storeFd(*m_dev, relay);
                ++m_linkGeneration;
            }
            wakeReportThread();
            queryStatusFromWorker();
        }
        return;
    }
    // Noted for a LAN unit as well: if its own link breaks later, it goes offline directly and not
    // to the relay.
    m_isOnlineOnServer.store(false);
    if (isLocalMachine())
        return;
    m_isOnline.store(false);
    m_isLocalMachine.store(false);
    m_canBeConnect.store(false);
    m_isSynced.store(false);
    setWiFiIP(std::nullopt);
    {
        std::lock_guard lock(m_linkMutex);
        // Nothing is closed, as the socket is the relay's. The negative value also makes
        // parseReport drop a report that arrives late.
        storeFd(*m_dev, -1);
        ++m_linkGeneration;
    }
    wakeReportThread();
    post(kNoAirconOnLine, notification.userInfo);
}

void Aircon::ReceivedTroubleReport(const Notification&)
{
    // A unit whose alarms are already counted is not asked again; the answer to this query reaches
    // parseAlarmReport.
    if (alarmNum() <= 0)
        issueCommand(produceCommand(kAlarmStatusCode, nullptr, 0));
}

void Aircon::disconnectWithAircon()
{
    // Set first: the report thread, woken by the shutdown, must not log in again.
    m_bDisconnect.store(true);
    // The unit stays marked as local here. The report thread, woken below, finds no socket and
    // m_bDisconnect set, and then moves it to the relay or offline.
    if (isLocalMachine()) {
        const int relay = relayConnection();
        {
            // Returns at once: the socket is only shut down here, whoever still uses it
            // closes it.
            std::lock_guard lock(m_linkMutex);
            const int fd = loadFd(*m_dev);
            if (fd != relay) {
                retireSocketLocked(fd);
                storeFd(*m_dev, -1);
                ++m_linkGeneration;
            }
        }
        wakeReportThread();
    }
}

void Aircon::reconnectWithAircon()
{
    // Opens no link by itself; it lets ActiveController act on the next monitor result and the
    // report thread connect again.
    m_bDisconnect.store(false);
}

// ---- Queries.

void Aircon::issueQuery(const char* code)
{
    // Queries pass the same test as commands: while an alarm is counted, a status query is not
    // sent and NotifyNoStsChangeMsg follows after a delay.
    issueCommand(produceCommand(code, nullptr, 0));
}

void Aircon::queryStatusFromWorker()
{
    // The query is tied to the link it was asked for. If one change raises the generation to 5 and
    // the next to 6 before the worker runs, the first query finds 6 instead of 5 and is dropped,
    // so one query goes out for the newest link.
    uint64_t askedFor = 0;
    {
        std::lock_guard lock(m_linkMutex);
        askedFor = m_linkGeneration;
    }
    GlobalQueue::async([weak = weak_from_this(), askedFor] {
        const auto self = weak.lock();
        if (!self)
            return;
        {
            // Released before QueryStatus, since sending takes m_linkMutex itself.
            std::lock_guard lock(self->m_linkMutex);
            if (self->m_linkGeneration != askedFor) {
                Log::info("[%s] link changed, its earlier status query dropped", self->WiFiMac().c_str());
                return;
            }
        }
        self->QueryStatus();
    });
}

bool Aircon::QueryStatus()
{
    // True means that the query was handed on, not that the unit has answered; a demo unit reports
    // true without one.
    if (linkFd() < 1) {
        Log::info("aircon did not connected ");
        return false;
    }
    if (isVirtualDevice())
        return true;
    issueQuery(isAirPurifier() ? "0000ZZ" : "60e0ZZ");
    return true;
}

bool Aircon::QueryAlarmAndStatus()
{
    if (linkFd() < 1) {
        Log::info("aircon did not connected ");
        return false;
    }
    if (isVirtualDevice())
        return true;
    // Once synced, the status is enough. Otherwise the alarm command is sent, which execGroupOper
    // turns into two texts, the second with the same code as the status query.
    if (isSynced())
        return QueryStatus();
    issueCommand(produceCommand(kAlarmStatusCode, nullptr, 0));
    return true;
}

void Aircon::NotifyNoStsChangeMsg()
{
    post(kStatusNoChanged, {{kDevMacKey, WiFiMac()}});
}

// ---- Reports.

bool Aircon::belongsToCurrentGroup() const
{
    // False when there is no manager, no current group or no group for the unit, so its changes
    // are then posted as kStatusNoChanged.
    AirconMng* manager = AppState::shared().pAirconMng();
    const auto current = manager ? manager->getCurrentGroupID() : std::nullopt;
    const auto mine = GroupID();
    return current && mine && *current == *mine;
}

bool Aircon::isFocusedUnit() const
{
    AirconMng* manager = AppState::shared().pAirconMng();
    const auto focused = manager ? manager->getSelectedDevice() : nullptr;
    // Compared by MAC and not by pointer, so another object for the same unit also counts.
    return focused && commandtext::equalsIgnoringCase(focused->WiFiMac(), WiFiMac());
}

// Decodes a report for this unit and turns it into status, alarms and notices. It does not matter
// which link brought the bytes: the MAC in the notification decides whose report it is.
void Aircon::parseReport(const Notification& notification)
{
    if (isVirtualDevice())
        return;
    const std::string mac = WiFiMac();
    if (!commandtext::equalsIgnoringCase(notification.text(TransmitDevice::kReportMacKey), mac))
        return;
    const int32_t sn = static_cast<int32_t>(notification.integer(kCommandSnKey));
    _report_st report{};
    unitproto::setTextField(report.mac, notification.text(TransmitDevice::kReportMacKey));
    report.fd = linkFd();
    if (const auto it = notification.userInfo.find(TransmitDevice::kReportDataKey); it != notification.userInfo.end()) {
        if (const auto* bytes = std::get_if<std::vector<unsigned char>>(&it->second)) {
            report.body.assign(bytes->begin(), bytes->end());
            report.len = static_cast<int32_t>(bytes->size());
        }
    }
    // Ends the body with a zero that len does not count: 40 bytes give a body of 41 and a len of
    // 40. Without data the body is this one byte and len stays 0.
    report.body.push_back(0);
    report.sn = sn;
    Log::debug("Report attr data, SN = %d:", sn);

    int rc = 0;
    int reportKind = 0;
    std::vector<_attr_st> attrs;
    std::vector<std::string> alarms;
    int alarmCount = 0;
    {
        // The parser writes into the shared record, which produceCommand reads and the next report
        // overwrites. The results are therefore copied out under the same lock and used after it.
        std::lock_guard lock(m_recordMutex);
        rc = parse_report_dev(m_dev.get(), &report);
        reportKind = m_dev->report_kind;
        // The count comes out of a parsed message and is held within the array before it is used
        // as an end pointer.
        const int attrCount = std::clamp<int>(m_dev->attr_num, 0, unitproto::kRecordAttrCapacity);
        attrs.assign(m_dev->attrs, m_dev->attrs + attrCount);
        alarmCount = std::clamp<int>(m_dev->alarm_num, 0, unitproto::kRecordAlarmCapacity);
        for (int i = 0; i < alarmCount; ++i)
            alarms.push_back(unitproto::fieldText(m_dev->alarms[i].code));
    }
    // A descriptor of 0, as during a login, still passes; only a negative one means that the unit
    // has lost its link.
    if (linkFd() < 0 || stopReport()) {
        Log::info("parseReport: %s fd invalid... ", mac.c_str());
        return;
    }
    if (rc != 0) {
        Log::info("failed to parse report or invalid cmd,ret[%d]", rc);
        // A report that failed still gets a notice with the command's serial number, so a screen
        // can match it to its command. The content key is added just for a refusal.
        if (belongsToCurrentGroup()) {
            UserInfo info{{kDevMacKey, mac}, {kCommandSnKey, static_cast<long long>(sn)}};
            if (rc == kRefusedCommand)
                info[kCommandContentKey] = static_cast<long long>(kRefusedCommand);
            post(kStatusChanged, std::move(info));
        }
        return;
    }
    if (reportKind == 1) {
        parseAlarmReport(alarmCount, alarms);
        return;
    }
    if (reportKind != 0 || attrs.empty()) {
        Log::info("to server:what has changed on earth??");
        return;
    }
    Log::info("!!! [%s] received report status  !!!", mac.c_str());
    // isSynced() has to be read before the flag is set on the next line, or no report would count
    // as the first since the link.
    UserInfo changes = parseStatusReport(sn, attrs, !isSynced());
    m_isSynced.store(true);
    m_isOnline.store(true);
    m_canBeConnect.store(true);
    // The map holds the MAC and the serial number in any case, so more than two entries means a
    // real change: a new power and a new mode give 4, an unchanged status gives 2.
    if (belongsToCurrentGroup() && changes.size() > 2) {
        Log::info("[%s] post notify:Status changed!", mac.c_str());
        post(kStatusChanged, std::move(changes));
    } else {
        Log::info("[%s] post notify:Status not changed!", mac.c_str());
        post(kStatusNoChanged, std::move(changes));
    }
}

void Aircon::parseAlarmReport(int alarmCount, const std::vector<std::string>& codes)
{
    const std::string mac = WiFiMac();
    if (alarmCount >= 1) {
        Log::info("!!! received report alarm  !!!");
        // Goes out before the count is raised below, since issueCommand holds back such a command
        // once alarmNum() is above 0.
        sendStopAlarmCommand();
        bool stored = false;
        const std::string name = nickname();
        for (const auto& code : codes)
            stored = AlarmTbl::addAlarmInfo(code, mac, name);
        if (stored) {
            // The count comes from the alarm table, not from this report, so alarms stored earlier
            // and still open are included. It stays 0 if the table has no entry for the MAC.
            int unresolved = 0;
            if (const auto summary = AlarmTbl::getAlarmSummer({mac}))
                for (const auto& [storedMac, count] : *summary)
                    if (commandtext::equalsIgnoringCase(storedMac, mac))
                        unresolved = std::atoi(count.c_str());
            m_alarmNum.store(unresolved);
            post(kReportTrouble, {{kDevMacKey, mac}});
        }
        return;
    }
    Log::info("[%s] error clear...", mac.c_str());
    sendStopAlarmCommand();
    AlarmTbl::delAllAlarmInfoOfDevice(mac);
    // Posted when alarms were counted before, so repeated reports without alarms do not repeat the
    // notice.
    if (m_alarmNum.load() > 0) {
        m_alarmNum.store(0);
        post(kTroubleClean, {{kDevMacKey, mac}});
    }
}

// Builds the new status from the attributes, compares it with the old one, applies the curve and
// cloud-mode rules and stores it. The returned map holds what changed plus the MAC and the serial
// number.
UserInfo Aircon::parseStatusReport(int32_t sn, const std::vector<_attr_st>& attrs, bool firstSinceLink)
{
    const std::string mac = WiFiMac();
    const int count = static_cast<int>(attrs.size());
    UserInfo changes;
    // A purifier has its own status type and leaves here, before the set-temperature, curve and
    // cloud-mode rules.
    if (isAirPurifier()) {
        std::shared_ptr<AirPurifierStatus> fresh = AttributeStatusReader::purifierStatusFromAttrList(attrs.data(), count);
        if (!fresh)
            fresh = std::make_shared<AirPurifierStatus>();
        const auto old = purifierStatus();
        // Without an earlier status the comparison is with a default one, so whatever differs from
        // the defaults counts as changed.
        changes = fresh->statusCompare(old ? static_cast<const Status&>(*old) : AirPurifierStatus());
        changes[kCommandSnKey] = static_cast<long long>(sn);
        changes[kDevMacKey] = mac;
        setPurifierStatus(fresh);
        return changes;
    }

    std::shared_ptr<Status> fresh = AttributeStatusReader::getStatusInfoFromData(attrs.data(), count);
    if (!fresh)
        fresh = std::make_shared<Status>();
    const auto old = AirconStat();
    changes = fresh->statusCompare(*old);
    // A set temperature outside 16..30 is not believed.
    if (fresh->stemp() > 30 || fresh->stemp() <= 15)
        fresh->setStemp(old->stemp());
    Log::info("[%s] received status report, SN:%d", mac.c_str(), sn);
    changes[kCommandSnKey] = static_cast<long long>(sn);
    changes[kDevMacKey] = mac;
    // With nothing but the serial number and the MAC in the map, the stored status stays and the
    // rules below do not apply.
    if (changes.size() <= 2)
        return changes;

    Log::info("changed status:%zu keys", changes.size());
    // A curve's commands carry the keep-alive serial number, so a change reported under it is
    // the curve's doing. The first report since the link answers the link's own status query
    // and changes everything the unit had: whether a curve runs then is the service's to say.
    if (sn == unitproto::serial::kKeepAlive) {
        if (!firstSinceLink)
            m_bExecCurve.store(true);
    } else if (changes.count(Status::kRunModeKey) || changes.count(Status::kWindSpeedKey) || changes.count(Status::kSetTempKey))
        m_bExecCurve.store(false);
    if (!isDesktopAC()) {
        constexpr int kCloudMode = 254;
        // Replaces the reported mode with the cloud mode and takes the mode out of the changes. If
        // it was the only change, the map falls from 3 entries to 2 and parseReport posts
        // kStatusNoChanged.
        auto enterCloudMode = [&] {
            fresh->setRunMode(kCloudMode);
            m_bExecCurve.store(false);
            changes.erase(Status::kRunModeKey);
        };
        if (sn == unitproto::serial::kResent) {
            enterCloudMode();
            Log::info("parseReport:set [%s] to cloud mode", mac.c_str());
        } else if (sn == unitproto::serial::kCloudModeEnd) {
            if (m_cmdSender)
                m_cmdSender->setWaitSN(unitproto::serial::kCloudModeEnd);
            // The end of cloud mode must not leave the mark in the status, so 254 becomes 0; any
            // other reported mode stands.
            if (fresh->runMode() == kCloudMode)
                fresh->setRunMode(0);
        } else if (old->runMode() == kCloudMode && fresh->runMode() == 0 && fresh->windSpeed() == 6 &&
                   fresh->powerMode() == 1 && !changes.count(Status::kSetTempKey)) {
            // The unit was in cloud mode and still reports run mode 0 with wind speed 6, the pair
            // setAircon2CloudMode also accepts, so it stays there. With a changed set temperature
            // this case does not apply and the reported mode 0 is kept.
            enterCloudMode();
        }
    }
    // Stored after the corrections above, so readers of the status do not see the raw mode or a
    // disbelieved temperature.
    setAirconStat(fresh);
    // Until the manager has finished its set-up each changed status is passed on to it; after
    // that, just the first one of a unit that has not been through here.
    if (!AirconMng::isFinishedInit() || !m_bModeInited.load()) {
        m_bModeInited.store(true);
        AirconMng::reflectAircon(this);
    }
    fresh->OutputStatus(mac);
    return changes;
}
