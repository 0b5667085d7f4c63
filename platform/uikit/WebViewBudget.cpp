#include "platform/uikit/WebViewBudget.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/BitmapPool.h"

WebViewBudget& WebViewBudget::shared() {
    // Never destroyed: pages may still let go of their shares while the process exits.
    static auto* budget = [] {
        auto* made = new WebViewBudget;
        made->published();
        BitmapPool::setToldPastRoom(&WebViewBudget::idlePastRoom);
        BitmapPool::setRoomMaker(&WebViewBudget::roomForIdle);
        return made;
    }();
    return *budget;
}

void WebViewBudget::setLimit(size_t bytes) {
    const bool raised = bytes > limit_;
    limit_ = bytes;
    published();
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
    const Busy busy(busy_);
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
    if (!mayTake(claim)) return 0;
    // Room that came since the waits were weighed goes first to those as near: a wait is served as
    // releases come, whatever claims come after it.
    if (roomCame_) grantWaits(distance(claim.page, claim.box));
    if (!makeRoom(claim.bytes, claim)) return 0;
    return add(claim);
}

uint64_t WebViewBudget::add(const Claim& claim) {
    bytes_ += claim.bytes;
    byUse_[static_cast<size_t>(claim.use)] += claim.bytes;
    most_ = std::max(most_, bytes_);
    published();
    if (claim.growing) {
        held_.at(claim.growing).bytes += claim.bytes;
        return claim.growing;
    }
    const uint64_t id = ++lastId_;
    held_[id] = Held{claim.page, claim.use, claim.bytes, claim.box, ++drawings_, 0, false, nullptr};
    return id;
}

uint64_t WebViewBudget::waitForRoom(const Claim& claim, std::function<void(uint64_t share)> granted) {
    if (!mayTake(claim)) return 0;
    const uint64_t id = ++lastId_;
    waits_[id] = Wait{claim, std::move(granted)};
    return id;
}

void WebViewBudget::stopWaiting(uint64_t wait) {
    waits_.erase(wait);
    // Granted, not yet told: its room goes back (what it grew a share by, for a claim that grew one).
    const auto granted = std::find_if(granted_.begin(), granted_.end(), [&](const Granted& g) { return g.wait == wait; });
    if (granted == granted_.end()) return;
    const Granted gone = std::move(*granted);
    granted_.erase(granted);
    if (!gone.claim.growing) return release(gone.share);
    if (const auto grown = held_.find(gone.share); grown != held_.end())
        resize(gone.share, grown->second.bytes - std::min(grown->second.bytes, gone.claim.bytes));
}

bool WebViewBudget::isWaiting(uint64_t wait) const {
    return waits_.count(wait) > 0 ||
           std::any_of(granted_.begin(), granted_.end(), [&](const Granted& granted) { return granted.wait == wait; });
}

