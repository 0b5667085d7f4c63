/*
 * Shows a list of goods as a single line that scrolls sideways, with this view as both data source
 * and delegate of its collection view. setGoodsInfo stores the row and reloads, after which the
 * count and the cells are read back through goods(). A tap comes in as an index path and leaves as
 * a plain index through delegateWithSelector. Item size, insets and row height rest on the same
 * side length and must be changed together.
 */
#include "goods/GoodsMerchantListView_iPhone.h"

#include <cmath>

#include "goods/GoodsMerchantCell_iPhone.h"
#include "goods/GoodsMerchantListView_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIScreen.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsMerchantListView_iPhone>("GoodsMerchantListView_iPhone");

constexpr const char* kDidSelectedItemAtIndex = "goodsMerchantListView:didSelectedItemAtIndex:";
constexpr double kSpacing = 8;
constexpr double kTextHeight = 48;

}  // namespace

GoodsMerchantListView_iPhone::~GoodsMerchantListView_iPhone() {
    // There is no grid if initWithFrame never ran. Where there is one, another owner may keep it
    // longer than this view, so its links back are cleared.
    if (collectionView_) {
        collectionView_->setDataSource(std::weak_ptr<UICollectionViewDataSource>());
        collectionView_->setDelegate(std::weak_ptr<UICollectionViewDelegate>());
    }
}

void GoodsMerchantListView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    const double side = itemSide();
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kSpacing);
    layout->setMinimumLineSpacing(kSpacing);
    // The 8 above and the 8 below are the 16 that cellHeightWithGoodsInfo adds; with a taller
    // inset the line of items would no longer fit the row.
    layout->setSectionInset(UIEdgeInsets{8, 10, 8, 10});
    layout->setItemSize(CGSizeMake(side, side + kTextHeight));

    collectionView_ = make<UICollectionView>(&UICollectionView::initWithFrameCollectionViewLayout, bounds(), layout);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setScrollsToTop(false);
    collectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The cell class has to be registered under this identifier before the first dequeue in
    // cellForItemAtIndexPath.
    collectionView_->registerClass<GoodsMerchantCell_iPhone>(kCellIdentifier);
    // Needs a view already held by a shared pointer. The grid gets weak links, so the view owns
    // the grid without being owned back.
    const auto self = sharedAs<GoodsMerchantListView_iPhone>();
    collectionView_->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self));
    addSubview(collectionView_);
}

void GoodsMerchantListView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // The new row must be stored before the reload, because the reload reads it through goods().
    // The grid must exist by then, so initWithFrame comes first.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    collectionView_->reloadData();
}

Value GoodsMerchantListView_iPhone::goods() const {
    const Value list = goodsInfo_["goods_data"];
    // Checked here once, so the count and the cells work from the same list whatever the record
    // holds.
    return list.isArray() ? list : Value();
}

double GoodsMerchantListView_iPhone::itemSide() {
    // A width of 320 gives 288 / 3.2 = 90, and 375 gives 107.19, rounded up to 108. At 320 three
    // items and their gaps end at 304, so a strip of the fourth shows that there is more to
    // scroll.
    return std::ceil((UIScreen::mainScreen()->bounds().size.width - 32) / 3.2);
}

double GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(const Value& /*goodsInfo*/, const std::string& /*type*/) {
    // On a screen 320 wide this is 90 + 48 + 16 = 154.
    return itemSide() + kTextHeight + 16;
}

void GoodsMerchantListView_iPhone::delegateWithSelector(std::string_view selector, const Sender& sender) {
    using Protocol = GoodsMerchantListView_iPhoneDelegate;
    if (!isSelectorOf<Protocol>(selector)) return;
    // The sender can hold other kinds of value; only a Value carries an index, and the rest is
    // dropped.
    const Value* index = std::get_if<Value>(&sender);
    if (!index) return;
    if (auto delegate = firstAdopterOf<Protocol>()) delegate->didSelectedItemAtIndex(*this, index->integerValue());
}

NSInteger GoodsMerchantListView_iPhone::numberOfItemsInSection(UICollectionView& /*collectionView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(goods().count());
}

std::shared_ptr<UICollectionViewCell> GoodsMerchantListView_iPhone::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                                           const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsMerchantCell_iPhone>(
        collectionView.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    // A cell of another class fails the cast and gives null instead of being filled wrongly.
    if (!cell) return nullptr;
    cell->setBackgroundColor(UIColor::whiteColor());
    // The cell gets the whole list, so the index path is what tells it its place; it is set before
    // the data.
    cell->setIndexPath(indexPath);
    cell->setGoodsData(goods());
    return cell;
}

void GoodsMerchantListView_iPhone::didSelectItemAtIndexPath(UICollectionView& /*collectionView*/,
                                                            const NSIndexPath& indexPath) {
    delegateWithSelector(kDidSelectedItemAtIndex, Value(indexPath.item()));
}
