#include "platform/foundation/DispatchQueue.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

namespace {

using Block = std::function<void()>;

// The threads behind every global queue, serial queue and operation queue. A new thread starts
// whenever more jobs wait than threads are idle, so a job that blocks waiting for a later job never
// starves it; idle threads stay for the next jobs.
class ThreadPool {
public:
    static ThreadPool& shared() {
        // Never destroyed: detached workers may be running while the process exits.
        static ThreadPool* pool = new ThreadPool;
        return *pool;
    }

    void submit(DispatchQueue::Priority priority, Block job) {
        bool spawn = false;
        ++unfinished_;
        {
            std::lock_guard lock(mutex_);
            jobs_[static_cast<size_t>(priority)].push_back(std::move(job));
            ++queued_;
            if (queued_ > idle_ && threads_ < kMaxThreads) {
                ++threads_;
                spawn = true;
            }
        }
        if (spawn) std::thread([this] { work(); }).detach();
        else wake_.notify_one();
    }

    size_t unfinished() const { return unfinished_.load(); }

private:
    static constexpr int kMaxThreads = 64;

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queued_ == 0) {
                ++idle_;
                wake_.wait(lock);
                --idle_;
            }
            Block job;
            for (auto& level : jobs_) {   // highest priority first
                if (level.empty()) continue;
                job = std::move(level.front());
                level.pop_front();
                break;
            }
            --queued_;
            lock.unlock();
            job();
            job = nullptr;   // what the job captured is released outside the lock
            --unfinished_;
            lock.lock();
        }
    }

    std::atomic<size_t> unfinished_{0};   // submitted and not yet done, running ones included
    std::mutex mutex_;
    std::condition_variable wake_;
    std::array<std::deque<Block>, 4> jobs_;
    size_t queued_ = 0;
    size_t idle_ = 0;
    int threads_ = 0;
};

// Runs `submit(done-signalling block)` and waits on the calling thread until the block has run.
template <class Submit>
void runAndWait(Block block, Submit submit) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    submit([&] {
        block();
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
}

class MainQueue : public DispatchQueue {
public:
    void async(Block block) override { NSRunLoop::mainRunLoop().enqueue(std::move(block)); }
    void sync(Block block) override {
        if (NSRunLoop::isMainThread()) {
            block();
            return;
        }
        runAndWait(std::move(block), [](Block b) { NSRunLoop::mainRunLoop().enqueue(std::move(b)); });
    }
    const std::string& label() const override { return label_; }

private:
    std::string label_ = "main";
};

class GlobalQueue : public DispatchQueue {
public:
    GlobalQueue(Priority priority, std::string label) : priority_(priority), label_(std::move(label)) {}
    void async(Block block) override { ThreadPool::shared().submit(priority_, std::move(block)); }
    void sync(Block block) override { block(); }
    const std::string& label() const override { return label_; }

private:
    Priority priority_;
    std::string label_;
};

// The serial queue whose block this thread is running, to catch a sync onto itself.
thread_local const DispatchQueue* tCurrentSerialQueue = nullptr;

class SerialQueue : public DispatchQueue {
public:
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}

    void async(Block block) override {
        bool start = false;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
            if (!draining_) draining_ = start = true;
        }
        // One pool job at a time drains the queue, which is what keeps the blocks one at a time
        // and in order; the job keeps the queue alive until it is empty.
        if (start)
            ThreadPool::shared().submit(Priority::Default, [self = std::static_pointer_cast<SerialQueue>(
                                                                shared_from_this())] { self->drain(); });
    }

    void sync(Block block) override {
        if (tCurrentSerialQueue == this) {
            std::fprintf(stderr, "DispatchQueue::sync onto the serial queue \"%s\" from itself\n", label_.c_str());
            std::abort();
        }
        runAndWait(std::move(block), [this](Block b) { async(std::move(b)); });
    }

    const std::string& label() const override { return label_; }

private:
    void drain() {
        for (;;) {
            Block block;
            {
                std::lock_guard lock(mutex_);
                if (blocks_.empty()) {
                    draining_ = false;
                    return;
                }
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            const DispatchQueue* outer = tCurrentSerialQueue;
            tCurrentSerialQueue = this;
            block();
            tCurrentSerialQueue = outer;
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::deque<Block> blocks_;
    bool draining_ = false;
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Never destroyed, like the run loop it feeds.
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority) {
    static auto* queues = new std::array<std::shared_ptr<DispatchQueue>, 4>{
        std::make_shared<GlobalQueue>(Priority::High, "global.high"),
        std::make_shared<GlobalQueue>(Priority::Default, "global.default"),
        std::make_shared<GlobalQueue>(Priority::Low, "global.low"),
        std::make_shared<GlobalQueue>(Priority::Background, "global.background"),
    };
    return (*queues)[static_cast<size_t>(priority)];
}

namespace {
std::atomic<size_t> outsideWork{0};
}  // namespace

size_t DispatchQueue::backgroundWorkCount() { return ThreadPool::shared().unfinished() + outsideWork.load(); }

void DispatchQueue::beginOutsideWork() { ++outsideWork; }

void DispatchQueue::endOutsideWork() { --outsideWork; }

std::shared_ptr<DispatchQueue> DispatchQueue::serial(const std::string& label) {
    return std::make_shared<SerialQueue>(label);
}

void DispatchQueue::after(double seconds, std::function<void()> block) {
    auto self = shared_from_this();
    NSRunLoop::mainRunLoop().performAfterDelay(
        nullptr, seconds,
        [self, block = std::move(block)]() mutable {
            if (self->isMain()) block();
            else self->async(std::move(block));
        },
        {NSRunLoopCommonModes});
}
