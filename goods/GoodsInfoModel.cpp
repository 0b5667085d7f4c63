/*
 * Turns a goods record into a list of row dictionaries and applies later replies to copies of that
 * list. Two lists are kept: the one the table reads, and the newest one, which may still be on its
 * way to the main queue. Updates copy the newest list, edit the copy under the lock and hand it to
 * publish, so a second update builds on the first even before the table has seen it. Whole
 * replacements go through replaceRows, which raises the generation that publish compares on
 * arrival.
 */
#include "goods/GoodsInfoModel.h"

#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace {

bool hasEntries(const Value& list) { return list.isArray() && list.count() > 0; }

std::string typeOf(const Value& row) { return row["type"].stringValue(); }

// The index of the first row whose field holds the text, or NSNotFound.
NSUInteger indexOfRow(const Value& rows, const char* field, const char* text) {
    for (NSUInteger index = 0; index < rows.count(); ++index) {
        const Value value = rows[index][field];
        // A value that is not a string never matches, even if its text would be the same.
        if (value.isString() && value.stringValue() == text) return index;
    }
    return NSNotFound;
}

Value row(std::initializer_list<std::pair<std::string, Value>> fields) { return Value::mutableDictionary(fields); }

// The address row without the shop that serves the chosen area.
void dropServeFields(Value& rows, NSUInteger index) {
    // Copying the list does not make its rows private, so the row is copied, changed and put back
    // at the same index.
    Value changed = rows[index].mutableCopy();
    changed.removeObjectForKey("sub_type");
    changed.removeObjectForKey("serve_message");
    rows.replaceObjectAtIndex(index, changed);
}

void removeRowsOfTypes(Value& rows, std::initializer_list<const char*> types) {
    // Removing a row shifts those behind it, so the walk goes over a snapshot rather than the list
    // being changed.
    const std::vector<Value> snapshot = rows.allValues();
    for (const Value& candidate : snapshot) {
        const std::string type = typeOf(candidate);
        for (const char* gone : types) {
            if (type == gone) rows.removeObject(candidate);
        }
    }
}

}  // namespace

void GoodsInfoModel::init() { replaceRows(Value::mutableArray()); }

void GoodsInfoModel::setGoodsDataSource(const Value& rows) {
    replaceRows(rows.isArray() ? rows.mutableCopy() : Value::mutableArray());
}

// Raising the generation under the lock makes lists still queued for the main thread stale. If an
// update published at generation 3 and this makes it 4 first, that update's list is dropped on
// arrival. The table's list is set outside the lock because only the main thread touches it.
void GoodsInfoModel::replaceRows(const Value& rows) {
    {
        std::lock_guard guard(lock_);
        newestRows_ = rows;
        ++generation_;
    }
    goodsDataSource_ = rows;
}

void GoodsInfoModel::packagingGoodsInfo(const Value& goodsInfo) {
    // A new list, not the old one emptied: an update may be reading the old one right now.
    Value rows = Value::mutableArray();
    const Value skus = goodsInfo["sku"];
    // Only the first SKU counts. Without one, the name row gets no "sku_info", and with it no
    // price line in its height.
    const Value firstSku = hasEntries(skus) ? skus[0] : Value();

    Value name = row({{"type", "goodsName"}, {"goods_name", goodsInfo["goods_name"].stringValue()}});
    if (firstSku) name.setObject(firstSku, "sku_info");
    name.setObject(Value(goodsInfo["source"].stringValue()), "source");
    const std::string countryImage = goodsInfo["country_image"].stringValue();
    if (!countryImage.empty()) name.setObject(Value(countryImage), "country_image");
    for (const char* field : {"sale_type_name", "transport_type_name", "salepoint"})
        name.setObject(Value(goodsInfo[field].stringValue()), field);
    name.setObject(Value(goodsInfo["limit_buy_min_number"].longLongValue()), "limit_buy_min_number");
    rows.addObject(name);

    rows.addObject(row({{"type", "address"}, {"source", goodsInfo["source"].stringValue()}}));

    // Points of zero or less make no row.
    const double integral = firstSku["integral"].doubleValue();
    if (integral > 0) rows.addObject(row({{"type", "integral"}, {"integral", integral}}));

    Value merchant = goodsInfo["merchant_info"];
    if (merchant.isDictionary() && merchant.count() > 0) {
        // The record's own merchant dictionary is the row. Marking it once keeps a record packaged
        // again from writing to a row that an update may be reading.
        if (!merchant.isMutable()) merchant = merchant.mutableCopy();
        if (typeOf(merchant) != "shop_info") merchant.setObject("shop_info", "type");
        rows.addObject(merchant);
    } else {
        rows.addObject(row({{"type", "guess_like"}}));
    }
    // The table's list is swapped in one step, once every row is in place.
    replaceRows(rows);
}

void GoodsInfoModel::updateGoodsDataSource(const Value& data, const std::string& type, UpdateBlock updateBlock) {
    // The block holds the model, so it lives until the work is done; this needs a model already
    // owned by a shared_ptr.
    DispatchQueue::global()->async([self = shared_from_this(), data, type, updateBlock = std::move(updateBlock)] {
        if (!data || data.isNull()) {
            self->removeGoodsInfoDataSourceWithType(type, updateBlock);
        } else if (type == "address") {
            self->updateDeliveryInfo(data, updateBlock);
        } else if (type == "area_promotion") {
            self->updateAreadPromotionInfo(data, updateBlock);
        }
    });
}

void GoodsInfoModel::updateDeliveryInfo(const Value& deliveryInfo, UpdateBlock updateBlock) {
    // Held from reading the newest list until publish has stored the new one. Otherwise two
    // updates could start from the same list, and the later would wipe out the earlier one's
    // change.
    std::lock_guard guard(lock_);
    Value rows = newestRows_.mutableCopy();
    refreshDeliveryInfo(rows, deliveryInfo);
    publish(rows, std::move(updateBlock));
}

