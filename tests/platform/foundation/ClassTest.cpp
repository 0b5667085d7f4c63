/*
 * Checks a registry that makes objects from class names and lets them answer questions about their
 * class and ancestors. Small classes are registered at namespace scope; the tests look them up
 * with NSClassFromString and then make, allocate or question them. The registry is shared by all
 * tests, so the one that swaps classes resets it before it ends.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Class.h"
#include "platform/foundation/NSObject.h"

namespace {

// Counts its initialisations, so a test sees that making by name runs the initialiser.
class CountedScreen : public NSObject {
public:
    void init() { ++initialised; }
    int initialised = 0;
};

// Has no init() of its own, so making one by name must reach the inherited one, which does the
// counting.
class DetailScreen : public CountedScreen {};

// A protocol-like second base, so that a class has more than one line of ancestors.
class Recording {
public:
    virtual ~Recording() = default;
};

// Never registered: its name and ancestors must come from the C++ type itself.
class RecordingDetailScreen : public DetailScreen, public Recording {};

// No initialiser: made by construction alone, as data-access objects are.
class PlainStore : public NSObject {
public:
    int rows = 3;
};

// Registered only by the test that puts it in place of another class.
class StandInScreen : public NSObject {};

// Data attached to a class rather than to its objects, handed over at registration and fetched
// back by its type.
struct ScreenClassSide {
    double height = 0;
};

// The constants exist for their initialisers, which register the classes before the tests here
// run.
[[maybe_unused]] const bool countedRegistered = Class::registerClass<CountedScreen>("CountedScreen");
[[maybe_unused]] const bool detailRegistered =
    Class::registerClass<DetailScreen>("DetailScreen", ScreenClassSide{44});
[[maybe_unused]] const bool storeRegistered = Class::registerClass<PlainStore>("PlainStore");

TEST(ClassTest, ARegisteredNameMakesANewInitialisedObjectEachTime) {
    const auto detailClass = NSClassFromString("DetailScreen");
    ASSERT_NE(detailClass, nullptr);
    EXPECT_EQ(detailClass->name(), "DetailScreen");

    const auto first = detailClass->makeAs<DetailScreen>();
    const auto second = detailClass->makeAs<DetailScreen>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Compared while both are alive, so different addresses mean different objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->initialised, 1);
    EXPECT_EQ(second->initialised, 1);
    EXPECT_EQ(detailClass->makeAs<Recording>(), nullptr) << "a detail screen is no recording";

    const auto store = NSClassFromString("PlainStore");
    ASSERT_NE(store, nullptr);
    // PlainStore has no init(), so making it by name has to work with construction alone.
    const auto made = store->makeAs<PlainStore>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rows, 3);
}

TEST(ClassTest, AllocatingByNameLeavesTheInitialiserToTheCaller) {
    const auto detailClass = NSClassFromString("DetailScreen");
    const auto allocated = detailClass->allocAs<DetailScreen>();
    ASSERT_NE(allocated, nullptr);
    // Zero here, against one after makeAs: allocating constructs the object but leaves init() to
    // the caller, who must call it once.
    EXPECT_EQ(allocated->initialised, 0);
    allocated->init();
    EXPECT_EQ(allocated->initialised, 1);
    EXPECT_EQ(detailClass->allocAs<Recording>(), nullptr) << "a detail screen is no recording";
    EXPECT_NE(NSClassFromString("PlainStore")->allocAs<PlainStore>(), nullptr);
}

TEST(ClassTest, AnUnknownNameGivesNothing) {
    EXPECT_EQ(NSClassFromString("GoodsDetailViewController_iPhone"), nullptr);
    EXPECT_EQ(NSClassFromString(""), nullptr);
    EXPECT_EQ(NSClassFromString("detailscreen"), nullptr) << "names are compared exactly";
}

TEST(ClassTest, ObjectsTellTheirClassAndItsAncestorsByName) {
    const auto recording = std::make_shared<RecordingDetailScreen>();
    // Asked through the base type, so the answers depend on what the object really is, not on the
    // type of the reference.
    const NSObject& object = *recording;
    EXPECT_EQ(object.className(), "RecordingDetailScreen");
    for (const char* name : {"RecordingDetailScreen", "DetailScreen", "CountedScreen", "NSObject", "Recording"})
        EXPECT_TRUE(object.isKindOfClass(name)) << name;
    // "Detail" is only part of a real ancestor's name: names must match in full.
    for (const char* name : {"PlainStore", "Detail", "", "UIView"}) EXPECT_FALSE(object.isKindOfClass(name)) << name;
    EXPECT_TRUE(object.isMemberOfClass("RecordingDetailScreen"));
    EXPECT_FALSE(object.isMemberOfClass("DetailScreen"));

    const auto detailClass = NSClassFromString("DetailScreen");
    EXPECT_TRUE(detailClass->isSubclassOfClass("CountedScreen"));
    // The relation runs one way: a class is not a subclass of its own descendant.
    EXPECT_FALSE(detailClass->isSubclassOfClass("RecordingDetailScreen"));
}

TEST(ClassTest, AStandInUnderARealNameCountsAsThatClassUntilTheReset) {
    // Registering under a name already taken replaces the class that the name makes.
    Class::registerClass<StandInScreen>("DetailScreen");

    const auto made = NSClassFromString("DetailScreen")->make();
    ASSERT_NE(std::dynamic_pointer_cast<StandInScreen>(made), nullptr);
    EXPECT_EQ(made->className(), "DetailScreen");
    EXPECT_TRUE(made->isKindOfClass("DetailScreen"));
    EXPECT_TRUE(made->isMemberOfClass("DetailScreen"));
    EXPECT_FALSE(made->isKindOfClass("CountedScreen")) << "the stand-in is not what the real class derives from";

    // A class registered under its own name as well keeps that name, and still counts as the other.
    Class::registerClass<PlainStore>("CountedScreen");
    const auto store = std::make_shared<PlainStore>();
    EXPECT_EQ(store->className(), "PlainStore");
    EXPECT_TRUE(store->isKindOfClass("CountedScreen"));

    // Brings back the first registrations, which other tests rely on, among them the class side
    // with height 44.
    Class::resetForTesting();
    const auto original = NSClassFromString("DetailScreen")->make();
    EXPECT_NE(std::dynamic_pointer_cast<DetailScreen>(original), nullptr);
    EXPECT_EQ(std::make_shared<StandInScreen>()->className(), "StandInScreen");
    EXPECT_FALSE(std::make_shared<StandInScreen>()->isKindOfClass("DetailScreen"));
    // The same object counted as a CountedScreen before the reset, so the answer follows the
    // current registry and is not fixed when the object is made.
    EXPECT_FALSE(store->isKindOfClass("CountedScreen"));
}

TEST(ClassTest, ClassSidesComeBackByTheirKind) {
    const auto* side = NSClassFromString("DetailScreen")->classSide<ScreenClassSide>();
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->height, 44);
    // CountedScreen was registered without a class side, so the answer is null rather than a
    // default-made one.
    EXPECT_EQ(NSClassFromString("CountedScreen")->classSide<ScreenClassSide>(), nullptr);
}

}  // namespace
