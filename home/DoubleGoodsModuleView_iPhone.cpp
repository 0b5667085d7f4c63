/*
 * Shows one row of a goods module as two tiles side by side. The static functions work out row
 * count and height from the record and a tab alone, and all of them go through goodsListForData,
 * as does setModuleInfo, so sizes and tiles rest on the same list. setModuleInfo reads
 * selectedTabIndex_, which is why the tab has to be set first; a later tab change needs the record
 * set again. layoutSubviews only places the existing tiles afresh.
 */
#include "home/DoubleGoodsModuleView_iPhone.h"

#include <cmath>

#include "goods/GoodsBlockInfoView_iPhone.h"
#include "home/ModuleViewClass.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"

namespace {

[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<DoubleGoodsModuleView_iPhone>("DoubleGoodsModuleView_iPhone");

constexpr NSInteger kGroupedType = 5002;
constexpr CGFloat kGap = 8;
// The text block under a tile's square picture.
constexpr CGFloat kTextBlockHeight = 85;
// Height returned when the tab has no goods. A grouped module still counts one row then, so the
// row stays almost flat without being zero.
constexpr double kNoRow = 0.01;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
// The 24 is three gaps of 8: left, middle and right. On a 320 wide screen a tile is 148, the left
// one runs from 8 to 156 and the right one from 164 (148 + 16) to 312.
CGFloat tileWidth() { return (screenWidth() - 24) * 0.5; }

// The chosen tab lies past the groups: nothing to show under the tabs.
bool tabPastGroups(const Value& moduleInfo, NSInteger tabIndex) {
    if (ModuleView_iPhone::moduleTypeForData(moduleInfo) != kGroupedType) return false;
    const Value groups = moduleInfo["data"]["groups"];
    // With 3 groups, tab 3 is past the end and tab 2 is not. A missing group list or a negative
    // tab counts as not past.
    return groups && tabIndex >= 0 && static_cast<NSUInteger>(tabIndex) >= groups.count();
}

}  // namespace

Value DoubleGoodsModuleView_iPhone::goodsListForData(const Value& moduleInfo, NSInteger tabIndex) {
    const Value data = moduleInfo["data"];
    if (moduleTypeForData(moduleInfo) != kGroupedType) return data["goods"].isArray() ? data["goods"] : Value();
    if (tabPastGroups(moduleInfo, tabIndex)) return Value();
    const Value group = tabIndex < 0 ? Value() : data["groups"][static_cast<NSUInteger>(tabIndex)];
    // The grouped goods are a dictionary keyed by the group's id as decimal text, not by tab
    // position: a tab whose group_id is 12 reads the list under "12".
    const std::string key = NSString::stringWithFormat("%ld", static_cast<long>(group["group_id"].integerValue()));
    const Value list = data["goods"].isDictionary() ? data["goods"][key] : Value();
    return list.isArray() ? list : Value();
}

NSUInteger DoubleGoodsModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return moduleRowCountForData(moduleInfo, 0);
}

double DoubleGoodsModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return moduleHeightForData(moduleInfo, rowIndex, 0);
}

NSUInteger DoubleGoodsModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo, NSInteger tabIndex) {
    const bool grouped = moduleTypeForData(moduleInfo) == kGroupedType;
    // A grouped module keeps a row for its tabs whatever its chosen group holds.
    if (tabPastGroups(moduleInfo, tabIndex)) return 1;
    const Value list = goodsListForData(moduleInfo, tabIndex);
    // Rounds up so that an odd last tile gets its own row: 5 goods give 2.5, hence 3 rows.
    if (list && list.count() > 0) return static_cast<NSUInteger>(std::ceil(static_cast<float>(list.count()) * 0.5f));
    return grouped ? 1 : 0;
}

// Every row of a tab has the same height, so the row index goes unused. At a screen width of 320
// it is 148 + 85 + 8 = 241, of which the tile takes 233 and the last 8 separate it from the next
// row.
double DoubleGoodsModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger, NSInteger tabIndex) {
    const Value list = goodsListForData(moduleInfo, tabIndex);
    if (!list || list.count() == 0) return kNoRow;
    return tileWidth() + kTextBlockHeight + kGap;
}

void DoubleGoodsModuleView_iPhone::layoutSubviews() {
    GoodsModuleView_iPhone::layoutSubviews();
    if (goodsCount() == 0 || itemList().empty()) return;
    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(moduleInfo(), rowIndex(), selectedTabIndex_));
    const CGFloat width = tileWidth();
    for (size_t k = 0; k < itemList().size(); ++k)
        itemList()[k]->setFrame(CGRectMake(k == 0 ? kGap : width + 16, 0, width, height - kGap));
}

void DoubleGoodsModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    GoodsModuleView_iPhone::setModuleInfo(moduleInfo);
    // Must come after the base call, and replaces the goods with those of the chosen tab;
    // goodsCount below is read after it.
    takeGoodsList(goodsListForData(this->moduleInfo(), selectedTabIndex_));
    setItemList({});
    // A copy of the list, because each removal changes the view's own subviews while the loop
    // runs.
    const auto subviews = this->subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
    const NSUInteger count = goodsCount();
    // A row past the end stays without tiles: with 4 goods, row 2 would start at index 4.
    if (2 * rowIndex() >= count) return;

    const CGFloat width = tileWidth();
    const CGFloat height = static_cast<CGFloat>(moduleHeightForData(this->moduleInfo(), rowIndex(), selectedTabIndex_));
    // The view owns the tiles and their buttons hold these handlers, so a strong reference here
    // would form a cycle and keep the view alive.
    const std::weak_ptr<DoubleGoodsModuleView_iPhone> weakSelf = sharedAs<DoubleGoodsModuleView_iPhone>();
    std::vector<std::shared_ptr<UIView>> cards;
    for (NSUInteger k = 0; k < 2; ++k) {
        const NSUInteger index = 2 * rowIndex() + k;
        auto tile = make<GoodsBlockInfoView_iPhone>(&GoodsBlockInfoView_iPhone::initWithFrame,
                                                    CGRectMake(k == 0 ? kGap : width + 16, 0, width, height - kGap));
        // The tag is the position in the whole list, not in the row: row 3 carries 6 and 7.
        tile->setTag(static_cast<NSInteger>(index));
        tile->goodsButton()->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->goodsButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        tile->operationButton()->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->cartButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        tile->setGoodsData(goodsInfoFromWithIndex(index));
        // A row of one goods leaves the right half empty.
        tile->setHidden(index >= count);
        addSubview(tile);
        cards.push_back(tile);
    }
    setItemList(std::move(cards));
}
