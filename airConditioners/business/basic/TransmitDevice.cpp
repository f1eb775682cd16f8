#include "TransmitDevice.h"

#include "Aircon.h"
#include "LinkTimings.h"
#include "network/Message.h"
#include "network/PushText.h"
#include "network/User.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/RelayWake.h"
#include "protocol/SocketOps.h"
#include "protocol/UnitLink.h"
#include "protocol/WireBytes.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iconv.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace unitproto;

namespace {

// Bytes before the text of a pushed message.
constexpr size_t kPushTextOffset = 8;
// "online" needs one character more than its own six, as "offline" has seven.
const size_t kOnlineStateLength = std::strlen(PushText::kOfflinePrefix);

std::mutex& guardMutex()
{
    static std::mutex guard;
    return guard;
}

std::shared_ptr<TransmitDevice>& singleton()
{
    static std::shared_ptr<TransmitDevice> device;
    return device;
}

std::atomic<bool>& stayDisconnected()
{
    static std::atomic<bool> flag{false};
    return flag;
}

bool isValidUtf8(const std::string& text)
{
    size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = s[i];
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

void postOnMainQueue(const char* name, const void* object, UserInfo info)
{
    MainQueue::async([name, object, info = std::move(info)]() mutable {
        NotificationCenter::defaultCenter().post(name, object, std::move(info));
    });
}

}  // namespace

// ---- Class operations.

std::shared_ptr<TransmitDevice> TransmitDevice::getTransmitDevice()
{
    std::shared_ptr<TransmitDevice> device;
    bool made = false;
    {
        std::lock_guard guard(guardMutex());
        auto& shared = singleton();
        if (!shared) {
            shared = std::make_shared<TransmitDevice>(Token{});
            shared->observeAppState();
            made = true;
        }
        device = shared;
    }
    // The first caller waits for the first attempt, outside the guard: every unit's send and
    // the main thread's handlers take the guard, and a relay host that drops packets holds
    // the connect for its whole bound.
    if (made)
        device->connect2Server();
    return device;
}

void TransmitDevice::CloseTransmitConnection()
{
    std::shared_ptr<TransmitDevice> device;
    {
        std::lock_guard guard(guardMutex());
        device = std::move(singleton());
    }
    if (!device)
        return;
    NotificationCenter::defaultCenter().removeObserversOf(device.get());
    device->stopThreads();
    std::lock_guard lock(device->m_fdMutex);
    device->closeSocketLocked();
    device->closeRetiredLocked();
}

std::shared_ptr<TransmitDevice> TransmitDevice::existingDevice()
{
    std::lock_guard guard(guardMutex());
    return singleton();
}

bool TransmitDevice::isStayDisconnected()
{
    return stayDisconnected().load();
}

std::string TransmitDevice::GB2312toNSString(const uint8_t* bytes, uint16_t length)
{
    if (!bytes || length == 0)
        return {};
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(static_cast<size_t>(length) * 4 + 4, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = length;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

// ---- Instance.

TransmitDevice::TransmitDevice(Token)
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_stopFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

TransmitDevice::~TransmitDevice()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    stopThreads();
    {
        std::lock_guard lock(m_fdMutex);
        closeSocketLocked();
        closeRetiredLocked();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

void TransmitDevice::wakeReader()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }
}

void TransmitDevice::observeAppState()
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(AppState::kEnterForeground, this, [this](const Notification&) { ReactiveSystem(); });
    center.addObserver(AppState::kEnterBackground, this, [this](const Notification&) { disconnectWithServer(); });
}

void TransmitDevice::stopThreads()
{
    std::jthread heart;
    std::jthread reader;
    {
        std::lock_guard lock(m_threadMutex);
        heart = std::move(m_heartThread);
        reader = std::move(m_readerThread);
    }
    heart.request_stop();
    reader.request_stop();
    wakeReader();
    // A thread inside a connect to a host that drops packets would hold the join (often on the
    // main thread, at a logout) for the whole connect bound: the connect is given up instead.
    if (m_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    }
    // A thread that ends the link itself cannot join itself; it ends on its stop request.
    for (auto* thread : {&heart, &reader})
        if (thread->joinable() && thread->get_id() == std::this_thread::get_id())
            thread->detach();
}

bool TransmitDevice::heartThreadRunning() const
{
    return m_heartRunning.load();
}

bool TransmitDevice::readerThreadRunning() const
{
    return m_readerRunning.load();
}

bool TransmitDevice::loggedInWithSession(const char* what) const
{
    const auto user = User::getLoginUser();
    if (user && !user->session().empty())
        return true;
    Log::info("%s", what);
    return false;
}

std::mutex& TransmitDevice::relayWriteMutex()
{
    static std::mutex writer;
    return writer;
}

// Closes a relay socket once no unit is writing on it; a write under way is cut short first.
static void closeRelaySocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    std::lock_guard writer(TransmitDevice::relayWriteMutex());
    ::close(fd);
}

