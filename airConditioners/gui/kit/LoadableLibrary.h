#pragma once

#include <QString>

#include <mutex>

class QLibrary;

// A library of the app that is loaded when first used rather than at the start (the media
// library). It is looked for in the build tree, beside the executable and in an
// installed <prefix>/lib/norvo-air, and never unloaded: what it made may live until the end of
// the process. Any thread.
class LoadableLibrary {
public:
    // fileName: "libnorvo-air-media.so"; buildTreePath: where the build put it (may be empty);
    // missing: what the user goes without when it cannot be loaded, for the log.
    LoadableLibrary(const char* fileName, const char* buildTreePath, const char* missing);
    LoadableLibrary(const LoadableLibrary&) = delete;
    LoadableLibrary& operator=(const LoadableLibrary&) = delete;

    // The entry point of that name, loading the library on first use; nullptr when the library
    // cannot be loaded (a broken install) or lacks it.
    void* resolve(const char* symbol);

private:
    QLibrary* library();

    QString m_fileName;
    QString m_buildTreePath;
    const char* m_missing;
    std::once_flag m_once;
    QLibrary* m_loaded = nullptr;
};
