/*
 * Has a PDF document read by a separate process and turns its answer into pages. read() starts the
 * process, sends it the document and collects its output; processEnded() hands the full answer to
 * a worker for parseAnswer(), and the result comes back through the main queue to deliver().
 * Failures before that, such as the time bound running out, go through giveUp(), which stops the
 * process first. The first outcome empties m_done, and that is what keeps a second one from being
 * told.
 */
#include "PdfDocumentReader.h"

#include "PdfReaderProtocol.h"
#include "ReaderProgram.h"
#include "WorkThreads.h"

#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>

#ifndef AIR_PDF_READER
#define AIR_PDF_READER ""
#endif

namespace {

ReaderProgram& program()
{
    static ReaderProgram reader(AIR_PDF_READER, PdfReaderProtocol::kProgramName);
    return reader;
}

std::atomic<long long>& boundOverrideMs()
{
    // Zero means no override: read() then uses kReadBound.
    static std::atomic<long long> ms{0};
    return ms;
}

// Reads one line (without its line feed) at the position, moving past it.
bool takeLine(const QByteArray& bytes, qsizetype& at, QByteArray& line)
{
    const qsizetype end = bytes.indexOf('\n', at);
    // A line longer than 256 bytes is refused like one with no line feed, and the position stays
    // where it was.
    if (end < 0 || end - at > 256)
        return false;
    line = bytes.mid(at, end - at);
    at = end + 1;
    return true;
}

}  // namespace

PdfDocumentReader::PdfDocumentReader(QObject* parent) : QObject(parent) {}

PdfDocumentReader::~PdfDocumentReader()
{
    *m_alive = false;
    stopProcess();
}

QString PdfDocumentReader::programPath()
{
    return program().path();
}

void PdfDocumentReader::setProgramForTests(const QString& path)
{
    program().setPathForTests(path);
}

void PdfDocumentReader::setReadBoundForTests(std::chrono::milliseconds bound)
{
    boundOverrideMs() = bound.count();
}

void PdfDocumentReader::read(const QByteArray& document, const Rendering& rendering, Done done)
{
    m_done = std::move(done);
    const QString program = programPath();
    if (program.isEmpty()) {
        Log::warn("%s not found; PDF documents are not shown", PdfReaderProtocol::kProgramName);
        // Put off to the event loop so that done runs after read() has returned; the call is
        // dropped if the reader is destroyed before.
        QTimer::singleShot(0, this, [this] { giveUp(Status::NoReader); });
        return;
    }
    m_process = new QProcess(this);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_answer += m_process->readAllStandardOutput();
        // Checked as the output arrives, so an endless answer is stopped early instead of filling
        // the memory until the time bound.
        if (m_answer.size() > PdfReaderProtocol::kMaxAnswerBytes) {
            Log::warn("PdfDocumentReader: the document's pages are too large; it is not shown");
            giveUp(Status::Unreadable);
        }
    });
    connect(m_process, &QProcess::finished, this, [this] { processEnded(); });
    // A process that fails to start emits no finished signal, so it is told here. A crash does
    // emit one and is left to processEnded().
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            giveUp(Status::NoReader);
    });
    m_bound = new QTimer(this);
    m_bound->setSingleShot(true);
    const long long overrideMs = boundOverrideMs();
    m_bound->start(overrideMs > 0 ? std::chrono::milliseconds(overrideMs) : kReadBound);
    connect(m_bound, &QTimer::timeout, this, [this] {
        Log::warn("PdfDocumentReader: the document was not read within %lld ms; it is given up",
                  static_cast<long long>(m_bound->interval()));
        giveUp(Status::TimedOut);
    });
    m_process->start(program, {QString::number(std::clamp(rendering.pixelWidth, 1, PdfReaderProtocol::kMaxRenderWidth)),
                               QString::number(std::max(0.0, rendering.leastLetterPixels), 'f', 3),
                               QString::number(std::clamp(rendering.zoom, 1.0, PdfReaderProtocol::kMostZoom), 'f', 6),
                               QString::number(std::max(0, rendering.firstPage)),
                               QString::number(std::max(0, rendering.pageCount))});
    m_process->write(document);
    // The end of its input tells the process that the document is complete; what is still
    // unwritten is sent first.
    m_process->closeWriteChannel();
}

