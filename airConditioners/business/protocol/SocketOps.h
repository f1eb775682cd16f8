#pragma once

#include <cstddef>

struct sockaddr_in;

// Socket operations shared by the unit links, discovery and the provisioning exchange.
// A socket value of 0 or less means "no socket".

// Receive and send time-outs in seconds (negative counts as 0). 0, or -1 for no socket.
int set_sock_timeout(int fd, int recvSeconds, int sendSeconds);
// Reads until n bytes arrived or the stream ended; the bytes read, or -1 on a read failure.
long sock_read_all(int fd, void* buffer, size_t n);
// Reads until n bytes arrived, the stream ended or totalMs ran out, however the bytes
// trickle in; the bytes read, or -1 on a read failure or when the time ran out.
long sock_read_all_within(int fd, void* buffer, size_t n, int totalMs);
// Writes all n bytes without raising SIGPIPE; n, or -1.
long sock_write_all(int fd, const void* data, size_t n);
// Writes what the socket takes at once, never waiting and without raising SIGPIPE: the bytes
// written (0 when there is no room), or -1 on a failure.
long sock_write_now(int fd, const void* data, size_t n);
// Connects with a time-out; 0 or -1. The socket's blocking mode is restored on success.
int connect_timeout(int fd, int seconds, const sockaddr_in* address);
// Connected TCP socket to a dotted IPv4 address, or -1 (30-second connect bound).
int tcp_connect_ip(const char* ip, int port);
// The same with the connect bounded by connectMs.
int tcp_connect_ip_within(const char* ip, int port, int connectMs);
// Connected TCP socket to "host" or "host:port", or -1, with the connect bounded by connectMs
// and given up at once (-1) when cancelFd is or becomes readable: the owner of a link that is
// closing need not wait out the connect bound.
int tcp_connect_host_within(const char* hostAndPort, int defaultPort, int connectMs, int cancelFd);
