#include "platform/uikit/WebHostPlaces.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"

WebHostPlaces& WebHostPlaces::shared() {
    // Never destroyed: pages may still end their loads while the process exits.
    static auto* places = new WebHostPlaces;
    return *places;
}

std::string WebHostPlaces::hostOf(const std::string& address) {
    const auto url = NSURL::URLWithString(address);
    if (!url || url->host().empty()) return "";
    std::string scheme = url->scheme(), host = url->host();
    for (auto* text : {&scheme, &host})
        std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return "";
    const int port = url->port().value_or(scheme == "https" ? 443 : 80);
    return scheme + "://" + host + ":" + std::to_string(port);
}

bool WebHostPlaces::hasPlace(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() || (found->second.places < kPlaces && found->second.connections < kConnections);
}

void WebHostPlaces::placed(const std::string& host) {
    Host& counts = hosts_[host];
    ++counts.places;
    ++counts.connections;
}

void WebHostPlaces::gaveWay(const std::string& host) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end() || found->second.places == 0) return;
    --found->second.places;
    freed(host);
}

void WebHostPlaces::ended(const std::string& host, bool heldPlace) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& counts = found->second;
    if (heldPlace && counts.places > 0) --counts.places;
    if (counts.connections > 0) --counts.connections;
    if (counts.connections == 0) hosts_.erase(found);
    freed(host);
}

size_t WebHostPlaces::placesTaken(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.places;
}

size_t WebHostPlaces::connections(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.connections;
}

void WebHostPlaces::wait(uint64_t page, const std::string& host, double distance, std::function<void()> told) {
    if (waits(page, host)) return;
    waiting_.push_back({page, host, distance, std::move(told)});
}

void WebHostPlaces::stopWaiting(uint64_t page) {
    std::erase_if(waiting_, [&](const Waiter& waiter) { return waiter.page == page; });
}

bool WebHostPlaces::waits(uint64_t page, const std::string& host) const {
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) { return waiter.page == page && waiter.host == host; });
}

void WebHostPlaces::freed(const std::string& host) {
    if (std::find(freed_.begin(), freed_.end(), host) == freed_.end()) freed_.push_back(host);
    if (telling_) return;
    telling_ = true;
    // On a later turn: a place freed while a page weighs its own is not taken back in the same weighing.
    NSRunLoop::mainRunLoop().enqueue([] { WebHostPlaces::shared().tellWaiting(); });
}

void WebHostPlaces::tellWaiting() {
    telling_ = false;
    const std::vector<std::string> freed = std::exchange(freed_, {});
    std::vector<Waiter> told;
    std::erase_if(waiting_, [&](Waiter& waiter) {
        if (std::find(freed.begin(), freed.end(), waiter.host) == freed.end()) return false;
        told.push_back(std::move(waiter));
        return true;
    });
    // Each weighs at once, the nearest first, and takes what it finds free: a page told later finds
    // the place taken and waits again.
    std::stable_sort(told.begin(), told.end(), [](const Waiter& a, const Waiter& b) { return a.distance < b.distance; });
    std::vector<uint64_t> pages;
    for (const Waiter& waiter : told) {
        if (std::find(pages.begin(), pages.end(), waiter.page) != pages.end()) continue;
        pages.push_back(waiter.page);
        if (waiter.told) waiter.told();
    }
}

void WebHostPlaces::resetForTesting() {
    telling_ = false;
    freed_.clear();
    waiting_.clear();
}