void GoodsInfoModel::updateAreadPromotionInfo(const Value& promotionAndArea, UpdateBlock updateBlock) {
    std::lock_guard guard(lock_);
    // The promotion comes first and the area last; an array with a single entry serves as both.
    const Value promotion = promotionAndArea.isArray() ? promotionAndArea.firstObject() : Value();
    const Value area = promotionAndArea.isArray() ? promotionAndArea.lastObject() : Value();
    const Value hotGoods = promotion["hotGoodsList"];
    Value rows = newestRows_.mutableCopy();

    // The rows of an earlier area reply go first, so repeated replies do not pile up. The
    // recommendation row stays only while there are hot goods.
    removeRowsOfTypes(rows, {"limit", "coupon", "shop_goods"});
    if (!hasEntries(hotGoods)) removeRowsOfTypes(rows, {"guess_like"});

    bool couponRowMade = false;
    const Value coupons = promotion["coupons"];
    // Inserting at 1 needs a row at 0, hence the count. From name, address, shop the coupon gives
    // name, coupon, address, shop.
    if (hasEntries(coupons) && rows.count() > 0) {
        rows.insertObject(row({{"type", "coupon"}, {"goods_coupon", coupons}}), 1);
        couponRowMade = true;
    }

    const Value promotions = promotion["promot"];
    if (hasEntries(promotions)) {
        // All promotions share one row, a line each: "A" and "B" become "A\nB".
        std::string description;
        for (NSUInteger index = 0; index < promotions.count(); ++index) {
            if (index > 0) description += "\n";
            description += promotions[index]["description"].stringValue();
        }
        Value limit = row({{"type", "limit"}, {"description", description}});
        // The limit row goes right behind the coupon row, or takes its place at 1 when there is
        // none.
        if (couponRowMade) {
            rows.insertObject(limit, 2);
        } else if (rows.count() > 0) {
            rows.insertObject(limit, 1);
        }
    }

    // Delivery fields are written first and the whole area dictionary is merged after them, so
    // where both set a key the area's value stays.
    refreshDeliveryInfo(rows, area);
    refreshServeDataSource(rows, area);
    if (hasEntries(hotGoods) && rows.count() > 0)
        rows.addObject(row({{"type", "shop_goods"}, {"goods_data", hotGoods}}));
    publish(rows, std::move(updateBlock));
}

// A type other than "serve" or "limit" publishes an unchanged copy, so the callback still runs.
void GoodsInfoModel::removeGoodsInfoDataSourceWithType(const std::string& type, UpdateBlock updateBlock) {
    std::lock_guard guard(lock_);
    Value rows = newestRows_.mutableCopy();
    if (type == "serve") {
        const NSUInteger address = indexOfRow(rows, "type", "address");
        if (indexOfRow(rows, "sub_type", "serve") != NSNotFound && address != NSNotFound)
            dropServeFields(rows, address);
    } else if (type == "limit") {
        // Unlike an area update, this takes the recommendation row in every case.
        removeRowsOfTypes(rows, {"limit", "coupon", "shop_goods", "guess_like"});
    }
    publish(rows, std::move(updateBlock));
}

void GoodsInfoModel::refreshDeliveryInfo(Value& rows, const Value& deliveryInfo) {
    const NSUInteger index = indexOfRow(rows, "type", "address");
    if (index == NSNotFound) return;
    Value address = rows[index].mutableCopy();
    const Value message = deliveryInfo["delivery_message"];
    // A reply without a message clears the old one, while a missing "redKeyWord" leaves the
    // earlier value in the row.
    address.setObject(message ? message : Value(""), "delivery_message");
    if (const Value keyWord = deliveryInfo["redKeyWord"]) address.setObject(keyWord, "redKeyWord");
    const Value messages = deliveryInfo["appMsgs"];
    if (hasEntries(messages)) {
        address.setObject(messages, "appMsgs");
        if (const Value title = deliveryInfo["appMsgsTitle"]) address.setObject(title, "appMsgsTitle");
    }
    // Written either way: a reply without messages sets it to false, even where an earlier reply's
    // "appMsgs" remain in the row.
    address.setObject(Value(hasEntries(messages)), "free_flag");
    rows.replaceObjectAtIndex(index, address);
}

void GoodsInfoModel::refreshServeDataSource(Value& rows, const Value& areaInfo) {
    const NSUInteger serve = indexOfRow(rows, "sub_type", "serve");
    // The old shop's fields go before the merge, since merging only adds or overwrites and would
    // keep them when the new area has none.
    if (serve != NSNotFound) dropServeFields(rows, serve);
    const NSUInteger index = indexOfRow(rows, "type", "address");
    if (index == NSNotFound) return;
    Value address = rows[index].mutableCopy();
    if (areaInfo.isDictionary()) address.addEntriesFromDictionary(areaInfo);
    rows.replaceObjectAtIndex(index, address);
}

// The list is stored as newest at once but reaches the table later. Blocks are queued while the
// lock is held, so they arrive on the main queue in the order the lists were built, and the last
// one built wins.
void GoodsInfoModel::publish(const Value& rows, UpdateBlock updateBlock) {
    newestRows_ = rows;
    DispatchQueue::main()->async(
        [self = shared_from_this(), rows, generation = generation_, updateBlock = std::move(updateBlock)] {
            bool current = false;
            {
                // The inner braces release the lock before the callback, which may therefore take
                // its time or start another change.
                std::lock_guard guard(self->lock_);
                current = generation == self->generation_;
            }
            if (current) self->goodsDataSource_ = rows;
            if (updateBlock) updateBlock();
        });
}
