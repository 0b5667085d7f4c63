/*
 * Shows a list of coupons as a grid in one of two forms and passes taps on to a host. The port
 * type, fixed before initWithFrame runs, decides the ticket size, the cell class, the title and
 * the cap on the number shown. setGoodsInfo only stores the record; the grid reads it back through
 * coupons() when a reload makes it ask for counts and cells. A tap travels from
 * didSelectItemAtIndexPath through delegateWithSelector to the first adopter of the protocol, and
 * the host can mark a coupon taken with reloadCollectionViewDataWithIndex.
 */
#include "goods/GoodsCouponInfoView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsCouponCell_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhoneDelegate.h"
#include "goods/MerchantCouponCell_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kTicketWidth = 69;
constexpr double kTicketSpacing = 4;
constexpr double kTitleLeft = 15;
constexpr double kTitleTop = 14;
constexpr double kTitleWidth = 65;
constexpr const char* kDidSelectedItemAtIndex = "goodsCouponInfoView:didSelectedItemAtIndex:";

double screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

ItemParameter itemParameterForPortType(NSInteger portType) {
    ItemParameter parameter;
    if (portType == 1) {
        // On a 375-point screen the ticket is ceil(343 / 3) = 115 wide and the spacing below
        // floor((359 - 345) / 2) = 7, so a full line exactly fills the 359 points between the
        // insets.
        parameter.itemSize = CGSizeMake(std::ceil((screenWidth() - 32) / 3), 54);
        // What a full line of three leaves between its tickets, so that a short last line stands in the
        // same columns instead of its tickets touching.
        parameter.minimumInteritemSpacing = std::max(0.0, std::floor((screenWidth() - 16 - 3 * parameter.itemSize.width) / 2));
        parameter.minimumLineSpacing = 8;
        parameter.sectionInset = UIEdgeInsetsMake(8, 8, 8, 8);
    } else {
        parameter.minimumInteritemSpacing = kTicketSpacing;
        parameter.minimumLineSpacing = 10;
        parameter.sectionInset = UIEdgeInsetsMake(10, 0, 10, 0);
        parameter.itemSize = CGSizeMake(kTicketWidth, 26);
    }
    return parameter;
}

}  // namespace

GoodsCouponInfoView_iPhone::~GoodsCouponInfoView_iPhone() {
    // collectionView() hands out shared ownership, so the grid may outlive this view; both links
    // are cut here so that it asks nothing of it any more. The test covers a view that goes away
    // before initWithFrame has made the grid.
    if (collectionView_) {
        collectionView_->setDataSource({});
        collectionView_->setDelegate(std::weak_ptr<UICollectionViewDelegate>());
    }
}

void GoodsCouponInfoView_iPhone::initWithFramePortType(CGRect frame, NSInteger portType) {
    // Stored first, because initWithFrame reads it to choose the sizes, the background and whether
    // there is a title.
    portType_ = portType;
    initWithFrame(frame);
}

void GoodsCouponInfoView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    itemParameter_ = itemParameterForPortType(portType_);

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setMinimumInteritemSpacing(itemParameter_.minimumInteritemSpacing);
    layout->setMinimumLineSpacing(itemParameter_.minimumLineSpacing);
    layout->setSectionInset(itemParameter_.sectionInset);
    layout->setItemSize(itemParameter_.itemSize);

    CGRect gridFrame = bounds();
    if (portType_ == 0) {
        titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kTitleLeft, kTitleTop, kTitleWidth, 20));
        titleLabel_->setBackgroundColor(UIColor::clearColor());
        titleLabel_->setTextAlignment(NSTextAlignment::Left);
        titleLabel_->setTextColor(KZLibraries::colorWithHex(0x747474));
        titleLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
        titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        addSubview(titleLabel_);

        // As many whole tickets as fit between the title and a 15-point right margin.
        const double titleRight = CGRectGetMaxX(titleLabel_->frame());
        const double tickets = std::floor((screenWidth() - titleRight - 15) / kTicketWidth);
        // At 375 points the title ends at 80, 280 / 69 gives 4 tickets, and 4 × 69 + 3 × 4 makes
        // the grid 288 wide. The floor of 0 covers a screen without room for a single ticket.
        const double width = std::max(0.0, tickets * kTicketWidth + (tickets - 1) * kTicketSpacing);
        gridFrame = CGRectMake(titleRight, 0, width, frame.size.height);
    }

    collectionView_ = make<UICollectionView>(&UICollectionView::initWithFrameCollectionViewLayout, gridFrame, layout);
    collectionView_->setBackgroundColor(portType_ == 1 ? UIColor::whiteColor() : UIColor::clearColor());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setScrollsToTop(false);
    collectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    collectionView_->registerClass<GoodsCouponCell_iPhone>(kCouponCellIdentifier);
    collectionView_->registerClass<MerchantCouponCell_iPhone>(kMerchantCouponCellIdentifier);
    const auto self = sharedAs<GoodsCouponInfoView_iPhone>();
    collectionView_->setDataSource(std::weak_ptr<UICollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<UICollectionViewDelegate>(self));
    addSubview(collectionView_);
}

void GoodsCouponInfoView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // Anything but a dictionary becomes an empty one, which reads as no coupons. The copy has to
    // be mutable, since reloadCollectionViewDataWithIndex writes the list back into it.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    if (titleLabel_ && goodsInfo_["type"].stringValue() == "coupon") {
        const std::string title = NSBundle::mainBundle()->localizedStringForKey("Preference", std::string());
        titleLabel_->setText(NSString::stringWithFormat("%@   ", title));
    }
}

