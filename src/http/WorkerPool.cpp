#include "http/WorkerPool.h"

#include "http/HttpServerOptions.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace web {

namespace {

using std::chrono::milliseconds;

// How long a worker without a task looks for the next one before it sleeps.
constexpr std::chrono::microseconds kSpin(50);

std::atomic<std::size_t> gLiveServerThreads{0};

// Pools whose task outlasted the stop of their server. Never destroyed: a process that ends with
// such a task running does not wait for it.
struct Abandoned {
    std::mutex mutex;
    std::vector<std::unique_ptr<WorkerPool>> pools;
};

Abandoned& AbandonedPools() {
    static auto* abandoned = new Abandoned;
    return *abandoned;
}

}  // namespace

std::thread StartServerThread(std::function<void()> body) {
    ++gLiveServerThreads;
    try {
        return std::thread([body = std::move(body)]() mutable {
            {
                auto run = std::move(body);  // what it holds is released before the count drops
                run();
            }
            --gLiveServerThreads;
        });
    } catch (...) {
        --gLiveServerThreads;
        throw;
    }
}

WorkerPool::WorkerPool(std::size_t standing, std::size_t max, milliseconds starvation,
                       milliseconds idleKeep)
    : standing_(std::max<std::size_t>(standing, 1)),
      max_(std::max(max, standing_)),
      starvation_(std::max(starvation, milliseconds(1))),
      idleKeep_(idleKeep) {
    watcher_ = StartServerThread([this] { Watch(); });
}

WorkerPool::~WorkerPool() {
    StopAndJoin(milliseconds::max());
}

bool WorkerPool::Submit(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return false;
    }
    queue_.push_back({std::move(task), Clock::now()});
    queued_ = queue_.size();
    if (queue_.size() <= spinning_) {
        return true;  // a worker about to sleep takes it
    }
    if (idle_ > 0) {
        work_.notify_one();
    }
    if (queue_.size() <= idle_ + spinning_) {
        return true;
    }
    if (threads_.size() < standing_ && Spawn()) {
        return true;
    }
    if (threads_.empty()) {
        queue_.pop_back();  // not a single thread to run it
        queued_ = queue_.size();
        return false;
    }
    if (watcherAsleep_) {
        watch_.notify_one();  // otherwise it is timing the queue's oldest task already
    }
    return true;
}

bool WorkerPool::Spawn() {
    if (threads_.size() >= max_) {
        return false;
    }
    threads_.emplace_back();
    const auto self = std::prev(threads_.end());
    try {
        // The thread waits for the mutex, held here, before it looks at `self`.
        *self = StartServerThread([this, self] { Work(self); });
    } catch (const std::system_error&) {
        threads_.erase(self);
        return false;
    }
    return true;
}

void WorkerPool::Work(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            Task task = std::move(queue_.front());
            queue_.pop_front();
            queued_ = queue_.size();
            lock.unlock();
            task.run();
            task = {};
            lock.lock();
            continue;
        }
        if (stopping_) {
            break;
        }
        // Under a stream of short requests the next one comes within microseconds: a worker that
        // looks a moment longer (yielding the processor meanwhile) takes it without the two
        // context switches of a sleep and a wake-up.
        ++spinning_;
        lock.unlock();
        const auto spinUntil = Clock::now() + kSpin;
        while (queued_.load(std::memory_order_relaxed) == 0 && Clock::now() < spinUntil) {
            std::this_thread::yield();
        }
        lock.lock();
        --spinning_;
        if (!queue_.empty() || stopping_) {
            continue;
        }
        ++idle_;
        const bool woken =
            work_.wait_for(lock, idleKeep_, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!woken && threads_.size() > standing_) {
            break;
        }
    }
    // Handed over to be joined; this thread does not touch the pool again.
    endedThreads_.push_back(std::move(*self));
    threads_.erase(self);
    watch_.notify_one();
    ended_.notify_all();
}

// Gives a thread to every request that has waited too long for one, and joins the workers that
// ended.
void WorkerPool::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        JoinEnded();
        if (queue_.empty()) {
            watcherAsleep_ = true;
            watch_.wait(lock,
                        [&] { return stopping_ || !queue_.empty() || !endedThreads_.empty(); });
            watcherAsleep_ = false;
            continue;
        }
        const auto now = Clock::now();
        const auto waited = now - queue_.front().queued;
        if (waited < starvation_) {
            watch_.wait_for(lock, starvation_ - waited);
            continue;
        }
        std::size_t starved = 0;
        for (const Task& task : queue_) {
            if (now - task.queued < starvation_) {
                break;
            }
            ++starved;
        }
        for (std::size_t i = idle_; i < starved && Spawn(); ++i) {
        }
        watch_.wait_for(lock, starvation_);
    }
}

void WorkerPool::JoinEnded() {
    for (auto& thread : endedThreads_) {
        thread.join();  // it has left the pool's loop and only returns
    }
    endedThreads_.clear();
}

bool WorkerPool::Ended() {
    std::lock_guard lock(mutex_);
    return stopping_ && threads_.empty();
}

bool WorkerPool::StopAndJoin(milliseconds timeout) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_.notify_all();
    watch_.notify_all();
    const auto done = [&] { return threads_.empty(); };
    if (timeout == milliseconds::max()) {
        ended_.wait(lock, done);
    } else if (!ended_.wait_for(lock, timeout, done)) {
        return false;
    }
    JoinEnded();
    lock.unlock();
    if (watcher_.joinable()) {
        watcher_.join();
    }
    return true;
}

void WorkerPool::Abandon(std::unique_ptr<WorkerPool> pool) {
    auto& abandoned = AbandonedPools();
    std::lock_guard lock(abandoned.mutex);
    abandoned.pools.push_back(std::move(pool));
}

void WorkerPool::JoinAbandoned() {
    auto& abandoned = AbandonedPools();
    std::lock_guard lock(abandoned.mutex);
    std::erase_if(abandoned.pools, [](const std::unique_ptr<WorkerPool>& pool) {
        return pool->Ended() && pool->StopAndJoin(milliseconds(0));
    });
}

std::size_t LiveServerThreads() {
    WorkerPool::JoinAbandoned();
    return gLiveServerThreads.load();
}

bool WaitForServerThreads(milliseconds timeout) {
    const auto deadline = WorkerPool::Clock::now() + timeout;
    while (LiveServerThreads() > 0) {
        if (WorkerPool::Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

}  // namespace web
