/*
 * Runs outside pages one at a time through a separate reader process and turns its short answer
 * into a verdict. A judgement enters at tryPage and is answered from m_outcomes when its digest is
 * known; otherwise it waits in m_waiting until startNext makes it m_current and writes it to a
 * reader. That reader's end comes back through readerEnded or giveUp, which pass an outcome to
 * tried: it calls done or queues the page again as plain text. A set m_process marks a reader at
 * work, so it must be cleared before startNext can go on.
 */
#include "PageJudge.h"

#include "PageReaderProtocol.h"
#include "PageReaderRequest.h"
#include "ReaderProcessLimits.h"
#include "ReaderProgram.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <atomic>
#include <utility>

#ifndef AIR_PAGE_READER
#define AIR_PAGE_READER ""
#endif

namespace {

// Verdicts kept; past it they are forgotten and judged again when asked.
constexpr int kMostVerdictsKept = 1024;

ReaderProgram& program()
{
    static ReaderProgram reader(AIR_PAGE_READER, PageReaderProtocol::kProgramName);
    return reader;
}

// Zero means no override, so a bound left at zero falls back to the real one in boundOf.
struct BoundOverrides {
    std::atomic<long long> layoutMs{0};
    std::atomic<long long> screenDrawingMs{0};
    std::atomic<long long> wholeDrawingMs{0};
    std::atomic<long long> wallMs{0};
};

BoundOverrides& boundOverrides()
{
    static BoundOverrides overrides;
    return overrides;
}

// A test's bound as it is; a real one as long as the work takes in this build.
std::chrono::milliseconds boundOf(const std::atomic<long long>& overrideMs, std::chrono::milliseconds real)
{
    const long long ms = overrideMs;
    // An override of 200 gives exactly 200 ms, while 0 gives the real bound times the slowdown:
    // with a factor of 3, a bound of 15000 ms would become 45000 ms.
    return ms > 0 ? std::chrono::milliseconds(ms) : real * ReaderProcessLimits::kSanitizerSlowdown;
}

}  // namespace

PageJudge& PageJudge::shared()
{
    // The application owns the judge and deletes it as its child. The QPointer then turns null, so
    // a later call under a new application builds a new judge instead of returning a dangling one.
    static QPointer<PageJudge> judge;
    if (!judge)
        judge = new PageJudge(QCoreApplication::instance());
    return *judge;
}

PageJudge::PageJudge(QObject* parent) : QObject(parent) {}

PageJudge::~PageJudge()
{
    // Cleared before the processes are let go, so that wantsSpare is false from here on and no new
    // spare can be scheduled during the teardown.
    m_keepSpare = false;
    endSpare();
    stopReader();
}

QString PageJudge::programPath()
{
    return program().path();
}

void PageJudge::setProgramForTests(const QString& path)
{
    program().setPathForTests(path);
}

void PageJudge::setBoundsForTests(const PageReaderRequest::Bounds& bounds, std::chrono::milliseconds wall)
{
    boundOverrides().layoutMs = bounds.layout.count();
    boundOverrides().screenDrawingMs = bounds.screenDrawing.count();
    boundOverrides().wholeDrawingMs = bounds.wholeDrawing.count();
    boundOverrides().wallMs = wall.count();
}

void PageJudge::forgetVerdictsForTests()
{
    m_outcomes.clear();
}

qint64 PageJudge::readerProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

quint64 PageJudge::judge(const PageDocument::Request& page, QSize screen, qreal pixelRatio, Done done)
{
    Judgement judgement;
    judgement.ticket = ++m_lastTicket;
    judgement.page = page;
    // Each side is raised to at least 1, so 0 x 800 becomes 1 x 800; a ratio of zero or less
    // becomes 1 below.
    judgement.screen = screen.expandedTo(QSize(1, 1));
    judgement.pixelRatio = pixelRatio > 0 ? pixelRatio : 1;
    judgement.done = std::move(done);
    // Copied out first because the judgement is moved away on the next line.
    const quint64 ticket = judgement.ticket;
    tryPage(std::move(judgement));
    return ticket;
}

