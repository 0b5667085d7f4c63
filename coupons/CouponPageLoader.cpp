/*
 * Sends one page request and settles its outcome. Both blocks hold the loader weakly and compare
 * their ticket with the latest before touching any state, so a late answer falls away even when
 * the list is gone.
 */
#include "coupons/CouponPageLoader.h"

void CouponPageLoader::load(Ticket ticket) {
    loading_ = true;
    // The key is compared for first pages alone, and before sending, so the old key's rows are
    // gone even if the request then fails.
    if (ticket.page == 0 && keyOfPages_ && key_.firstPageAsked(keyOfPages_())) {
        paging_.emptied();
        if (dropRows_) dropRows_();
    }
    const std::weak_ptr<CouponPageLoader> weakSelf = weak_from_this();
    const auto response = [weakSelf, ticket](const Value& reply) {
        const auto self = weakSelf.lock();
        if (!self || !self->paging_.isLatest(ticket)) return;
        const bool landed = reply["code"].integerValue() == 200;
        if (landed) {
            self->paging_.landed(ticket);
        } else {
            self->paging_.failed(ticket);
        }
        if (ticket.page == 0) {
            if (landed) self->key_.firstPageLanded();
            else self->key_.firstPageFailed();
        }
        // Paging and key are settled by now, so the list reads current values and may ask for
        // another page from inside this block.
        if (self->reply_) self->reply_(ticket, reply);
        // Unless the list asked for another page meanwhile.
        if (self->paging_.isLatest(ticket)) self->loading_ = false;
    };
    const auto failure = [weakSelf, ticket](const NSError&) {
        const auto self = weakSelf.lock();
        if (!self || !self->paging_.isLatest(ticket)) return;
        self->paging_.failed(ticket);
        if (ticket.page == 0) self->key_.firstPageFailed();
        if (self->failed_) self->failed_(ticket);
        if (self->paging_.isLatest(ticket)) self->loading_ = false;
    };
    const bool sent = send_ && send_(ticket.page, response, failure);
    if (!sent && paging_.isLatest(ticket)) {
        loading_ = false;
        if (ticket.page == 0) key_.firstPageFailed();
    }
}
