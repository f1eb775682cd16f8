// The page reader's judgement of outside pages: the real reader clears a page and a verdict is
// kept for the run; a page past the bounds is tried as its plain text; a reader that gives no
// verdict in time is killed and leaves nothing kept; a judgement cancelled kills its reader; the
// reader kept started ahead judges the next page and is never a second process beside another.
// Readers of the tests' own (small scripts) say what each try is to answer.
#include "FakePageReader.h"
#include "GuiTestSupport.h"
#include "HostileDocuments.h"

#include "kit/PageJudge.h"
#include "kit/PageReaderProtocol.h"
#include "kit/PageReaderRequest.h"
#include "kit/ReaderProcessLimits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kVerdictWaitMs = 120000;
const QSize kScreen(320, 500);

PageDocument::Request requestFor(const std::string& html, qreal width = 290)
{
    PageDocument::Request request;
    request.content = QString::fromStdString(html);
    request.font = QApplication::font();
    request.width = width;
    request.margin = 15;
    return request;
}

class PageJudgeTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        PageJudge::shared().forgetVerdictsForTests();
    }
    void TearDown() override
    {
        PageJudge::shared().keepSpareReader(false);
        PageJudge::setProgramForTests({});
        PageJudge::setBoundsForTests({}, 0ms);
        PageJudge::shared().forgetVerdictsForTests();
        GuiTest::TearDown();
    }

    // Judges the page and waits for the verdict.
    std::optional<PageJudge::Verdict> verdictOf(const PageDocument::Request& page)
    {
        std::optional<PageJudge::Verdict> verdict;
        PageJudge::shared().judge(page, kScreen, 1, [&](PageJudge::Verdict given) { verdict = given; });
        if (!QTest::qWaitFor([&] { return verdict.has_value(); }, kVerdictWaitMs))
            ADD_FAILURE() << "no verdict";
        return verdict;
    }

    QTemporaryDir folder;
};

// The real reader lays the stand-in's kind of page out and draws it within the bounds; the same
// page asked again costs no reader, another width does.
TEST_F(PageJudgeTest, APageWithinTheBoundsIsClearedAndItsVerdictKeptForTheRun)
{
    ASSERT_FALSE(PageJudge::programPath().isEmpty());
    const PageDocument::Request page = requestFor("<h1>About</h1><p>Norvo Air, version 1.0.</p><p><a href=\"http://x/\">Site</a></p>");
    PageJudge& judge = PageJudge::shared();
    const int before = judge.readersStarted();
    EXPECT_EQ(verdictOf(page), PageJudge::Verdict::AsPage);
    EXPECT_EQ(judge.readersStarted(), before + 1);
    EXPECT_EQ(verdictOf(page), PageJudge::Verdict::AsPage);
    EXPECT_EQ(judge.readersStarted(), before + 1);
    EXPECT_EQ(verdictOf(requestFor(page.content.toStdString(), 250)), PageJudge::Verdict::AsPage);
    EXPECT_EQ(judge.readersStarted(), before + 2);
    EXPECT_FALSE(judge.isJudging());
}

// What a reader answers of the page and of its text, and what the page view is told: a page past
// a bound is tried as its text; what cannot be shown either way is refused; a page the reader
// could not judge (it crashed twice, or its request was refused) shows no page.
TEST_F(PageJudgeTest, APagePastTheBoundsIsTriedAsItsTextAndRefusedWhenThatIsPastThemToo)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        PageJudge::Verdict verdict;
        int readers;
    };
    const Case cases[] = {
        {"cleared as a page", {"V page 10 4 2"}, PageJudge::Verdict::AsPage, 1},
        {"laid out as its text by the layout's own count", {"V text 10 4 2"}, PageJudge::Verdict::AsPage, 1},
        {"nothing to show", {"V nothing 10 0 0"}, PageJudge::Verdict::Refused, 1},
        {"past the layout's bound, its text cleared", {"O layout", "V text 10 4 2"}, PageJudge::Verdict::AsPlainText, 2},
        {"past the drawing's bound, its text cleared", {"O drawing", "V text 10 4 2"}, PageJudge::Verdict::AsPlainText, 2},
        {"past the bounds as a page and as text", {"O layout", "O drawing"}, PageJudge::Verdict::Refused, 2},
        {"a reader that crashes", {"garbled"}, PageJudge::Verdict::Refused, 2},
        {"a request the reader cannot read", {"X unreadable request"}, PageJudge::Verdict::NotJudged, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.filePath("starts"));
        PageJudge::shared().forgetVerdictsForTests();
        PageJudge::setProgramForTests(fakePageReader(folder, c.answers));
        const int before = PageJudge::shared().readersStarted();
        const PageDocument::Request page = requestFor(std::string("<p>") + c.name + "</p>");
        EXPECT_EQ(verdictOf(page), c.verdict);
        EXPECT_EQ(PageJudge::shared().readersStarted(), before + c.readers);
        // A verdict the readers gave is kept: the page asked again starts none. One they did not
        // give is asked again.
        const bool kept = c.verdict != PageJudge::Verdict::NotJudged && std::string(c.name) != "a reader that crashes";
        EXPECT_EQ(verdictOf(page), c.verdict);
        EXPECT_EQ(PageJudge::shared().readersStarted(), before + c.readers + (kept ? 0 : c.readers));
    }
}

