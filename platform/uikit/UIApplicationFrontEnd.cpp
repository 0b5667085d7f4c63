/*
 * Keeps one process-wide list of front-end makers sorted by rank, and beside it an atomic flag for
 * a requested stop. Registration inserts into the list under a mutex; makeRegistered later builds
 * new objects from a copy of it, leaving the list itself as it was.
 */
#include "platform/uikit/UIApplicationFrontEnd.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace {

struct Registration {
    int rank = 0;
    UIApplicationFrontEnd::Maker maker;
};

// Registrations come from static initialisers of other libraries, in no particular order.
std::mutex& registryMutex() {
    // Created on first use, so it exists however early a static initialiser asks, and never
    // deleted, so it outlasts static destructors.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Registration>& registry() {
    static auto* registrations = new std::vector<Registration>;
    return *registrations;
}

std::atomic<bool> stopFlag{false};

}  // namespace

void UIApplicationFrontEnd::registerFrontEnd(int rank, Maker maker) {
    std::lock_guard lock(registryMutex());
    auto& registrations = registry();
    // upper_bound lands behind equal ranks: adding 100 to {100, 200} inserts at index 1.
    const auto after = std::upper_bound(registrations.begin(), registrations.end(), rank,
                                        [](int r, const Registration& registration) { return r < registration.rank; });
    registrations.insert(after, Registration{rank, std::move(maker)});
}

std::vector<std::unique_ptr<UIApplicationFrontEnd>> UIApplicationFrontEnd::makeRegistered() {
    std::vector<Registration> registrations;
    {
        // Only the copy is made under the lock, since a maker that registered a front end would
        // deadlock on this non-recursive mutex.
        std::lock_guard lock(registryMutex());
        registrations = registry();
    }
    std::vector<std::unique_ptr<UIApplicationFrontEnd>> frontEnds;
    for (const auto& registration : registrations) {
        // A maker may answer null, and its front end is then left out.
        if (auto frontEnd = registration.maker()) frontEnds.push_back(std::move(frontEnd));
    }
    return frontEnds;
}

bool UIApplicationFrontEnd::stopRequested() { return stopFlag.load(); }

void UIApplicationFrontEnd::setStopRequested(bool requested) { stopFlag.store(requested); }
