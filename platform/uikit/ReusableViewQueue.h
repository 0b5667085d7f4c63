#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The views a scrolling list has let go of, waiting by reuse identifier to be handed out again, and
// the makers of new ones for the identifiers a class was registered under. Table and collection views
// keep one for each sort of view they reuse; the queue owns the waiting views until they go out again.
// View is a UIView with reuseIdentifier() and prepareForReuse().
template <class View>
class ReusableViewQueue {
public:
    using Factory = std::function<std::shared_ptr<View>()>;

    // The maker stamps the identifier on what it makes, so that the view finds its way back here.
    void registerFactory(const std::string& identifier, Factory factory) {
        factories_[identifier] = std::move(factory);
    }

    // The view put back last goes out first, prepared for reuse; with none waiting, a new one from the
    // registered maker, or nothing when there is none.
    std::shared_ptr<View> dequeue(const std::string& identifier) {
        if (const auto queue = queues_.find(identifier); queue != queues_.end() && !queue->second.empty()) {
            auto view = std::move(queue->second.back());
            queue->second.pop_back();
            view->prepareForReuse();
            return view;
        }
        const auto factory = factories_.find(identifier);
        return factory == factories_.end() ? nullptr : factory->second();
    }

    // A view without an identifier can never be asked for again, so it only leaves the screen.
    void enqueue(const std::shared_ptr<View>& view) {
        view->removeFromSuperview();
        if (!view->reuseIdentifier().empty()) queues_[view->reuseIdentifier()].push_back(view);
    }

    // A data source that keeps its own views may hand back one that is still waiting here; it must not
    // go out a second time.
    void remove(const std::shared_ptr<View>& view) {
        if (const auto queue = queues_.find(view->reuseIdentifier()); queue != queues_.end()) {
            std::erase(queue->second, view);
        }
    }

private:
    std::map<std::string, std::vector<std::shared_ptr<View>>> queues_;
    std::map<std::string, Factory> factories_;
};
