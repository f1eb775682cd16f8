#pragma once

#include <string>

// Where the app keeps its files. The data directory holds the account's documents:
// $XDG_DATA_HOME/norvo-air (default ~/.local/share/norvo-air), created 0700.
class AppPaths {
public:
    static std::string configDirectory();   // $XDG_CONFIG_HOME/norvo-air
    static std::string dataDirectory();     // created on first use, owner-only
    static std::string documentPath(const std::string& fileName);  // inside dataDirectory()
    static std::string cacheDirectory();    // $XDG_CACHE_HOME/norvo-air, created 0700
    // A shipped read-only resource: the build tree's generated and source resource folders,
    // then the share folder of the prefix the executable is installed under, then the
    // configured install folder. Empty when not found.
    static std::string resourcePath(const std::string& relativePath);
    // Tests only: a folder searched before all others (empty: none).
    static void setFirstResourceRoot(const std::string& root);
    // Writes a file atomically (temporary file then rename) with mode 0600. A write refused
    // for lack of room is reported to StorageFull.
    static bool writeFileAtomically(const std::string& path, const std::string& contents);
    // Tests only: every later write of writeFileAtomically fails with this system error
    // (0: writes work again), as on a full disk.
    static void failWritesForTests(int error);
};