// A live ticket is in one of three places: answered on a later turn, waiting, or with the reader.
// A page tried again as plain text keeps its ticket, so cancelling works during either try. An
// unknown or finished ticket changes nothing.
void PageJudge::cancel(quint64 ticket)
{
    m_answering.remove(ticket);
    std::erase_if(m_waiting, [ticket](const Judgement& judgement) { return judgement.ticket == ticket; });
    if (m_current && m_current->ticket == ticket) {
        stopReader();
        m_current.reset();
        startNext();
    }
}

QByteArray PageJudge::requestOf(const Judgement& judgement)
{
    PageReaderRequest request;
    request.page = judgement.page;
    request.screen = judgement.screen;
    request.pixelRatio = judgement.pixelRatio;
    request.bounds.layout = boundOf(boundOverrides().layoutMs, PageReaderProtocol::kLayoutBound);
    request.bounds.screenDrawing = boundOf(boundOverrides().screenDrawingMs, PageReaderProtocol::kScreenDrawingBound);
    request.bounds.wholeDrawing = boundOf(boundOverrides().wholeDrawingMs, PageReaderProtocol::kWholeDrawingBound);
    return request.encoded();
}

void PageJudge::tryPage(Judgement judgement)
{
    const QByteArray digest = PageReaderRequest::digestOf(requestOf(judgement));
    if (const auto known = m_outcomes.constFind(digest); known != m_outcomes.constEnd()) {
        answerLater(std::move(judgement), *known);
        return;
    }
    // A plain text retry also joins at the back, so it waits behind pages that were already
    // queued.
    m_waiting.push_back(std::move(judgement));
    startNext();
}

void PageJudge::answerLater(Judgement judgement, Outcome outcome)
{
    const quint64 ticket = judgement.ticket;
    m_answering.insert(ticket);
    // Even a known outcome goes through the event loop, so done never runs inside judge, before
    // the caller has its ticket. Cancelling takes the ticket out of m_answering, and the timer
    // then finds nothing to answer.
    QTimer::singleShot(0, this, [this, judgement = std::move(judgement), outcome]() mutable {
        if (m_answering.remove(judgement.ticket))
            tried(std::move(judgement), outcome);
    });
}

void PageJudge::tried(Judgement judgement, Outcome outcome)
{
    // True when the try just made was already of plain text. It limits a page to two tries: past
    // the bounds as text, it is refused instead of being queued again.
    const bool asText = judgement.page.plainTextOnly || !judgement.page.isHtml;
    Verdict verdict = Verdict::Refused;
    switch (outcome) {
    case Outcome::ShownAsPage:
        verdict = Verdict::AsPage;
        break;
    case Outcome::ShownAsText:
        // When the reader itself fell back to text on a page given as HTML, the verdict stays
        // AsPage, because the view's own layout makes the same fallback by its budget.
        verdict = judgement.page.plainTextOnly ? Verdict::AsPlainText : Verdict::AsPage;
        break;
    case Outcome::ShowsNothing:
        verdict = Verdict::Refused;
        break;
    case Outcome::PastBounds:
    case Outcome::Crashed:
        if (!asText) {
            // The page's plain text may still be shown.
            judgement.page.plainTextOnly = true;
            tryPage(std::move(judgement));
            return;
        }
        verdict = Verdict::Refused;
        break;
    case Outcome::NoVerdict:
        verdict = Verdict::NotJudged;
        break;
    }
    const Done done = std::move(judgement.done);
    if (done)
        done(verdict);
}

