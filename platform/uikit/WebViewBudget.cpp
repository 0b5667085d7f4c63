#include "platform/uikit/WebViewBudget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/foundation/NSRunLoop.h"

WebViewBudget& WebViewBudget::shared() {
    // Never destroyed: pages may still let go of their shares while the process exits.
    static auto* budget = new WebViewBudget;
    return *budget;
}

void WebViewBudget::setLimit(size_t bytes) {
    const bool raised = bytes > limit_;
    limit_ = bytes;
    if (bytes_ > limit_) makeRoom(0, -1);
    if (raised) roomChanged();
}

uint64_t WebViewBudget::addPage() {
    const uint64_t page = ++lastId_;
    pages_[page] = std::nullopt;
    return page;
}

void WebViewBudget::setShown(uint64_t page, std::optional<CGRect> shown) {
    const auto found = pages_.find(page);
    if (found == pages_.end()) return;
    const bool same = found->second.has_value() == shown.has_value() && (!shown || CGRectEqualToRect(*found->second, *shown));
    found->second = shown;
    if (!same) roomChanged();
}

void WebViewBudget::removePage(uint64_t page) {
    if (!pages_.erase(page)) return;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.page == page) forget(it++);
        else ++it;
    }
    std::erase_if(waiters_, [&](const auto& wait) { return wait.second.page == page; });
    roomChanged();
}

uint64_t WebViewBudget::take(Claim claim) {
    if (!pages_.count(claim.page) || claim.bytes > limit_) return 0;
    if (!makeRoom(claim.bytes, distance(claim.page, claim.box))) return 0;
    const uint64_t id = ++lastId_;
    bytes_ += claim.bytes;
    byUse_[static_cast<size_t>(claim.use)] += claim.bytes;
    most_ = std::max(most_, bytes_);
    held_[id] = Held{claim.page, claim.use, claim.bytes, claim.box, ++drawings_, 0, std::move(claim.letGo)};
    return id;
}

uint64_t WebViewBudget::waitForRoom(uint64_t page, CGRect box, size_t bytes, std::function<void()> room) {
    if (!pages_.count(page)) return 0;
    const uint64_t id = ++lastId_;
    waiters_[id] = Wait{page, box, bytes, std::move(room)};
    roomChanged();
    return id;
}

void WebViewBudget::stopWaiting(uint64_t wait) { waiters_.erase(wait); }

void WebViewBudget::setUse(uint64_t held, Use use, std::function<void()> letGo) {
    const auto found = held_.find(held);
    if (found == held_.end()) return;
    byUse_[static_cast<size_t>(found->second.use)] -= found->second.bytes;
    byUse_[static_cast<size_t>(use)] += found->second.bytes;
    found->second.use = use;
    found->second.letGo = std::move(letGo);
    roomChanged();
}

void WebViewBudget::shrink(uint64_t held, size_t bytes) {
    const auto found = held_.find(held);
    if (found == held_.end() || bytes >= found->second.bytes) return;
    const size_t less = found->second.bytes - bytes;
    found->second.bytes = bytes;
    bytes_ -= less;
    byUse_[static_cast<size_t>(found->second.use)] -= less;
    roomChanged();
}

void WebViewBudget::release(uint64_t held) {
    const auto found = held_.find(held);
    if (found == held_.end()) return;
    forget(found);
    roomChanged();
}

void WebViewBudget::drawn(uint64_t held, CGRect box) {
    const auto found = held_.find(held);
    if (found == held_.end()) return;
    found->second.box = box;
    found->second.lastDrawn = ++drawings_;
}

void WebViewBudget::read(uint64_t held) {
    if (const auto found = held_.find(held); found != held_.end()) ++found->second.readers;
}

void WebViewBudget::unread(uint64_t held) {
    const auto found = held_.find(held);
    if (found == held_.end() || found->second.readers == 0) return;
    if (--found->second.readers == 0) roomChanged();
}

