// norvo-air-page-reader: judges one outside page before the app lays it out (see
// PageReaderProtocol.h). It lays the page out exactly as the page view would, then draws all of
// it, screen after screen, on a thread whose fonts are as cold as the screen thread's may be, and
// tells whether each step stayed within its bound of processor time. A page that makes the text
// engine spin, or whose fonts take the engine seconds to find, costs this process, never the
// app: past a bound the answer is written at once and the process ends with the work undone.
#include "PageDocument.h"
#include "PageReaderProtocol.h"
#include "PageReaderRequest.h"
#include "ReaderProcessLimits.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Milliseconds = std::chrono::milliseconds;

// How often the processor time of the step at work is looked at.
constexpr Milliseconds kWatchInterval{5};

void answer(const QByteArray& line)
{
    const QByteArray whole = QByteArray(PageReaderProtocol::kGreeting) + line + '\n';
    std::fwrite(whole.constData(), 1, size_t(whole.size()), stdout);
    std::fflush(stdout);
}

// Ends the process with the answer written, without taking down what a thread still at work
// holds (the page's document, its fonts).
[[noreturn]] void endWith(const QByteArray& line)
{
    answer(line);
    std::_Exit(0);
}

// A request holds the page's text as UTF-16, with room for its style sheet and pictures.
constexpr long long kMaxRequestBytes = 2 * PageReaderProtocol::kMaxContentBytes + 1024 * 1024;

Milliseconds processorTimeOf(clockid_t clock)
{
    timespec spent{};
    if (clock_gettime(clock, &spent) != 0)
        return Milliseconds(0);
    return Milliseconds(spent.tv_sec * 1000 + spent.tv_nsec / 1000000);
}

// One step of the judgement on a thread of its own, watched from the main thread. The thread is
// started while the reader waits for its page: it first does with the common letters of the
// app's font what its step does with a page, as the app's threads have long done with the app's
// own texts, then waits for its work. Only the work's processor time is counted. The thread
// stays once its work is done (what it made is drawn with the fonts it loaded, as the app's page
// thread keeps them), until the process ends.
class Step {
public:
    explicit Step(std::function<void()> warmUp)
        : m_thread([this, warmUp = std::move(warmUp)] {
            std::function<void()> work;
            warmUp();
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return bool(m_work); });
                work = std::move(m_work);
                m_before = processorTimeOf(CLOCK_THREAD_CPUTIME_ID);
                m_started = true;
            }
            work();
            {
                std::lock_guard lock(m_mutex);
                m_spent = processorTimeOf(CLOCK_THREAD_CPUTIME_ID) - m_before;
                m_done = true;
            }
            m_changed.notify_all();
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [] { return false; });
        })
    {
        m_handle = m_thread.native_handle();
        m_thread.detach();
    }

    // Hands the thread its work (once), when it is done with its warm-up.
    void run(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            m_work = std::move(work);
        }
        m_changed.notify_all();
    }

    // Waits until the work is done, or its processor time passed the bound (false).
    bool finishedWithin(Milliseconds bound)
    {
        clockid_t clock{};
        const bool clockKnown = pthread_getcpuclockid(m_handle, &clock) == 0;
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (clockKnown && m_started && processorTimeOf(clock) - m_before > bound)
                return false;
            m_changed.wait_for(lock, kWatchInterval);
        }
        return m_spent <= bound;
    }
    Milliseconds spent() const { return m_spent; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    bool m_started = false;
    Milliseconds m_before{0};
    bool m_done = false;
    Milliseconds m_spent{0};
    std::thread m_thread;
    pthread_t m_handle{};
};

// The app's own font, as the app names it when it starts the reader; the reader's without it.
QFont appFont(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(PageReaderProtocol::kFontArgument);
    if (at < 0 || at + 1 >= arguments.size())
        return QGuiApplication::font();
    const std::optional<QFont> font = PageReaderRequest::decodedFont(QByteArray::fromBase64(arguments[at + 1].toLatin1()));
    return font ? *font : QGuiApplication::font();
}

// The warm-up page as the layout step's thread lays it out, for the drawing step's thread to
// draw: a page is drawn with the fonts of the thread that laid it out. The page's own layout
// waits until that drawing is done, so the two threads never use those fonts at once.
class WarmUp {
public:
    explicit WarmUp(PageDocument::Request sample) : m_sample(std::move(sample)) {}

    void layOut()
    {
        std::unique_ptr<PageDocument> page = PageDocument::layOut(m_sample);
        {
            std::lock_guard lock(m_mutex);
            m_page = std::move(page);
        }
        m_changed.notify_all();
    }

    void draw()
    {
        const PageDocument* page = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_page != nullptr; });
            page = m_page.get();
        }
        const QSizeF size = page->documentLayout()->documentSize();
        QImage picture(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        page->draw(painter, QRectF(QPointF(0, 0), size), QGuiApplication::palette());
        painter.end();
        {
            std::lock_guard lock(m_mutex);
            m_drawn = true;
        }
        m_changed.notify_all();
    }

    void waitUntilDrawn()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_drawn; });
    }

