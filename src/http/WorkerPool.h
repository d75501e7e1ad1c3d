#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace web {

// The threads that run web modules, apart from the socket threads so that an action never holds
// up reads, writes, accepts or time-outs. A few threads stand ready and serve a queue, which keeps
// short requests cheap; a request that has waited `starvation` for one of them (they are all
// inside long actions, such as payments) gets a thread of its own from the pool's watcher, so one
// slow route never makes the others wait for it. Threads beyond the standing ones end after
// `idleKeep` without work. Every thread is the pool's own and is joined by it.
class WorkerPool {
  public:
    using Clock = std::chrono::steady_clock;

    // Throws std::system_error when not even the watcher can be started.
    WorkerPool(std::size_t standing, std::size_t max, std::chrono::milliseconds starvation,
               std::chrono::milliseconds idleKeep);
    // Stops and joins, waiting for the tasks still running (see Abandon for a pool that must not
    // wait).
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the pool is stopping, or when it has no thread and none could be started.
    bool Submit(std::function<void()> task);

    // No new tasks; the threads end once the queue is empty. Waits up to `timeout` for them and
    // joins them; false (nothing joined yet) when a task is still running then.
    bool StopAndJoin(std::chrono::milliseconds timeout);

    // A pool whose task outlasted the stop of its server: it is kept, with its threads, until
    // they end; LiveServerThreads() and WaitForServerThreads() join it then. A process that ends
    // meanwhile does not wait for it.
    static void Abandon(std::unique_ptr<WorkerPool> pool);
    // Joins the abandoned pools whose threads have all ended.
    static void JoinAbandoned();

  private:
    struct Task {
        std::function<void()> run;
        Clock::time_point queued;
    };

    bool Spawn();  // under mutex_
    void Work(std::list<std::thread>::iterator self);
    void Watch();
    void JoinEnded();  // under mutex_
    bool Ended();

    const std::size_t standing_;
    const std::size_t max_;
    const std::chrono::milliseconds starvation_;
    const std::chrono::milliseconds idleKeep_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable watch_;
    std::condition_variable ended_;
    std::deque<Task> queue_;
    std::list<std::thread> threads_;         // the workers inside their loop
    std::vector<std::thread> endedThreads_;  // workers that left it, to be joined
    std::thread watcher_;
    std::size_t idle_ = 0;      // workers asleep, waiting for a task
    std::size_t spinning_ = 0;  // workers looking for a task a moment longer before they sleep
    std::atomic<std::size_t> queued_{0};  // queue_.size(), for the spinning workers
    bool watcherAsleep_ = false;          // the watcher waits for the queue to fill
    bool stopping_ = false;
};

// Starts `body` on a new thread counted in LiveServerThreads() until it returns. Throws
// std::system_error when the system has no thread to give.
std::thread StartServerThread(std::function<void()> body);

}  // namespace web
