/*
 * Keeps a comma-separated list of account names by rewriting the whole file: old entries are read,
 * those equal to the new name are left out, and the new name goes last. One lock spans the read
 * and the write. The units are cleared ahead of the checks that return early, so this happens even
 * for a name that is not recorded.
 */
#include "LoginNameHistory.h"

#include "UnitManagerLink.h"
#include "util/AppPaths.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kHistoryFile = "UserNameData.txt";
constexpr char kSeparator = ',';

std::string caseFolded(const std::string& text)
{
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    // The folded text is GLib's allocation, so it is copied before being freed.
    std::string result = folded ? folded : text;
    g_free(folded);
    return result;
}

// Login and registration never record at once in the app's flows; the lock keeps a
// read-modify-write whole should that ever change.
std::mutex& historyMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void saveLoginNameToHistory(const std::string& name)
{
    if (auto* link = UnitManagerLink::installed(); link && link->hasManager())
        link->clearUnits();

    if (AppState::shared().isVirtualAiron() || name == Settings::shared().demoAccountName())
        return;
    // A comma would split the name into two entries of the history.
    if (name.empty() || name.find(kSeparator) != std::string::npos) {
        Log::warn("%s: a name that is empty or holds \",\" is not recorded", __func__);
        return;
    }

    std::lock_guard lock(historyMutex());
    const std::string path = AppPaths::documentPath(kHistoryFile);
    std::string contents;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream existing;
        existing << in.rdbuf();
        const std::string folded = caseFolded(name);
        std::istringstream entries(existing.str());
        std::string entry;
        while (std::getline(entries, entry, kSeparator)) {
            // With "Bob,amy," on file, recording "BOB" skips "Bob" and leaves "amy,BOB,": the
            // newest spelling replaces the earlier one.
            if (entry.empty() || caseFolded(entry) == folded)
                continue;
            contents += entry;
            contents += kSeparator;
        }
    }
    contents += name;
    contents += kSeparator;
    if (!AppPaths::writeFileAtomically(path, contents))
        Log::error("%s: cannot write %s", __func__, kHistoryFile);
}