private:
    const PageDocument::Request m_sample;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<PageDocument> m_page;
    bool m_drawn = false;
};

std::chrono::nanoseconds threadProcessorTime()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// Draws all of the page, screen after screen, as the page view draws it, and returns the longest
// one screen can hold a thread as cold as this one was. A first pass draws every screen once:
// when all of it together stays within the bound of one screen, no screen can cost more. Past
// it, every screen is drawn again, and what counts is what every screen's first drawing cost
// more than its second (the fonts looked for and the glyphs drawn first there, which a jump to
// any screen may ask for at once), and the dearest second drawing.
std::chrono::nanoseconds drawAll(const PageDocument& page, const PageReaderRequest& request)
{
    // What a first drawing may cost more than a second without having looked for anything.
    constexpr std::chrono::microseconds kNoise{250};
    const QSize screen = request.screen;
    QImage picture(QSize(int(std::ceil(screen.width() * request.pixelRatio)), int(std::ceil(screen.height() * request.pixelRatio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(request.pixelRatio);
    const QSizeF size = page.documentLayout()->documentSize();
    const QPalette palette = QGuiApplication::palette();
    std::vector<QPointF> screens;
    for (qreal top = 0; top < size.height(); top += screen.height()) {
        for (qreal left = 0; left < size.width(); left += screen.width())
            screens.emplace_back(left, top);
    }
    auto drawScreen = [&](QPointF corner) {
        const auto before = threadProcessorTime();
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(-corner);
        page.draw(painter, QRectF(corner, QSizeF(screen)), palette);
        painter.end();
        return threadProcessorTime() - before;
    };
    std::vector<std::chrono::nanoseconds> firstDrawing;
    std::chrono::nanoseconds wholeFirstPass{0};
    for (const QPointF& corner : screens) {
        firstDrawing.push_back(drawScreen(corner));
        wholeFirstPass += firstDrawing.back();
    }
    if (wholeFirstPass <= request.bounds.screenDrawing)
        return wholeFirstPass;
    std::chrono::nanoseconds firstDrawings{0};
    std::chrono::nanoseconds dearestScreen{0};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto warm = drawScreen(screens[i]);
        if (firstDrawing[i] - warm > kNoise)
            firstDrawings += firstDrawing[i] - warm;
        dearestScreen = std::max(dearestScreen, warm);
    }
    return firstDrawings + dearestScreen;
}

const char* nameOf(PageDocument::Shown shown)
{
    switch (shown) {
    case PageDocument::Shown::Page: return "page";
    case PageDocument::Shown::PlainText: return "text";
    case PageDocument::Shown::Nothing: return "nothing";
    }
    return "nothing";
}

}  // namespace

int main(int argc, char** argv)
{
    // The reader ends with the app, however the app ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    ReaderProcessLimits::apply(30);
    // No window is ever shown; the fonts are the system's, as the app's are.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Started ahead of its page, the reader learns the system's fonts while it waits for it, and
    // its two steps' threads warm up on the app's font. What each thread finds for a page's other
    // fonts and scripts stays its own, as cold as the page view's thread may be.
    QFontDatabase::families();
    PageDocument::Request like;
    like.font = appFont(QGuiApplication::arguments());
    auto* warmUp = new WarmUp(PageDocument::warmUp(like));
    std::unique_ptr<PageDocument> page;
    // The steps' threads stay until the process ends: neither they nor what they made are ever
    // taken down.
    Step* layout = new Step([warmUp] { warmUp->layOut(); });
    Step* drawing = new Step([warmUp] { warmUp->draw(); });

    const std::optional<PageReaderRequest> read = PageReaderRequest::decoded(ReaderProcessLimits::readStandardInput(kMaxRequestBytes));
    if (!read)
        endWith("X unreadable request");
    const PageReaderRequest& request = *read;
    // The last word on processor time: the steps' bounds, with room for starting up.
    const auto steps = request.bounds.layout + request.bounds.wholeDrawing;
    ReaderProcessLimits::apply(rlim_t(std::chrono::duration_cast<std::chrono::seconds>(steps).count()) + 10);

    warmUp->waitUntilDrawn();
    layout->run([&] { page = PageDocument::layOut(request.page); });
    if (!layout->finishedWithin(request.bounds.layout))
        endWith("O layout");
    const PageDocument::Shown shown = page->shown();
    Milliseconds longestScreen{0};
    Milliseconds wholeDrawing{0};
    if (shown != PageDocument::Shown::Nothing) {
        std::chrono::nanoseconds screen{0};
        drawing->run([&] { screen = drawAll(*page, request); });
        if (!drawing->finishedWithin(request.bounds.wholeDrawing))
            endWith("O drawing");
        longestScreen = std::chrono::duration_cast<Milliseconds>(screen);
        wholeDrawing = drawing->spent();
        if (screen > request.bounds.screenDrawing)
            endWith("O screen");
    }
    endWith(QByteArray("V ") + nameOf(shown) + ' ' + QByteArray::number(qint64(layout->spent().count())) + ' ' +
            QByteArray::number(qint64(wholeDrawing.count())) + ' ' + QByteArray::number(qint64(longestScreen.count())));
}
