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

// One step of the judgement on a thread of its own, watched from the main thread. The thread
// stays once its work is done (what it made is drawn with the fonts it loaded, as the app's page
// thread keeps them), until the process ends.
class Step {
public:
    explicit Step(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
            work();
            {
                std::lock_guard lock(m_mutex);
                m_spent = processorTimeOf(CLOCK_THREAD_CPUTIME_ID);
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

    // Waits until the work is done, or its processor time passed the bound (false).
    bool finishedWithin(Milliseconds bound)
    {
        clockid_t clock{};
        const bool clockKnown = pthread_getcpuclockid(m_handle, &clock) == 0;
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (clockKnown && processorTimeOf(clock) > bound)
                return false;
            m_changed.wait_for(lock, kWatchInterval);
        }
        return m_spent <= bound;
    }
    Milliseconds spent() const { return m_spent; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    Milliseconds m_spent{0};
    std::thread m_thread;
    pthread_t m_handle{};
};

std::chrono::nanoseconds threadProcessorTime()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// Draws all of the page, screen after screen, as the page view draws it, each screen twice, and
// returns the longest one screen can hold a thread as cold as this one was: what every screen's
// first drawing cost more than its second (the fonts looked for and the glyphs drawn first
// there, which a jump to any screen may ask for at once), and the dearest second drawing.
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
    auto drawScreen = [&](qreal left, qreal top) {
        const auto before = threadProcessorTime();
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(-left, -top);
        page.draw(painter, QRectF(left, top, screen.width(), screen.height()), palette);
        painter.end();
        return threadProcessorTime() - before;
    };
    std::chrono::nanoseconds firstDrawings{0};
    std::chrono::nanoseconds dearestScreen{0};
    for (qreal top = 0; top < size.height(); top += screen.height()) {
        for (qreal left = 0; left < size.width(); left += screen.width()) {
            const auto cold = drawScreen(left, top);
            const auto warm = drawScreen(left, top);
            if (cold - warm > kNoise)
                firstDrawings += cold - warm;
            dearestScreen = std::max(dearestScreen, warm);
        }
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
    // Started ahead of its page, the reader learns the system's fonts while it waits for it; what
    // each thread finds among them stays cold, as the page view's thread may be.
    QFontDatabase::families();

    const std::optional<PageReaderRequest> read = PageReaderRequest::decoded(ReaderProcessLimits::readStandardInput(kMaxRequestBytes));
    if (!read)
        endWith("X unreadable request");
    const PageReaderRequest& request = *read;
    // The last word on processor time: the steps' bounds, with room for starting up.
    const auto steps = request.bounds.layout + request.bounds.wholeDrawing;
    ReaderProcessLimits::apply(rlim_t(std::chrono::duration_cast<std::chrono::seconds>(steps).count()) + 10);

    // The steps' threads stay until the process ends: neither they nor what they made are ever
    // taken down.
    std::unique_ptr<PageDocument> page;
    Step* layout = new Step([&] { page = PageDocument::layOut(request.page); });
    if (!layout->finishedWithin(request.bounds.layout))
        endWith("O layout");
    const PageDocument::Shown shown = page->shown();
    Milliseconds longestScreen{0};
    Milliseconds wholeDrawing{0};
    if (shown != PageDocument::Shown::Nothing) {
        std::chrono::nanoseconds screen{0};
        Step* drawing = new Step([&] { screen = drawAll(*page, request); });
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
