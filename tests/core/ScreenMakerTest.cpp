/*
 * Exercises making a screen from the name its class is registered under. The small classes below
 * are registered with Class, and makeScreenNamed or makeScreenNamedAs then turns the name into a
 * new object or a null pointer. Both tests register under the same detail screen name, so a later
 * registration has to take the place of an earlier one when they run in one process.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ScreenMaker.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UIViewController.h"

namespace {

// What an opener sets on the screen it makes.
class GoodsScreen {
public:
    virtual ~GoodsScreen() = default;
    virtual void setGoodsId(const std::string& goodsId) = 0;
};

// Records what its opener set, in place of a screen not in the program yet.
class MadeGoodsScreen : public UIViewController, public GoodsScreen {
public:
    void setGoodsId(const std::string& goodsId) override { this->goodsId = goodsId; }
    std::string goodsId;
};

class PlainScreen : public UIViewController {};

// Registered by name but no screen.
class NotAScreen : public NSObject {};

TEST(ScreenMakerTest, MakesANewScreenOfTheRegisteredClassEachTime) {
    Class::registerClass<MadeGoodsScreen>("GoodsDetailViewController_iPhone");

    const auto first = makeScreenNamed("GoodsDetailViewController_iPhone");
    const auto second = makeScreenNamed("GoodsDetailViewController_iPhone");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(std::dynamic_pointer_cast<MadeGoodsScreen>(first), nullptr);

    // The typed form hands the object back through its GoodsScreen side, so an opener can set the
    // id without knowing the concrete class.
    const auto adopted = makeScreenNamedAs<GoodsScreen>("GoodsDetailViewController_iPhone");
    ASSERT_NE(adopted, nullptr);
    adopted->setGoodsId("12");
    EXPECT_EQ(std::dynamic_pointer_cast<MadeGoodsScreen>(adopted)->goodsId, "12");
}

TEST(ScreenMakerTest, AnswersNothingForAMissingNameAnObjectThatIsNoScreenOrAScreenWithoutTheProtocol) {
    Class::registerClass<NotAScreen>("OrderConfirmViewController_iPhone");
    // PlainScreen is a screen but lacks GoodsScreen, so the untyped maker succeeds for this name
    // while the typed one answers null.
    Class::registerClass<PlainScreen>("GoodsDetailViewController_iPhone");

    EXPECT_EQ(makeScreenNamed("NoSuchViewController_iPhone"), nullptr);
    EXPECT_EQ(makeScreenNamed(""), nullptr);
    EXPECT_EQ(makeScreenNamed("OrderConfirmViewController_iPhone"), nullptr);
    EXPECT_NE(makeScreenNamed("GoodsDetailViewController_iPhone"), nullptr);
    EXPECT_EQ(makeScreenNamedAs<GoodsScreen>("GoodsDetailViewController_iPhone"), nullptr);
}

}  // namespace
