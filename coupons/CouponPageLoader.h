#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/PagedListKey.h"
#include "coupons/CouponListPaging.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// The pages of one coupon list on their way, as every coupon list loads them: which page was asked
// for last, whether a request is out, and whose answer may land. A request overtakes every earlier
// one of the list, and the answer of an overtaken request reaches nothing, not even the loading
// state: the newer request is still out, and until its answer the list stays loading, so no pull-up
// asks for a page that would overtake it in turn. The latest request's reply (any code) or failure is
// handed to the list; one that is not a code 200 steps its page back, so the next pull-up asks for it
// again. A list asked by a key (a sort, a category, a filter) loses its rows at once when a first page
// goes out for another key than theirs (see PagedListKey). Made with make_shared by the list that owns
// it; the list's blocks hold the list weakly. Main thread only.
class CouponPageLoader : public std::enable_shared_from_this<CouponPageLoader> {
public:
    using Ticket = CouponListPaging::Ticket;
    using ResponseBlock = std::function<void(const Value& reply)>;
    using FailureBlock = std::function<void(const NSError& error)>;
    // Sends the request for the page with the two blocks that hear it; false when nothing was sent.
    using SendBlock = std::function<bool(NSInteger page, ResponseBlock response, FailureBlock failure)>;
    // What the list makes of the latest request's reply, or of its failure.
    using ReplyBlock = std::function<void(const Ticket& ticket, const Value& reply)>;
    using FailedBlock = std::function<void(const Ticket& ticket)>;

    CouponPageLoader(SendBlock send, ReplyBlock reply, FailedBlock failed)
        : send_(std::move(send)), reply_(std::move(reply)), failed_(std::move(failed)) {}

    // For a list asked by a key: `key` reads the key the member has chosen, `dropRows` empties the
    // list's rows (and the table's, when it shows them) when that key is not theirs.
    void setKeyOfPages(std::function<std::string()> key, std::function<void()> dropRows) {
        keyOfPages_ = std::move(key);
        dropRows_ = std::move(dropRows);
    }
    // The rows went for another reason (another store or member): none is listed, none follows.
    void listEmptied() {
        paging_.emptied();
        key_.forget();
    }

    // Page 0, whatever is out.
    void refresh() { load(paging_.refresh()); }
    // The page after the one last asked for.
    void next() { load(paging_.next()); }
    // The page last asked for, again.
    void again() { load(paging_.begin(paging_.pageIndex())); }

    bool isLoading() const { return loading_; }
    const CouponListPaging& paging() const { return paging_; }
    NSInteger pageIndex() const { return paging_.pageIndex(); }
    bool pullUpEnabled() const { return paging_.pullUpEnabled(); }
    void setPullUpEnabled(bool enabled) { paging_.setPullUpEnabled(enabled); }
    // The rows of the last key went and the chosen key's first page is on its way: the list waits
    // for it rather than saying it is empty.
    bool isChangingKey() const { return key_.isChanging(); }

private:
    void load(Ticket ticket);

    SendBlock send_;
    ReplyBlock reply_;
    FailedBlock failed_;
    std::function<std::string()> keyOfPages_;
    std::function<void()> dropRows_;
    CouponListPaging paging_;
    PagedListKey key_;
    bool loading_ = false;
};
