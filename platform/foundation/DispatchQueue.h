#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Dispatch queues. The main queue runs on the main run loop; global queues are a shared pool of
// threads; a serial queue runs its blocks one at a time, in order, on a thread of its own.
// after() times the delay on the main run loop's clock (so a manual clock controls it) and then
// submits the block to its queue.
class DispatchQueue {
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
};

// dispatch_once
using DispatchOnceToken = std::once_flag;
template <class F>
void dispatchOnce(DispatchOnceToken& token, F&& f) { std::call_once(token, std::forward<F>(f)); }
