#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Value.h"

// The rows of the goods detail screen's table, one per section view, each a dictionary whose "type"
// names its kind: made from one goods record, then changed by the screen's delivery and area
// updates.
//
// Rows after packaging: "goodsName", "address", "integral" (when the first SKU has points), then
// "shop_info" (the record's merchant) or "guess_like". After an area update: "goodsName", "coupon",
// "limit", "address", "integral", "shop_info" or "guess_like", "shop_goods", each kind only when
// the reply has it.
//
// Threads: the table reads goodsDataSource() on the main thread without a lock, and packaging runs
// there too. An update runs on a global queue, where it builds a whole new list under the model's
// lock from the newest list any change made; that list replaces goodsDataSource() on the main queue,
// and only then is the update's callback called. So the list the table holds is never changed under
// it, and a read sees either the list before an update or the list after it. A list built on rows
// that a later packaging has replaced is dropped when it arrives; its callback still runs.
// Rows are shared between lists and never changed once in one: readers must not change them.
// Made with make().
class GoodsInfoModel : public std::enable_shared_from_this<GoodsInfoModel> {
public:
    using UpdateBlock = std::function<void()>;

    // An empty list.
    void init();

    // Main thread only.
    const Value& goodsDataSource() const { return goodsDataSource_; }
    // A copy of the rows becomes the list.
    void setGoodsDataSource(const Value& rows);

    // Rebuilds the list from a goods record ("goods" of the detail reply), here and now. Main thread.
    void packagingGoodsInfo(const Value& goodsInfo);

    // Returns at once; the change runs on a global queue. Type "address" with the screen's delivery
    // dictionary; "area_promotion" with an array of the promotion and the area dictionaries of the
    // area reply. Without data, the rows of the type go ("serve": the address row's serve fields;
    // "limit": the coupon, limit, merchant-goods and recommendation rows). Data with any other type
    // changes nothing and the callback never runs.
    void updateGoodsDataSource(const Value& data, const std::string& type, UpdateBlock updateBlock);
    // The same changes, here under the lock, each with its callback on the main queue.
    void updateDeliveryInfo(const Value& deliveryInfo, UpdateBlock updateBlock);
    void updateAreadPromotionInfo(const Value& promotionAndArea, UpdateBlock updateBlock);
    void removeGoodsInfoDataSourceWithType(const std::string& type, UpdateBlock updateBlock);

private:
    // Each works on a list being built under the lock, which nobody else sees yet.
    static void refreshDeliveryInfo(Value& rows, const Value& deliveryInfo);
    static void refreshServeDataSource(Value& rows, const Value& areaInfo);
    // With the lock held: rows become the newest list and go to the table on the main queue.
    void publish(const Value& rows, UpdateBlock updateBlock);
    // Main thread: the table's list and the newest list are the rows, and lists built before are stale.
    void replaceRows(const Value& rows);

    Value goodsDataSource_;
    std::recursive_mutex lock_;
    Value newestRows_;          // under lock_: what the next change builds on
    uint64_t generation_ = 0;   // under lock_: counts replacements of the whole list
};
