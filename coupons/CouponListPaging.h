#pragma once

#include <cstdint>

#include "platform/foundation/NSObjCRuntime.h"

// The paging of one coupon list: the page last asked for and whether a further page may be asked for.
// Each request takes a ticket; only the reply to the latest request is applied, so a page that comes
// back after a newer request (a late page 1 after a refresh) changes nothing, and a page that failed
// is stepped back, so the next pull-up asks for it again. A first page that failed leaves the list
// as it was, so the next pull-up asks for the page after the list's last one.
class CouponListPaging {
public:
    struct Ticket {
        NSInteger page = 0;
        uint64_t serial = 0;
    };

    NSInteger pageIndex() const { return pageIndex_; }
    bool pullUpEnabled() const { return pullUpEnabled_; }
    void setPullUpEnabled(bool enabled) { pullUpEnabled_ = enabled; }

    // A request for the page.
    Ticket begin(NSInteger page) {
        pageIndex_ = page;
        return Ticket{page, ++serial_};
    }
    Ticket refresh() { return begin(0); }
    Ticket next() { return begin(pageIndex_ + 1); }

    // Whether the ticket's request is the latest one: only its reply applies.
    bool isLatest(const Ticket& ticket) const { return ticket.serial == serial_; }
    // The ticket's page is in the list.
    void landed(const Ticket& ticket) {
        if (isLatest(ticket)) listedPage_ = ticket.page;
    }
    // The ticket's page failed (another code, or no reply at all): the next pull-up asks for it again.
    void failed(const Ticket& ticket) {
        if (isLatest(ticket)) pageIndex_ = ticket.page > 0 ? ticket.page - 1 : listedPage_;
    }
    // The list's rows are gone: no page is in it, and none follows until a first page comes.
    void emptied() {
        listedPage_ = 0;
        pullUpEnabled_ = false;
    }

private:
    NSInteger pageIndex_ = 0;
    // The last page in the list.
    NSInteger listedPage_ = 0;
    bool pullUpEnabled_ = false;
    uint64_t serial_ = 0;
};
