/*
 * Pins down the way from a record's "type" text to a numeric code, from the code to the name of
 * the view class, and from two codes to the gap between two modules. These steps are class
 * functions and are tested with tables of input and result. The last two tests use a view object,
 * whose setModuleInfo stores a copy of the record and works out the code from it.
 */
#include "home/ModuleView_iPhone.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Make.h"

namespace {

Value record(const Value& type) {
    Value module = Value::mutableDictionary({{"data", Value::mutableDictionary({{"module_title", "t"}})}});
    // An unset value leaves the key out, so record(Value()) stands for a module with no "type" at
    // all.
    if (type) module.setObject(type, "type");
    return module;
}

struct TypeCase {
    const char* type;
    NSInteger code;
    const char* className;
};

// Several type texts can share a code, and several codes can share a class: 1007 and 1008 are both
// drawn by the four-column view, 5001 and 5002 both by the two-column goods view. The code is what
// tells such kinds apart, so comparing class names is not enough.
const TypeCase kKnownTypes[] = {
    {"pic:2", 1001, "BannerImageTextModuleView_iPhone"},
    {"navbar:1", 1002, "NavBarImageTextModuleView_iPhone"},
    {"navbar:2", 1003, "FourAndGroupsNavBarImageTextModuleView_iPhone"},
    {"pic:1", 1004, "SingleImageTextModuleView_iPhone"},
    {"pic:9", 1004, "SingleImageTextModuleView_iPhone"},
    {"pic:5", 1005, "DoubleImageTextModuleView_iPhone"},
    {"pic:6", 1006, "ThreeImageTextModuleView_iPhone"},
    {"pic:10", 1006, "ThreeImageTextModuleView_iPhone"},
    {"pic:12", 1006, "ThreeImageTextModuleView_iPhone"},
    {"pic:4", 1007, "FourImageTextModuleView_iPhone"},
    {"pic:8", 1008, "FourImageTextModuleView_iPhone"},
    {"category:1", 1008, "FourImageTextModuleView_iPhone"},
    {"pic:3", 1009, "SingleAndDoubleImageTextModuleView_iPhone"},
    {"pic:11", 1010, "FourAndSingleImageTextModuleView_iPhone"},
    {"category:5", 1011, "ScrollImageTextModuleView_iPhone"},
    {"theme:1", 1011, "ScrollImageTextModuleView_iPhone"},
    {"pic:13", 1012, "OneLeftAndTwoRightImageTextModuleView_iPhone"},
    {"pic:14", 1013, "TwoLeftAndOneRightImageTextModuleView_iPhone"},
    {"goods:2", 5000, "SingleGoodsModuleView_iPhone"},
    {"goods:7", 5001, "DoubleGoodsModuleView_iPhone"},
    {"goods:3", 5002, "DoubleGoodsModuleView_iPhone"},
    {"goods:1", 5003, "ScrollGoodsModuleView_iPhone"},
};

TEST(ModuleViewTypeTable, EveryKnownTypeLeadsToItsCodeAndViewClass) {
    for (const TypeCase& c : kKnownTypes) {
        SCOPED_TRACE(c.type);
        const NSInteger code = ModuleView_iPhone::moduleTypeForData(record(c.type));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ModuleView_iPhone::moduleClassForType(code), c.className);
    }
}

TEST(ModuleViewTypeTable, AnyOtherTypeIsAModuleWithoutRows) {
    // The text has to match exactly: another case, a space at either end or a missing number makes
    // it unknown. The number 1001 is not taken either, although it equals a valid code.
    const Value others[] = {Value(),         Value(""),        Value("PIC:2"),
                            Value("pic:2 "), Value(" pic:2"),  Value("pic:7"),
                            Value("pic:"),   Value("goods:4"), Value("limitbuy:0"),
                            Value(1001),     Value::null(),    Value::array({"pic:2"})};
    for (const Value& type : others) {
        SCOPED_TRACE(type.description());
        const Value module = record(type);
        const NSInteger code = ModuleView_iPhone::moduleTypeForData(module);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ModuleView_iPhone::moduleClassForType(code), "ModuleView_iPhone");
        EXPECT_EQ(ModuleView_iPhone::moduleRowCountForData(module), 0u);
        EXPECT_EQ(ModuleView_iPhone::moduleHeightForData(module, 0), 0.01);
    }
    // Records that are no dictionary at all.
    for (const Value& module : {Value(), Value::null(), Value("pic:2"), Value::array({record("pic:2")})})
        EXPECT_EQ(ModuleView_iPhone::moduleTypeForData(module), 0) << module.description();
}