// A reader that says nothing is killed at the bound of time; nothing is kept, so the next ask
// starts a reader again. A judgement cancelled kills its reader at once, and the verdict never
// comes.
TEST_F(PageJudgeTest, AReaderPastItsTimeIsKilledAndACancelledOneToo)
{
    PageJudge::setProgramForTests(fakePageReader(folder, {""}));
    PageJudge::setBoundsForTests({}, 300ms);
    PageJudge& judge = PageJudge::shared();
    const PageDocument::Request page = requestFor("<p>a page</p>");
    const int before = judge.readersStarted();
    EXPECT_EQ(verdictOf(page), PageJudge::Verdict::NotJudged);
    EXPECT_EQ(verdictOf(page), PageJudge::Verdict::NotJudged);
    EXPECT_EQ(judge.readersStarted(), before + 2);

    PageJudge::setBoundsForTests({}, 600000ms);
    bool answered = false;
    const quint64 ticket = judge.judge(page, kScreen, 1, [&](PageJudge::Verdict) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return judge.readerProcessId() != 0; }, kVerdictWaitMs));
    const QString process = "/proc/" + QString::number(judge.readerProcessId());
    ASSERT_TRUE(QFileInfo::exists(process));
    judge.cancel(ticket);
    EXPECT_FALSE(judge.isJudging());
    // Killed, and collected: the process is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(process); }, kVerdictWaitMs));
    EXPECT_FALSE(answered);
}

// The reader kept ahead waits for its page and judges it; the next one starts only once the last
// has ended, so there is never a second reader process beside one at work or being killed.
TEST_F(PageJudgeTest, TheReaderKeptAheadJudgesTheNextPageAndIsNeverASecondProcess)
{
    PageJudge::setProgramForTests(fakePageReader(folder, {"V page 10 4 2", ""}));
    PageJudge::setBoundsForTests({}, 600000ms);
    PageJudge& judge = PageJudge::shared();
    const int before = judge.readersStarted();
    judge.keepSpareReader(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return judge.spareReaderProcessId() != 0; }, kVerdictWaitMs));
    const qint64 first = judge.spareReaderProcessId();
    EXPECT_EQ(judge.readersStarted(), before + 1);
    EXPECT_FALSE(judge.isJudging());

    // The page goes to the reader that waits: no process is started for it.
    std::optional<PageJudge::Verdict> verdict;
    judge.judge(requestFor("<p>a page</p>"), kScreen, 1, [&](PageJudge::Verdict given) { verdict = given; });
    EXPECT_EQ(judge.readerProcessId(), first);
    EXPECT_EQ(judge.spareReaderProcessId(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return verdict.has_value(); }, kVerdictWaitMs));
    EXPECT_EQ(verdict, PageJudge::Verdict::AsPage);
    EXPECT_EQ(judge.readersStarted(), before + 1);

    // The next one comes once that reader has ended, and takes the next page, which its reader
    // holds until the judgement is cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return judge.spareReaderProcessId() != 0; }, kVerdictWaitMs));
    const qint64 second = judge.spareReaderProcessId();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists("/proc/" + QString::number(first)));
    EXPECT_EQ(judge.readersStarted(), before + 2);
    bool answered = false;
    const quint64 ticket = judge.judge(requestFor("<p>another page</p>"), kScreen, 1, [&](PageJudge::Verdict) { answered = true; });
    EXPECT_EQ(judge.readerProcessId(), second);
    const QString secondProcess = "/proc/" + QString::number(second);
    ASSERT_TRUE(QFileInfo::exists(secondProcess));
    judge.cancel(ticket);
    EXPECT_EQ(judge.spareReaderProcessId(), 0);
    // No spare while the killed reader may still be alive: once one is up, the killed one is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (judge.spareReaderProcessId() == 0) {
            return false;
        }
        EXPECT_FALSE(QFileInfo::exists(secondProcess));
        return true;
    }, kVerdictWaitMs));
    EXPECT_FALSE(answered);
    EXPECT_EQ(judge.readersStarted(), before + 3);

    // Turned off, the reader that waits is ended.
    const QString third = "/proc/" + QString::number(judge.spareReaderProcessId());
    judge.keepSpareReader(false);
    EXPECT_EQ(judge.spareReaderProcessId(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(third); }, kVerdictWaitMs));
}

