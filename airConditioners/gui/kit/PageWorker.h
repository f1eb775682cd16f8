#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Runs a view's work on outside pages (reading a page, laying it out) on a thread of its own, one
// job at a time (and one at a time among all page workers): never on Qt's global pool, which the painting of large areas waits on, nor on
// the app's worker queue. A job asked for while one runs starts once that one has ended, and
// replaces a job still waiting to start. Abandoning (the page left, a new load, the view gone)
// drops the job waiting (and one whose thread still waits for another worker's job to end) and
// the result of the one under way: that one runs to its end on its
// thread (the work on a page is bounded before it starts) and is then let go. Nothing waits for
// it: neither the view, which may be destroyed meanwhile, nor the app's exit (letGoForExit()).
// A job's thread keeps what it made for the main thread company until it is destroyed: a text
// document laid out there is drawn with the fonts the thread loaded, which go with the thread.
// Main thread only.
class PageWorker : public QObject {
    Q_OBJECT
public:
    // What a job made for the main thread: deliver runs there unless the job was abandoned first.
    struct Result {
        std::function<void()> deliver;
        // An object that deliver owns and the job made: moved to the main thread with the
        // result, or destroyed on the job's thread with a result dropped there.
        QObject* madeObject = nullptr;
    };
    using Work = std::function<Result()>;
    // The name of the threads that run the jobs.
    static constexpr const char* kThreadName = "page work";

    explicit PageWorker(QObject* parent = nullptr);
    // Abandons the jobs; never waits for the one under way.
    ~PageWorker() override;
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    void run(Work work);
    // Starts the thread of the next job ahead: it runs warmUp (work on the app's own texts,
    // never on a page; one at a time with the jobs of all workers) and then waits for the job
    // run() hands it, which it runs as any job.
    // Abandoned or let go before one comes, it ends.
    void prepare(std::function<void()> warmUp);
    void letPreparedGo();
    void abandon();
    // A job, abandoned or not, still runs on this worker's thread.
    bool isRunning() const { return m_current != nullptr; }

    // Threads of all page workers still running: at work on a job (abandoned or not), keeping
    // what a job made, or ending.
    static int threadsRunning();
    // Called as the app ends, before Qt is taken down: true when that is safe, i.e. no thread is
    // at work any more (one still at work is never waited for: the process is to end without
    // the clean-up). Threads keeping what they made stay parked from now on.
    static bool letGoForExit();

    struct Run;

private:
    void startNext();
    void startThread(const std::shared_ptr<Run>& run, std::function<void()> body);
    struct Control;
    static void doJob(const std::shared_ptr<Run>& run, const std::weak_ptr<Control>& control, Work work);
    void ended(const std::shared_ptr<Run>& run);

    // What a job's end reaches on the main thread while the worker lives.
    struct Control {
        PageWorker* worker;
    };
    std::shared_ptr<Control> m_control;
    std::shared_ptr<Run> m_current;
    std::optional<Work> m_waiting;
    // A thread started ahead, waiting for the next job.
    std::shared_ptr<Run> m_prepared;
};
