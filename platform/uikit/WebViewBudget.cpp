#include "platform/uikit/WebViewBudget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/BitmapPool.h"

WebViewBudget& WebViewBudget::shared() {
    // Never destroyed: pages may still let go of their shares while the process exits.
    static auto* budget = new WebViewBudget;
    return *budget;
}

void WebViewBudget::setLimit(size_t bytes) {
    const bool raised = bytes > limit_;
    limit_ = bytes;
    // A claim of no page: whatever may go yields to it.
    makeRoom(0, Claim{});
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
    std::erase_if(waits_, [&](const auto& wait) { return wait.second.claim.page == page; });
    roomChanged();
}

bool WebViewBudget::mayTake(const Claim& claim) const {
    if (!pages_.count(claim.page)) return false;
    if (!claim.growing) return claim.bytes <= limit_;
    const auto grown = held_.find(claim.growing);
    return grown != held_.end() && grown->second.bytes + claim.bytes <= limit_;
}

uint64_t WebViewBudget::take(const Claim& claim) {
    if (!mayTake(claim) || !makeRoom(claim.bytes, claim)) return 0;
    return add(claim);
}

uint64_t WebViewBudget::add(const Claim& claim) {
    bytes_ += claim.bytes;
    byUse_[static_cast<size_t>(claim.use)] += claim.bytes;
    most_ = std::max(most_, bytes_);
    if (claim.growing) {
        held_.at(claim.growing).bytes += claim.bytes;
        return claim.growing;
    }
    const uint64_t id = ++lastId_;
    held_[id] = Held{claim.page, claim.use, claim.bytes, claim.box, ++drawings_, 0, nullptr};
    return id;
}

uint64_t WebViewBudget::waitForRoom(const Claim& claim, std::function<void(uint64_t share)> granted) {
    if (!mayTake(claim)) return 0;
    const uint64_t id = ++lastId_;
    waits_[id] = Wait{claim, std::move(granted)};
    return id;
}

void WebViewBudget::stopWaiting(uint64_t wait) { waits_.erase(wait); }

void WebViewBudget::hold(uint64_t share, std::shared_ptr<const void> memory, Use use) {
    const auto found = held_.find(share);
    if (found == held_.end()) return;
    Held& held = found->second;
    byUse_[static_cast<size_t>(held.use)] -= held.bytes;
    byUse_[static_cast<size_t>(use)] += held.bytes;
    held.use = use;
    held.memory = std::move(memory);
    // It may yield from now on.
    roomChanged();
}

bool WebViewBudget::resize(uint64_t share, size_t bytes) {
    const auto found = held_.find(share);
    if (found == held_.end()) return false;
    Held& held = found->second;
    if (bytes <= held.bytes) {
        const size_t less = held.bytes - bytes;
        held.bytes = bytes;
        bytes_ -= less;
        byUse_[static_cast<size_t>(held.use)] -= less;
        if (less) roomChanged();
        return true;
    }
    Claim more{held.page, held.use, bytes - held.bytes, held.box};
    more.growing = share;
    return take(more) != 0;
}

void WebViewBudget::release(uint64_t share) {
    const auto found = held_.find(share);
    if (found == held_.end()) return;
    forget(found);
    roomChanged();
}

void WebViewBudget::drawn(uint64_t share, CGRect box) {
    const auto found = held_.find(share);
    if (found == held_.end()) return;
    found->second.box = box;
    found->second.lastDrawn = ++drawings_;
}

void WebViewBudget::read(uint64_t share) {
    if (const auto found = held_.find(share); found != held_.end()) ++found->second.readers;
}

void WebViewBudget::unread(uint64_t share) {
    const auto found = held_.find(share);
    if (found == held_.end() || found->second.readers == 0) return;
    if (--found->second.readers == 0) roomChanged();
}

