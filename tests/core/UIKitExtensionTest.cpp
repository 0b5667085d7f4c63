/*
 * Checks the helpers that build stretchable images, buttons, bar items and coloured placeholders.
 * The fixture writes small two-coloured images to a folder of its own and points the image lookup
 * there, so expected frames and caps follow from known pixel sizes. Helpers that take an action
 * get one from recordInto, which counts its calls in a weakly held target. Where behaviour shows
 * only on screen, the driver places the view or controller in a window, touches it, and the test
 * then reads the target or the navigation stack.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/UITextField+Addition.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/UIKitTestFixture.h"
#include "tests/support/ui/UIDriver.h"

using namespace Addition;

namespace {

// Stands for a screen that receives a control's action.
struct Target {
    // Written by the action that recordInto returns. The sender is a plain pointer that owns
    // nothing and is only compared with a button's address.
    int calls = 0;
    UIControl* sender = nullptr;
};

// The action holds its target weakly, so that attaching it to a button doesn't keep the target
// alive. Once the target is gone the action still runs but records nothing.
UIControl::Action recordInto(const std::shared_ptr<Target>& target) {
    return [weak = std::weak_ptr<Target>(target)](UIControl& sender) {
        if (auto self = weak.lock()) {
            ++self->calls;
            self->sender = &sender;
        }
    };
}

// The application's images for these tests, in a resources folder of their own: a 22-point icon at
// scale 2 under the back button's name, a 20 × 30 box and a 40 × 30 button background at scale 1.
class ExtensionTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        directory_ = std::filesystem::temp_directory_path() /
                     ("core-extensions-" + std::to_string(getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_ / "images");
        // The sizes are pixels. With the @2x suffix 44 pixels read as 22 points, while in the
        // other two files a pixel is a point.
        writeImage("icon_nav_back@2x.png", 44, 44);
        writeImage("box.png", 20, 30);
        writeImage("bt_red_default.png", 40, 30);
        // Read before the folder is switched, since the back item's test returns to it to do
        // without the fixture's icon.
        previous_ = UIImage::resourcesDirectory();
        UIImage::setResourcesDirectory(directory_.string());
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // Opaque, with a red top half and a blue bottom half, so a drawing shows which part went where.
    void writeImage(const std::string& file, size_t width, size_t height) {
        std::vector<uint8_t> pixels;
        for (size_t y = 0; y < height; ++y) {
            // The bytes go blue, green, red, alpha. For the 30-row box, rows 0 to 14 get 0, 0,
            // 255, 255, which is red, and rows 15 to 29 get 255, 0, 0, 255, which is blue.
            const uint8_t blue = y < height / 2 ? 0 : 255;
            for (size_t x = 0; x < width; ++x) pixels.insert(pixels.end(), {blue, 0, uint8_t(255 - blue), 255});
        }
        const NSData png = UIImagePNGRepresentation(UIImage::imageWithBGRAPixels(pixels.data(), width, height, width * 4));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before an image is loaded from it.
        std::ofstream(directory_ / "images" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // Made by SetUp and deleted with its contents by TearDown.
    std::filesystem::path directory_;
    std::string previous_;
    UIDriver driver;
};

// Stretchable images ----------------------------------------------------------------------------------

using ImageExtensionTest = ExtensionTest;

// Caps are given and compared as top, left, bottom, right. A cap of -1 asks for half of the image
// in that direction. When two opposite caps are together larger than the image, the top or left
// one is kept and the other shrinks: on the 30-point height a top of 10 and a bottom of 25 make
// 35, so the bottom becomes 20. On the 20-point width 15 and 6 make 21, so the right becomes 5.
TEST_F(ImageExtensionTest, CapsFollowTheImageSizeInPoints) {
    struct Case {
        std::string description;
        std::shared_ptr<UIImage> image;
        UIEdgeInsets caps;
    };
    const Case cases[] = {
        {"all caps at half of 20 x 30", resizeableImageNamed("box"), {15, 10, 15, 10}},
        {"half of a scale-2 image, in points", resizeableImageNamed("icon_nav_back"), {11, 11, 11, 11}},
        {"top and left given, the rest of the image below and right", resizeableImageNamed("box", 10, 4), {10, 4, 20, 16}},
        {"a bottom that overlaps the top cap takes the rest", resizeableImageNamed("box", 10, -1, 25, -1), {10, 10, 20, 10}},
        {"a right that overlaps the left cap takes the rest", resizeableImageNamed("box", -1, 15, -1, 6), {15, 15, 15, 5}},
        {"caps that fit stay as given", resizeableImageNamed("box", 2, 3, 4, 5), {2, 3, 4, 5}},
        {"zero is a cap, not a request for half", resizeableImageNamed("box", 0, 0, 0, 0), {0, 0, 0, 0}},
        {"a zero top gives the whole height to the bottom", resizeableImageNamed("box", 0, 0), {0, 0, 30, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(c.image->capInsets(), c.caps);
    }
    // The picture itself is the named one, unscaled.
    const auto box = resizeableImageNamed("box");
    EXPECT_EQ(box->size(), CGSizeMake(20, 30));
    EXPECT_EQ(box->cairoSurface(), UIImage::imageNamed("box")->cairoSurface());
    EXPECT_TRUE(box->isResizable());
}

// The box has caps of 15, 10, 15 and 10, which use up its whole 20 by 30 points, so no source
// pixel is left between them to stretch over the middle of the 100-point square.
TEST_F(ImageExtensionTest, CapsThatMeetStillFillTheWholeRectangle) {
    // Half-image caps leave no middle; stretched wider and taller the box must still be solid, with
    // the top cap red and the rest from the seam down blue.
    for (CGFloat scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        CGContext canvas(CGSizeMake(100, 100), false, scale);
        // Nothing is painted before the image, so a gap would show as a pixel that is neither
        // solid red nor solid blue.
        canvas.drawImage(*resizeableImageNamed("box"), CGRectMake(0, 0, 100, 100));
        const NSData pixels = canvas.bgraPixels();
        const size_t side = static_cast<size_t>(100 * scale);
        auto at = [&](CGFloat x, CGFloat y) {
            // Turns a point into a byte offset, with rows taken as packed without padding. At
            // scale 2 the point (98, 14) is column 196 of row 28 in a 200-pixel row, so its pixel
            // starts at (28 * 200 + 196) * 4 = 23184.
            const uint8_t* p = &pixels[(static_cast<size_t>(y * scale) * side + static_cast<size_t>(x * scale)) * 4];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        const std::vector<int> red{0, 0, 255, 255}, blue{255, 0, 0, 255};
        EXPECT_EQ(at(1, 1), red);
        EXPECT_EQ(at(50, 5), red);
        // Lies in the last point row of the 15-point top cap and inside the 10-point right cap, so
        // the corner must reach the seam undistorted.
        EXPECT_EQ(at(98, 14), red);
        // The middle, which no part of the source covers by itself, takes the colour found just
        // below the seam.
        EXPECT_EQ(at(50, 50), blue);
        EXPECT_EQ(at(5, 60), blue);
        EXPECT_EQ(at(95, 50), blue);
        EXPECT_EQ(at(50, 98), blue);
    }
}

// With one, three or five arguments the answer is null and not an image with caps of zero, so
// callers have to check before they use it.
TEST_F(ImageExtensionTest, AMissingImageGivesNothing) {
    EXPECT_EQ(resizeableImageNamed("no_such_image"), nullptr);
    EXPECT_EQ(resizeableImageNamed("no_such_image", 1, 1), nullptr);
    EXPECT_EQ(resizeableImageNamed("no_such_image", 1, 1, 1, 1), nullptr);
    EXPECT_EQ(resizeableImageNamed(""), nullptr);
}

// Buttons ---------------------------------------------------------------------------------------------

using ButtonExtensionTest = ExtensionTest;

// What the title, image and background buttons share. Comparing all the events with
// touch-up-inside also shows that no other event was attached. Bar items with a title are checked
// on their own, because their title is dark and not white.
void expectCommonButton(const std::shared_ptr<UIButton>& button) {
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(button->allControlEvents(), UIControlEventTouchUpInside);
}

TEST_F(ButtonExtensionTest, ATitleButtonIsTheMeasuredTitleWithTenPointsOfRoom) {
    struct Case {
        std::string title;
        std::shared_ptr<UIFont> font;
    };
    const Case cases[] = {
        {"OK", StyleGuide_iPhone::normalFontStyle()},
        {"确定", StyleGuide_iPhone::titleFontStyle()},
        {"Previous step", StyleGuide_iPhone::summaryFontStyle()},
    };
    auto target = std::make_shared<Target>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto button = buttonWithTitle(c.title, c.font, target, recordInto(target));
        expectCommonButton(button);
        NSTextAttributes attributes;
        // The expected size is measured with the same font the button was given, because glyph
        // widths depend on the fonts at hand and can't be written down as numbers.
        attributes.font = c.font;
        const CGSize text = sizeWithAttributes(c.title, attributes);
        // A text measured as zero wide would let the frame check pass on the ten points alone.
        ASSERT_GT(text.width, 0);
        EXPECT_EQ(button->frame(), CGRectMake(0, 0, std::ceil(text.width) + 10, std::ceil(text.height)));
        EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
        EXPECT_EQ(button->titleLabel()->font(), c.font);
    }
    // "OK" in the 14-point face: ten points wider than the text, however wide the face draws it.
    const auto ok = buttonWithTitle("OK", UIFont::fontWithName("Helvetica-Light", 14), target, recordInto(target));
    EXPECT_DOUBLE_EQ(ok->frame().size.width - std::ceil(sizeWithFont("OK", UIFont::fontWithName("Helvetica-Light", 14)).width), 10);
}

// The form that takes an image and the form that takes a name must give the same button. The
// 44-pixel icon at scale 2 makes a frame of 22 by 22.
TEST_F(ButtonExtensionTest, AnImageButtonIsTheImageSize) {
    auto target = std::make_shared<Target>();
    const auto icon = UIImage::imageNamed("icon_nav_back");
    ASSERT_NE(icon, nullptr);

    for (const auto& button : {buttonWithImage(icon, target, recordInto(target)),
                               buttonWithImageNamed("icon_nav_back", target, recordInto(target))}) {
        expectCommonButton(button);
        EXPECT_EQ(button->frame(), CGRectMake(0, 0, 22, 22));
        // Compares pointers, so the lookup by name inside the second helper has to return the same
        // image object as the lookup above.
        EXPECT_EQ(button->imageForState(UIControlStateNormal), icon);
        EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), nullptr);
        // No title was set at all, which is not the same as an empty one.
        EXPECT_EQ(button->titleForState(UIControlStateNormal), std::nullopt);
    }
    // Without an image there is no size to take, and the helper returns null instead of an empty
    // button.
    EXPECT_EQ(buttonWithImage(nullptr, target, recordInto(target)), nullptr);
    EXPECT_EQ(buttonWithImageNamed("no_such_image", target, recordInto(target)), nullptr);
}

TEST_F(ButtonExtensionTest, ABackgroundButtonIsTheBackgroundSizeWithALightSixteenPointTitle) {
    auto target = std::make_shared<Target>();
    const auto background = UIImage::imageNamed("bt_red_default");
    ASSERT_NE(background, nullptr);

    // The title face depends on the system version: 8.4 gives Helvetica-Light and 9.3 gives
    // PingFangSC-Light.
    for (const auto& [version, face] : {std::pair{"8.4", "Helvetica-Light"}, std::pair{"9.3", "PingFangSC-Light"}}) {
        SCOPED_TRACE(version);
        // Has to come before the buttons are built, since each is expected to carry the face of
        // the version set here.
        UIDevice::currentDevice()->setSystemVersion(version);
        for (const auto& button : {buttonWithBackgroundImage(background, target, recordInto(target)),
                                   buttonWithBackgroundImageNamed("bt_red_default", target, recordInto(target))}) {
            expectCommonButton(button);
            EXPECT_EQ(button->frame(), CGRectMake(0, 0, 40, 30));
            // The picture goes in as the background and not as the image, which leaves the title
            // to be drawn over it.
            EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), background);
            EXPECT_EQ(button->imageForState(UIControlStateNormal), nullptr);
            EXPECT_EQ(button->titleLabel()->font()->fontName(), face);
            EXPECT_DOUBLE_EQ(button->titleLabel()->font()->pointSize(), 16);
        }
    }
    EXPECT_EQ(buttonWithBackgroundImage(nullptr, target, recordInto(target)), nullptr);
    EXPECT_EQ(buttonWithBackgroundImageNamed("no_such_image", target, recordInto(target)), nullptr);
}

TEST_F(ButtonExtensionTest, ATapReachesTheTargetOnlyWhenLiftedInside) {
    auto target = std::make_shared<Target>();
    const auto button = buttonWithTitle("Buy", StyleGuide_iPhone::normalFontStyle(), target, recordInto(target));
    // The helper puts the button at the origin. Moving it while keeping the measured size places
    // the later press at (105, 205) five points inside its top left corner.
    button->setFrame(CGRectMake(100, 200, button->frame().size.width, button->frame().size.height));
    driver.showView(button);

    ASSERT_TRUE(driver.tapText("Buy"));
    EXPECT_EQ(target->calls, 1);
    EXPECT_EQ(target->sender, button.get());

    // Pressed, dragged far away and lifted there: no action.
    auto finger = driver.press(CGPointMake(105, 205));
    // If the press had not landed, the unchanged count below would prove nothing.
    ASSERT_TRUE(finger->isDown());
    finger->moveTo(CGPointMake(300, 500));
    finger->lift();
    driver.runUntilIdle();
    // Still the one call from the tap above.
    EXPECT_EQ(target->calls, 1);
}

TEST_F(ButtonExtensionTest, TheTargetIsNotKeptAlive) {
    auto target = std::make_shared<Target>();
    int untargeted = 0;
    const auto button = buttonWithImageNamed("icon_nav_back", target, recordInto(target));
    // An empty weak pointer stands for no target at all, unlike one whose target has died, so this
    // action is expected to run.
    const auto free = buttonWithImageNamed("icon_nav_back", std::weak_ptr<void>(), [&](UIControl&) { ++untargeted; });
    // Set beside the other 22-point button, since at the same origin one would cover the other and
    // take both taps.
    free->setFrame(CGRectMake(100, 0, 22, 22));
    const std::weak_ptr<Target> watched = target;
    driver.showView(button);
    driver.showView(free);

    // Drops the only strong pointer. The expiry check that follows shows that neither the button
    // nor its action holds the target.
    target.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(driver.tap(button));   // lands, but the screen that wanted it has gone
    // Without a target the action always runs; without an action nothing is attached.
    EXPECT_TRUE(driver.tap(free));
    EXPECT_EQ(untargeted, 1);
    // With no action given, no event is registered, so the mask is zero.
    EXPECT_EQ(buttonWithTitle("Skip", StyleGuide_iPhone::summaryFontStyle(), {}, nullptr)->allControlEvents(), 0u);
}

// Bar items -------------------------------------------------------------------------------------------

using BarButtonItemExtensionTest = ExtensionTest;

TEST_F(BarButtonItemExtensionTest, TheBackItemIsTheBackIconButton) {
    auto target = std::make_shared<Target>();
    const auto item = backButtonWithTarget(target, recordInto(target));
    ASSERT_NE(item, nullptr);
    // The cast gives null if the item wraps something other than a button, and the shared check
    // then reports it.
    const auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
    expectCommonButton(button);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_nav_back"));
    EXPECT_EQ(button->frame(), CGRectMake(0, 0, 22, 22));

    // Without the icon the item still comes, with no button in it, as the platform makes it.
    UIImage::setResourcesDirectory(previous_);
    // The earlier resources folder may have this icon too, so the bare item is only checked when
    // the name really finds nothing there.
    if (UIImage::imageNamed("icon_nav_back") == nullptr) {
        const auto bare = backButtonWithTarget(target, recordInto(target));
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->customView(), nullptr);
    }
}

TEST_F(BarButtonItemExtensionTest, TheBackItemOnAScreensBarTakesTheTap) {
    auto root = make<UIViewController>();
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
    // Shown before the push, so the second screen arrives on a bar that is already in the window.
    driver.showController(navigation);
    auto screen = make<UIViewController>();
    navigation->pushViewController(screen, false);
    driver.runUntilIdle();

    // The screen's own back item in place of the platform's; its action goes back.
    screen->navigationItem()->setHidesBackButton(true);
    // The navigation controller holds the screen, which holds the item and its action. A strong
    // capture here would close that circle and keep them all alive.
    screen->navigationItem()->setLeftBarButtonItem(backButtonWithTarget(screen, [weak = std::weak_ptr(navigation)](UIControl&) {
        if (auto nav = weak.lock()) nav->popViewControllerAnimated(false);
    }));
    driver.runUntilIdle();
    const auto back = std::dynamic_pointer_cast<UIButton>(screen->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_NE(back, nullptr);
    // Being set on the navigation item is not enough: the bar must have laid the button out before
    // a tap can reach it.
    ASSERT_TRUE(driver.isOnScreen(back)) << driver.describe();

    ASSERT_TRUE(driver.tap(back));
    // The action popped without animation, so the root is on top at once and the loop need not run
    // first.
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(BarButtonItemExtensionTest, ATitleItemIsALightFourteenPointDarkTitle) {
    auto target = std::make_shared<Target>();
    for (const auto& [version, face] : {std::pair{"8.4", "Helvetica-Light"}, std::pair{"9.0", "PingFangSC-Light"}}) {
        // Set before the item is made, because the title face follows the version. The 9.0 case
        // shows that the newer face starts no later than that release.
        SCOPED_TRACE(version);
        UIDevice::currentDevice()->setSystemVersion(version);
        const auto item = barButtonItemWithTitle("Done", target, recordInto(target));
        ASSERT_NE(item, nullptr);
        const auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
        EXPECT_TRUE(button->isExclusiveTouch());
        EXPECT_EQ(button->titleForState(UIControlStateNormal), "Done");
        EXPECT_EQ(button->titleLabel()->font()->fontName(), face);
        EXPECT_DOUBLE_EQ(button->titleLabel()->font()->pointSize(), 14);
        EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::darkTextColor()));
        EXPECT_TRUE(button->titleColorForState(UIControlStateHighlighted)
                        ->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
        NSTextAttributes attributes;
        // Takes the button's own font, whose face has just been checked, so the width rule is the
        // same as for a title button: the rounded-up text plus 10.
        attributes.font = button->titleLabel()->font();
        EXPECT_DOUBLE_EQ(button->frame().size.width, std::ceil(sizeWithAttributes("Done", attributes).width) + 10);
    }

    // On a bar: pressed it turns grey, lifted it reaches the target.
    auto screen = make<UIViewController>();
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    // Built after the loop, so it carries the 9.0 face. The items made in the loop were not
    // tapped, which leaves the target's count at zero until now.
    screen->navigationItem()->setRightBarButtonItem(barButtonItemWithTitle("Done", target, recordInto(target)));
    driver.showController(navigation);
    const auto done = std::dynamic_pointer_cast<UIButton>(driver.findText("Done"));
    ASSERT_NE(done, nullptr) << driver.describe();
    // The bar decides where the button goes, so the press aims at the middle of what is visible
    // and not at the frame the helper gave it.
    const CGRect shown = driver.visibleRect(done);
    auto finger = driver.press(CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown)));
    // Read while the finger is still down, since the highlighted colour only applies during the
    // press.
    EXPECT_TRUE(done->currentTitleColor()->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
    finger->lift();
    driver.runUntilIdle();
    EXPECT_EQ(target->calls, 1);
    EXPECT_EQ(target->sender, done.get());
}

TEST_F(BarButtonItemExtensionTest, AnImageItemNeedsItsImage) {
    auto target = std::make_shared<Target>();
    // A missing image gives no item at all, unlike the back item, which still comes but without a
    // button in it.
    EXPECT_EQ(barButtonItemWithImageNamed("no_such_image", target, recordInto(target)), nullptr);

    const auto item = barButtonItemWithImageNamed("icon_nav_back", target, recordInto(target));
    ASSERT_NE(item, nullptr);
    const auto button = std::dynamic_pointer_cast<UIButton>(item->customView());
    expectCommonButton(button);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_nav_back"));

    const auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 60, 20));
    // A view made by the caller is wrapped as it is: the item holds the same label and not a
    // button around it.
    EXPECT_EQ(barButtonItemWithCustomView(label)->customView(), label);
}

// Text fields -----------------------------------------------------------------------------------------

using TextFieldExtensionTest = ExtensionTest;

TEST_F(TextFieldExtensionTest, ThePlaceholderTakesTheColourOverItsWholeText) {
    const auto red = StyleGuide_iPhone::redTextColor();
    // The second text tells the ways of counting apart: seven Chinese characters and an emoji are
    // 8 code points, 9 UTF-16 units and 25 UTF-8 bytes. For "Phone" all three are 5, so it alone
    // couldn't show a range of the wrong length.
    for (const std::string text : {"Phone", "请输入手机号码😀"}) {
        SCOPED_TRACE(text);
        auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, 200, 30));
        // Font and text are set before colouring, because the helper works on the placeholder the
        // field already has.
        field->setFont(StyleGuide_iPhone::normalFontStyle());
        field->setPlaceholder(text);
        textFieldPlaceholderColor(*field, red);

        const NSAttributedString placeholder = field->attributedPlaceholder();
        EXPECT_EQ(placeholder.string(), text);
        // The first and last positions stand for the whole: a range that stops short would leave
        // the last one without the colour.
        for (NSUInteger index : {NSUInteger(0), placeholder.length() - 1}) {
            const NSTextAttributes attributes = placeholder.attributesAtIndex(index);
            ASSERT_NE(attributes.foregroundColor, nullptr);
            EXPECT_TRUE(attributes.foregroundColor->isEqual(*red));
            // Only the colour changes: the placeholder keeps the field's font.
            ASSERT_NE(attributes.font, nullptr);
            EXPECT_EQ(attributes.font->fontName(), field->font()->fontName());
        }
    }
}

TEST_F(TextFieldExtensionTest, WithoutAPlaceholderThereIsNothingToColour) {
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, 200, 30));
    // Must neither fail on the missing text nor leave a colour behind for a later placeholder.
    textFieldPlaceholderColor(*field, StyleGuide_iPhone::redTextColor());
    EXPECT_EQ(field->placeholder(), "");
    EXPECT_EQ(field->attributedPlaceholder().length(), 0u);
    // A placeholder set afterwards is plain again.
    field->setPlaceholder("Name");
    // Index 0 exists only now that there is text. The colour may be null for a plain placeholder,
    // so it is tested before it is compared.
    const auto color = field->attributedPlaceholder().attributesAtIndex(0).foregroundColor;
    EXPECT_FALSE(color && color->isEqual(*StyleGuide_iPhone::redTextColor()));
}

}  // namespace