void PdfDocumentReader::processEnded()
{
    if (!m_process)
        return;
    // Takes the output not yet collected, before stopProcess() lets go of the process.
    m_answer += m_process->readAllStandardOutput();
    const bool clean = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    stopProcess();
    if (!clean || m_answer.size() > PdfReaderProtocol::kMaxAnswerBytes) {
        deliver({Status::Unreadable, {}});
        return;
    }
    // Decoding the pages' pictures is work for a worker, not for the screen's thread.
    std::weak_ptr<bool> alive = m_alive;
    QPointer<PdfDocumentReader> self(this);
    GlobalQueue::async([answer = std::move(m_answer), alive, self] {
        auto result = std::make_shared<Result>(parseAnswer(answer));
        // The reader may be destroyed while the worker parses. Whether it still lives is asked on
        // the main thread, where it is also destroyed, so it cannot go between the check and the
        // call.
        MainQueue::async([alive, self, result] {
            const auto flag = alive.lock();
            if (flag && *flag && self)
                self->deliver(*result);
        });
    });
    m_answer.clear();
}

void PdfDocumentReader::giveUp(Status status)
{
    if (!m_done)
        return;
    stopProcess();
    m_answer.clear();
    deliver({status, {}});
}

void PdfDocumentReader::stopProcess()
{
    if (m_bound) {
        m_bound->stop();
        m_bound->deleteLater();
        m_bound = nullptr;
    }
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    // Disconnected before the kill, as waitForFinished() would otherwise emit finished into
    // processEnded() from here.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        // A killed process ends at once; waiting for it only collects it.
        process->kill();
        process->waitForFinished(1000);
    }
    // Deleted later because this can run inside one of the process's own signals.
    process->deleteLater();
}

void PdfDocumentReader::deliver(const Result& result)
{
    if (!m_done)
        return;
    // Moved to a local first, so a done that destroys the reader does not destroy the function
    // being run.
    Done done = std::move(m_done);
    m_done = nullptr;
    done(result);
}

// After the greeting, each page is a line "P width height textBytes pngBytes" followed directly by
// its text and its PNG. With "P 612 792 5 900", the 5 bytes after the line feed are text and the
// next 900 the picture. A last line "E count" closes the answer.
PdfDocumentReader::Result PdfDocumentReader::parseAnswer(const QByteArray& answer)
{
    WorkThreads::note(kParseWork);
    const QByteArray greeting(PdfReaderProtocol::kGreeting);
    if (!answer.startsWith(greeting))
        return {Status::Unreadable, {}};
    qsizetype at = greeting.size();
    Result result;
    QByteArray line;
    while (takeLine(answer, at, line)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields[0] == "E") {
            bool ok = false;
            const int count = fields[1].toInt(&ok);
            // The count has to match the pages read and nothing may follow it; an answer with no
            // pages is refused too.
            if (!ok || count != result.pages.size() || count <= 0 || at != answer.size())
                return {Status::Unreadable, {}};
            result.status = Status::Ok;
            return result;
        }
        if (fields.size() != 5 || fields[0] != "P" || result.pages.size() >= PdfReaderProtocol::kMaxPages)
            return {Status::Unreadable, {}};
        bool okWidth = false, okHeight = false, okText = false, okPng = false;
        const double width = fields[1].toDouble(&okWidth);
        const double height = fields[2].toDouble(&okHeight);
        const long long textBytes = fields[3].toLongLong(&okText);
        const long long pngBytes = fields[4].toLongLong(&okPng);
        // Written as !(width > 0) so that a NaN is refused along with zero and negative sizes.
        if (!okWidth || !okHeight || !okText || !okPng || !(width > 0) || !(height > 0) || textBytes < 0 ||
            textBytes > PdfReaderProtocol::kMaxTextBytes || pngBytes <= 0 || textBytes + pngBytes > answer.size() - at)
            return {Status::Unreadable, {}};
        Page page;
        page.pointSize = QSizeF(width, height);
        page.text = QString::fromUtf8(answer.constData() + at, qsizetype(textBytes));
        at += qsizetype(textBytes);
        page.picture = QImage::fromData(answer.mid(at, qsizetype(pngBytes)), "PNG");
        at += qsizetype(pngBytes);
        if (page.picture.isNull() || page.picture.width() > PdfReaderProtocol::kMaxRenderWidth ||
            page.picture.height() > PdfReaderProtocol::kMaxRenderHeight)
            return {Status::Unreadable, {}};
        result.pages.push_back(std::move(page));
    }
    // The closing line never came or a line could not be taken: the pages read so far are dropped
    // rather than shown as a whole document.
    return {Status::Unreadable, {}};
}
