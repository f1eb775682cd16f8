#pragma once

#include "PdfReaderProtocol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

// Reads a PDF document from outside without the app's own threads ever touching it: the PDF
// engine runs in the reader process (norvo-air-pdf-reader), which renders every page at the
// width asked for. The reader gets a bound on time; a document it has not read by then (a page
// tree that loops, an engine that spins) is given up and the process killed. Its answer is read
// and the pages decoded on a worker; done runs on the main thread, at most once, never after
// the reader was destroyed (destroying it kills a process still running). Main thread only.
class PdfDocumentReader : public QObject {
    Q_OBJECT
public:
    // How long a document may take before it is given up: one the user can wait out.
    static constexpr std::chrono::milliseconds kReadBound{5000};
    // The name the reading of an answer is noted under (WorkThreads.h).
    static constexpr const char* kParseWork = "pdf answer parse";

    struct Page {
        QSizeF pointSize;
        QString text;
        QImage picture;
    };
    enum class Status { Ok, Unreadable, TimedOut, NoReader };
    struct Result {
        Status status = Status::Unreadable;
        QList<Page> pages;
        bool ok() const { return status == Status::Ok; }
    };
    using Done = std::function<void(const Result&)>;
    // How the pages are drawn (PdfReaderProtocol.h): for a pane pixelWidth wide, the body
    // text's letters at least leastLetterPixels high, enlarged by the zoom; the pages from
    // firstPage on, at most pageCount of them.
    struct Rendering {
        int pixelWidth = 1;
        double leastLetterPixels = 0;
        double zoom = 1;
        int firstPage = 0;
        int pageCount = PdfReaderProtocol::kMaxPages;
    };

    explicit PdfDocumentReader(QObject* parent = nullptr);
    ~PdfDocumentReader() override;

    // Starts reading the document, its pages drawn as asked. One read per reader.
    void read(const QByteArray& document, const Rendering& rendering, Done done);
    bool isReading() const { return m_process != nullptr; }

    // Reads the reader process's whole answer; any thread.
    static Result parseAnswer(const QByteArray& answer);
    // Where the reader program is: the build tree's, one beside the app or in an installed
    // <prefix>/lib/norvo-air; empty when there is none.
    static QString programPath();
    // Tests point the reader at a program of their own; an empty path restores the real one.
    static void setProgramForTests(const QString& path);
    // The test hook of the bound; zero restores kReadBound.
    static void setReadBoundForTests(std::chrono::milliseconds bound);

private:
    void processEnded();
    void giveUp(Status status);
    void stopProcess();
    void deliver(const Result& result);

    QProcess* m_process = nullptr;
    QTimer* m_bound = nullptr;
    QByteArray m_answer;
    bool m_overCap = false;
    Done m_done;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
