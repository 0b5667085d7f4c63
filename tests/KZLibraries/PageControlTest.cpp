/*
 * Checks how a page control makes, places and highlights its dots, by reading its subviews and not
 * the screen. SetUp renders two small pictures under the names the control uses for its dots and
 * points the image lookup at them. Setting the number of pages makes the dots, and setting the
 * current page moves the highlight between them. A dot counts as current when it holds the very
 * image object that SetUp looked up, so the tests rely on a name giving the same object again.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZPageControl.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "tests/support/TestHome.h"

namespace {

class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default dot images, from a resources folder of the test's own.
        std::filesystem::create_directories(home.path() + "/images");
        for (const auto& [name, colour] : {std::pair{"icon_banner_default", UIColor::grayColor()},
                                           std::pair{"icon_banner_selected", UIColor::redColor()}}) {
            auto picture = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 8, 8));
            picture->setBackgroundColor(colour);
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs
            // without its pictures.
            ASSERT_TRUE(picture->renderToPNG(home.path() + "/images/" + name + "@2x.png"));
        }
        // Has to come before the lookups by name below, which search this folder.
        UIImage::setResourcesDirectory(home.path());
        inactive = UIImage::imageNamed("icon_banner_default");
        current = UIImage::imageNamed("icon_banner_selected");
        ASSERT_TRUE(inactive);
        ASSERT_TRUE(current);
    }

    // A subview of another kind becomes a null entry instead of being dropped, so the size still
    // counts every subview.
    std::vector<std::shared_ptr<UIImageView>> dots() const {
        std::vector<std::shared_ptr<UIImageView>> found;
        for (const auto& view : control->subviews()) found.push_back(std::dynamic_pointer_cast<UIImageView>(view));
        return found;
    }
    // The tags of the dots showing the current image.
    std::vector<NSInteger> currentDots() const {
        // Collected in a list, so that a missing highlight or a second one shows up as well as a
        // wrong one.
        std::vector<NSInteger> tags;
        for (const auto& dot : dots()) {
            if (dot && dot->image() == current) tags.push_back(dot->tag());
        }
        return tags;
    }

    TestHome home;
    std::shared_ptr<UIImage> inactive;
    std::shared_ptr<UIImage> current;
    // Built with the fixture, before SetUp has set the resources folder. That works because the
    // control has no dots until a page count is set.
    std::shared_ptr<KZPageControl> control = make<KZPageControl>(&KZPageControl::initWithFrame,
                                                                 CGRectMake(0, 0, 200, 20));
};

TEST_F(PageControlTest, StartsWithoutPagesAndWithTheBannerDotImages) {
    EXPECT_EQ(control->numberOfPages(), 0);
    EXPECT_EQ(control->currentPage(), 0);
    // Off, yet the control is not hidden by it: the flag is an option to hide when there are too
    // few pages, not the present state.
    EXPECT_FALSE(control->pageControlVisible());
    EXPECT_FALSE(control->pageControlEnabled());
    EXPECT_EQ(control->pageIndicatorImageName(), "icon_banner_default");
    EXPECT_EQ(control->pageIndicatorHighlightedImageName(), "icon_banner_selected");
    EXPECT_TRUE(control->subviews().empty());
}

TEST_F(PageControlTest, LaysOutOneDotAPageCentredInItsBounds) {
    control->setNumberOfPages(5);
    const auto made = dots();
    ASSERT_EQ(made.size(), 5u);
    // 5 dots take 72 points: the first at ceil((200 − 72) / 2) = 64, then every 16; ceil((20 − 8) / 2) down.
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(made[i]);
        EXPECT_EQ(made[i]->tag(), static_cast<NSInteger>(i));
        // Dots of 8 points with gaps of 8 make the step of 16, so n dots take 16n − 8 points. The
        // fifth ends at 136, which leaves 64 on the right as on the left.
        EXPECT_TRUE(CGRectEqualToRect(made[i]->frame(), CGRectMake(64 + 16.0 * static_cast<CGFloat>(i), 6, 8, 8)));
        // Half the dot's width, which makes it a circle. The clipping checked next is what cuts
        // the image to it.
        EXPECT_DOUBLE_EQ(made[i]->layer()->cornerRadius(), 4);
        EXPECT_TRUE(made[i]->clipsToBounds());
        EXPECT_EQ(made[i]->image(), i == 0 ? current : inactive);
    }
    // Odd room rounds up: 4 dots (56 points) in 101 × 21 start at 23 and 7.
    control->setFrame(CGRectMake(0, 0, 101, 21));
    control->setNumberOfPages(4);
    ASSERT_EQ(dots().size(), 4u);
    // The new count lays the dots out in the new frame: (101 − 56) / 2 = 22.5 becomes 23, and (21
    // − 8) / 2 = 6.5 becomes 7.
    EXPECT_TRUE(CGRectEqualToRect(dots()[0]->frame(), CGRectMake(23, 7, 8, 8)));
}

TEST_F(PageControlTest, TheCurrentPageStaysWithinThePagesAndMovesTheCurrentDot) {
    control->setNumberOfPages(5);
    // Kept to compare the view pointers at the end.
    const auto made = dots();
    struct Step {
        NSInteger asked, expected;
    };
    // Run one after another on the same control. With five pages the range is 0 to 4, so 9 ends at
    // 4 and -2 at 0.
    for (const auto& step : {Step{3, 3}, Step{9, 4}, Step{-2, 0}, Step{1, 1}}) {
        control->setCurrentPage(step.asked);
        EXPECT_EQ(control->currentPage(), step.expected) << step.asked;
        EXPECT_EQ(currentDots(), std::vector<NSInteger>{step.expected}) << step.asked;
    }
    EXPECT_EQ(dots(), made);   // moved between the same dot views
}

TEST_F(PageControlTest, NewPageCountsMakeTheDotsAnewAndKeepTheCurrentPage) {
    control->setNumberOfPages(5);
    control->setCurrentPage(3);
    control->setNumberOfPages(6);
    EXPECT_EQ(control->currentPage(), 3);
    ASSERT_EQ(dots().size(), 6u);
    // The page number didn't change but the dot views did, so making them has to set the highlight
    // too.
    EXPECT_EQ(currentDots(), std::vector<NSInteger>{3});
    control->setCurrentPage(3);   // unchanged: the dots already agree
    EXPECT_EQ(currentDots(), std::vector<NSInteger>{3});

    control->setNumberOfPages(2);
    // Page 3 no longer exists, so the current page falls back to the last one, index 1.
    EXPECT_EQ(control->currentPage(), 1);
    ASSERT_EQ(dots().size(), 2u);
    EXPECT_EQ(currentDots(), std::vector<NSInteger>{1});
    // Two dots take 24 points, and (200 − 24) / 2 = 88.
    EXPECT_TRUE(CGRectEqualToRect(dots()[0]->frame(), CGRectMake(88, 6, 8, 8)));
}

// One row of the table: the option and page count to set, then the state expected afterwards.
struct VisibilityCase {
    // The value for setPageControlVisible, not the expected visibility, which is in hidden.
    bool visible;
    NSInteger pages;
    // With no pages there is no valid index, and -1 is expected.
    NSInteger currentPage;
    bool hidden;
    size_t dotCount;
};

class PageControlVisibilityTest : public PageControlTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(PageControlVisibilityTest, HidesItselfForOnePageOrNoneOnlyWhenAskedToShowItself) {
    const auto& c = GetParam();
    control->setNumberOfPages(3);   // dots that a hiding control leaves as they were
    // Set while there are three pages, so the count that follows decides whether the control
    // hides.
    control->setPageControlVisible(c.visible);
    control->setNumberOfPages(c.pages);
    EXPECT_EQ(control->currentPage(), c.currentPage);
    EXPECT_EQ(control->isHidden(), c.hidden);
    EXPECT_EQ(dots().size(), c.dotCount);
}

// A hiding control keeps the 3 dots from the setup, even for a count of 0 or 1. Without the option
// the dots follow the count, down to none. A count of -4 behaves as 0 does.
INSTANTIATE_TEST_SUITE_P(Counts, PageControlVisibilityTest,
                         ::testing::Values(VisibilityCase{true, 0, -1, true, 3}, VisibilityCase{true, -4, -1, true, 3},
                                           VisibilityCase{true, 1, 0, true, 3}, VisibilityCase{true, 2, 0, false, 2},
                                           VisibilityCase{false, 0, -1, false, 0}, VisibilityCase{false, 1, 0, false, 1},
                                           VisibilityCase{false, 4, 0, false, 4}));

TEST_F(PageControlTest, VisibilityActsOnlyOnAChange) {
    control->setPageControlVisible(true);
    // There are no pages here, yet switching the option on hides nothing: in these tests hiding
    // comes with setting a count.
    EXPECT_FALSE(control->isHidden());
    // Hidden by hand, so that a repeated call which did act would give itself away by showing the
    // control.
    control->setHidden(true);
    control->setPageControlVisible(true);
    EXPECT_TRUE(control->isHidden());
    control->setPageControlVisible(false);
    // Switching off is a change, but it doesn't bring back a hidden control. The next switch on
    // does.
    EXPECT_TRUE(control->isHidden());
    control->setPageControlVisible(true);
    EXPECT_FALSE(control->isHidden());
    control->setPageControlEnabled(true);
    EXPECT_TRUE(control->pageControlEnabled());
    EXPECT_TRUE(control->isUserInteractionEnabled());
}

}  // namespace
