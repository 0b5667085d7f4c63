#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class ModuleView_iPhone;
class SectionModuleView_iPhone;
class TabModuleView_iPhone;
class TitleModuleView_iPhone;

// The one row cell of a content page's module table (the home page, a quick-delivery store's home).
// A page shows each module record as one section; this cell draws one row of it: on row 0 the
// module's header (a title bar, or for the two-column goods modules a centred heading with the tab
// strip of its groups and an 8-point gap), and below it the module view of the record's type code,
// found by the class name the module-type table gives. Its class operations give the page the rows,
// the row heights and the gap below each module, so a page needs to know nothing of module kinds.
//
// A page dequeues cells by the record's "type" ("_0001" appended on row 0, whose cells carry headers)
// and sets the row, the module's chosen tab and then the record, which lays the cell out. Made with
// make(&ModuleTableViewCell_iPhone::initWithStyle, style, reuseIdentifier); main thread only.
class ModuleTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr const char* kFirstRowSuffix = "_0001";
    // The gap above the first row of a two-column goods module, below its heading and tabs.
    static constexpr double kGoodsHeaderSpace = 8;

    // The reuse identifier of a row of the record: its "type", with kFirstRowSuffix on row 0.
    static std::string reuseIdentifierForModuleData(const Value& moduleData, NSUInteger rowIndex);

    // Rows of the module with that tab chosen: the two-column goods modules count the goods of the tab.
    static NSUInteger cellCountForModuleData(const Value& moduleData, NSInteger tabIndex);
    // The header of the row (only row 0 has one) and the module view's height.
    static double cellHeightForModuleData(const Value& moduleData, NSUInteger rowIndex, NSInteger tabIndex);
    // The gap below the module when the next one follows (nil next: the end of the page).
    static double sectionSpaceBetweenModule(const Value& moduleData, const Value& nextModuleData);
    // The header's height alone: 0 but on row 0.
    static double headerHeightForModuleData(const Value& moduleData, NSUInteger rowIndex);

    NSUInteger rowIndex() const { return rowIndex_; }
    void setRowIndex(NSUInteger rowIndex) { rowIndex_ = rowIndex; }
    NSInteger selectedTabIndex() const { return selectedTabIndex_; }
    void setSelectedTabIndex(NSInteger index) { selectedTabIndex_ = index; }
    const Value& moduleData() const { return moduleData_; }
    // Keeps a copy of the record and lays the cell out anew for it, its row and its tab.
    void setModuleData(const Value& moduleData);

    // What the last layout made; nullptr for a part the row has not.
    const std::shared_ptr<TitleModuleView_iPhone>& titleView() const { return titleView_; }
    const std::shared_ptr<SectionModuleView_iPhone>& sectionView() const { return sectionView_; }
    const std::shared_ptr<TabModuleView_iPhone>& tabView() const { return tabView_; }
    const std::shared_ptr<ModuleView_iPhone>& moduleView() const { return moduleView_; }

private:
    Value moduleData_;
    NSUInteger rowIndex_ = 0;
    NSInteger selectedTabIndex_ = 0;

    std::shared_ptr<TitleModuleView_iPhone> titleView_;
    std::shared_ptr<SectionModuleView_iPhone> sectionView_;
    std::shared_ptr<TabModuleView_iPhone> tabView_;
    std::shared_ptr<ModuleView_iPhone> moduleView_;
};
