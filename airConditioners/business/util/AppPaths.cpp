/*
 * Works out where the app's config, data, cache and shipped resource files live, and replaces
 * files in one step. Data and cache folders are created owner-only when their path is asked for.
 * Resources are looked up through an ordered list of roots, the first of which can be set at run
 * time under a mutex. Writing goes through a temporary file that is renamed over the target, and
 * an injected error code can make that fail for tests.
 */
#include "AppPaths.h"

#include "Log.h"
#include "StorageFull.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kAppFolder = "norvo-air";

// Guards the root below. Readers take a copy, so the lock is not held while files are looked up.
std::mutex g_firstResourceRootMutex;
std::string g_firstResourceRoot;

std::string firstResourceRoot()
{
    std::lock_guard lock(g_firstResourceRootMutex);
    return g_firstResourceRoot;
}
constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string homeDirectory()
{
    // An unset or empty HOME gives /tmp, so the data folder would become
    // /tmp/.local/share/norvo-air.
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

// $VARIABLE when set to an absolute path (relative ones are invalid by the XDG rules),
// else the fallback below the home folder.
std::string xdgBase(const char* variable, const char* homeRelativeFallback)
{
    const char* value = std::getenv(variable);
    // An empty value fails this test too, as its first character is the terminator.
    if (value && value[0] == '/')
        return value;
    return homeDirectory() + "/" + homeRelativeFallback;
}

// Makes the folder (and its parents) and gives it owner-only access, whatever the umask.
std::string privateDirectory(const std::string& path)
{
    struct stat info {};
    // Mask 07777 includes the setuid, setgid and sticky bits, so only exactly 0700 takes this
    // shortcut; 0755 or 02700 goes on to chmod.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 07777) == kPrivateDirectoryMode)
        return path;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        Log::error("AppPaths: cannot create %s: %s", path.c_str(), error.message().c_str());
    else if (::chmod(path.c_str(), kPrivateDirectoryMode) != 0)
        Log::error("AppPaths: cannot restrict %s: %s", path.c_str(), std::strerror(errno));
    // The path is returned even after a failure, which is only logged; callers notice when they
    // open a file there.
    return path;
}

// Compares whole path parts: "img/../x" is refused, while "a..b/x" passes.
bool isSafeRelativePath(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/')
        return false;
    for (const auto& part : std::filesystem::path(relativePath))
        if (part == "..")
            return false;
    return true;
}

// Follows the kernel's link to the running program, so the result does not depend on the working
// directory. Empty when the link cannot be read, and resourcePath then skips that root.
std::string executableDirectory()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

std::atomic<int> g_injectedWriteError{0};

// Loops because write may take only part of the data: of 10000 bytes with 4096 accepted, 5904 are
// left. On failure errno holds the reason for the caller.
bool writeAll(int fd, const std::string& contents)
{
    if (const int injected = g_injectedWriteError.load()) {
        errno = injected;
        return false;
    }
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// Only builds the path; unlike the data and cache folders, this one is not created here.
std::string AppPaths::configDirectory()
{
    return xdgBase("XDG_CONFIG_HOME", ".config") + "/" + kAppFolder;
}

std::string AppPaths::dataDirectory()
{
    return privateDirectory(xdgBase("XDG_DATA_HOME", ".local/share") + "/" + kAppFolder);
}

std::string AppPaths::documentPath(const std::string& fileName)
{
    return dataDirectory() + "/" + fileName;
}

std::string AppPaths::cacheDirectory()
{
    return privateDirectory(xdgBase("XDG_CACHE_HOME", ".cache") + "/" + kAppFolder);
}

// Affects later lookups only; an empty root takes the entry out of the search.
void AppPaths::setFirstResourceRoot(const std::string& root)
{
    std::lock_guard lock(g_firstResourceRootMutex);
    g_firstResourceRoot = root;
}

std::string AppPaths::resourcePath(const std::string& relativePath)
{
    if (!isSafeRelativePath(relativePath))
        return {};
    // The order decides: a file in an earlier root hides one of the same name in a later root.
    std::vector<std::string> roots;
    if (std::string first = firstResourceRoot(); !first.empty())
        roots.push_back(std::move(first));
#ifdef AIR_GENERATED_RESOURCE_DIR
    roots.emplace_back(AIR_GENERATED_RESOURCE_DIR);
#endif
#ifdef AIR_RESOURCE_DIR
    roots.emplace_back(AIR_RESOURCE_DIR);
#endif
    // An installed copy: <prefix>/bin/app next to <prefix>/share/norvo-air, wherever the prefix is.
    if (const std::string exeDir = executableDirectory(); !exeDir.empty())
        roots.push_back(exeDir + "/../share/" + kAppFolder);
#ifdef AIR_INSTALL_RESOURCE_DIR
    roots.emplace_back(AIR_INSTALL_RESOURCE_DIR);
#endif
    for (const auto& root : roots) {
        const std::string candidate = root + "/" + relativePath;
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return {};
}

bool AppPaths::writeFileAtomically(const std::string& path, const std::string& contents)
{
    // The temporary file sits beside the target because rename replaces a file atomically only
    // within one file system. mkstemp fills in the six X in place.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int error = errno;
        Log::error("AppPaths: cannot create a temporary file for %s: %s", path.c_str(), std::strerror(error));
        StorageFull::noticeWriteError(error);
        return false;
    }
    // fchmod, not the umask, decides the mode, so the file is owner-only everywhere.
    bool ok = ::fchmod(fd, kPrivateFileMode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    // Saved at once, since close may overwrite errno. close stands first in the next line so that
    // it runs even after a failed step.
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    // The data was synced before this point, so the target's name does not move to contents still
    // waiting to be written.
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // If ok still holds, rename failed and errno is its own; it is read before logging and unlink
    // can change it.
    const int error = ok ? errno : savedErrno;
    Log::error("AppPaths: cannot write %s: %s", path.c_str(), std::strerror(error));
    ::unlink(temporary.c_str());
    StorageFull::noticeWriteError(error);
    return false;
}

// With ENOSPC, writeFileAtomically fails as on a full disk and leaves the old target as it was,
// until 0 is set again.
void AppPaths::failWritesForTests(int error)
{
    g_injectedWriteError.store(error);
}
