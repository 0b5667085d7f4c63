/*
 * Turns one row of the goods detail table into views and tells the table how high that row is.
 * setGoodsInfo stores a copy of a changed row, clears the content view and builds the section that
 * the row's "type" calls for; the source type is read during that build, so it has to be set
 * first. Later calls keep no pointers to the sections but find them by tag, and do nothing when
 * the current row has none. The static height function branches on the same types without needing
 * a cell, so a type added to one side usually needs a branch on the other.
 */
#include "goods/GoodsDetailTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsDeliveryInfoView_iPhone.h"
#include "goods/GoodsInfoDetailView_iPhone.h"
#include "goods/GoodsInfoToTavioView_iPhone.h"
#include "goods/GoodsMerchantInfoView_iPhone.h"
#include "goods/GoodsMerchantListView_iPhone.h"
#include "goods/GoodsOtherInfoView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Sections are built at whatever bounds the content view has at that moment, so they must stretch
// when the cell later gets its real size.
constexpr UIViewAutoresizing kFillsCell = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// Both the building of an address row and its height use this one test; if they differed, the
// service section would lack room or leave a gap.
bool isServeRow(const Value& row) { return row["sub_type"].stringValue() == "serve"; }

// Makes a section that fills the cell, gives it the goods source code when it branches on it, then
// the row.
template <class Section>
std::shared_ptr<Section> fillingSection(UIView& content, const Value& row, std::optional<NSInteger> sourceType) {
    auto section = make<Section>(&Section::initWithFrame, content.bounds());
    section->setAutoresizingMask(kFillsCell);
    if (sourceType) section->setGoodsSourceType(*sourceType);
    section->setGoodsInfo(row);
    content.addSubview(section);
    return section;
}

}  // namespace

GoodsDetailTableViewCell_iPhone::~GoodsDetailTableViewCell_iPhone() = default;

void GoodsDetailTableViewCell_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // The source type takes no part in this comparison: changing it alone, with an equal row,
    // rebuilds nothing.
    if (goodsInfo_ == goodsInfo) return;
    goodsInfo_ = goodsInfo.mutableCopy();
    // A reused cell still holds the former row's sections. They must go before new ones come, or a
    // search by tag could return a stale one.
    for (const auto& subview : contentView()->subviews()) subview->removeFromSuperview();
    addSectionsForRow();
    setNeedsLayout();
}

void GoodsDetailTableViewCell_iPhone::addSectionsForRow() {
    UIView& content = *contentView();
    const Value& row = goodsInfo_;
    const std::string type = row["type"].stringValue();

    if (type == "goodsName") {
        // This branch trusts the source type set by the screen, whereas cellHeightWithInfo derives
        // it from the row's "source". Both must describe the same goods, or the section gets the
        // other one's height.
        if (goodsSourceType_ == 3) {
            fillingSection<GoodsInfoToTavioView_iPhone>(content, row, goodsSourceType_)->setTag(kTavioNameTag);
        } else {
            fillingSection<GoodsInfoDetailView_iPhone>(content, row, goodsSourceType_);
        }
    } else if (type == "coupon") {
        fillingSection<GoodsCouponInfoView_iPhone>(content, row, std::nullopt);
    } else if (type == "address") {
        // The delivery text decides its own height at layout; a service section, when the row has
        // one, takes what is left below it.
        const double width = content.bounds().size.width;
        auto delivery = make<GoodsDeliveryInfoView_iPhone>(&GoodsDeliveryInfoView_iPhone::initWithFrame,
                                                           CGRectMake(0, 0, width, kDeliveryHeight));
        // Only the width stretches, because layoutSubviews sets the height itself.
        delivery->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        delivery->setBackgroundColor(UIColor::clearColor());
        delivery->setTag(kDeliveryTag);
        delivery->setGoodsInfo(row);
        content.addSubview(delivery);
        if (isServeRow(row)) {
            // The frame is provisional: it starts at 44, right under the delivery section's
            // initial height, and layoutSubviews moves it once the real height is known.
            auto serve = make<GoodsOtherInfoView_iPhone>(&GoodsOtherInfoView_iPhone::initWithFrame,
                                                         CGRectMake(0, kDeliveryHeight, width, kServeHeight));
            serve->setAutoresizingMask(kFillsCell);
            serve->setBackgroundColor(UIColor::clearColor());
            serve->setGoodsSourceType(goodsSourceType_);
            serve->setTag(kServeTag);
            serve->setGoodsInfo(row);
            content.addSubview(serve);
        }
    } else if (type == "integral" || type == "limit") {
        fillingSection<GoodsOtherInfoView_iPhone>(content, row, std::nullopt)->setTag(kOtherInfoTag);
    } else if (type == "shop_info" || type == "guess_like") {
        // This section's initializer also takes the row type, so fillingSection, which passes a
        // frame alone, cannot make it.
        auto merchant = make<GoodsMerchantInfoView_iPhone>(&GoodsMerchantInfoView_iPhone::initWithFrameType,
                                                           content.bounds(), type);
        merchant->setAutoresizingMask(kFillsCell);
        merchant->setGoodsSourceType(goodsSourceType_);
        merchant->setGoodsInfo(row);
        content.addSubview(merchant);
    } else if (type == "shop_goods") {
        fillingSection<GoodsMerchantListView_iPhone>(content, row, goodsSourceType_);
    }
}