bool TransmitDevice::closeSocketLocked()
{
    const int fd = m_fd.exchange(-1);
    if (fd > 0) {
        closeRelaySocket(fd);
        return true;
    }
    return false;
}

void TransmitDevice::retireSocketLocked()
{
    const int fd = m_fd.exchange(-1);
    if (fd <= 0)
        return;
    // The reader may be waiting on or reading the descriptor: closing it under its feet could
    // hand the number to another socket. Shut it down (the reader wakes at once) and let the
    // reader close it, unless the reader is outside its pass right now.
    if (m_monitor.heldByCurrentThread()) {
        closeRelaySocket(fd);
    } else if (m_monitor.try_lock()) {
        closeRelaySocket(fd);
        m_monitor.unlock();
    } else {
        ::shutdown(fd, SHUT_RDWR);
        m_retiredFds.push_back(fd);
    }
}

void TransmitDevice::closeRetiredLocked()
{
    for (int fd : m_retiredFds)
        closeRelaySocket(fd);
    m_retiredFds.clear();
}

bool TransmitDevice::pause(const std::stop_token& stop, std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseWake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

bool TransmitDevice::connect2Server()
{
    const int entry = m_fd.load();
    std::lock_guard connectLock(m_connectMutex);
    if (stayDisconnected().load()) {
        Log::info("connect2Server unlock: disconnected with server");
        return false;
    }
    bool ok = false;
    const auto user = User::getLoginUser();
    const std::string session = user ? user->session() : std::string();
    if (!session.empty()) {
        const std::string host = AppState::shared().BusinessHost().value_or(std::string());
        int port = AppState::shared().BusinessPort();
        if (port < 1)
            port = Settings::shared().relayDefaultPort();
        bool attempted = false;
        {
            // On an open socket only the login message is written (3 s send time-out).
            // Written here rather than by connect_server, which would close a socket that the
            // reader may be waiting on.
            std::lock_guard fdLock(m_fdMutex);
            const int fd = m_fd.load();
            if (fd > 0) {
                attempted = true;
                uint8_t login[kLinkHeaderSize];
                buildLinkHeader(login, kMsgRelayLogin, session.c_str(), nullptr, 0, 0, 0);
                ok = sock_write_all(fd, login, sizeof login) == static_cast<long>(sizeof login);
                if (!ok)
                    retireSocketLocked();
            }
        }
        if (!attempted) {
            // A new socket is connected outside the socket lock: the connect is bounded but
            // slow, and closers must not wait for it. Attempts are serialised above.
            int fd = -1;
            const int rc = connect_server(&fd, host.c_str(), session.c_str(), nullptr, port,
                                          static_cast<int>(LinkTimings::linkConnectBound().count()), m_stopFd);
            std::lock_guard fdLock(m_fdMutex);
            if (rc == result::ok && fd > 0) {
                retireSocketLocked();
                m_fd.store(fd);
                ok = true;
            } else if (fd > 0) {
                ::close(fd);
            }
        }
        if (!ok) {
            UpdateAllRmtAircon();
            Log::info("can't connect to remote transmit server");
        }
    }
    if (m_fd.load() != entry)
        UpdateAllRmtAircon();
    return ok;
}

void TransmitDevice::HeartCheckStart()
{
    if (!loggedInWithSession("did not login server? can't start heart checker"))
        return;
    std::lock_guard lock(m_threadMutex);
    if (m_heartRunning.load())
        return;
    if (m_heartThread.joinable())
        m_heartThread.join();
    m_heartRunning.store(true);
    try {
        m_heartThread = std::jthread([this](std::stop_token stop) { checkRmtServer(stop); });
    } catch (const std::system_error& e) {
        // Out of threads: the reader alone keeps the link; the next start-up tries again.
        m_heartRunning.store(false);
        Log::error("TransmitDevice: no thread for the relay's heart checks (%s)", e.what());
    }
}

void TransmitDevice::ReceiveReportMsg()
{
    if (!loggedInWithSession("did not login server? can't start ReceiveReportMsg ..."))
        return;
    {
        std::lock_guard lock(m_threadMutex);
        if (m_readerRunning.load())
            return;
        if (m_readerThread.joinable())
            m_readerThread.join();
        m_readerRunning.store(true);
        try {
            m_readerThread = std::jthread([this](std::stop_token stop) { CheckAirconReport(stop); });
            return;
        } catch (const std::system_error& e) {
            m_readerRunning.store(false);
            Log::error("TransmitDevice: no thread to read the relay link (%s); its units are offline", e.what());
        }
    }
    // Out of threads: a link nobody reads would show its units online while their reports and
    // answers go unread. It is closed and announced, so they show offline until the next start.
    std::lock_guard monitor(m_monitor);
    std::lock_guard fdLock(m_fdMutex);
    closeSocketLocked();
    UpdateAllRmtAircon();
}

bool TransmitDevice::closeFD(int32_t& unitFd)
{
    std::atomic_ref<int32_t> value(unitFd);
    const int32_t fd = value.load();
    bool isRelay = false;
    {
        std::lock_guard fdLock(m_fdMutex);
        isRelay = fd > 0 && fd == m_fd.load();
    }
    if (!isRelay) {
        if (fd > 0)
            ::close(fd);
        value.store(-1);
        return true;
    }
    // The relay socket: taken away at once; a reader still using it closes it.
    std::lock_guard fdLock(m_fdMutex);
    // When the link closed the socket meanwhile, the number is no longer ours to close.
    if (m_fd.load() == fd)
        retireSocketLocked();
    value.store(0);
    // Announced under the socket lock, so that it comes before a new socket's announcement.
    UpdateAllRmtAircon();
    return true;
}

void TransmitDevice::disconnectWithServer()
{
    stayDisconnected().store(true);
    {
        std::lock_guard fdLock(m_fdMutex);
        retireSocketLocked();
    }
    UpdateAllRmtAircon();
}

void TransmitDevice::ReactiveSystem()
{
    stayDisconnected().store(false);
}

void TransmitDevice::UpdateAllRmtAircon()
{
    const int fd = m_fd.load();
    postOnMainQueue(kRemoteConnectChanged, this, {{kNewFdKey, static_cast<long long>(fd > 0 ? fd : -1)}});
}

// ---- Heart thread.

void TransmitDevice::checkRmtServer(std::stop_token stop)
{
    // Never waits for the reader: the login goes out on time however busy the reader is.
    while (pause(stop, LinkTimings::relayHeartSleep())) {
        // Raised before the login is written, so that a quick answer clears it.
        m_waitKeepAliveRes.store(true);
        connect2Server();
        if (!pause(stop, LinkTimings::relayAnswerWait()))
            break;
        if (m_waitKeepAliveRes.exchange(false)) {
            Log::info("relay server did not answer the login message, closing the link");
            std::lock_guard fdLock(m_fdMutex);
            retireSocketLocked();
            // Under the socket lock: before the announcement of the reader's new socket.
            UpdateAllRmtAircon();
        }
        if (!pause(stop, LinkTimings::relayAfterCheckSleep()))
            break;
    }
    m_heartRunning.store(false);
}

// ---- Reader thread.

void TransmitDevice::CheckAirconReport(std::stop_token stop)
{
    bool urgentRead = false;
    while (!stop.stop_requested() && readerPass(stop, urgentRead)) {
    }
    {
        std::lock_guard monitor(m_monitor);
        std::lock_guard fdLock(m_fdMutex);
        closeSocketLocked();
        closeRetiredLocked();
    }
    Log::info("TransmitDevice CheckAirconReport exited ");
    m_readerRunning.store(false);
}

bool TransmitDevice::readerPass(const std::stop_token& stop, bool& urgentRead)
{
    std::unique_lock monitor(m_monitor);
    {
        std::lock_guard fdLock(m_fdMutex);
        closeRetiredLocked();
    }
    if (stop.stop_requested())
        return false;
    // Any descriptor of 1 or more is a link.
    if (m_fd.load() < 1) {
        if (!stayDisconnected().load())
            connect2Server();
        if (m_fd.load() < 1) {
            monitor.unlock();
            return pause(stop, LinkTimings::relayReaderRetryPause());
        }
    }
    const int fd = m_fd.load();
    if (fd < 1) {
        monitor.unlock();
        return pause(stop, LinkTimings::relayReaderBadSocketPause());
    }
    // Sleeps on the socket; a stop writes the wake descriptor, a closer shuts the socket down.
    pollfd waits[2] = {{fd, RelayWake::eventsFor(urgentRead), 0}, {m_wakeFd, POLLIN, 0}};
    const int rc = ::poll(waits, m_wakeFd >= 0 ? 2 : 1, static_cast<int>(LinkTimings::relayReaderIdleWait().count()));
    if (m_wakeFd >= 0 && (waits[1].revents & POLLIN)) {
        uint64_t value = 0;
        while (::read(m_wakeFd, &value, sizeof value) > 0) {
        }
    }
    if (stop.stop_requested())
        return false;
    if (rc <= 0)
        return true;
    if (m_fd.load() != fd)
        return true;  // closed by another path while waiting
    const RelayWake::Steps steps = RelayWake::stepsFor(waits[0].revents);
    if (steps.dropUrgent) {
        Log::info("read %ld oob data", RelayWake::dropUrgentBytes(fd));
        urgentRead = true;
    }
    if (steps.readMessage) {
        if (stayDisconnected().load()) {
            {
                std::lock_guard fdLock(m_fdMutex);
                closeSocketLocked();
            }
            UpdateAllRmtAircon();
        } else {
            getReport();
            urgentRead = false;
        }
    } else if (steps.staleNumber) {
        // The number is stale; the next pass reconnects.
        std::lock_guard fdLock(m_fdMutex);
        if (m_fd.load() == fd)
            m_fd.store(-1);
    }
    return true;
}

void TransmitDevice::getReport()
{
    const int fd = m_fd.load();
    if (fd < 1)
        return;
    std::signal(SIGPIPE, SIG_IGN);
    _report_st report{};
    report.fd = fd;
    const int kind = get_report_dev(&report, static_cast<int>(LinkTimings::messageReadBound().count()));
    switch (kind) {
    case message_kind::unitReport: {
        const size_t length = report.len > 0 ? static_cast<size_t>(report.len) : 0;
        std::vector<unsigned char> bytes(report.body.begin(),
                                         report.body.begin() + static_cast<std::ptrdiff_t>(std::min(length, report.body.size())));
        postOnMainQueue(kStatusReport, this,
                        {{kReportMacKey, fieldText(report.mac)},
                         {Aircon::kCommandSnKey, static_cast<long long>(report.sn)},
                         {kReportDataKey, std::move(bytes)}});
        break;
    }
    case message_kind::pushText: {
        std::string text;
        if (report.len > static_cast<int32_t>(kPushTextOffset) && report.body.size() > kPushTextOffset) {
            const char* start = reinterpret_cast<const char*>(report.body.data()) + kPushTextOffset;
            const size_t room = static_cast<size_t>(report.len) - kPushTextOffset;
            text.assign(start, strnlen(start, room));
        }
        handlePushText(text);
        break;
    }
    case message_kind::relayAnswer:
        m_waitKeepAliveRes.store(false);
        break;
    case result::badReport:
        Log::info("failed to parse report data from remote. ");
        break;
    case result::readError: {
        // A failed read or the server's end of stream: the link is lost.
        // Announced at once, so that no unit writes to the closed number meanwhile.
        {
            std::lock_guard fdLock(m_fdMutex);
            if (m_fd.load() == fd)
                closeSocketLocked();
        }
        Log::info("relay link lost, reconnecting");
        UpdateAllRmtAircon();
        std::this_thread::sleep_for(LinkTimings::relayReadErrorPause());
        connect2Server();
        break;
    }
    default:
        break;
    }
}

void TransmitDevice::handlePushText(const std::string& text)
{
    const bool decodable = isValidUtf8(text);
    if (decodable)
        Message::logMessage("Socket: " + text + "\n");
    if (text.empty() || !decodable) {
        Log::info("I received push message event from server, but no data can be save.");
        return;
    }
    const auto startsWith = [&text](const char* prefix) { return text.rfind(prefix, 0) == 0; };
    const bool offline = text.size() >= kOnlineStateLength && startsWith(PushText::kOfflinePrefix);
    const bool online = !offline && text.size() >= kOnlineStateLength && startsWith(PushText::kOnlinePrefix);
    if (offline || online) {
        const std::string mac = text.substr(std::strlen(offline ? PushText::kOfflinePrefix : PushText::kOnlinePrefix));
        if (mac.size() < PushText::kMinMacLength || mac.size() > PushText::kMaxMacLength) {
            Log::info("invalidate mac, ignor...");
            return;
        }
        m_pushNotices.post(kOnlineStsChanged, mac, this,
                           {{kOnlineStsKey, std::string(offline ? "0" : "1")}, {Aircon::kDevMacKey, mac}});
        return;
    }
    if (Message::isTimerMessage(text)) {
        m_pushNotices.post(kTimerEvent, {}, nullptr, {});
        return;
    }
    if (Message::isAroundTempMessage(text))
        return;
    Message::getMessageFromPushString(text);
}
