/*
 * Turns a module record into what a page needs to draw it: the "type" string becomes a numeric
 * code, the code becomes the name of a view class, and a pair of codes gives the gap between two
 * modules. Both lookups walk a constant table and have a fallback, 0 and this base class, so an
 * unknown kind still resolves to a view with no rows. An instance keeps a copy of its record
 * together with the code worked out from it.
 */
#include "home/ModuleView_iPhone.h"

#include <string_view>

namespace {

struct TypeEntry {
    std::string_view type;
    NSInteger code;
};

// Looked up in this order, first match wins.
constexpr TypeEntry kTypes[] = {
    {"pic:2", 1001},   {"navbar:1", 1002},   {"navbar:2", 1003}, {"pic:1", 1004},   {"pic:9", 1004},
    {"pic:5", 1005},   {"pic:6", 1006},      {"pic:10", 1006},   {"pic:12", 1006},  {"pic:4", 1007},
    {"pic:8", 1008},   {"category:1", 1008}, {"pic:3", 1009},    {"pic:11", 1010},  {"category:5", 1011},
    {"theme:1", 1011}, {"pic:13", 1012},     {"pic:14", 1013},   {"goods:2", 5000}, {"goods:7", 5001},
    {"goods:3", 5002}, {"goods:1", 5003},
};

struct ClassEntry {
    NSInteger code;
    const char* className;
};

// 5004 (limited-time goods) has a view but no type string leads to it.
constexpr ClassEntry kClasses[] = {
    {1001, "BannerImageTextModuleView_iPhone"},
    {1002, "NavBarImageTextModuleView_iPhone"},
    {1003, "FourAndGroupsNavBarImageTextModuleView_iPhone"},
    {1004, "SingleImageTextModuleView_iPhone"},
    {1005, "DoubleImageTextModuleView_iPhone"},
    {1006, "ThreeImageTextModuleView_iPhone"},
    {1007, "FourImageTextModuleView_iPhone"},
    {1008, "FourImageTextModuleView_iPhone"},
    {1009, "SingleAndDoubleImageTextModuleView_iPhone"},
    {1010, "FourAndSingleImageTextModuleView_iPhone"},
    {1011, "ScrollImageTextModuleView_iPhone"},
    {1012, "OneLeftAndTwoRightImageTextModuleView_iPhone"},
    {1013, "TwoLeftAndOneRightImageTextModuleView_iPhone"},
    {5000, "SingleGoodsModuleView_iPhone"},
    {5001, "DoubleGoodsModuleView_iPhone"},
    {5002, "DoubleGoodsModuleView_iPhone"},
    {5003, "ScrollGoodsModuleView_iPhone"},
    {5004, "ScrollGoodsModuleView_iPhone"},
};

constexpr double kNoSpace = 0.01;   // as low as a table row or footer may be
constexpr double kModuleSpace = 8;

}  // namespace

void ModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    // The test on moduleInfo_ lets the first record through while none is held. The return ends
    // only this base step: an override that goes on to pick its pictures still does so, as when
    // the same record comes back for another row.
    if (moduleInfo_ && moduleInfo_.isEqual(moduleInfo)) return;
    moduleInfo_ = moduleInfo.copy();
    moduleType_ = moduleTypeForData(moduleInfo_);
}

NSInteger ModuleView_iPhone::moduleTypeForData(const Value& moduleInfo) {
    const Value type = moduleInfo["type"];
    // A "type" held as a number ends here with 0, while the string "pic:9" goes on to 1004.
    if (!type.isString()) return 0;
    const std::string text = type.stringValue();
    for (const TypeEntry& entry : kTypes) {
        if (entry.type == text) return entry.code;
    }
    return 0;
}

// Codes may share a class and still differ: 1007 and 1008 both name
// FourImageTextModuleView_iPhone, yet PictureGrid::build draws hairlines for 1008 alone.
std::string ModuleView_iPhone::moduleClassForType(NSInteger moduleType) {
    for (const ClassEntry& entry : kClasses) {
        if (entry.code == moduleType) return entry.className;
    }
    return "ModuleView_iPhone";
}

NSUInteger ModuleView_iPhone::moduleRowCountForData(const Value&) { return 0; }

double ModuleView_iPhone::moduleHeightForData(const Value&, NSUInteger) { return kNoSpace; }

// The order of the pair counts: 1001 followed by 1002 gives 0.01, 1002 followed by 1001 gives 8.
double ModuleView_iPhone::moduleSpaceBetweenType(NSInteger moduleType, NSInteger nextModuleType) {
    // A navigation bar sits flush under a banner; the two-column goods modules bring their own gap at
    // the top of their first row.
    if (moduleType == 1001 && (nextModuleType == 1002 || nextModuleType == 1003)) return kNoSpace;
    if (moduleType == 5001 || moduleType == 5002) return kNoSpace;
    return kModuleSpace;
}
