#pragma once

#include <QString>

#include <mutex>

// Where a reader program (a process of ours that reads outside documents for the app) is found:
// the path the build wrote it to, else beside the app or in its library folder. A test may name
// a reader of its own instead.
class ReaderProgram {
public:
    ReaderProgram(const char* builtPath, const char* name);

    // Empty when no such program can be run.
    QString path() const;
    void setPathForTests(const QString& path);

private:
    const QString m_builtPath;
    const QString m_name;
    mutable std::mutex m_mutex;
    QString m_pathForTests;
};
