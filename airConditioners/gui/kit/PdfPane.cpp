#include "PdfPane.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <mutex>

namespace {

// The build tree's copy, beside the executable, and an installed copy under <prefix>/lib/norvo-air.
QStringList candidates()
{
    QStringList paths;
#ifdef AIR_PDF_MODULE
    paths << QStringLiteral(AIR_PDF_MODULE);
#endif
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        paths << exeDir + "/" + PdfPane::kLibraryName << exeDir + "/../lib/norvo-air/" + PdfPane::kLibraryName;
    return paths;
}

// Never unloaded: the panes it made may live until the end of the process.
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
            Log::warn("PdfPane: %s: %s", path.toUtf8().constData(), candidate->errorString().toUtf8().constData());
            delete candidate;
        }
        Log::warn("PdfPane: %s not found; PDF documents are not shown", PdfPane::kLibraryName);
    });
    return loaded;
}

}  // namespace

void* PdfPane::resolve(const char* symbol)
{
    QLibrary* loaded = library();
    return loaded ? reinterpret_cast<void*>(loaded->resolve(symbol)) : nullptr;
}
