#include "PageWorker.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long the app's exit lets a thread that has done its work end (its fonts and the rest of
// what Qt keeps per thread are let go as it ends).
constexpr unsigned long kEndingBoundMs = 2000;

enum class Stage { AtWork, Waiting, Keeping, Ending };

std::atomic<bool> g_exiting{false};

// Held by the job at work: the jobs of every page worker run one at a time, so pages visited in
// quick turns never have the text engine at work on several threads at once (a job abandoned
// still runs to its end, and the next one waits for it).
std::mutex& jobGate()
{
    static std::mutex gate;
    return gate;
}

// Parks a thread that was keeping what it made, woken as the app ends: Qt is being taken down,
// and what a thread does as it ends (letting its fonts go) would race with that.
void parkIfExiting()
{
    while (g_exiting)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

struct PageWorker::Run {
    std::atomic<bool> abandoned{false};
    std::atomic<Stage> stage{Stage::AtWork};
    // Set once what the job made for the main thread has been destroyed.
    std::mutex mutex;
    std::condition_variable released;
    bool made = true;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            made = false;
        }
        released.notify_all();
    }
    void waitForRelease()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return !made; });
    }

    // A thread started ahead: the job handed to it, or none once it is abandoned.
    std::optional<Work> job;
    std::condition_variable handed;

    void hand(Work work)
    {
        {
            std::lock_guard lock(mutex);
            job = std::move(work);
        }
        handed.notify_all();
    }
    void abandonWaiting()
    {
        {
            std::lock_guard lock(mutex);
            abandoned = true;
        }
        handed.notify_all();
    }
    std::optional<Work> waitForJob()
    {
        std::unique_lock lock(mutex);
        handed.wait(lock, [this] { return job || abandoned; });
        return std::exchange(job, std::nullopt);
    }
};

namespace {

struct JobThread {
    QPointer<QThread> thread;
    std::shared_ptr<PageWorker::Run> run;
};

// Every thread started for a job and not yet deleted (each deletes itself once finished).
std::vector<JobThread>& jobThreads()
{
    static std::vector<JobThread> threads;
    return threads;
}

void forgetDeletedThreads()
{
    auto& threads = jobThreads();
    threads.erase(std::remove_if(threads.begin(), threads.end(), [](const JobThread& job) { return !job.thread; }),
                  threads.end());
}

}  // namespace

PageWorker::PageWorker(QObject* parent) : QObject(parent), m_control(std::make_shared<Control>(Control{this})) {}

PageWorker::~PageWorker()
{
    abandon();
}

void PageWorker::run(Work work)
{
    m_waiting = std::move(work);
    startNext();
}

void PageWorker::abandon()
{
    m_waiting.reset();
    if (m_current)
        m_current->abandoned = true;
    letPreparedGo();
}

void PageWorker::letPreparedGo()
{
    if (m_prepared)
        std::exchange(m_prepared, nullptr)->abandonWaiting();
}

int PageWorker::threadsRunning()
{
    forgetDeletedThreads();
    const auto& threads = jobThreads();
    return int(std::count_if(threads.begin(), threads.end(), [](const JobThread& job) { return !job.thread->isFinished(); }));
}

bool PageWorker::letGoForExit()
{
    g_exiting = true;
    forgetDeletedThreads();
    for (const JobThread& job : jobThreads()) {
        if (job.thread->isFinished())
            continue;
        switch (job.run->stage.load()) {
        case Stage::AtWork:
            return false;
        case Stage::Waiting:
        case Stage::Keeping:
            break;
        case Stage::Ending:
            if (!job.thread->wait(kEndingBoundMs))
                return false;
            break;
        }
    }
    return true;
}

// What a job's thread does with its job: runs it (one job of all workers at a time), hands its
// result to the main thread and keeps what it made there until that is destroyed.
void PageWorker::doJob(const std::shared_ptr<Run>& run, const std::weak_ptr<Control>& control, Work work)
{
    Work job = std::move(work);
    Result result;
    {
        std::lock_guard gate(jobGate());
        try {
            if (!run->abandoned)
                result = job();
        } catch (const std::exception& e) {
            Log::error("PageWorker: a job ended with an exception: %s", e.what());
        }
    }
    job = nullptr;
    QObject* made = nullptr;
    if (run->abandoned || !result.deliver) {
        // A result dropped here goes with what it holds, on the thread that made it.
        result = {};
    } else if ((made = result.madeObject)) {
        QObject::connect(made, &QObject::destroyed, [run] { run->release(); });
        made->moveToThread(QCoreApplication::instance()->thread());
    }
    // The result, if any, and the end of the job (the next one may start) on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run, control, deliver = std::move(result.deliver)] {
            if (!run->abandoned && deliver)
                deliver();
            if (const auto alive = control.lock())
                alive->worker->ended(run);
        },
        Qt::QueuedConnection);
    if (made) {
        run->stage = Stage::Keeping;
        run->waitForRelease();
        parkIfExiting();
    }
    run->stage = Stage::Ending;
}

void PageWorker::startNext()
{
    if (m_current || !m_waiting)
        return;
    if (m_prepared) {
        m_current = std::exchange(m_prepared, nullptr);
        m_current->hand(std::move(*m_waiting));
        m_waiting.reset();
        return;
    }
    auto run = std::make_shared<Run>();
    m_current = run;
    startThread(run, [run, control = std::weak_ptr<Control>(m_control), work = std::move(*m_waiting)]() mutable {
        doJob(run, control, std::move(work));
    });
    m_waiting.reset();
}

void PageWorker::prepare(std::function<void()> warmUp)
{
    if (m_prepared)
        return;
    auto run = std::make_shared<Run>();
    m_prepared = run;
    startThread(run, [run, control = std::weak_ptr<Control>(m_control), warmUp = std::move(warmUp)]() mutable {
        {
            // One thread of all workers at work at a time, warming up or not.
            std::lock_guard gate(jobGate());
            try {
                if (!run->abandoned)
                    warmUp();
            } catch (const std::exception& e) {
                Log::error("PageWorker: a warm-up ended with an exception: %s", e.what());
            }
        }
        warmUp = nullptr;
        run->stage = Stage::Waiting;
        std::optional<Work> work = run->waitForJob();
        if (!work) {
            parkIfExiting();
            run->stage = Stage::Ending;
            return;
        }
        run->stage = Stage::AtWork;
        doJob(run, control, std::move(*work));
    });
}

void PageWorker::startThread(const std::shared_ptr<Run>& run, std::function<void()> body)
{
    QThread* thread = QThread::create(std::move(body));
    thread->setObjectName(kThreadName);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    jobThreads().push_back({thread, run});
    thread->start();
}

void PageWorker::ended(const std::shared_ptr<Run>& run)
{
    if (m_current != run)
        return;
    m_current.reset();
    startNext();
}
