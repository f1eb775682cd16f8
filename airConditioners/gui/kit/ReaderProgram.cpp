/*
 * Looks a program up afresh at each call: a path set for tests is returned unchecked, otherwise
 * the first executable candidate wins, in the order they are added.
 */
#include "ReaderProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

ReaderProgram::ReaderProgram(const char* builtPath, const char* name)
    : m_builtPath(QString::fromUtf8(builtPath)), m_name(QString::fromUtf8(name))
{
}

QString ReaderProgram::path() const
{
    {
        // The lock guards only the test path and is released before the file checks; the other
        // members are const.
        std::lock_guard lock(m_mutex);
        if (!m_pathForTests.isEmpty())
            return m_pathForTests;
    }
    QStringList candidates;
    if (!m_builtPath.isEmpty())
        candidates << m_builtPath;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        candidates << exeDir + "/" + m_name << exeDir + "/../lib/norvo-air/" + m_name;
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    return {};
}

void ReaderProgram::setPathForTests(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_pathForTests = path;
}