// The search covers the content view's whole subtree, so views inside a section should not reuse
// tags 100 to 103. Null means the row built no such section.
std::shared_ptr<UIView> GoodsDetailTableViewCell_iPhone::sectionWithTag(NSInteger tag) const {
    return contentView()->viewWithTag(tag);
}

void GoodsDetailTableViewCell_iPhone::layoutSubviews() {
    // The base goes first because it sizes the content view, whose height is used below.
    BaseTableViewCell_iPhone::layoutSubviews();
    const auto delivery = sectionWithTag(kDeliveryTag);
    if (!delivery) return;
    CGRect frame = delivery->frame();
    frame.size.height = GoodsDeliveryInfoView_iPhone::addressButtonHeightWithTitle(std::nullopt, goodsInfo_,
                                                                                  goodsInfo_["type"].stringValue());
    delivery->setFrame(frame);
    if (const auto serve = sectionWithTag(kServeTag)) {
        CGRect below = serve->frame();
        below.origin.y = CGRectGetMaxY(frame);
        // With 100 points of content and a delivery section of 60, the service section gets y 60
        // and height 40. A delivery section of 110 gives 0 instead of a negative height.
        below.size.height = std::max(0.0, contentView()->bounds().size.height - below.origin.y);
        serve->setFrame(below);
    }
}

double GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(const Value& info) {
    const std::string type = info["type"].stringValue();
    if (type == "goodsName") {
        return GoodsDetailModuleView_iPhone::goodsSource(info["source"]) == 3
                   ? GoodsInfoToTavioView_iPhone::cellHeightWithGoodsInfo(info, type)
                   : GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(info, type);
    }
    if (type == "coupon") return GoodsCouponInfoView_iPhone::cellHeightWithGoodsInfo(info, type);
    if (type == "limit") return GoodsOtherInfoView_iPhone::cellHeightWithGoodsInfo(info, type);
    if (type == "address") {
        double height = GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(info, type);
        if (isServeRow(info)) height += GoodsOtherInfoView_iPhone::cellHeightWithGoodsInfo(info, type);
        return height;
    }
    if (type == "shop_info") return GoodsMerchantInfoView_iPhone::cellHeightWithGoodsInfo(info, type);
    if (type == "shop_goods") return GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(info, type);
    // Types with no branch above end here, among them "integral" and "guess_like", which do build
    // sections.
    return kDefaultHeight;
}

void GoodsDetailTableViewCell_iPhone::modifyAddress(const std::string& address) {
    // A failed search gives null and the cast passes it on, so any row but an address row ignores
    // the call.
    if (auto delivery = std::dynamic_pointer_cast<GoodsDeliveryInfoView_iPhone>(sectionWithTag(kDeliveryTag))) {
        delivery->modifyButtonTitle(address);
    }
}

void GoodsDetailTableViewCell_iPhone::refreshCollectionStatus(bool isFavourite) {
    if (auto name = std::dynamic_pointer_cast<GoodsInfoToTavioView_iPhone>(sectionWithTag(kTavioNameTag))) {
        name->refreshCollectionStatus(isFavourite);
    }
}

void GoodsDetailTableViewCell_iPhone::refreshAddToCarButtonEnabled(bool enabled) {
    if (auto name = std::dynamic_pointer_cast<GoodsInfoToTavioView_iPhone>(sectionWithTag(kTavioNameTag))) {
        name->refreshAddToCarButtonEnabled(enabled);
    }
}

void GoodsDetailTableViewCell_iPhone::setIsDraw(bool isDraw) {
    if (isDraw_ == isDraw) return;
    isDraw_ = isDraw;
    setNeedsDisplay();
}

void GoodsDetailTableViewCell_iPhone::drawRect(CGContext& context, CGRect rect) {
    BaseTableViewCell_iPhone::drawRect(context, rect);
    if (!isDraw_) return;
    context.setFillColor(UIColor::clearColor());
    context.fillRect(rect);
    const CGRect cell = bounds();
    context.setStrokeColor(StyleGuide_iPhone::highlightedLightTextColor());
    context.setLineWidth(1);
    // The stroke is centred on the rectangle's edge. In a cell 46 high the top edge runs at y 46
    // and covers 45.5 to 46.5, so half a point of it falls inside the cell.
    context.strokeRect(CGRectMake(kSeparatorInset, CGRectGetMaxY(cell), cell.size.width - kSeparatorInset, 1));
}