// Whether the process is gone, or ended and not yet collected by whoever took it over.
bool hasEnded(qint64 processId)
{
    QFile stat("/proc/" + QString::number(processId) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

// Whether the process has started up and waits on its standard input.
bool isWaitingOnItsInput(qint64 processId)
{
    QFile call("/proc/" + QString::number(processId) + "/syscall");
    return call.open(QIODevice::ReadOnly) && call.readAll().startsWith(QByteArray::number(SYS_read) + " 0x0 ");
}

// The soft ceiling a process runs under, as /proc tells it ("unlimited" when there is none).
QByteArray ceilingOf(qint64 processId, const QByteArray& name)
{
    QFile limits("/proc/" + QString::number(processId) + "/limits");
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').value(0);
    return {};
}

// Has the app's judge keep a reader ahead and waits until it has started up and waits for its
// page: its process id, or 0 when it did not come.
qint64 readerKeptAhead()
{
    if (PageJudge::programPath().isEmpty())
        return 0;
    PageJudge& judge = PageJudge::shared();
    judge.keepSpareReader(true);
    if (!QTest::qWaitFor([&] { return judge.spareReaderProcessId() != 0; }, kVerdictWaitMs))
        return 0;
    const qint64 reader = judge.spareReaderProcessId();
    return QTest::qWaitFor([&] { return isWaitingOnItsInput(reader); }, kVerdictWaitMs) ? reader : 0;
}

// The reader the app keeps ahead runs under its ceilings of processor time and, outside the
// address sanitizer (which reserves terabytes up front), of memory, before any page reaches it.
TEST_F(PageJudgeTest, TheReaderKeptAheadRunsUnderCeilingsOfProcessorTimeAndMemory)
{
    const qint64 reader = readerKeptAhead();
    ASSERT_NE(reader, 0);
    const QByteArray processorSeconds = ceilingOf(reader, "Max cpu time");
    ASSERT_FALSE(processorSeconds.isEmpty());
    EXPECT_NE(processorSeconds, "unlimited");
    EXPECT_LE(processorSeconds.toLongLong(), 60);
    if (!ReaderProcessLimits::kUnderAddressSanitizer) {
        EXPECT_EQ(ceilingOf(reader, "Max address space").toULongLong(), ReaderProcessLimits::kAddressSpaceBytes);
    }
}

// The reader the app keeps ahead is told the app's font, on which it readies its text engine
// while it waits for its page; what is not a font is not taken for one.
TEST_F(PageJudgeTest, TheReaderKeptAheadIsToldTheAppsFont)
{
    const qint64 reader = readerKeptAhead();
    ASSERT_NE(reader, 0);
    QFile commandLine("/proc/" + QString::number(reader) + "/cmdline");
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    const qsizetype at = arguments.indexOf(QByteArray(PageReaderProtocol::kFontArgument));
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 1, arguments.size());
    const std::optional<QFont> font = PageReaderRequest::decodedFont(QByteArray::fromBase64(arguments[at + 1]));
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(*font, QApplication::font());
    EXPECT_EQ(font->families(), QApplication::font().families());
    EXPECT_EQ(font->pixelSize(), QApplication::font().pixelSize());
    EXPECT_FALSE(PageReaderRequest::decodedFont("not a font").has_value());
}

// A reader waiting for its page (as the one kept ahead does) ends with the process that started
// it, however that one ends: killed, it leaves no reader behind, though the reader's input is
// still open (the app's end closes its end of the pipe, but not one another process holds).
TEST_F(PageJudgeTest, AReaderWaitingForItsPageEndsWithTheProcessThatStartedIt)
{
    const QString reader = PageJudge::programPath();
    ASSERT_FALSE(reader.isEmpty());
    // Its input a pipe this test holds open, so the reader sees no end of it.
    const QString input = folder.filePath("input");
    ASSERT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    const int heldOpen = ::open(QFile::encodeName(input).constData(), O_RDWR);
    ASSERT_GE(heldOpen, 0);
    QProcess starter;
    starter.start("/bin/sh", {"-c", "\"$0\" < \"$1\" & echo $!; wait", reader, input});
    ASSERT_TRUE(starter.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return starter.canReadLine(); }, kVerdictWaitMs));
    const qint64 readerId = starter.readLine().trimmed().toLongLong();
    ASSERT_GT(readerId, 0);
    // Once it waits on its input it has started up (and asked to end with its parent).
    ASSERT_TRUE(QTest::qWaitFor([&] { return isWaitingOnItsInput(readerId); }, kVerdictWaitMs));
    starter.kill();
    ASSERT_TRUE(starter.waitForFinished());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(readerId); }, kVerdictWaitMs));
    if (!hasEnded(readerId))
        ::kill(pid_t(readerId), SIGKILL);
    ::close(heldOpen);
}

