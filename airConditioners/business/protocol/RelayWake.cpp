/*
 * Maps poll events to the relay reader's next steps and takes waiting urgent bytes off the socket
 * without blocking.
 */
#include "RelayWake.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

short RelayWake::eventsFor(bool urgentDropped)
{
    return static_cast<short>(POLLIN | (urgentDropped ? 0 : POLLPRI));
}

RelayWake::Steps RelayWake::stepsFor(short revents)
{
    Steps steps;
    steps.dropUrgent = (revents & POLLPRI) != 0;
    steps.readMessage = (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    steps.staleNumber = !steps.readMessage && (revents & POLLNVAL) != 0;
    return steps;
}

long RelayWake::dropUrgentBytes(int fd)
{
    char discard[kMaxUrgentBytes];
    const ssize_t got = ::recv(fd, discard, sizeof discard, MSG_OOB | MSG_DONTWAIT);
    // EINVAL also means none waiting: recv with MSG_OOB gives it when there is no urgent data to
    // read.
    if (got < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL) ? 0 : -1;
    return static_cast<long>(got);
}