void PageJudge::startNext()
{
    // Callers may call this freely: while a reader is at work it does nothing, and the end of that
    // reader calls it again.
    if (m_process)
        return;
    if (m_waiting.empty()) {
        scheduleSpare();
        return;
    }
    Judgement judgement = std::move(m_waiting.front());
    m_waiting.pop_front();
    const QString program = programPath();
    if (program.isEmpty()) {
        Log::warn("%s not found; outside pages are not shown", PageReaderProtocol::kProgramName);
        answerLater(std::move(judgement), Outcome::NoVerdict);
        startNext();
        return;
    }
    const QByteArray request = requestOf(judgement);
    m_currentDigest = PageReaderRequest::digestOf(request);
    m_current = std::move(judgement);
    m_answer.clear();
    // A spare comes with its old connections removed, so the ones made below are the only ones
    // that act on its end.
    QProcess* spare = takeSpare();
    m_process = spare ? spare : startReaderProcess(program);
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_answer += m_process->readAllStandardOutput();
        if (m_answer.size() > PageReaderProtocol::kMaxAnswerBytes) {
            Log::warn("PageJudge: the page reader says more than it may; it is given up");
            giveUp();
        } else if (isWholeAnswer(m_answer)) {
            // Its verdict is all the reader has to say: the page need not wait for it to end.
            readerEnded();
        }
    });
    // A reader that exits before a whole answer came ends here, and its partial output is read as
    // a crash.
    connect(m_process, &QProcess::finished, this, [this] { readerEnded(); });
    // A process that failed to start never emits finished, so the judgement would otherwise hang
    // until the time bound. Other errors are left to finished or to the timer.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Log::warn("PageJudge: the page reader did not start");
            giveUp();
        }
    });
    m_wallBound = new QTimer(this);
    m_wallBound->setSingleShot(true);
    m_wallBound->setTimerType(Qt::PreciseTimer);
    connect(m_wallBound, &QTimer::timeout, this, [this] {
        Log::warn("PageJudge: the page reader gave no verdict within %lld ms; it is killed",
                  static_cast<long long>(m_wallBound->interval()));
        giveUp();
    });
    // The clock starts at the handover, so the time a spare spent idle does not count against the
    // page.
    m_wallBound->start(boundOf(boundOverrides().wallMs, kWallBound));
    m_process->write(request);
    // The channel closes only after the pending request is written, and the reader then sees the
    // end of its input.
    m_process->closeWriteChannel();
}

QProcess* PageJudge::startReaderProcess(const QString& program)
{
    auto* process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The reader draws without a display, so it opens no window and needs no screen connection.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    // The text engine says much of the fonts it tries; none of it is the app's.
    process->setStandardErrorFile(QProcess::nullDevice());
    ++m_readersStarted;
    // The reader warms up on the app's font while it waits for its page.
    const QByteArray font = PageReaderRequest::encodedFont(QGuiApplication::font()).toBase64();
    // The encoded font is raw bytes, so it travels as base64 to survive as a command line
    // argument.
    process->start(program, {PageReaderProtocol::kFontArgument, QString::fromLatin1(font)});
    return process;
}

void PageJudge::keepSpareReader(bool keep)
{
    m_keepSpare = keep;
    if (!keep) {
        endSpare();
        return;
    }
    // The first one at once: a user may open a page as soon as the app is up.
    scheduleSpare();
    // scheduleSpare has just armed the timer with the usual delay; restarting it with 0 drops that
    // delay. If no spare is wanted now, the timer is idle and stays so.
    if (m_spareTimer && m_spareTimer->isActive())
        m_spareTimer->start(0);
}

qint64 PageJudge::spareReaderProcessId() const
{
    return m_spare ? m_spare->processId() : 0;
}

QProcess* PageJudge::takeSpare()
{
    if (m_spareTimer)
        m_spareTimer->stop();
    if (!m_spare)
        return nullptr;
    QProcess* spare = std::exchange(m_spare, nullptr);
    // Disconnected before use, or the spare's finished signal would still call endSpare while it
    // serves a judgement.
    spare->disconnect(this);
    if (spare->state() != QProcess::NotRunning)
        return spare;
    spare->deleteLater();
    return nullptr;
}

bool PageJudge::wantsSpare() const
{
    return m_keepSpare && !m_spare && !m_process && m_waiting.empty() && m_endingReaders == 0;
}

void PageJudge::scheduleSpare()
{
    if (!wantsSpare())
        return;
    if (!m_spareTimer) {
        m_spareTimer = new QTimer(this);
        m_spareTimer->setSingleShot(true);
        connect(m_spareTimer, &QTimer::timeout, this, [this] { startSpare(); });
    }
    // A timer already running keeps its deadline, so repeated calls do not push the spare further
    // back.
    if (!m_spareTimer->isActive())
        m_spareTimer->start(kSpareDelay);
}

void PageJudge::startSpare()
{
    // Asked again because a page may have come, or spares been turned off, during the delay.
    if (!wantsSpare())
        return;
    const QString program = programPath();
    if (program.isEmpty())
        return;
    m_spare = startReaderProcess(program);
    // A spare that ends by itself (killed from outside, failed to start) is let go; the next
    // judgement starts its own reader.
    connect(m_spare, &QProcess::finished, this, [this] { endSpare(); });
    connect(m_spare, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            endSpare();
    });
}

