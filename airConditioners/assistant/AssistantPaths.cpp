/*
 * Every path is built on a folder that is made if needed and checked again on each call, so a
 * folder changed in between is noticed. Failure travels as an empty string.
 */
#include "AssistantPaths.h"

#include "util/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused as not
    // being a directory.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // No bit for group or others may be set: 0700 passes, 0750 does not.
    return (info.st_mode & 077) == 0;
}

}  // namespace

std::string AssistantPaths::temporaryFolder()
{
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = std::string(runtime) + "/norvo-air";
    else {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/norvo-air-" + std::to_string(geteuid());
    }
    // A folder that already exists is no error here; the check below decides whether it can be
    // used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::error("cannot make the recording folder");
        return {};
    }
    if (!isPrivateFolder(folder)) {
        Log::error("the recording folder is not private to this user");
        return {};
    }
    return folder;
}

std::string AssistantPaths::temporaryPath(const std::string& fileName)
{
    const std::string folder = temporaryFolder();
    return folder.empty() ? std::string() : folder + "/" + fileName;
}
