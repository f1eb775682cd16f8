#pragma once

#include <string>

// Where the assistant keeps its recordings: a folder of the user's own that nobody else can
// read ($XDG_RUNTIME_DIR/norvo-air, else the system's temporary folder under a per-user name),
// created 0700 and refused when another user owns it or others may enter it.
class AssistantPaths {
public:
    AssistantPaths() = delete;

    // The folder, or empty when it cannot be made private.
    static std::string temporaryFolder();
    // A file of that folder (empty when there is none).
    static std::string temporaryPath(const std::string& fileName);
};