// A spare that ended by itself is not replaced from here, so a program that exits at once is not
// started over and over.
void PageJudge::endSpare()
{
    if (m_spareTimer)
        m_spareTimer->stop();
    if (!m_spare)
        return;
    endProcess(std::exchange(m_spare, nullptr));
}

void PageJudge::readerEnded()
{
    // Both a whole answer and the process's end lead here; whichever comes second finds nothing
    // left to do.
    if (!m_process || !m_current)
        return;
    m_answer += m_process->readAllStandardOutput();
    // Read before stopReader, which clears m_answer.
    const Outcome outcome = outcomeOf(m_answer);
    stopReader();
    if (outcome != Outcome::Crashed && outcome != Outcome::NoVerdict) {
        // The store is emptied as a whole on reaching 1024 entries, then the new one goes in, so
        // it never holds more than that.
        if (m_outcomes.size() >= kMostVerdictsKept)
            m_outcomes.clear();
        m_outcomes.insert(m_currentDigest, outcome);
    }
    // The judgement is taken out before tried runs, because done may call judge or cancel and must
    // not find this finished one as current.
    Judgement judgement = std::move(*m_current);
    m_current.reset();
    tried(std::move(judgement), outcome);
    startNext();
}

void PageJudge::giveUp()
{
    if (!m_current)
        return;
    stopReader();
    Judgement judgement = std::move(*m_current);
    m_current.reset();
    tried(std::move(judgement), Outcome::NoVerdict);
    startNext();
}

// Leaves m_current alone: callers that still need the judgement move it out afterwards, and cancel
// drops it.
void PageJudge::stopReader()
{
    if (m_wallBound) {
        m_wallBound->stop();
        m_wallBound->deleteLater();
        m_wallBound = nullptr;
    }
    m_answer.clear();
    if (!m_process)
        return;
    endProcess(std::exchange(m_process, nullptr));
}

void PageJudge::endProcess(QProcess* process)
{
    // Cut off first, so the kill below cannot come back as readerEnded or endSpare. The
    // connections made after it are the only ones left.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Killed, it ends at once; it is collected when it has, never waited for here. Until then no
    // spare starts beside it.
    process->kill();
    ++m_endingReaders;
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this] {
        --m_endingReaders;
        // The last reader to end makes the spare possible again; while others are still ending,
        // wantsSpare refuses.
        scheduleSpare();
    });
}

bool PageJudge::isWholeAnswer(const QByteArray& answer)
{
    const QByteArray greeting(PageReaderProtocol::kGreeting);
    // The search starts after the greeting, so a line break within the greeting itself does not
    // count as the end of the answer.
    return answer.startsWith(greeting) && answer.indexOf('\n', greeting.size()) >= 0;
}

PageJudge::Outcome PageJudge::outcomeOf(const QByteArray& answer)
{
    const QByteArray greeting(PageReaderProtocol::kGreeting);
    const qsizetype end = answer.indexOf('\n', greeting.size());
    if (!answer.startsWith(greeting) || end < 0)
        return Outcome::Crashed;
    const QList<QByteArray> fields = answer.mid(greeting.size(), end - greeting.size()).split(' ');
    // A line such as "V text a b c" splits into five fields and gives ShownAsText; the last three
    // are not looked at here. With a field too few or an unknown second word it falls through to
    // Crashed.
    if (fields.size() == 5 && fields[0] == "V") {
        if (fields[1] == "page")
            return Outcome::ShownAsPage;
        if (fields[1] == "text")
            return Outcome::ShownAsText;
        if (fields[1] == "nothing")
            return Outcome::ShowsNothing;
    }
    if (fields.size() == 2 && fields[0] == "O") {
        Log::info("PageJudge: a page past the page reader's bound of its %s", fields[1].constData());
        return Outcome::PastBounds;
    }
    // Unlike a crash, a refused request is not tried again as plain text: it becomes NotJudged and
    // is not kept.
    if (!fields.isEmpty() && fields[0] == "X") {
        Log::warn("PageJudge: the page reader refused its request");
        return Outcome::NoVerdict;
    }
    return Outcome::Crashed;
}
