#pragma once

#include "PageDocument.h"
#include "PageReaderRequest.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QSize>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QProcess;
class QTimer;

// Judges outside pages before the app's own text engine lays them out: the page reader process
// (norvo-air-page-reader) lays each page out and draws all of it, under bounds of processor time,
// and the verdict says how the page view may show it. A page past the bounds is tried again as
// its plain text; past them again, it is refused (the view shows a notice). One reader runs at a
// time, under a bound of time; a judgement cancelled (its page left, a new load, its view gone)
// kills its reader. A verdict the reader gave is kept for the app's run by the page's digest, so
// a page judged once never costs another process; a reader that ended without one (killed past
// the bound of time, not started, crashed) leaves nothing kept. The app keeps one reader started
// ahead, idle until a page comes, so a page's judgement does not wait for a process to start up;
// it is used for one page only, and the next one is started once no reader is at work, so there
// is never more than one reader process. Main thread only.
class PageJudge : public QObject {
    Q_OBJECT
public:
    enum class Verdict {
        AsPage,       // lay the page out as it is (the layout's own counting may still make it text)
        AsPlainText,  // lay it out as its plain text only
        Refused,      // show the notice: the page and its text are past the bounds
        NotJudged,    // show the notice: the reader gave no verdict this time
    };
    using Done = std::function<void(Verdict)>;
    // How long a reader may take, whatever its processor time, before it is killed.
    static constexpr std::chrono::milliseconds kWallBound{15000};

    static PageJudge& shared();

    // Judges the page as the page view lays it out, drawn on a screen of that size; done runs on
    // the main thread later, once, unless the judgement is cancelled first. Returns its ticket.
    quint64 judge(const PageDocument::Request& page, QSize screen, qreal pixelRatio, Done done);
    void cancel(quint64 ticket);

    // Keeps a reader started ahead, idle until a page is judged (off: none, the spare is ended).
    void keepSpareReader(bool keep);
    // How long after the last reader ended the next spare is started, so that it does not compete
    // with what the app does with the verdict; the first starts at once.
    static constexpr std::chrono::milliseconds kSpareDelay{1000};

    // A reader is at work; its process id, 0 when none.
    bool isJudging() const { return m_process != nullptr; }
    qint64 readerProcessId() const;
    // The reader started ahead and idle; its process id, 0 when there is none.
    qint64 spareReaderProcessId() const;
    // Readers started since the app began.
    int readersStarted() const { return m_readersStarted; }

    // Where the reader program is (the build tree's, one beside the app or in an installed
    // <prefix>/lib/norvo-air); empty when there is none.
    static QString programPath();
    // Test hooks: another program, other bounds (zero restores the real ones), no verdicts kept.
    static void setProgramForTests(const QString& path);
    static void setBoundsForTests(const PageReaderRequest::Bounds& bounds, std::chrono::milliseconds wall);
    void forgetVerdictsForTests();

private:
    explicit PageJudge(QObject* parent);
    ~PageJudge() override;

    // What one reader said of one try (the page as it is, or its plain text).
    enum class Outcome {
        ShownAsPage,
        ShownAsText,
        ShowsNothing,
        PastBounds,
        Crashed,    // ended without a verdict: a crash, or a limit of the system's
        NoVerdict,  // killed past the bound of time, or never started
    };
    struct Judgement {
        quint64 ticket = 0;
        PageDocument::Request page;
        QSize screen;
        qreal pixelRatio = 1;
        Done done;
    };

    void tryPage(Judgement judgement);
    void tried(Judgement judgement, Outcome outcome);
    // Answers the judgement on a later turn of the event loop, unless it is cancelled first.
    void answerLater(Judgement judgement, Outcome outcome);
    void startNext();
    void readerEnded();
    void giveUp();
    void stopReader();
    // Lets a reader process go: killed when still running, collected once it has ended.
    void endProcess(QProcess* process);
    // A reader process started, its standard error dropped; not yet given a request.
    QProcess* startReaderProcess(const QString& program);
    // The spare, taken for a judgement; null when there is none still running.
    QProcess* takeSpare();
    // A spare is kept, none is there, and no reader is at work, waited for or still ending.
    bool wantsSpare() const;
    void scheduleSpare();
    void startSpare();
    void endSpare();
    // The greeting and one line after it: all a reader says.
    static bool isWholeAnswer(const QByteArray& answer);
    static Outcome outcomeOf(const QByteArray& answer);
    static QByteArray requestOf(const Judgement& judgement);

    quint64 m_lastTicket = 0;
    std::deque<Judgement> m_waiting;
    QSet<quint64> m_answering;  // judgements answered on a later turn
    std::optional<Judgement> m_current;
    QByteArray m_currentDigest;
    QProcess* m_process = nullptr;
    bool m_keepSpare = false;
    QProcess* m_spare = nullptr;
    QTimer* m_spareTimer = nullptr;
    // Readers killed and not yet ended: no spare starts beside them.
    int m_endingReaders = 0;
    QTimer* m_wallBound = nullptr;
    QByteArray m_answer;
    // Verdicts by the digest of the request the reader was given; bounded.
    QHash<QByteArray, Outcome> m_outcomes;
    int m_readersStarted = 0;
};
