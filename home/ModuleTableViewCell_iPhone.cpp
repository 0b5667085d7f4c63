/*
 * Builds one table row of a module record from an optional header and the module's own view, and
 * answers the row counts and heights a table asks for before any cell exists. The class operations
 * work only from the record, row and tab passed in, while setModuleData reads the row and tab kept
 * in the cell, so both have to be set before it is called. Counts and heights of the two-column
 * goods go straight to DoubleGoodsModuleView_iPhone with the tab; other types are sized through
 * ModuleViewClass.
 */
#include "home/ModuleTableViewCell_iPhone.h"

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "home/DoubleGoodsModuleView_iPhone.h"
#include "home/ModuleViewClass.h"
#include "home/SectionModuleView_iPhone.h"
#include "home/SingleGoodsModuleView_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "home/TitleModuleView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {


// The type codes treated apart from the rest: 5000 gets separators between its rows, 5001 and 5002
// get the goods header, and 5002 alone can show group tabs.
constexpr NSInteger kSingleGoods = 5000;
constexpr NSInteger kDoubleGoods = 5001;
constexpr NSInteger kGroupedDoubleGoods = 5002;

bool isTwoColumnGoods(NSInteger type) { return type == kDoubleGoods || type == kGroupedDoubleGoods; }

bool hasTitle(const Value& moduleData) {
    const Value title = moduleData["data"]["module_title"];
    // A title with an empty text counts as none, so it takes no header height and makes no view.
    return !title.stringValue().empty();
}

// The groups of a grouped goods module when there are any to show as tabs.
bool hasGroups(const Value& moduleData) {
    const Value groups = moduleData["data"]["groups"];
    return groups.isArray() && groups.count() > 0;
}

// The height of two-column goods depends on the chosen tab, which the general class operation has
// no parameter for, hence the direct call. For a type without a class of its own, classForType
// falls back to ModuleView_iPhone.
double moduleViewHeight(const Value& moduleData, NSInteger type, NSUInteger rowIndex, NSInteger tabIndex) {
    if (isTwoColumnGoods(type)) return DoubleGoodsModuleView_iPhone::moduleHeightForData(moduleData, rowIndex, tabIndex);
    return ModuleViewClass::classForType(type)->moduleHeightForData(moduleData, rowIndex);
}

}  // namespace

std::string ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(const Value& moduleData, NSUInteger rowIndex) {
    // A record whose "type" is 5001 gives "5001_0001" on row 0 and plain "5001" on row 3, so a
    // cell with a header is not dequeued for a row without one.
    std::string identifier = moduleData["type"].stringValue();
    if (rowIndex == 0) identifier += kFirstRowSuffix;
    return identifier;
}

NSUInteger ModuleTableViewCell_iPhone::cellCountForModuleData(const Value& moduleData, NSInteger tabIndex) {
    const NSInteger type = ModuleView_iPhone::moduleTypeForData(moduleData);
    if (isTwoColumnGoods(type)) return DoubleGoodsModuleView_iPhone::moduleRowCountForData(moduleData, tabIndex);
    return ModuleViewClass::classForType(type)->moduleRowCountForData(moduleData);
}

double ModuleTableViewCell_iPhone::headerHeightForModuleData(const Value& moduleData, NSUInteger rowIndex) {
    // On row 0 a 5001 record without a title still gets 8, the gap alone, whereas an untitled
    // record of a type outside the two-column goods gets 0.
    if (rowIndex != 0) return 0;
    const NSInteger type = ModuleView_iPhone::moduleTypeForData(moduleData);
    double height = hasTitle(moduleData) ? TitleModuleView_iPhone::kHeight : 0;
    if (!isTwoColumnGoods(type)) return height;
    if (type == kGroupedDoubleGoods && hasGroups(moduleData))
        height += TabModuleView_iPhone::moduleHeightForData(moduleData, 0);
    return height + kGoodsHeaderSpace;
}

double ModuleTableViewCell_iPhone::cellHeightForModuleData(const Value& moduleData, NSUInteger rowIndex, NSInteger tabIndex) {
    const NSInteger type = ModuleView_iPhone::moduleTypeForData(moduleData);
    return headerHeightForModuleData(moduleData, rowIndex) + moduleViewHeight(moduleData, type, rowIndex, tabIndex);
}

double ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(const Value& moduleData, const Value& nextModuleData) {
    return ModuleView_iPhone::moduleSpaceBetweenType(ModuleView_iPhone::moduleTypeForData(moduleData),
                                                     ModuleView_iPhone::moduleTypeForData(nextModuleData));
}

void ModuleTableViewCell_iPhone::setModuleData(const Value& moduleData) {
    // An equal record leaves the held copy in place, but the views are rebuilt all the same,
    // because the row or the tab may have changed since the last layout.
    if (!moduleData_ || !moduleData_.isEqual(moduleData)) moduleData_ = moduleData.copy();

    const auto content = contentView();
    // A reused cell still shows its former row. The pointers are cleared too, since only the parts
    // this row needs are made again.
    KZLibraries::removeAllSubviews(*content);
    titleView_.reset();
    sectionView_.reset();
    tabView_.reset();
    moduleView_.reset();

    const NSInteger type = ModuleView_iPhone::moduleTypeForData(moduleData_);
    const CGFloat width = content->bounds().size.width;
    // The running bottom edge of the header, where the module view starts. An untitled 5001 record
    // gives 0 + 8 = 8 on row 0; later rows keep 0.
    CGFloat top = 0;
    if (rowIndex_ == 0 && !isTwoColumnGoods(type) && hasTitle(moduleData_)) {
        titleView_ = make<TitleModuleView_iPhone>(&TitleModuleView_iPhone::initWithFrame,
                                                  CGRectMake(0, 0, width, TitleModuleView_iPhone::kHeight));
        titleView_->setModuleInfo(moduleData_);
        titleView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(titleView_);
        top = TitleModuleView_iPhone::kHeight;
    } else if (rowIndex_ == 0 && isTwoColumnGoods(type)) {
        if (hasTitle(moduleData_)) {
            sectionView_ = make<SectionModuleView_iPhone>(&SectionModuleView_iPhone::initWithFrame,
                                                          CGRectMake(0, 0, width, SectionModuleView_iPhone::kHeight));
            sectionView_->setBackgroundColor(type == kDoubleGoods ? UIColor::whiteColor() : UIColor::clearColor());
            sectionView_->setModuleInfo(moduleData_);
            sectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            content->addSubview(sectionView_);
            top = SectionModuleView_iPhone::kHeight;
        }
        if (type == kGroupedDoubleGoods && hasGroups(moduleData_)) {
            const CGFloat tabHeight = TabModuleView_iPhone::moduleHeightForData(moduleData_, 0);
            tabView_ = make<TabModuleView_iPhone>(&TabModuleView_iPhone::initWithFrame, CGRectMake(0, top, width, tabHeight));
            tabView_->setSelectedIndex(selectedTabIndex_);
            tabView_->setModuleInfo(moduleData_);
            tabView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            content->addSubview(tabView_);
            top += tabHeight;
        }
        top += kGoodsHeaderSpace;
    }

    const double height = moduleViewHeight(moduleData_, type, rowIndex_, selectedTabIndex_);
    moduleView_ = ModuleViewClass::classForType(type)->makeViewWithFrame(CGRectMake(0, top, width, height));
    if (type == kGroupedDoubleGoods) {
        if (auto goods = std::dynamic_pointer_cast<DoubleGoodsModuleView_iPhone>(moduleView_))
            goods->setSelectedTabIndex(selectedTabIndex_);
    }
    // The row goes in before the record, because setModuleInfo is where a module view picks the
    // content of its row and builds its subviews.
    moduleView_->setRowIndex(rowIndex_);
    moduleView_->setModuleInfo(moduleData_);
    if (type == kSingleGoods) {
        // The last row gets no separator: with 3 rows, rows 0 and 1 show one, and row 2 fails 2 +
        // 1 < 3.
        if (auto goods = std::dynamic_pointer_cast<SingleGoodsModuleView_iPhone>(moduleView_))
            goods->setIsShowHorizontalSeparator(rowIndex_ + 1 < cellCountForModuleData(moduleData_, selectedTabIndex_));
    }
    moduleView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(moduleView_);
}
