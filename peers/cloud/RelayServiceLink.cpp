/*
 * Builds binary command messages and writes them to a relay over a TCP connection that lasts for
 * one startSmartMode call. Each unit gets three messages, for temperature, wind and mode, all sent
 * on the same connection. No answer is read, so success means that the socket took every byte, not
 * that a unit obeyed.
 */
#include "RelayServiceLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace cloudstandin {

namespace {

constexpr uint32_t kCommandId = 10004;
constexpr size_t kHeaderSize = 80;
constexpr size_t kMacAt = 40;
constexpr size_t kMacRoom = 32;
constexpr size_t kSerialAt = 72;
constexpr size_t kLengthAt = 76;
constexpr int kSendTimeoutSeconds = 2;

// Serial-frame classes and commands of the three settings.
constexpr unsigned char kSettingClass = 0x5D;
constexpr unsigned char kTemperature = 0x01;
constexpr unsigned char kWind = 0x07;
constexpr unsigned char kMode = 0x08;
// The temperature travels as its distance from 16, so 24 degrees is sent as 8.
constexpr unsigned char kTemperature24 = 24 - 16;
constexpr unsigned char kWindAuto = 0x03;
constexpr unsigned char kModeAuto = 0x00;

// Writes the high byte first: 10004 becomes 00 00 27 14. The vector must already reach at + 4
// bytes, since nothing is resized here.
void put32(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<unsigned char>(value >> 24);
    out[at + 1] = static_cast<unsigned char>(value >> 16);
    out[at + 2] = static_cast<unsigned char>(value >> 8);
    out[at + 3] = static_cast<unsigned char>(value);
}

// Returns a connected socket that the caller must close, or -1 with nothing left open. The host
// must be a dotted IPv4 address; inet_pton does not resolve names.
int connectTo(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connect because on Linux the send timeout limits the connect as well, so an
    // unresponsive relay cannot block the caller indefinitely.
    timeval timeout{kSendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a link closed
        // by the relay into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

RelayServiceLink::RelayServiceLink(std::string host, int port) : m_host(std::move(host)), m_port(port) {}

std::vector<unsigned char> RelayServiceLink::commandMessage(const std::string& mac, unsigned char frameClass,
                                                            unsigned char command, unsigned char value)
{
    // FF FF, length, four zeros, the mask 00 01, frame type 01 (a command), class, command,
    // the value as two bytes, checksum (sum of the bytes from the length on).
    std::vector<unsigned char> frame{0xFF, 0xFF, 12, 0, 0, 0, 0, 0x00, 0x01, 0x01, frameClass, command, 0x00, value};
    unsigned char sum = 0;
    // Starts at index 2 to leave out the two FF bytes, and wraps at 256. For 24 degrees the sum is
    // 0C + 01 + 01 + 5D + 01 + 08 = 74 in hex.
    for (size_t i = 2; i < frame.size(); ++i)
        sum = static_cast<unsigned char>(sum + frame[i]);
    frame.push_back(sum);

    // Made whole at once, header and frame: nothing is appended to a full vector.
    std::vector<unsigned char> message(kHeaderSize + frame.size(), 0);
    put32(message, 0, kCommandId);
    // A longer mac is cut at 32 bytes so that it cannot run into the serial at 72; a shorter one
    // leaves zeros behind it.
    std::memcpy(message.data() + kMacAt, mac.data(), mac.size() < kMacRoom ? mac.size() : kMacRoom);
    put32(message, kSerialAt, kSmartModeSerial);
    put32(message, kLengthAt, static_cast<uint32_t>(frame.size()));
    std::copy(frame.begin(), frame.end(), message.begin() + kHeaderSize);
    return message;
}

bool RelayServiceLink::startSmartMode(const std::vector<std::string>& macs) const
{
    if (macs.empty())
        return true;
    const int fd = connectTo(m_host, m_port);
    if (fd < 0)
        return false;
    bool all = true;
    // writeAll stands before "&& all" so that it runs even after a failure: the remaining commands
    // are still tried, and one failure makes the result false.
    for (const auto& mac : macs)
        for (const auto& [command, value] : {std::pair{kTemperature, kTemperature24}, std::pair{kWind, kWindAuto},
                                             std::pair{kMode, kModeAuto}})
            all = writeAll(fd, commandMessage(mac, kSettingClass, command, value)) && all;
    // The relay reads what was sent before it sees the end of the link.
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return all;
}

}  // namespace cloudstandin
