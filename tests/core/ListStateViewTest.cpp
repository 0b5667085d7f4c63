/*
 * Checks how a list's empty or offline state is laid out and how its reload button calls back. The
 * first test takes the ready-made no-network view through layout, a tap and the loss of its owner;
 * the second builds a view by hand without text.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ListStateView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

std::string text(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

using ListStateViewTest = WhiteScreenTest<>;

TEST_F(ListStateViewTest, TheNoNetworkViewStacksPictureTipAndAReloadThatCallsBack) {
    // Only the lifetime of this int matters to the test, as its value is never read.
    auto owner = std::make_shared<int>(0);
    int reloads = 0;
    auto state = ListStateView::noNetworkView(CGSizeMake(320, 500), owner, [&reloads](UIControl&) { ++reloads; });
    root->addSubview(state);
    EXPECT_EQ(state->frame(), CGRectMake(0, 0, 320, 500));

    const auto picture = driver.find<UIImageView>(state);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->center(), CGPointMake(160, 250 - 80)) << "a little above the middle";
    const auto tip = std::dynamic_pointer_cast<UILabel>(driver.findText(text("NoNetworkTip")));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->center().y, CGRectGetMaxY(picture->frame()) + 27);
    EXPECT_EQ(tip->center().x, 160);
    const auto button = driver.find<UIButton>(ViewQuery::text(text("Reload")));
    ASSERT_TRUE(button);
    // Centred across the view: (320 - 160) / 2 = 80.
    EXPECT_EQ(button->frame(), CGRectMake(80, CGRectGetMaxY(tip->frame()) + 10, 160, 26));

    ASSERT_TRUE(driver.tapText(text("Reload")));
    EXPECT_EQ(reloads, 1);
    // Drops the test's reference to the owner while the view stays on screen. The view must not
    // keep the owner alive itself, or the second tap would count.
    owner.reset();
    driver.tapText(text("Reload"));
    EXPECT_EQ(reloads, 1) << "a screen that is gone is not called";
    driver.savePNG("list-state-no-network");
}

TEST_F(ListStateViewTest, WithoutTextTheReloadStandsUnderThePicture) {
    ListStateView state(CGSizeMake(320, 400), "image_noloading", 60);
    auto owner = std::make_shared<int>(0);
    const auto button = state.addReloadButton(owner, [](UIControl&) {});
    EXPECT_EQ(state.label(), nullptr);
    // The last constructor argument lifts the picture above the middle: 400 / 2 - 60 = 140.
    EXPECT_EQ(state.pictureView()->center(), CGPointMake(160, 140));
    EXPECT_EQ(button->frame().origin.y, CGRectGetMaxY(state.pictureView()->frame()) + 10);
}

}  // namespace
