/*
 * Checks the objects that stand for module view classes. A code leads to such an object, which
 * answers row counts and heights before any view exists and also makes the view. Its name must
 * agree with ModuleView_iPhone's own table and with the real type of the view it makes; unknown
 * codes fall back to the base class, while unknown names give null.
 */
#include "home/ModuleViewClass.h"

#include <gtest/gtest.h>

#include "home/ImageTextModuleView_iPhone.h"
#include "home/GoodsModuleView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIView.h"

namespace {

// A view class that is no module view, for the lookup by name below.
class PlainView : public UIView {};

TEST(ModuleViewClass, EveryCodeFindsTheClassThatDrawsIt) {
    const NSInteger codes[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
                               5000, 5001, 5002, 5003, 5004};
    for (const NSInteger code : codes) {
        SCOPED_TRACE(code);
        const auto viewClass = ModuleViewClass::classForType(code);
        ASSERT_NE(viewClass, nullptr);
        EXPECT_EQ(viewClass->name(), ModuleView_iPhone::moduleClassForType(code));
        const auto view = viewClass->makeViewWithFrame(CGRectMake(0, 10, 320, 90));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frame(), CGRectMake(0, 10, 320, 90));
        // The name is compared with the dynamic type of the made view, which catches a class
        // object that makes some other class than it names.
        EXPECT_EQ(Class::registeredNameOfType(typeid(*view)), viewClass->name());
        if (code < 5000) {
            EXPECT_NE(std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(view), nullptr);
        } else {
            EXPECT_NE(std::dynamic_pointer_cast<GoodsModuleView_iPhone>(view), nullptr);
        }
        // Sized before any view exists; a record without type or content has no rows.
        EXPECT_EQ(viewClass->moduleRowCountForData(Value::dictionary()), 0u);
    }
}

TEST(ModuleViewClass, UnknownKindsAreDrawnByTheBaseWithoutRows) {
    for (const NSInteger code : {0L, 999L, 5005L, -1L}) {
        const auto viewClass = ModuleViewClass::classForType(code);
        ASSERT_NE(viewClass, nullptr);
        EXPECT_EQ(viewClass->name(), "ModuleView_iPhone");
        // The base counts no rows even for a record whose own type would have some.
        EXPECT_EQ(viewClass->moduleRowCountForData(Value::dictionary({{"type", "pic:2"}})), 0u);
        EXPECT_EQ(viewClass->moduleHeightForData(Value(), 0), 0.01);
    }
    // A class known by name but without the class operations of a module view is none.
    Class::registerClass<PlainView>("PlainView");
    EXPECT_EQ(ModuleViewClass::classNamed("PlainView"), nullptr);
    EXPECT_EQ(ModuleViewClass::classNamed("NoSuchModuleView_iPhone"), nullptr);
    // Comes after both lookups, because PlainView was registered for this test alone.
    Class::resetForTesting();
}

}  // namespace
