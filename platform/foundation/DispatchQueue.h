#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Dispatch queues. The main queue runs on the main run loop; global queues share one pool of
// threads (it grows while every thread is busy, so blocks that wait on one another never starve);
// a serial queue runs its blocks one at a time, in order, on the pool's threads.
// after() times the delay on the main run loop's clock (so a manual clock controls it, and the main
// loop must be running or pumped) and then submits the block to its queue.
//
// sync() waits until the block has run, with these exceptions: the main queue's sync called on the
// main thread runs the block inline (it would otherwise wait on itself); a global queue's sync runs
// the block on the calling thread (no order to keep). A serial queue's sync from inside that same
// queue would deadlock and aborts instead.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Priority { High, Default, Low, Background };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(Priority priority = Priority::Default);
    static std::shared_ptr<DispatchQueue> serial(const std::string& label);

    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> block) = 0;
    virtual void sync(std::function<void()> block) = 0;   // never on the queue itself
    void after(double seconds, std::function<void()> block);
    virtual const std::string& label() const = 0;
    bool isMain() const { return this == main().get(); }

    // Blocks given to the global and serial queues (and so operation queues) that have not finished,
    // running ones included, and work another process does for this one whose answer is awaited:
    // zero when no work is under way off the main thread.
    static size_t backgroundWorkCount();
    // Work handed to another process (a page the page process lays out) from its start to its answer:
    // whoever waits for the work off the main thread waits for it too.
    static void beginOutsideWork();
    static void endOutsideWork();
};

// dispatch_once
using DispatchOnceToken = std::once_flag;
template <class F>
void dispatchOnce(DispatchOnceToken& token, F&& f) { std::call_once(token, std::forward<F>(f)); }