TEST(ModuleViewTypeTable, CodesWithoutATypeStringStillNameTheirClass) {
    // No type text in the table above gives 5004, yet the code has a class.
    EXPECT_EQ(ModuleView_iPhone::moduleClassForType(5004), "ScrollGoodsModuleView_iPhone");
    // These lie just outside the two ranges 1001 to 1013 and 5000 to 5004, along with a negated
    // valid code and the largest 64-bit number.
    for (const NSInteger code : {0L, 1000L, 1014L, 4999L, 5005L, -1001L, 9223372036854775807L})
        EXPECT_EQ(ModuleView_iPhone::moduleClassForType(code), "ModuleView_iPhone") << code;
}

TEST(ModuleViewTypeTable, ModulesAreEightPointsApartSaveUnderBannersAndTwoColumnGoods) {
    struct SpaceCase {
        NSInteger above;
        NSInteger below;
        double space;
    };
    // The gap is 0.01 when a banner (1001) stands above 1002 or 1003, and when two-column goods
    // (5001 or 5002) stand above anything listed, even code 0. Other pairs get 8, the same two
    // kinds in reverse order included.
    const SpaceCase cases[] = {
        {1001, 1002, 0.01}, {1001, 1003, 0.01}, {1002, 1001, 8},    {1001, 1001, 8},    {1001, 1004, 8},
        {1001, 0, 8},       {5001, 0, 0.01},    {5001, 5001, 0.01}, {5002, 1001, 0.01}, {5000, 5001, 8},
        {5003, 5002, 8},    {1003, 1002, 8},    {0, 0, 8},
    };
    for (const SpaceCase& c : cases)
        EXPECT_EQ(ModuleView_iPhone::moduleSpaceBetweenType(c.above, c.below), c.space) << c.above << " " << c.below;
}

TEST(ModuleViewRecord, KeepsACopyOfTheRecordAndItsCode) {
    auto view = make<ModuleView_iPhone>();
    EXPECT_EQ(view->moduleType(), 0);
    EXPECT_FALSE(view->moduleInfo());
    EXPECT_FALSE(view->dataSource());

    Value module = record("goods:7");
    view->setModuleInfo(module);
    EXPECT_EQ(view->moduleType(), 5001);
    EXPECT_EQ(view->moduleInfo(), module);
    EXPECT_FALSE(view->dataSource()) << "the base derives nothing";

    // The caller's dictionary changing afterwards changes nothing held.
    module.setObject("pic:2", "type");
    EXPECT_EQ(view->moduleInfo()["type"].stringValue(), "goods:7");
    EXPECT_EQ(view->moduleType(), 5001);

    // The same dictionary is passed again, but it now differs from the held copy, so the change
    // has to be taken over.
    view->setModuleInfo(module);
    EXPECT_EQ(view->moduleType(), 1001);
    // An unknown type sets the code back to 0 instead of leaving the one from the record before.
    view->setModuleInfo(record("nothing we know"));
    EXPECT_EQ(view->moduleType(), 0);

    view->setRowIndex(3);
    EXPECT_EQ(view->rowIndex(), 3u);
}

TEST(ModuleViewRecord, AnEqualRecordKeepsTheHeldCopy) {
    auto view = make<ModuleView_iPhone>();
    view->setModuleInfo(record("pic:4"));
    // Both calls build their own record, equal in content. Identity shows that the second call
    // kept the copy made by the first and did not replace it with a new one.
    const Value held = view->moduleInfo();
    view->setModuleInfo(record("pic:4"));
    EXPECT_TRUE(view->moduleInfo().isIdenticalTo(held));
    EXPECT_EQ(view->moduleType(), 1007);
}

}  // namespace