// The request the reader reads is the page the view lays out: what it was given, read back.
TEST_F(PageJudgeTest, TheReadersRequestReadsBackAsThePageItWasMadeOf)
{
    PageReaderRequest request;
    request.page = requestFor("<p style=\"font-family:serif\">words</p>");
    request.page.defaultStyleSheet = "p { margin: 4px }";
    request.page.baseURL = QUrl("http://pages.example/about/");
    request.page.ink = QColor(210, 210, 210);
    request.page.pictures.insert(QUrl("http://pages.example/a.png"), QImage(1280, 320, QImage::Format_RGB32));
    request.page.pictures.insert(QUrl("http://pages.example/b.png"), QImage());
    request.screen = QSize(320, 480);
    request.pixelRatio = 2;
    request.bounds = {2000ms, 150ms, 2000ms};
    const QByteArray bytes = request.encoded();
    const std::optional<PageReaderRequest> read = PageReaderRequest::decoded(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->page.content, request.page.content);
    EXPECT_EQ(read->page.font, request.page.font);
    EXPECT_EQ(read->page.font.families(), request.page.font.families());
    EXPECT_EQ(read->page.width, request.page.width);
    EXPECT_EQ(read->page.defaultStyleSheet, request.page.defaultStyleSheet);
    EXPECT_EQ(read->page.baseURL, request.page.baseURL);
    EXPECT_EQ(read->page.ink, request.page.ink);
    // Pictures come as stand-ins of the size they show at.
    EXPECT_EQ(read->page.pictures.value(QUrl("http://pages.example/a.png")).size(), QSize(640, 160));
    EXPECT_TRUE(read->page.pictures.value(QUrl("http://pages.example/b.png")).isNull());
    EXPECT_EQ(read->screen, request.screen);
    EXPECT_EQ(read->bounds.layout, request.bounds.layout);
    EXPECT_EQ(read->bounds.screenDrawing, request.bounds.screenDrawing);
    EXPECT_EQ(read->bounds.wholeDrawing, request.bounds.wholeDrawing);
    // The same request is the same bytes, whatever order its pictures were known in.
    EXPECT_EQ(PageReaderRequest::digestOf(bytes), PageReaderRequest::digestOf(request.encoded()));
    // Bytes cut short, or with more after the end, are no request.
    EXPECT_FALSE(PageReaderRequest::decoded(bytes.left(bytes.size() - 3)).has_value());
    EXPECT_FALSE(PageReaderRequest::decoded(bytes + "x").has_value());
}

}  // namespace
