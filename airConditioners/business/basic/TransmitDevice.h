#pragma once

#include "util/CoalescedNotifications.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// The one TCP link of the process to the cloud relay server. Every unit without a LAN link
// of its own sends on this socket; reports, keep-alive answers and pushed texts come back on
// it. A heart thread re-sends the login message and drops a link that no longer answers; a
// reader thread reads and dispatches messages and reconnects a lost link. Every change of the
// socket is announced as "RemoteConnectChanged" so the relay units take the new socket.
//
// Locks, outermost first: the class guard (the singleton only; never held over a connect),
// the monitor (held by the reader through its pass; others only try it, to know whether they
// may close the socket at once), m_connectMutex (one connection attempt at a time),
// m_fdMutex (every change of the socket). Closing the socket under a busy reader shuts it
// down; the reader closes it.
class TransmitDevice {
public:
    // The relay socket changed: kNewFdKey holds its number, -1 when it closed.
    static constexpr const char* kRemoteConnectChanged = "RemoteConnectChanged";
    static constexpr const char* kNewFdKey = "NewFD";
    // A unit's report: its MAC (kReportMacKey), the status bytes (kReportDataKey) and the serial
    // number (Aircon::kCommandSnKey). A unit posts the reports of its own link the same way.
    static constexpr const char* kStatusReport = "STATUS_REPORT";
    static constexpr const char* kReportMacKey = "MAC";
    static constexpr const char* kReportDataKey = "STSDATA";
    // The service says a unit came online or went offline: its MAC (Aircon::kDevMacKey) and
    // kOnlineStsKey, "1" online or "0". The manager's LAN search posts it too.
    static constexpr const char* kOnlineStsChanged = "AirconOnlineStsChanged";
    static constexpr const char* kOnlineStsKey = "OnlineSts";
    // The service pushed a week-timer event, without payload.
    static constexpr const char* kTimerEvent = "NOTIFY_TIMER_EVENT";

    // The singleton; made on first use, which also makes the first connection attempt.
    static std::shared_ptr<TransmitDevice> getTransmitDevice();
    // Stops both threads, closes the socket and forgets the singleton (logout).
    static void CloseTransmitConnection();
    // The singleton when one exists, without making it.
    static std::shared_ptr<TransmitDevice> existingDevice();
    // YES from entering the background until returning to the foreground.
    static bool isStayDisconnected();
    // Text decoded from GB 18030 bytes; empty when they do not decode.
    static std::string GB2312toNSString(const uint8_t* bytes, uint16_t length);

    // One connection attempt: re-sends the login on an open socket, or connects and logs in.
    bool connect2Server();
    void HeartCheckStart();
    void ReceiveReportMsg();
    int getConnection() const { return m_fd.load(); }
    // Held by whoever writes a message on the relay socket, and by the relay while it closes
    // that socket: a writer that holds it and still finds its socket as getConnection() writes
    // to that socket, not to another that took its number.
    static std::mutex& relayWriteMutex();
    // Closes a unit's socket value. The value is read and written atomically, like
    // unitproto::loadFd/storeFd do. When it is the relay socket the relay link closes it
    // (the unit's value becomes 0); otherwise the unit's own socket is closed (-1).
    bool closeFD(int32_t& unitFd);
    void disconnectWithServer();
    void ReactiveSystem();
    void UpdateAllRmtAircon();

    bool heartThreadRunning() const;
    bool readerThreadRunning() const;
    bool waitKeepAliveRes() const { return m_waitKeepAliveRes.load(); }

    TransmitDevice(const TransmitDevice&) = delete;
    TransmitDevice& operator=(const TransmitDevice&) = delete;
    ~TransmitDevice();

private:
    struct Token {};

public:
    explicit TransmitDevice(Token);

private:
    // The monitor: a mutex that knows whether the calling thread holds it, so that a path
    // reached both inside and outside a reader pass can tell.
    class Monitor {
    public:
        void lock()
        {
            m_mutex.lock();
            m_owner.store(std::this_thread::get_id());
        }
        bool try_lock()
        {
            if (!m_mutex.try_lock())
                return false;
            m_owner.store(std::this_thread::get_id());
            return true;
        }
        void unlock()
        {
            m_owner.store(std::thread::id());
            m_mutex.unlock();
        }
        bool heldByCurrentThread() const { return m_owner.load() == std::this_thread::get_id(); }

    private:
        std::mutex m_mutex;
        std::atomic<std::thread::id> m_owner{};
    };

    void observeAppState();
    void stopThreads();
    // Interrupts the reader's wait on the socket.
    void wakeReader();
    void checkRmtServer(std::stop_token stop);
    void CheckAirconReport(std::stop_token stop);
    // One reader pass; false when the thread must end.
    bool readerPass(const std::stop_token& stop, bool& urgentRead);
    void getReport();
    void handlePushText(const std::string& text);
    // Closes the relay socket (caller holds m_fdMutex and no reader can be using it).
    bool closeSocketLocked();
    // Takes the relay socket away from any thread (caller holds m_fdMutex); the reader closes
    // it when it may still be using it.
    void retireSocketLocked();
    void closeRetiredLocked();
    // Waits until the duration passed or a stop was requested; false on a stop.
    bool pause(const std::stop_token& stop, std::chrono::milliseconds duration);
    bool loggedInWithSession(const char* what) const;

    // What pushed texts announce, at most one main-queue task and one notice per unit and kind
    // however fast the server pushes; room for every unit of an account and then some.
    static constexpr std::size_t kMaxWaitingPushNotices = 256;
    CoalescedNotifications m_pushNotices{kMaxWaitingPushNotices};
    std::atomic<int> m_fd{-1};
    const int m_wakeFd;  // eventfd that interrupts the reader's wait
    const int m_stopFd;  // eventfd set once when the link closes: gives up a connect under way
    std::mutex m_connectMutex;  // mutex_x
    std::atomic<bool> m_waitKeepAliveRes{false};
    std::mutex m_fdMutex;       // fdLock
    Monitor m_monitor;
    mutable std::mutex m_threadMutex;  // the two thread handles
    std::mutex m_pauseMutex;
    std::condition_variable_any m_pauseWake;
    std::vector<int> m_retiredFds;  // shut down, closed by the reader (guarded by m_fdMutex)
    std::jthread m_heartThread;
    std::jthread m_readerThread;
    std::atomic<bool> m_heartRunning{false};
    std::atomic<bool> m_readerRunning{false};
};