void WebViewBudget::forget(std::map<uint64_t, Held>::iterator held) {
    bytes_ -= held->second.bytes;
    byUse_[static_cast<size_t>(held->second.use)] -= held->second.bytes;
    // The memory goes last, once the budget is whole again: what it frees calls nothing here.
    std::shared_ptr<const void> memory = std::move(held->second.memory);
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

bool WebViewBudget::shownNowhere(uint64_t page) const {
    const auto found = pages_.find(page);
    return found == pages_.end() || !found->second;
}

bool WebViewBudget::onScreen(const Held& held) const {
    const auto page = pages_.find(held.page);
    return page != pages_.end() && page->second && !CGRectIsNull(held.box) && CGRectIntersectsRect(held.box, *page->second);
}

bool WebViewBudget::yields(uint64_t id, const Held& held, const Claim& claim) const {
    if (!held.memory || held.readers > 0 || id == claim.keeping || id == claim.growing || onScreen(held)) return false;
    if (claim.page == 0) return true;
    if (claim.sizing && held.page == claim.page && held.use == Use::Bytes) return true;
    // A page shown nowhere would otherwise take the room of every shown page's pictures, and pages
    // shown nowhere would take each other's forever.
    if (shownNowhere(claim.page)) return held.page == claim.page || shownNowhere(held.page);
    const double d = distance(held.page, held.box), claimed = distance(claim.page, claim.box);
    return d > claimed || (d == claimed && held.use == Use::Bytes);
}

size_t WebViewBudget::keptForReuse() {
    return BitmapPool::bytesKept() + SystemAllocator::heapBytesKept();
}

bool WebViewBudget::makeRoom(size_t more, const Claim& claim) {
    size_t kept = keptForReuse();
    if (bytes_ + more + kept <= limit_) return true;
    struct Victim {
        double distance;
        uint64_t lastDrawn;
        uint64_t id;
    };
    std::vector<Victim> victims;
    size_t yielding = 0;
    for (const auto& [id, held] : held_) {
        if (!yields(id, held, claim)) continue;
        victims.push_back({distance(held.page, held.box), held.lastDrawn, id});
        yielding += held.bytes;
    }
    // The drawing pool's idle buffers go back to the system last: the next frame would take a
    // screen's buffer again at once, outside the count, every page of it faulted in afresh. So does
    // what the heap keeps free, whose every page would be faulted in again as bytes come.
    if (bytes_ - yielding + more + kept > limit_) {
        BitmapPool::releaseIdle();
        const size_t pool = BitmapPool::bytesKept(), heap = SystemAllocator::heapBytesKept();
        kept = pool + heap;
        // The heap goes back only where that makes the claim fit (a lower limit: wherever it helps):
        // a claim that would not fit anyway, weighed again at every release, would give it back each time.
        const bool fitsWithoutHeap = bytes_ - yielding + more + pool <= limit_;
        if (heap > 0 && bytes_ - yielding + more + kept > limit_ && (fitsWithoutHeap || claim.page == 0)) {
            SystemAllocator::giveBackHeap();
            kept = keptForReuse();
        }
        // Nothing goes for a claim that would not fit after all; a lower limit lets go what it can.
        if (bytes_ - yielding + more + kept > limit_ && claim.page != 0) return false;
    }
    std::sort(victims.begin(), victims.end(), [](const Victim& a, const Victim& b) {
        return a.distance > b.distance || (a.distance == b.distance && a.lastDrawn < b.lastDrawn);
    });
    for (const Victim& victim : victims) {
        if (bytes_ + more + kept <= limit_) break;
        forget(held_.find(victim.id));
    }
    return bytes_ + more + kept <= limit_;
}

void WebViewBudget::roomChanged() {
    if (serving_ || waits_.empty()) return;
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
    for (const auto& [id, wait] : waits_) order.push_back({distance(wait.claim.page, wait.claim.box), id});
    std::sort(order.begin(), order.end(), [](const Next& a, const Next& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.id < b.id);
    });
    // Each wait that fits is taken here, before the next is weighed; its page is told once all are.
    std::vector<std::pair<std::function<void(uint64_t)>, uint64_t>> granted;
    for (const Next& next : order) {
        const auto found = waits_.find(next.id);
        if (found == waits_.end()) continue;
        // The share it would grow may have gone meanwhile: the wait goes with it.
        if (!mayTake(found->second.claim)) {
            if (found->second.claim.growing && !holds(found->second.claim.growing)) waits_.erase(found);
            continue;
        }
        if (!makeRoom(found->second.claim.bytes, found->second.claim)) continue;
        granted.emplace_back(std::move(found->second.granted), add(found->second.claim));
        waits_.erase(found);
    }
    for (auto& [tell, share] : granted) {
        // A page told before may have let this one's page go.
        if (!holds(share)) continue;
        if (tell) tell(share);
        else release(share);
    }
}

void WebViewBudget::resetForTesting() {
    // A test's main queue is emptied after it, and the waits served there with it.
    serving_ = false;
    limit_ = kDefaultLimit;
    most_ = bytes_;
}
