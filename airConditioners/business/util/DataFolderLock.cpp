/*
 * Opens the lock file and tries to take the lock once without waiting, leaving a descriptor of -1
 * unless the lock is held.
 */
#include "DataFolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataFolderLock::DataFolderLock(const std::string& folder)
{
    const std::string path = folder + "/" + kFileName;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    int result;
    // A signal can interrupt flock(), which says nothing about the lock, so the call is repeated.
    do
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_status = Status::Held;
        return;
    }
    // errno is read before close(), which may overwrite it.
    m_status = errno == EWOULDBLOCK ? Status::InUse : Status::Failed;
    ::close(m_fd);
    m_fd = -1;
}

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
