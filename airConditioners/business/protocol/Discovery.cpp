/*
 * Finds units on the local network. search_dev binds a listener, broadcasts the request and passes
 * each datagram received before the deadline to takeDiscoveryAnswer. An identity answer creates a
 * unit's record; an information answer, matched by MAC, fills in its type, names and address, and
 * is ignored when no record exists yet. finishDiscoveryList then removes records without an
 * address, and the caller releases the result with free_dev_list.
 */
#include "Discovery.h"

#include "ProtocolTypes.h"
#include "WireBytes.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

using namespace unitproto;

namespace {

constexpr int kRequestRepeats = 5;
constexpr int kPollSliceMs = 1000;
constexpr char kRequestText[] = "Norvo";
// Byte offsets within the datagrams. They tie in with the minimum sizes in the header: the MAC
// ends at 21 + 12 = 33 and the address at 229 + 32 = 261, so an offset and its size must change
// together.
constexpr size_t kIdOffset = 5;
constexpr size_t kMacOffset = 21, kMacBytes = 12;
constexpr size_t kTypeIdOffset = 37;
constexpr size_t kNicknameOffset = 69;
constexpr size_t kRoomOffset = 133;
constexpr size_t kAddressOffset = 229;
constexpr size_t kTextBytes = 32;

_dev_st* findMac(_dev_list_st* list, const std::string& mac)
{
    for (_dev_st* d = list ? list->first : nullptr; d; d = d->next)
        if (fieldText(d->mac) == mac)
            return d;
    return nullptr;
}

// A name a unit gives itself is shown on one row like the cloud list's names: line breaks
// become a space, control characters and direction overrides go. The result is never longer
// than the field's bytes, so it fits the field again.
void takeNameField(char (&field)[kTextBytes], const char* text)
{
    // A field filled to its last byte has no terminating zero, so strnlen bounds the read to 32
    // bytes.
    setTextField(field, StringAdditions::cleanOutsideName(std::string_view(text, strnlen(text, kTextBytes))));
}

// A dotted IPv4 text that names exactly the sender of the datagram.
bool isSenderAddress(const std::string& text, const char* sourceIp)
{
    in_addr named{};
    in_addr source{};
    return sourceIp && ::inet_pton(AF_INET, text.c_str(), &named) == 1 &&
           ::inet_pton(AF_INET, sourceIp, &source) == 1 && named.s_addr == source.s_addr;
}

// Returns a bound UDP socket that the caller must close, or -1.
int openListener(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The range is checked before bind because the 16-bit cast above would wrap, turning 65537
    // into 1, and port 0 would let the system choose a port.
    if (port < 1 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void broadcastRequest(const std::string& broadcastAddress, int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Log::warn("search_dev: no socket for the request");
        return;
    }
    // Without SO_BROADCAST the system refuses to send to a broadcast address.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, broadcastAddress.c_str(), &to.sin_addr) != 1) {
        Log::warn("search_dev: broadcast address %s is not a dotted IPv4 address", broadcastAddress.c_str());
        ::close(fd);
        return;
    }
    uint8_t request[kDiscoveryRequestSize];
    buildDiscoveryRequest(request);
    // UDP may lose datagrams, so the request goes out five times. A unit may therefore answer more
    // than once, which takeDiscoveryAnswer has to tolerate.
    for (int i = 0; i < kRequestRepeats; ++i)
        if (::sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            Log::warn("search_dev: request not sent (errno %d)", errno);
    ::close(fd);
}

}  // namespace

namespace unitproto {

void buildDiscoveryRequest(uint8_t* out)
{
    // Bytes 0 to 4 hold the text without its terminator, the id starts at byte 5, and what is not
    // written stays zero.
    std::memset(out, 0, kDiscoveryRequestSize);
    std::memcpy(out, kRequestText, sizeof kRequestText - 1);
    putU32(out + kIdOffset, kDiscoveryIdentity);
}

uint32_t takeDiscoveryAnswer(_dev_list_st** list, const uint8_t* data, size_t size, const char* sourceIp)
{
    if (!list || !data || size < kIdentityAnswerSize)
        return 0;  // also drops our own looped-back 21-byte request
    const uint32_t id = getU32(data + kIdOffset);
    const std::string mac(reinterpret_cast<const char*>(data + kMacOffset),
                          strnlen(reinterpret_cast<const char*>(data + kMacOffset), kMacBytes));
    if (mac.empty())
        return 0;

    if (id == kDiscoveryIdentity) {
        // The list is created only here, so its existence tells search_dev that at least one unit
        // identified itself. Its count stays 0 until finishDiscoveryList.
        if (!*list)
            *list = new _dev_list_st{0, nullptr};
        // A repeated identity answer leaves the existing record untouched but still counts as
        // taken.
        if (findMac(*list, mac))
            return id;
        auto* dev = new _dev_st{};
        dev->lan = 1;
        dev->direct = 1;
        dev->local_login = 1;
        setTextField(dev->mac, mac);
        // Following the address of each next pointer lets the first record be appended like any
        // later one, and keeps the units in order of arrival.
        _dev_st** tail = &(*list)->first;
        while (*tail)
            tail = &(*tail)->next;
        *tail = dev;
        return id;
    }
    if (id == kDiscoveryInfo) {
        if (size < kInfoAnswerSize)
            return 0;
        // *list may still be null here, which findMac accepts.
        _dev_st* dev = findMac(*list, mac);
        if (!dev)
            return 0;
        const auto* text = reinterpret_cast<const char*>(data);
        copyTextField(dev->type_id, text + kTypeIdOffset, kTextBytes);
        takeNameField(dev->nickname, text + kNicknameOffset);
        takeNameField(dev->room, text + kRoomOffset);
        const std::string address(text + kAddressOffset, strnlen(text + kAddressOffset, kTextBytes));
        // The app later sends its session to this address: take it only from the unit itself.
        if (isSenderAddress(address, sourceIp))
            setTextField(dev->ip, address);
        else
            Log::warn("search_dev: [%s] names an address other than its own; ignored", fieldText(dev->mac).c_str());
        // The id is returned even if the address was refused. A record that never gets an accepted
        // address is removed by finishDiscoveryList.
        return id;
    }
    return 0;
}

void finishDiscoveryList(_dev_list_st* list)
{
    if (!list)
        return;
    int count = 0;
    // link is the pointer that leads to the current record, so removing the first record needs no
    // special case. After a removal it stays where it is, because it already leads to the next
    // record.
    _dev_st** link = &list->first;
    while (*link) {
        _dev_st* dev = *link;
        if (dev->ip[0] == '\0') {
            *link = dev->next;
            delete dev;
            continue;
        }
        ++count;
        link = &dev->next;
    }
    list->count = count;
}

}  // namespace unitproto

// Apart from a null list argument, *list is null on every return except ok. On ok the caller owns
// the list, which may be empty if units identified themselves but none gave a usable address.
int search_dev(_dev_list_st** list, int port, const char* broadcastAddress, std::chrono::milliseconds listen)
{
    if (!list)
        return result::failed;
    *list = nullptr;

    // Bind before asking: an answer that arrives before the listener exists is lost.
    const int listener = openListener(port);
    if (listener < 0) {
        Log::error("search_dev: cannot bind the discovery port %d", port);
        return result::bindFailed;
    }
    // Send failures are only logged, and the search still listens for its full time.
    broadcastRequest(broadcastAddress ? broadcastAddress : "", port);

    // The steady clock keeps the deadline unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::max(listen, std::chrono::milliseconds(1));
    _dev_list_st* found = nullptr;
    uint8_t datagram[kDiscoveryDatagramMax];
    for (;;) {
        // The cast rounds down, so less than one millisecond left ends the loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{listener, POLLIN, 0};
        // With 2500 ms left and no traffic, the waits are 1000, 1000 and 500 ms. A time-out or an
        // interrupted wait just goes back to the deadline check.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kPollSliceMs)));
        if (ready <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // poll can report a datagram that the system then discards, and a blocking read would wait
        // past the deadline. The sender recorded here is what the unit's claimed address is
        // compared with.
        const ssize_t got = ::recvfrom(listener, datagram, sizeof datagram, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0)
            continue;
        char sourceIp[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, sourceIp, sizeof sourceIp);
        takeDiscoveryAnswer(&found, datagram, static_cast<size_t>(got), sourceIp);
    }
    ::close(listener);

    if (!found) {
        Log::info("search_dev: no unit answered");
        return result::failed;
    }
    finishDiscoveryList(found);
    Log::info("search_dev: %d units", found->count);
    *list = found;
    return result::ok;
}

int free_dev_list(_dev_list_st* list)
{
    if (!list)
        return result::failed;
    _dev_st* dev = list->first;
    while (dev) {
        // The successor must be read before the record is deleted.
        _dev_st* next = dev->next;
        // Descriptor 0 counts as no socket, so a zeroed record closes nothing.
        if (dev->fd > 0)
            ::close(dev->fd);
        delete dev;
        dev = next;
    }
    delete list;
    return result::ok;
}
