#include "MediaLibrary.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <mutex>

namespace {

// Where the library is looked for: the build tree's copy, beside the executable, and an
// installed copy under <prefix>/lib/norvo-air.
QStringList candidates()
{
    QStringList paths;
#ifdef AIR_MEDIA_MODULE
    paths << QStringLiteral(AIR_MEDIA_MODULE);
#endif
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        paths << exeDir + "/" + MediaLibrary::kLibraryName << exeDir + "/../lib/norvo-air/" + MediaLibrary::kLibraryName;
    return paths;
}

// Never unloaded: what it made may live until the end of the process.
QLibrary* library()
{
    static std::once_flag once;
    static QLibrary* loaded = nullptr;
    std::call_once(once, [] {
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path))
                continue;
            auto* candidate = new QLibrary(path);
            if (candidate->load()) {
                loaded = candidate;
                return;
            }
            Log::warn("MediaLibrary: %s: %s", path.toUtf8().constData(), candidate->errorString().toUtf8().constData());
            delete candidate;
        }
        Log::warn("MediaLibrary: %s not found; videos and the camera are not offered", MediaLibrary::kLibraryName);
    });
    return loaded;
}

}  // namespace

void* MediaLibrary::resolve(const char* symbol)
{
    QLibrary* loaded = library();
    return loaded ? reinterpret_cast<void*>(loaded->resolve(symbol)) : nullptr;
}