void WebViewBudget::hold(uint64_t share, std::shared_ptr<const void> memory, Use use) {
    const auto found = held_.find(share);
    if (found == held_.end()) return;
    Held& held = found->second;
    byUse_[static_cast<size_t>(held.use)] -= held.bytes;
    byUse_[static_cast<size_t>(use)] += held.bytes;
    held.use = use;
    {
        // What it held before may be a buffer going back to the pool, which must not let this go.
        const Busy busy(busy_);
        held.memory = std::move(memory);
    }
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
        published();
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

void WebViewBudget::setSpare(uint64_t share, bool spare) {
    const auto found = held_.find(share);
    if (found == held_.end() || found->second.spare == spare) return;
    found->second.spare = spare;
    if (spare) roomChanged();
}

void WebViewBudget::forget(std::map<uint64_t, Held>::iterator held) {
    bytes_ -= held->second.bytes;
    byUse_[static_cast<size_t>(held->second.use)] -= held->second.bytes;
    published();
    // The memory goes last, once the budget is whole again: what it frees calls nothing here.
    std::shared_ptr<const void> memory = std::move(held->second.memory);
    held_.erase(held);
}

void WebViewBudget::published() const {
    const size_t room = limit_ > bytes_ ? limit_ - bytes_ : 0;
    BitmapPool::setRoomForIdle(room);
    // Kept before the room shrank past it: the pool would tell no one.
    if (BitmapPool::bytesKept() > room) idlePastRoom();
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
    if (!held.memory || held.readers > 0 || id == claim.keeping || id == claim.growing) return false;
    // A page shown nowhere would otherwise take the room of every shown page's pictures, and pages
    // shown nowhere would take each other's forever.
    if (claim.page != 0 && shownNowhere(claim.page) && held.page != claim.page && !shownNowhere(held.page)) return false;
    // Spare bytes are a load from disk away, wherever they lie; what a screen shows else stays.
    if (held.spare) return true;
    if (onScreen(held)) return false;
    if (claim.page == 0) return true;
    if (claim.sizing && held.page == claim.page && held.use == Use::Bytes) return true;
    if (shownNowhere(claim.page)) return true;
    const double d = distance(held.page, held.box), claimed = distance(claim.page, claim.box);
    return d > claimed || (d == claimed && held.use == Use::Bytes);
}

std::vector<uint64_t> WebViewBudget::victims(const std::function<bool(uint64_t, const Held&)>& passes) const {
    struct Victim {
        bool spare;
        double distance;
        uint64_t lastDrawn;
        uint64_t id;
    };
    std::vector<Victim> found;
    for (const auto& [id, held] : held_)
        if (passes(id, held)) found.push_back({held.spare, distance(held.page, held.box), held.lastDrawn, id});
    std::sort(found.begin(), found.end(), [](const Victim& a, const Victim& b) {
        if (a.spare != b.spare) return a.spare;
        return a.distance > b.distance || (a.distance == b.distance && a.lastDrawn < b.lastDrawn);
    });
    std::vector<uint64_t> ids;
    for (const Victim& victim : found) ids.push_back(victim.id);
    return ids;
}

size_t WebViewBudget::keptForReuse() {
    return BitmapPool::bytesKept() + SystemAllocator::heapBytesKept();
}

bool WebViewBudget::noPageWants(const Held& held) const {
    if (held.spare || shownNowhere(held.page)) return true;
    const CGFloat screen = pages_.at(held.page)->size.height;
    return distance(held.page, held.box) > std::max<CGFloat>(screen, 1);
}

bool WebViewBudget::makeRoom(size_t more, const Claim& claim) {
    size_t kept = keptForReuse();
    if (bytes_ + more + kept <= limit_) return true;
    // What no page wants goes first, then what the process keeps for reuse, and only then what a page
    // wants (within a screen of where it shows): that is a load or a decode the person waits for
    // again, where the pool's buffers and the heap's free pages cost faulting pages in.
    size_t yielding = 0, unwantedBytes = 0;
    std::vector<uint64_t> unwanted, wanted;
    for (const uint64_t id : victims([&](uint64_t id, const Held& held) { return yields(id, held, claim); })) {
        const Held& held = held_.at(id);
        yielding += held.bytes;
        if (noPageWants(held)) {
            unwanted.push_back(id);
            unwantedBytes += held.bytes;
        } else {
            wanted.push_back(id);
        }
    }
    // Nothing goes for a claim that would not fit after all; a lower limit lets go what it can.
    if (bytes_ - yielding + more > limit_ && claim.page != 0) return false;
    const size_t shares = bytes_ - unwantedBytes + more;
    if (shares + kept > limit_) {
        // Past what no page wants, what the process keeps goes back, as far as the claim needs: what
        // the heap keeps free where the pool's buffers alone cannot make the room (its every page would
        // be faulted in again as bytes come), and the pool's idle buffers past what is left (the next
        // frame takes a screen's buffer again, every page of it afresh).
        size_t heap = SystemAllocator::heapBytesKept();
        if (heap > 0 && shares + heap > limit_) {
            SystemAllocator::giveBackHeap();
            heap = SystemAllocator::heapBytesKept();
        }
        BitmapPool::trimIdle(limit_ >= shares + heap ? limit_ - (shares + heap) : 0);
        kept = BitmapPool::bytesKept() + heap;
    }
    // What goes for room goes to the system, not to the pool's idle buffers.
    const BitmapPool::Releasing releasing;
    for (const auto* order : {&unwanted, &wanted})
        for (const uint64_t id : *order) {
            if (bytes_ + more + kept <= limit_) break;
            forget(held_.find(id));
        }
    return bytes_ + more + kept <= limit_;
}

void WebViewBudget::idlePastRoom() {
    // Any thread: the budget is weighed on the main thread, once for all the buffers given back
    // meanwhile.
    if (idlePosted_.exchange(true)) return;
    DispatchQueue::main()->async([] {
        idlePosted_ = false;
        WebViewBudget::shared().keepIdle();
    });
}

void WebViewBudget::keepIdle() {
    if (bytes_ + BitmapPool::bytesKept() <= limit_) return;
    letGoForIdle(0);
    if (bytes_ + BitmapPool::bytesKept() > limit_) BitmapPool::trimIdle(limit_ > bytes_ ? limit_ - bytes_ : 0);
}

void WebViewBudget::roomForIdle(size_t bytes) {
    if (!NSRunLoop::isMainThread()) return;
    WebViewBudget& budget = shared();
    if (budget.busy_ == 0) budget.letGoForIdle(bytes);
}

void WebViewBudget::letGoForIdle(size_t coming) {
    // What no page wants (spare bytes, what lies more than a screen from where its page shows, a page
    // shown nowhere) yields to the buffers the next frame takes again.
    const std::vector<uint64_t> order =
        victims([&](uint64_t, const Held& held) { return held.memory && held.readers == 0 && noPageWants(held); });
    const BitmapPool::Releasing releasing;
    for (const uint64_t id : order) {
        if (bytes_ + BitmapPool::bytesKept() + coming <= limit_) break;
        forget(held_.find(id));
    }
}

void WebViewBudget::roomChanged() {
    roomCame_ = true;
    weighedUpTo_ = -1;
    if (serving_ || waits_.empty()) return;
    serving_ = true;
    NSRunLoop::mainRunLoop().enqueue([] { WebViewBudget::shared().serveWaits(); });
}

void WebViewBudget::serveWaits() {
    serving_ = false;
    grantWaits(std::numeric_limits<double>::infinity());
    tellGranted();
}

void WebViewBudget::grantWaits(double upTo) {
    struct Next {
        double distance;
        uint64_t id;
    };
    std::vector<Next> order;
    for (const auto& [id, wait] : waits_) {
        const double d = distance(wait.claim.page, wait.claim.box);
        if (d > weighedUpTo_ && d <= upTo) order.push_back({d, id});
    }
    if (upTo == std::numeric_limits<double>::infinity()) roomCame_ = false;
    else weighedUpTo_ = std::max(weighedUpTo_, upTo);
    std::sort(order.begin(), order.end(), [](const Next& a, const Next& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.id < b.id);
    });
    // Each wait that fits is taken here, before the next is weighed; its page is told on a later turn.
    for (const Next& next : order) {
        const auto found = waits_.find(next.id);
        if (found == waits_.end()) continue;
        // The share it would grow may have gone meanwhile: the wait goes with it.
        if (!mayTake(found->second.claim)) {
            if (found->second.claim.growing && !holds(found->second.claim.growing)) waits_.erase(found);
            continue;
        }
        if (!makeRoom(found->second.claim.bytes, found->second.claim)) continue;
        const uint64_t share = add(found->second.claim);
        granted_.push_back({next.id, std::move(found->second.granted), share, found->second.claim});
        waits_.erase(found);
    }
    if (granted_.empty() || telling_) return;
    telling_ = true;
    NSRunLoop::mainRunLoop().enqueue([] { WebViewBudget::shared().tellGranted(); });
}

void WebViewBudget::tellGranted() {
    telling_ = false;
    for (auto& [wait, tell, share, claim] : std::exchange(granted_, {})) {
        // A page told before may have let this one's page go.
        if (!holds(share)) continue;
        if (tell) tell(share);
        else release(share);
    }
}

void WebViewBudget::resetForTesting() {
    // A test's main queue is emptied after it, and the waits served there with it.
    serving_ = false;
    telling_ = false;
    idlePosted_ = false;
    granted_.clear();
    roomCame_ = false;
    weighedUpTo_ = -1;
    limit_ = kDefaultLimit;
    most_ = bytes_;
    published();
}
