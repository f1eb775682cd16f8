#pragma once

#include <cstddef>

struct sockaddr_in;

// Socket operations shared by the unit links, discovery and the provisioning exchange.
// A socket value of 0 or less means "no socket".

// Receive and send time-outs in seconds (negative counts as 0). 0, or -1 for no socket.
int set_sock_timeout(int fd, int recvSeconds, int sendSeconds);
// Reads until n bytes arrived or the stream ended; the bytes read, or -1 on a read failure.
long sock_read_all(int fd, void* buffer, size_t n);
// Writes all n bytes without raising SIGPIPE; n, or -1.
long sock_write_all(int fd, const void* data, size_t n);
// Connects with a time-out; 0 or -1. The socket's blocking mode is restored on success.
int connect_timeout(int fd, int seconds, const sockaddr_in* address);
// Connected TCP socket to a dotted IPv4 address, or -1.
int tcp_connect_ip(const char* ip, int port);
// Connected TCP socket to "host" or "host:port", or -1.
int tcp_connect_host(const char* hostAndPort, int defaultPort);