void WebViewBudget::forget(std::map<uint64_t, Held>::iterator held) {
    bytes_ -= held->second.bytes;
    byUse_[static_cast<size_t>(held->second.use)] -= held->second.bytes;
    held_.erase(held);
}

double WebViewBudget::distance(uint64_t page, CGRect box) const {
    const auto found = pages_.find(page);
    return distance(found == pages_.end() ? std::nullopt : found->second, box);
}

double WebViewBudget::distance(const std::optional<CGRect>& page, CGRect box) {
    // A page shown nowhere is farthest; next, what its shown page has not drawn anywhere known.
    if (!page) return std::numeric_limits<double>::infinity();
    if (CGRectIsNull(box)) return std::numeric_limits<double>::max();
    const CGRect& shown = *page;
    const double across = std::max({0.0, CGRectGetMinX(shown) - CGRectGetMaxX(box), CGRectGetMinX(box) - CGRectGetMaxX(shown)});
    const double down = std::max({0.0, CGRectGetMinY(shown) - CGRectGetMaxY(box), CGRectGetMinY(box) - CGRectGetMaxY(shown)});
    return std::hypot(across, down);
}

bool WebViewBudget::onScreen(const Held& held) const {
    const auto page = pages_.find(held.page);
    return page != pages_.end() && page->second && !CGRectIsNull(held.box) && CGRectIntersectsRect(held.box, *page->second);
}

bool WebViewBudget::yields(const Held& held, double claimDistance) const {
    if (!held.letGo || held.readers > 0 || onScreen(held)) return false;
    const double d = distance(held.page, held.box);
    if (d > claimDistance) return true;
    return d == claimDistance && (held.use == Use::Bytes || std::isinf(d));
}

bool WebViewBudget::makeRoom(size_t more, double claimDistance) {
    if (bytes_ + more <= limit_) return true;
    size_t yielding = 0;
    for (const auto& [id, held] : held_)
        if (yields(held, claimDistance)) yielding += held.bytes;
    // Nothing goes for a claim that would not fit after all.
    const bool fits = bytes_ - yielding + more <= limit_;
    if (!fits && more > 0) return false;
    while (bytes_ + more > limit_) {
        auto victim = held_.end();
        double farthest = -1;
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            const Held& held = it->second;
            if (!yields(held, claimDistance)) continue;
            const double d = distance(held.page, held.box);
            if (victim == held_.end() || d > farthest || (d == farthest && held.lastDrawn < victim->second.lastDrawn)) {
                victim = it;
                farthest = d;
            }
        }
        if (victim == held_.end()) return false;
        std::function<void()> letGo = std::move(victim->second.letGo);
        forget(victim);
        letGo();
    }
    return true;
}

void WebViewBudget::roomChanged() {
    if (serving_ || waiters_.empty()) return;
    serving_ = true;
    NSRunLoop::mainRunLoop().enqueue([] { WebViewBudget::shared().serveWaits(); });
}

void WebViewBudget::serveWaits() {
    serving_ = false;
    struct Next {
        double distance;
        uint64_t id;
    };
    std::vector<Next> order;
    for (const auto& [id, wait] : waiters_) order.push_back({distance(wait.page, wait.box), id});
    std::sort(order.begin(), order.end(), [](const Next& a, const Next& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.id < b.id);
    });
    for (const Next& next : order) {
        const auto found = waiters_.find(next.id);
        if (found == waiters_.end()) continue;
        size_t yielding = 0;
        for (const auto& [id, held] : held_)
            if (yields(held, next.distance)) yielding += held.bytes;
        if (bytes_ - yielding + found->second.bytes > limit_) continue;
        const std::function<void()> room = std::move(found->second.room);
        waiters_.erase(found);
        // The one told takes its room now, before the next is weighed.
        if (room) room();
    }
}

void WebViewBudget::resetForTesting() {
    // A test's main queue is emptied after it, and the waits served there with it.
    serving_ = false;
    limit_ = kDefaultLimit;
    most_ = bytes_;
}
