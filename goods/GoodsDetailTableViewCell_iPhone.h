#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class GoodsDetailModuleView_iPhone;

// The one row of the goods detail table: it builds the section its row's "type" names, gives the
// row's height and passes a few state changes on to its section. Sections are found again by tag:
// 100 the quick-delivery name section, 101 the delivery section, 102 the service section under it,
// 103 the points or promotion section. Made with make(); main thread only.
class GoodsDetailTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr NSInteger kTavioNameTag = 100;
    static constexpr NSInteger kDeliveryTag = 101;
    static constexpr NSInteger kServeTag = 102;
    static constexpr NSInteger kOtherInfoTag = 103;
    static constexpr double kDeliveryHeight = 44;
    static constexpr double kServeHeight = 46;
    static constexpr double kDefaultHeight = 46;
    static constexpr double kSeparatorInset = 10;

    ~GoodsDetailTableViewCell_iPhone() override;

    // The row shown: a mutable copy of the one given. An equal row keeps the section as it is.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);
    // Set by the screen before the row: the name section of quick-delivery goods differs.
    NSInteger goodsSourceType() const { return goodsSourceType_; }
    void setGoodsSourceType(NSInteger goodsSourceType) { goodsSourceType_ = goodsSourceType; }
    // Whether the line under the row is drawn.
    bool isDraw() const { return isDraw_; }
    void setIsDraw(bool isDraw);

    static double cellHeightWithInfo(const Value& info);

    // The delivery section shows another address.
    void modifyAddress(const std::string& address);
    // Passed on to the quick-delivery name section; without one nothing happens.
    void refreshCollectionStatus(bool isFavourite);
    void refreshAddToCarButtonEnabled(bool enabled);

    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    std::shared_ptr<UIView> sectionWithTag(NSInteger tag) const;
    void addSectionsForRow();

    Value goodsInfo_;
    NSInteger goodsSourceType_ = 0;
    bool isDraw_ = false;
};
