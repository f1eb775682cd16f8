/*
 * Finds a shared library on first use, loads it once and hands out its symbols. resolve() goes
 * through library(), where the once-flag makes concurrent first callers wait for a single search,
 * so m_loaded is settled before any of them reads it. A failed search is final as well: later
 * calls get nullptr without another try.
 */
#include "LoadableLibrary.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

LoadableLibrary::LoadableLibrary(const char* fileName, const char* buildTreePath, const char* missing)
    : m_fileName(QString::fromUtf8(fileName)), m_buildTreePath(QString::fromUtf8(buildTreePath)), m_missing(missing)
{
}

QLibrary* LoadableLibrary::library()
{
    std::call_once(m_once, [this] {
        QStringList candidates;
        if (!m_buildTreePath.isEmpty())
            candidates << m_buildTreePath;
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (!exeDir.isEmpty())
            candidates << exeDir + "/" + m_fileName << exeDir + "/../lib/norvo-air/" + m_fileName;
        // The first candidate that loads wins; one that exists but fails to load is logged and the
        // next is tried.
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path))
                continue;
            auto* candidate = new QLibrary(path);
            if (candidate->load()) {
                m_loaded = candidate;
                return;
            }
            Log::warn("%s: %s", path.toUtf8().constData(), candidate->errorString().toUtf8().constData());
            delete candidate;
        }
        Log::warn("%s not found; %s", m_fileName.toUtf8().constData(), m_missing);
    });
    return m_loaded;
}

void* LoadableLibrary::resolve(const char* symbol)
{
    QLibrary* loaded = library();
    return loaded ? reinterpret_cast<void*>(loaded->resolve(symbol)) : nullptr;
}
