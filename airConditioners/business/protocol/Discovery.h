#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

struct _dev_list_st;

// LAN discovery: a UDP broadcast on the discovery port, answered by every unit with an
// identity datagram and an information datagram.

// Asks on the discovery port through the broadcast address (the caller's settings) and
// listens exactly `listen` (at least 1 ms), so that callers can run it on a test scale.
// 0 with a (possibly empty) list, 40001 without any identity answer, 40021 when the
// listening socket cannot be bound.
int search_dev(_dev_list_st** list, int port, const char* broadcastAddress, std::chrono::milliseconds listen);
// Closes every record's socket above 0 and releases the records and the list.
int free_dev_list(_dev_list_st* list);

namespace unitproto {

inline constexpr uint32_t kDiscoveryIdentity = 26901;
inline constexpr uint32_t kDiscoveryInfo = 26100;
inline constexpr size_t kDiscoveryRequestSize = 21;
inline constexpr size_t kIdentityAnswerSize = 33;   // through the MAC
inline constexpr size_t kInfoAnswerSize = 261;      // through the address
inline constexpr size_t kDiscoveryDatagramMax = 1024;

void buildDiscoveryRequest(uint8_t* out);
// Takes one answer datagram into the list being built (created by the first identity
// answer). Returns the id taken, or 0 when the datagram was ignored.
uint32_t takeDiscoveryAnswer(_dev_list_st** list, const uint8_t* data, size_t size, const char* sourceIp);
// Keeps, in order, the records that have an address and sets the count.
void finishDiscoveryList(_dev_list_st* list);

}  // namespace unitproto
