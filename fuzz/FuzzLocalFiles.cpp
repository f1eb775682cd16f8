// The app's own files as it finds them on disk, which another program or a broken write may
// have changed: the settings file, the user defaults, a property list and the login-name
// history. The input holds the four files' bytes, separated by NUL bytes.
#include "FuzzSupport.h"

#include "network/LoginNameHistory.h"
#include "util/AppPaths.h"
#include "util/PropertyList.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
void writeFile(const std::string& path, const std::string& contents)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::array<std::string, 4> parts;
    size_t start = 0;
    for (size_t i = 0; i < parts.size() && start <= input.size(); ++i) {
        const size_t end = i + 1 < parts.size() ? input.find('\0', start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    writeFile(AppPaths::configDirectory() + "/settings.ini", parts[0]);
    Settings& settings = Settings::shared();
    settings.reload();
    settings.cloudBaseAddress();
    settings.cloudPort();
    settings.relayDefaultPort();
    settings.discoveryBroadcastAddress();
    settings.interfaceLanguage();
    settings.integer("unit", "port", 1);

    writeFile(AppPaths::documentPath("userdefaults.json"), parts[1]);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.reload();
    defaults.string("UserName");
    defaults.integer("LastGroup");
    defaults.real("Temperature");
    defaults.boolean("FirstUse");
    defaults.stringArray("History");

    if (auto list = PropertyList::fromXml(parts[2])) {
        list->string("UserName");
        list->setString("UserName", "Fuzz");
        // What it writes it reads back.
        if (!PropertyList::fromXml(list->toXml()))
            __builtin_trap();
    }

    writeFile(AppPaths::documentPath("UserNameData.txt"), parts[3]);
    saveLoginNameToHistory("Fuzz");
    return 0;
}
