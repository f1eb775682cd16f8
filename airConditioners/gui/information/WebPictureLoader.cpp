/*
 * Each load() files its callback under a fresh ticket, then either queues the address for the
 * worker threads or answers at once with a null image. A worker downloads and decodes, then posts
 * the picture to the main queue, where deliver() looks up the ticket and runs the callback.
 * Callbacks therefore stay on the main thread and need no lock; the mutex guards the job queue
 * alone. Posted answers hold the callback map weakly, so one that runs after the loader is gone
 * does nothing.
 */
#include "WebPictureLoader.h"

#include "kit/WorkThreads.h"
#include "shell/PictureLoader.h"

#include "network/PageDownload.h"
#include "util/MainQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long long> g_fetchBoundForTestsMs{0};

// Read anew for each fetch, so a changed bound also reaches loaders already made: 50 gives 50 ms,
// 0 gives the usual 8 s.
std::chrono::milliseconds fetchBound()
{
    const long long forTests = g_fetchBoundForTestsMs.load();
    return forTests > 0 ? std::chrono::milliseconds(forTests) : std::chrono::milliseconds(WebPictureLoader::kFetchBound);
}

}  // namespace

// The answers the page waits for, on the main thread.
struct WebPictureLoader::Waiting {
    std::map<std::uint64_t, Done> answers;
};

// The loader's own queue of fetches and the threads that work it. A fetch waits on the host
// only until the loader stops it, so the threads join at once.
struct WebPictureLoader::Fetches {
    struct Job {
        std::uint64_t ticket = 0;
        std::string address;
    };

    Fetches(const QSize& bound, std::weak_ptr<Waiting> waiting) : bound(bound), waiting(std::move(waiting))
    {
        for (int i = 0; i < kFetchThreads; ++i)
            threads.emplace_back([this](std::stop_token stop) { run(stop); });
    }

    ~Fetches()
    {
        {
            // Emptied before the stop requests: a stopped wait still returns true while jobs
            // remain, and a thread would take another one.
            std::lock_guard lock(mutex);
            jobs.clear();
        }
        // Every thread is told first, so their fetches end together; then each is joined.
        for (std::jthread& thread : threads)
            thread.request_stop();
        for (std::jthread& thread : threads)
            thread.join();
    }

    void push(Job job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void run(std::stop_token stop)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // False comes back only when a stop is requested and the queue is empty.
                if (!wake.wait(lock, stop, [this] { return !jobs.empty(); }))
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            WorkThreads::note(kFetchWork);
            QImage picture;
            const auto page = PageDownload::get(job.address, {fetchBound(), kMostPictureBytes}, stop);
            if (stop.stop_requested())
                return;
            if (page.ok()) {
                const auto decoded = PictureLoader::decode(QByteArray::fromStdString(page.body), bound);
                if (decoded.ok())
                    picture = decoded.image;
            }
            // Captures the weak pointer and the ticket, not this, because the task may run after
            // Fetches is destroyed.
            MainQueue::async([waiting = waiting, ticket = job.ticket, picture] {
                if (const auto alive = waiting.lock())
                    deliver(*alive, ticket, picture);
            });
        }
    }

    static void deliver(Waiting& waiting, std::uint64_t ticket, const QImage& picture)
    {
        const auto found = waiting.answers.find(ticket);
        if (found == waiting.answers.end())
            return;
        // Taken out of the map before it runs, so a ticket is answered at most once and the
        // callback may itself call load().
        const Done done = std::move(found->second);
        waiting.answers.erase(found);
        if (done)
            done(picture);
    }

    const QSize bound;
    const std::weak_ptr<Waiting> waiting;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<Job> jobs;
    // Last, so that they end before what they use.
    std::vector<std::jthread> threads;
};

// A size counts as empty when either side is zero or less, so 300 x 0 becomes 640 x 640.
WebPictureLoader::WebPictureLoader(const QSize& shownPixels)
    : m_bound(shownPixels.isEmpty() ? QSize(kShownSide, kShownSide) : shownPixels), m_waiting(std::make_shared<Waiting>())
{
}

// Defined here, where both nested types are complete. Members go in reverse order: the threads are
// joined first, then the callbacks are released.
WebPictureLoader::~WebPictureLoader() = default;

void WebPictureLoader::setFetchBoundForTests(std::chrono::milliseconds bound)
{
    g_fetchBoundForTestsMs = bound.count() > 0 ? bound.count() : 0;
}

void WebPictureLoader::load(const QUrl& address, Done done)
{
    const std::uint64_t ticket = ++m_nextTicket;
    m_waiting->answers.emplace(ticket, std::move(done));
    const std::string text = address.toString(QUrl::FullyEncoded).toStdString();
    // Past the cap, and for an address the download would refuse, nothing is fetched.
    if (m_fetched >= kMostPictures || !PageDownload::isUsableAddress(text)) {
        answer(ticket, QImage());
        return;
    }
    // Never lowered, so a failed fetch keeps its place in the cap, while a refused address takes
    // none.
    ++m_fetched;
    if (!m_fetches)
        m_fetches = std::make_unique<Fetches>(m_bound, m_waiting);
    m_fetches->push({ticket, text});
}

void WebPictureLoader::answer(std::uint64_t ticket, const QImage& picture)
{
    MainQueue::async([waiting = std::weak_ptr<Waiting>(m_waiting), ticket, picture] {
        if (const auto alive = waiting.lock())
            Fetches::deliver(*alive, ticket, picture);
    });
}
