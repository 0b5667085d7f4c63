/*
 * Builds the JSON of a coupon's detail and shows a detail screen that loads it. A test registers
 * its reply with answerDetail before it calls showDetail, because showDetail returns once the
 * pushed screen has settled. The static helpers then read the screen's table, the rows through the
 * screen's own data source call.
 */
#pragma once

#include <memory>
#include <string>

#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/NearbyCouponDetailViewController_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "tests/coupons/CouponScreenFixture.h"

// Detail replies and the detail screens shown against them.
class CouponDetailFixture : public CouponScreenFixture {
protected:
    // A store coupon's detail, with further keys (JSON members, each beginning with a comma) that
    // replace or add to the plain ones.
    static std::string detailReply(const std::string& extra = "") {
        // The extra text goes after the plain keys, so a key given twice relies on the parser
        // keeping the last one. With my_card_type 2 and cp_join_card_type "3" as extra, the plain
        // 1 and "1,2,3" no longer count.
        return R"({"code":200,"cp_id":12,"cp_type":"fullred","cp_title":"Spring treat","amount":20,)"
               R"("amount_detail":"Over 100","cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59",)"
               R"("cp_totals":100,"cp_geted_number":40,"cp_use_scope":"All floors","cp_description":"One per visit",)"
               R"("my_card_type":1,"cp_join_card_type":"1,2,3","cp_img":"",)"
               R"("mall":[{"mall_name":"Harbour City","mall_phone":"021 61234567","mall_address":"1 Harbour Road, Pudong"}])" +
               extra + "}";
    }
    static constexpr const char* kOwned = R"(,"cp_code":"8800123","order_id":"CO1001")";
    static constexpr const char* kRefunded = R"(,"cp_code":"8800123","order_id":"CO1001","is_refund":1,"refund_status":1011)";

    void answerDetail(const std::string& reply) { answerJSON(kDetail, reply); }

    template <class Screen>
    std::shared_ptr<Screen> showDetail(const std::string& couponId = "12", const std::string& code = "",
                                       const std::string& order = "") {
        // Id, code and order are set before the push, since the load that follows sends them. An
        // empty code or order is not set at all, like a coupon known by its id alone.
        auto screen = make<Screen>();
        screen->setCouponId(couponId);
        if (!code.empty()) screen->setCouponCode(code);
        if (!order.empty()) screen->setOrderId(order);
        pushInNavigation(screen);
        settle();
        return screen;
    }

    static std::shared_ptr<UITableViewCell> cellAt(const std::shared_ptr<CouponDetailBaseViewController_iPhone>& screen,
                                                   NSInteger section, NSInteger row) {
        // Asks the screen instead of the table, so a row need not be scrolled into view.
        return screen->cellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(row, section));
    }
    static std::vector<NSInteger> rowsPerSection(const std::shared_ptr<CouponDetailBaseViewController_iPhone>& screen) {
        std::vector<NSInteger> rows;
        const auto table = screen->tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s) rows.push_back(table->numberOfRowsInSection(s));
        return rows;
    }
};