NSInteger GoodsCouponInfoView_iPhone::maximumCouponCount() {
    // The count per line from initWithFrame, doubled for two lines: 95 is the title's left edge
    // and width plus the right margin (15 + 65 + 15), so 375 points give 2 × 4 = 8. Both places
    // have to change together.
    return std::max<NSInteger>(0, 2 * static_cast<NSInteger>(std::floor((screenWidth() - 95) / kTicketWidth)));
}

double GoodsCouponInfoView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    const Value coupons = goodsInfo["goods_coupon"];
    const NSInteger count = coupons.isArray() ? static_cast<NSInteger>(coupons.count()) : 0;
    if (count == 0) return 0;
    if (type == "coupon") {
        const NSInteger shown = std::min(count, maximumCouponCount());
        // Rounds up: 5 coupons give 8 / 4 = 2 lines and a height of 82. Each line counts the
        // 26-point ticket and 10 of spacing or bottom inset; the extra 10 is the top inset.
        const NSInteger lines = (shown + 3) / 4;
        return 10 + lines * 36;
    }
    // Rounds up as well: 4 coupons give 6 / 3 = 2 lines and a height of 132, each line being the
    // 54-point ticket and 8 below it.
    const NSInteger lines = (count + 2) / 3;
    return 8 + lines * 62;
}

Value GoodsCouponInfoView_iPhone::coupons() const {
    const Value list = goodsInfo_["goods_coupon"];
    // A missing or malformed list becomes an empty Value, so callers can count it without testing
    // first.
    return list.isArray() ? list : Value();
}

void GoodsCouponInfoView_iPhone::reloadCollectionViewData() { collectionView_->reloadData(); }

void GoodsCouponInfoView_iPhone::reloadCollectionViewDataWithIndex(NSInteger index) {
    Value list = coupons();
    if (index < 0 || static_cast<NSUInteger>(index) >= list.count()) return;
    Value entry = list.objectAtIndex(static_cast<NSUInteger>(index));
    if (!entry.isDictionary()) return;
    // The host's own entry records the take when it can; a list or entry that cannot change is
    // replaced by a changed copy instead.
    if (entry.isMutable()) {
        entry.setObject("getover", "getstatus");
    } else {
        Value taken = entry.mutableCopy();
        taken.setObject("getover", "getstatus");
        if (!list.isMutable()) list = list.mutableCopy();
        list.replaceObjectAtIndex(static_cast<NSUInteger>(index), taken);
    }
    // Needed when the list was copied above: otherwise the grid would go on reading the old one.
    goodsInfo_.setObject(list, "goods_coupon");
    reloadCollectionViewData();
}

void GoodsCouponInfoView_iPhone::delegateWithSelector(std::string_view selector, const Sender& sender) {
    using Protocol = GoodsCouponInfoView_iPhoneDelegate;
    if (!isSelectorOf<Protocol>(selector)) return;
    // The index travels as a Value inside the sender; a sender of another kind is dropped without
    // a report.
    const Value* index = std::get_if<Value>(&sender);
    if (!index) return;
    if (auto delegate = firstAdopterOf<Protocol>()) delegate->didSelectedItemAtIndex(*this, index->integerValue());
}

void GoodsCouponInfoView_iPhone::layoutSubviews() {
    GoodsDetailModuleView_iPhone::layoutSubviews();
    if (titleLabel_) {
        CGRect frame = titleLabel_->frame();
        // The flexible top margin moves the title when the strip's height changes; this puts it
        // back.
        frame.origin.y = kTitleTop;
        titleLabel_->setFrame(frame);
    }
}

NSInteger GoodsCouponInfoView_iPhone::numberOfItemsInSection(UICollectionView&, NSInteger) {
    const NSInteger count = static_cast<NSInteger>(coupons().count());
    // The same cap that cellHeightWithGoodsInfo applies to a coupon row, so no tickets are laid
    // out beyond those its height counts.
    return portType_ == 1 ? count : std::min(count, maximumCouponCount());
}

std::shared_ptr<UICollectionViewCell> GoodsCouponInfoView_iPhone::cellForItemAtIndexPath(
    UICollectionView& collectionView, const NSIndexPath& indexPath) {
    const char* identifier = portType_ == 1 ? kMerchantCouponCellIdentifier : kCouponCellIdentifier;
    auto cell = std::dynamic_pointer_cast<BaseCollectionViewCell_iPhone>(
        collectionView.dequeueReusableCellWithReuseIdentifier(identifier, indexPath));
    const Value list = coupons();
    if (cell && list.count() > 0) {
        // The index path goes first: the cell is handed the whole list, and GoodsCouponCell_iPhone
        // cannot pick its entry without knowing its row.
        cell->setIndexPath(indexPath);
        cell->setGoodsData(list);
    }
    return cell;
}

void GoodsCouponInfoView_iPhone::didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& indexPath) {
    if (portType_ == 1) {
        const NSInteger item = indexPath.item();
        const Value entry = item >= 0 ? coupons().objectAtIndex(static_cast<NSUInteger>(item)) : Value();
        if (entry["getstatus"].stringValue() == "getover") return;
    }
    delegateWithSelector(kDidSelectedItemAtIndex, Value(indexPath.item()));
}
