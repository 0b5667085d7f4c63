/*
 * Checks the tab shell: which tabs it builds, how its own button strip looks and reacts, and how
 * the navigation bars follow the shown screen. The fixture registers empty screens under the class
 * names the shell looks up, and installs a manual clock and an application delegate. A test then
 * builds the shell from a configuration value and, where layout or drawing matters, shows it in
 * the driver's window. Results are read from the views, from icon pixels or from a saved picture
 * of the screen. Class registrations and cached sprites must be in place before the shell is
 * built.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/CompressedImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The feature screens of the tabs, under their real names.
class RecordingHomeTab : public BaseViewController_iPhone {};
// A class of that name that makes no screen, as when the tab's feature is not in the program.
class NotATabScreen : public NSObject {};
// These subclasses add nothing; each is a type of its own, so a tab's root screen can be
// recognised by the name it is registered under.
class RecordingCouponTab : public BaseViewController_iPhone {};
class RecordingCartTab : public BaseViewController_iPhone {};
class RecordingAccountTab : public BaseViewController_iPhone {};
class RecordingScannerScreen : public BaseViewController_iPhone {};

// The colour of one picture's pixel, in points from its top left.
Pixel pixelOf(const std::shared_ptr<UIImage>& image, CGFloat x, CGFloat y) {
    // Points are turned into pixels by the picture's scale: at scale 2, x = 20 reads pixel column
    // 40.
    return pixelAt(image->bgraPixels(), image->pixelWidth(), static_cast<size_t>(x * image->scale()),
                   static_cast<size_t>(y * image->scale()));
}

bool isRed(const Pixel& p) { return p.red > 200 && p.green < 100 && p.blue < 100; }
// A middle gray only: the channels lie within 10 of each other and red is between 101 and 199, so
// neither the nearly white strip (0xF9) nor black counts.
bool isGrey(const Pixel& p) { return std::abs(p.red - p.green) < 10 && std::abs(p.green - p.blue) < 10 && p.red < 200 && p.red > 100; }

class TabbarControllerTest : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        // The delegate and its window are connected before a test builds a shell, since the shell
        // works with the application's delegate: its navigation stacks and its cart badge depend
        // on it.
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        // The shell finds its screens by these names, so the registration has to come before
        // build().
        Class::registerClass<RecordingHomeTab>("HomeViewController_iPhone");
        Class::registerClass<RecordingCouponTab>("CouponListViewController_iPhone");
        Class::registerClass<RecordingCartTab>("ShoppingCartViewController_iPhone");
        Class::registerClass<RecordingAccountTab>("AccountViewController_iPhone");
        Class::registerClass<RecordingScannerScreen>("QRDetectViewController_iPhone");
    }

    // Builds the shell without putting it in the window, which is enough for tests that look at
    // tabs, indexes and icons.
    std::shared_ptr<UITabbarController_iPhone> build(const Value& config) {
        auto shell = make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(config);
        delegate->setTabBarController(shell);
        return shell;
    }
    // Also puts the shell on the screen, as the tests of taps, bars and drawn pixels need.
    std::shared_ptr<UITabbarController_iPhone> show(const Value& config) {
        auto shell = build(config);
        driver.showController(shell);
        return shell;
    }
    static std::shared_ptr<UINavigationController> stackOf(const std::shared_ptr<UITabbarController_iPhone>& shell, size_t tab) {
        // An index past the last tab throws, while a tab that is not a navigation stack gives
        // null.
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers().at(tab));
    }
    static std::vector<NSInteger> indexes(const UITabbarController_iPhone& shell) {
        // The order is home, coupon, event, cart, account. A tab that is not there has the index
        // 999.
        return {shell.tabbarIndexHome(), shell.tabbarIndexCoupon(), shell.tabbarIndexEvent(),
                shell.tabbarIndexShoppingCart(), shell.tabbarIndexMy()};
    }
    // A sprite of n cells, cell k filled with a colour of its own (red 15 + k × 40), kept in the picture
    // cache as a fetched sprite is; read back at scale 1, each cell is 40 by 30 points.
    std::string cacheSprite(int cells) {
        const std::string key = standIn.url("/tabbar/sprite.png");
        KZImageCache::sharedImageCache()->storeImageData(UIImagePNGRepresentation(spriteOf(cells)), key, true);
        // Returns after the work queued before it, so the sprite is on disk when the shell looks
        // for it.
        KZImageCache::sharedImageCache()->fileCache()->ioQueue()->sync([] {});
        return key;
    }
    static std::shared_ptr<UIImage> spriteOf(int cells) {
        // Four bytes for each pixel, rows without padding: 6 cells take 240 × 30 × 4 = 28800
        // bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(40 * cells * 30 * 4));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40 * cells; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>((y * 40 * cells + x) * 4)];
                p[0] = 0;                                          // blue
                p[1] = 0;                                          // green
                // Red fits in a byte up to cell 6, as 6 × 40 + 15 = 255, so cells are told apart
                // by colour within the first seven.
                p[2] = static_cast<uint8_t>((x / 40) * 40 + 15);   // red, by cell
                p[3] = 255;
            }
        return UIImage::imageWithBGRAPixels(pixels.data(), static_cast<size_t>(40 * cells), 30,
                                            static_cast<size_t>(40 * cells * 4), 1);
    }
    // Reads the middle of a 40 by 30 cell and undoes the colouring: red 175 gives (175 - 15) / 40
    // = 4. The division rounds down, so a red just one lower would give cell 3; this relies on PNG
    // keeping the colours exact.
    static int cellOf(const std::shared_ptr<UIImage>& icon) { return (pixelOf(icon, 20, 15).red - 15) / 40; }

    // Members are initialised in the order they are declared, so the manual clock is in place
    // before the driver and the delegate are made.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate_iPhone> delegate = make<AppDelegate_iPhone>();
};

// A nil configuration stands for a first start with nothing cached. There is no event tab then, so
// its index is 999 and the cart and account tabs follow directly at 2 and 3.
TEST_F(TabbarControllerTest, WithoutACachedConfigurationTheBuiltInFourTabs) {
    const auto shell = show(Value());
    EXPECT_EQ(indexes(*shell), (std::vector<NSInteger>{0, 1, 999, 2, 3}));
    ASSERT_EQ(shell->viewControllers().size(), 4u);
    const char* roots[] = {"HomeViewController_iPhone", "CouponListViewController_iPhone",
                           "ShoppingCartViewController_iPhone", "AccountViewController_iPhone"};
    for (size_t i = 0; i < 4; ++i) {
        const auto stack = stackOf(shell, i);
        ASSERT_TRUE(stack);
        EXPECT_TRUE(stack->viewControllers().front()->isMemberOfClass(roots[i])) << i;
        EXPECT_EQ(stack->delegate(), delegate) << "the application delegate styles every stack";
    }
    EXPECT_EQ(shell->selectedIndex(), 0u);

    // The system's own bar stays hidden; the strip checked below takes its place.
    EXPECT_TRUE(shell->tabBar()->isHidden());
    const auto& strip = shell->tabbarContainer();
    ASSERT_TRUE(strip);
    // The strip is 49 points high at the bottom of a 568-point screen: 568 - 49 = 519. Four
    // buttons share the width of 320, 80 each.
    EXPECT_EQ(strip->frame(), CGRectMake(0, 519, 320, 49));
    EXPECT_TRUE(strip->backgroundColor()->isEqual(*KZLibraries::colorWithHex(0xF9F9F9)));
    const auto buttons = shell->tabbarButtons();
    ASSERT_EQ(buttons.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->frame(), CGRectMake(80.0 * i, 0, 80, 49)) << i;
        EXPECT_EQ(buttons[i]->tag(), static_cast<NSInteger>(i));
        EXPECT_EQ(buttons[i]->isSelected(), i == 0) << i;
        EXPECT_EQ(shell->titleList()[i], "");
        // The sprite's cells in pairs: grey when normal, red when selected.
        EXPECT_EQ(shell->iconList()[i]->size(), CGSizeMake(64, 49));
    }
    // Samples one pixel per point, 60 by 45 of them, leaving out a 2-point margin so that the
    // edges of the icon do not count. More than 40 red ones make it a selected icon.
    auto hasRedPixels = [](const std::shared_ptr<UIImage>& icon) {
        int red = 0;
        for (CGFloat y = 2; y < 47; y += 1)
            for (CGFloat x = 2; x < 62; x += 1) red += isRed(pixelOf(icon, x, y)) ? 1 : 0;
        return red > 40;
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(hasRedPixels(shell->iconList()[i])) << i;
        EXPECT_TRUE(hasRedPixels(shell->selectedIconList()[i])) << i;
    }
}

TEST_F(TabbarControllerTest, ATabWhoseScreenIsNotInTheProgramKeepsItsPlace) {
    // Drops the registrations made in SetUp. The coupon name now leads to a class that is no
    // screen, and the cart and account names lead to nothing.
    Class::resetForTesting();
    Class::registerClass<RecordingHomeTab>("HomeViewController_iPhone");
    Class::registerClass<NotATabScreen>("CouponListViewController_iPhone");
    const auto shell = build(Value());
    ASSERT_EQ(shell->viewControllers().size(), 4u);
    // A plain base screen fills the gap. Leaving the tab out would move the cart from index 2 to
    // 1.
    EXPECT_TRUE(stackOf(shell, 1)->viewControllers().front()->isMemberOfClass("BaseViewController_iPhone"));
    EXPECT_EQ(shell->tabbarIndexShoppingCart(), 2);
}

TEST_F(TabbarControllerTest, ACachedConfigurationWithItsSpriteGivesTheServersTabs) {
    // Three entries with a normal and a selected cell each make six cells.
    const std::string sprite = cacheSprite(6);
    const auto shell = show(Value::dictionary({{"version", Value("3")},
                                               {"navs", Value::array({Value::dictionary({{"type", Value("home")}}),
                                                                      Value::dictionary({{"type", Value("shop")}}),
                                                                      Value::dictionary({{"type", Value("my")}})})},
                                               {"background_color", Value("#336699")},
                                               {"img", Value(sprite)}}));
    // "shop" is not a known type, so its entry is dropped and the account tab moves up to index 1.
    EXPECT_EQ(indexes(*shell), (std::vector<NSInteger>{0, 999, 999, 999, 1}));
    ASSERT_EQ(shell->viewControllers().size(), 2u);
    EXPECT_TRUE(stackOf(shell, 0)->viewControllers().front()->isMemberOfClass("HomeViewController_iPhone"));
    EXPECT_TRUE(stackOf(shell, 1)->viewControllers().front()->isMemberOfClass("AccountViewController_iPhone"));

    ASSERT_EQ(shell->iconList().size(), 2u);
    EXPECT_EQ(shell->iconList()[0]->size(), CGSizeMake(40, 30)) << "a sixth of the sprite's width";
    EXPECT_EQ(cellOf(shell->iconList()[0]), 0);
    EXPECT_EQ(cellOf(shell->selectedIconList()[0]), 1);
    // Cells belong to the entries as the server listed them: the account is the third entry, so it
    // keeps cells 4 and 5 even though it is now the second tab.
    EXPECT_EQ(cellOf(shell->iconList()[1]), 4) << "the dropped tab's cells went with it";
    EXPECT_EQ(cellOf(shell->selectedIconList()[1]), 5);

    EXPECT_TRUE(shell->tabbarContainer()->backgroundColor()->isEqual(*KZLibraries::colorWithCode("#336699")));
    EXPECT_TRUE(shell->selectedTitleColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    const auto buttons = shell->tabbarButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(160, 0, 160, 49));
    for (const auto& button : buttons)
        EXPECT_FALSE(shell->cartQuantityLabel()->isDescendantOfView(button)) << "no cart tab, no badge";
}

TEST_F(TabbarControllerTest, TheWebTabAndRepeatedTypes) {
    // Eight cells for four entries; the repeated home entry needs its own pair.
    const std::string sprite = cacheSprite(8);
    const auto shell = build(Value::dictionary(
        {{"navs", Value::array({Value::dictionary({{"type", Value("home")}}),
                                Value::dictionary({{"type", Value("web")},
                                                   {"url", Value("http://m.example.com/event")},
                                                   {"title", Value("Events")}}),
                                Value::dictionary({{"type", Value("cart")}}), Value::dictionary({{"type", Value("home")}})})},
         {"background_color", Value("not a colour")},
         {"img", Value(sprite)}}));
    // Home is listed at 0 and at 3. Both become tabs, but the index remembers the later one.
    EXPECT_EQ(indexes(*shell), (std::vector<NSInteger>{3, 999, 1, 2, 999})) << "a repeated type counts where it last is";
    const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(stackOf(shell, 1)->viewControllers().front());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->linkUrl(), "http://m.example.com/event");
    EXPECT_EQ(page->titleString(), "Events");
    EXPECT_TRUE(stackOf(shell, 3)->viewControllers().front()->isMemberOfClass("HomeViewController_iPhone"));
    EXPECT_TRUE(shell->tabbarContainer()->backgroundColor()->isEqual(*UIColor::clearColor()))
        << "an unreadable colour code leaves the strip clear";
    EXPECT_TRUE(shell->cartQuantityLabel()->isDescendantOfView(shell->tabbarButtons().at(2)));
}

TEST_F(TabbarControllerTest, ASpriteNotYetCachedIsFetchedAndTheBuiltInTabsServeMeanwhile) {
    int fetches = 0;
    // The counter is captured by reference, so that the test can see how often the sprite was
    // asked for.
    standIn.on("/tabbar/new.png", [&fetches](const StandInRequest&) {
        ++fetches;
        const NSData png = UIImagePNGRepresentation(spriteOf(4));
        return StandInReply::bytes(std::string(png.begin(), png.end()), "image/png");
    });
    const std::string address = standIn.url("/tabbar/new.png");
    const auto shell = build(Value::dictionary({{"version", Value("4")},
                                                {"navs", Value::array({Value::dictionary({{"type", Value("home")}}),
                                                                       Value::dictionary({{"type", Value("my")}})})},
                                                {"img", Value(address)}}));
    // The configuration names two tabs, but without its sprite it is not used yet, so this shell
    // has the four built-in ones.
    EXPECT_EQ(indexes(*shell), (std::vector<NSInteger>{0, 1, 999, 2, 3}));
    EXPECT_EQ(shell->viewControllers().size(), 4u);

    auto& cache = *KZImageCache::sharedImageCache();
    ASSERT_TRUE(driver.runUntil([&] {
        // The fetched picture is stored through the I/O queue, so each round lets that queue
        // finish before it asks the disk.
        cache.fileCache()->ioQueue()->sync([] {});
        return cache.imageFromDiskCacheForKey(address) != nullptr;
    })) << "kept for the next launch";
    EXPECT_EQ(fetches, 1);

    // A record whose tabs are unusable is no configuration either.
    for (const Value& navs : {Value::array(), Value::dictionary({{"type", Value("home")}}), Value("home")}) {
        // The sprite is cached by now, so it can no longer be the reason for the fallback; an
        // empty list, a dictionary or a text in place of the list is.
        const auto other = build(Value::dictionary({{"navs", navs}, {"img", Value(address)}}));
        EXPECT_EQ(other->viewControllers().size(), 4u) << navs.description();
    }
}

TEST_F(TabbarControllerTest, TheCartBadgeFollowsTheCartCount) {
    const auto shell = show(Value());
    const auto& badge = shell->cartQuantityLabel();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isDescendantOfView(shell->tabbarButtons().at(2)));
    // The middle of an 80-point button is 40, and the badge sits 15 to the right of it: 55.
    EXPECT_EQ(badge->center(), CGPointMake(55, 10));
    EXPECT_EQ(badge->bounds().size, CGSizeMake(16, 16));
    struct Case {
        Value count;
        bool shown;
        const char* text;
    };
    // 9 is the largest count written out; from 10 on, three dots stand in for it, also when the
    // count arrives as text. Zero, a negative count and no count at all hide the badge and leave
    // "0" in it. The last case shows it again after it was hidden.
    for (const Case& c : {Case{Value(3), true, "3"}, Case{Value(0), false, "0"}, Case{Value(9), true, "9"},
                          Case{Value(10), true, "\u00B7\u00B7\u00B7"}, Case{Value("120"), true, "\u00B7\u00B7\u00B7"},
                          Case{Value(-2), false, "0"}, Case{Value(), false, "0"}, Case{Value(1), true, "1"}}) {
        // The store count of 7 is there to be ignored; the badge follows cart_num_mall alone.
        delegate->setCartNumInfo(Value::dictionary({{"cart_num_store", Value(7)}, {"cart_num_mall", c.count}}));
        EXPECT_EQ(!badge->isHidden(), c.shown) << c.count.description();
        EXPECT_EQ(badge->text(), c.text) << c.count.description();
    }
}

TEST_F(TabbarControllerTest, TheStripSelectsTabsAndAnIndexPastItsButtonsLeavesThem) {
    const auto shell = show(Value());
    EXPECT_TRUE(driver.tap(shell->tabbarButtons().at(2)));
    EXPECT_EQ(shell->selectedIndex(), 2u);
    // A button's tag is its tab index, so just the tapped one may be selected.
    for (const auto& button : shell->tabbarButtons()) EXPECT_EQ(button->isSelected(), button->tag() == 2);

    // A shell with more screens than buttons.
    auto section = make<UITabbarController_iPhone>();
    section->setViewControllers({make<BaseViewController_iPhone>(), make<BaseViewController_iPhone>(),
                                 make<BaseViewController_iPhone>()});
    const auto icon = KZLibraries::imageWithSolidColor(UIColor::grayColor(), CGSizeMake(20, 20), 1);
    // The buttons are made once the title, icon and selected icon lists have the same length, so
    // nothing exists until the third list is set.
    section->setTitleList({"One", "Two"});
    section->setIconList({icon, icon});
    EXPECT_FALSE(section->tabbarContainer()) << "not until the three lists agree";
    section->setSelectedIconList({icon, icon});
    ASSERT_EQ(section->tabbarButtons().size(), 2u);
    section->setSelectedIndex(1);
    // There are three screens but two buttons. Index 2 is selected as a screen, while button 1
    // keeps its highlight.
    section->setSelectedIndex(2);
    EXPECT_EQ(section->selectedIndex(), 2u);
    EXPECT_TRUE(section->tabbarButtons()[1]->isSelected()) << "no button of its own, so the strip stays";
}

TEST_F(TabbarControllerTest, TitledButtonsPutTheirIconAboveTheirTitle) {
    auto section = make<UITabbarController_iPhone>();
    section->setViewControllers({make<BaseViewController_iPhone>(), make<BaseViewController_iPhone>()});
    const auto icon = KZLibraries::imageWithSolidColor(UIColor::grayColor(), CGSizeMake(20, 20), 1);
    section->setTitleList({"Queue", "Mine"});
    section->setIconList({icon, icon});
    section->setSelectedIconList({icon, icon});
    section->setSelectedIndex(0);
    driver.showController(section);
    const auto button = section->tabbarButtons().at(0);
    // The frames of the icon and the title are read next, so a pending layout has to be done
    // first.
    button->layoutIfNeeded();
    const CGRect image = button->imageView()->frame();
    const CGRect title = button->titleLabel()->frame();
    EXPECT_NEAR(CGRectGetMidX(image), 80, 0.5) << "the icon in the middle";
    // The icon covers 6 to 26 points from the top of the button, which leaves the title the room
    // from 30 on. Both are centred on 80, half of a 160-point button.
    EXPECT_EQ(image.origin.y, 6);
    EXPECT_GE(title.origin.y, 30) << "the title under it";
    EXPECT_NEAR(CGRectGetMidX(title), 80, 1.5) << "and centred too";
    EXPECT_TRUE(button->currentTitleColor()->isEqual(*StyleGuide_iPhone::redTextColor())) << "selected";
    EXPECT_TRUE(section->tabbarButtons().at(1)->currentTitleColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));

    SavedScreen screen(driver.savePNG("tab-shell-titled"));
    ASSERT_TRUE(screen.loaded());
    // The strip starts at 519, so 549 is the 30 points below its top where the title begins.
    EXPECT_GT(screen.count(CGRectMake(40, 549, 80, 18), isRed), 20) << "the selected title, red, under its icon";
    // The icon's place on the screen is 80 - 10 = 70 across and 519 + 6 = 525 down. It covers 400
    // square points, so 300 leaves room for its edges.
    EXPECT_GT(screen.count(CGRectMake(70, 525, 20, 20), isGrey), 300) << "the icon";
}

TEST_F(TabbarControllerTest, TheNavigationBarAndTheStripFollowTheShownScreen) {
    const auto shell = show(Value());
    const auto home = stackOf(shell, 0);
    EXPECT_TRUE(home->isNavigationBarHidden()) << "the home screen has its own bar";
    EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyle::LightContent);

    auto pushed = make<BaseViewController_iPhone>();
    // This flag is what sends the strip off the screen; a screen pushed without it further down
    // leaves the strip where it is.
    pushed->setHidesBottomBarWhenPushed(true);
    home->pushViewController(pushed, true);
    driver.runUntilIdle();
    EXPECT_FALSE(home->isNavigationBarHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyle::Default);
    EXPECT_EQ(home->navigationBar()->backgroundImageForBarMetrics(UIBarMetrics::Default)->size(), CGSizeMake(1, 64))
        << "the white bar picture";
    // The strip is moved by its own height of 49 through its transform.
    EXPECT_EQ(shell->tabbarContainer()->transform(), CGAffineTransformMakeTranslation(0, 49)) << "slid down";
    ASSERT_TRUE(pushed->previousControllerImage()) << "a snapshot of the shell to swipe back over";
    EXPECT_EQ(pushed->previousControllerImage()->size(), CGSizeMake(320, 568));
    // Asking for the size waits until the snapshot has been deflated, so the check on the bitmap
    // below does not depend on timing.
    pushed->previousControllerSnapshot()->compressedByteCount();   // deflated off the main thread
    // The weak pointer does not hold the bitmap, and the temporary is gone after this statement.
    // It is therefore expired unless something else still keeps the bitmap.
    const std::weak_ptr<UIImage> wholeSnapshot = pushed->previousControllerImage();
    EXPECT_TRUE(wholeSnapshot.expired()) << "kept deflated: no bitmap of it stays while no swipe shows it";
    driver.pump(1);

    home->popViewControllerAnimated(true);
    driver.pump(1);
    EXPECT_EQ(shell->tabbarContainer()->transform(), CGAffineTransformIdentity);
    EXPECT_TRUE(home->isNavigationBarHidden());

    // A screen below that keeps a picture of itself hands that on instead.
    const auto root = std::dynamic_pointer_cast<BaseViewController_iPhone>(home->viewControllers().front());
    const auto kept = KZLibraries::imageWithSolidColor(UIColor::blueColor(), CGSizeMake(10, 10), 1);
    // With a picture of its own on the screen below, the pushed screen must receive that very
    // object and not a new snapshot of the shell.
    root->setCurrentControllerImage(kept);
    auto next = make<BaseViewController_iPhone>();
    home->pushViewController(next, false);
    EXPECT_EQ(next->previousControllerImage(), kept);
    EXPECT_EQ(shell->tabbarContainer()->transform(), CGAffineTransformIdentity) << "it keeps the bottom bar";

    // The scanner gets a bar picture that is fully transparent, 320 by 64, in place of the white
    // one, together with light status bar text.
    auto scanner = make<RecordingScannerScreen>();
    home->pushViewController(scanner, false);
    const auto clearBar = home->navigationBar()->backgroundImageForBarMetrics(UIBarMetrics::Default);
    EXPECT_EQ(clearBar->size(), CGSizeMake(320, 64));
    EXPECT_EQ(pixelOf(clearBar, 100, 30).alpha, 0);
    EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyle::LightContent);

    // Changing tabs has to update the bars as well, not just pushing and popping within one stack.
    shell->setSelectedIndex(3);
    driver.runUntilIdle();
    EXPECT_TRUE(stackOf(shell, 3)->isNavigationBarHidden()) << "the account screen has its own bar too";
    EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), UIStatusBarStyle::LightContent);
}

TEST_F(TabbarControllerTest, TheShellAsShownWithItsCartBadge) {
    const auto shell = show(Value());
    delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(3)}}));
    SavedScreen screen(driver.savePNG("tab-shell-badge"));
    ASSERT_TRUE(screen.loaded());

    // The badge: a red disc centred 15 points right of the cart button's middle, 10 below its top.
    const CGRect badge = SavedScreen::frameOf(shell->cartQuantityLabel());
    // The cart button starts at 160 and the badge's centre is at 55, 10 inside it, so at 215, 529
    // on the screen. Less half of 16 each way, that gives 207, 521.
    EXPECT_EQ(badge, CGRectMake(207, 521, 16, 16));
    // Both points lie at the height of the disc's centre, one 2 points inside its left edge at 207
    // and the other 2 points outside.
    EXPECT_TRUE(isRed(screen.at(209, 529))) << "the left of the disc";
    EXPECT_FALSE(isRed(screen.at(205, 529))) << "nothing red beside it";
    EXPECT_GT(screen.count(badge, [](const Pixel& p) { return p.red > 240 && p.green > 240 && p.blue > 240; }), 4)
        << "its white number";

    // Home is selected: red icon in the first button, grey ones in the others.
    EXPECT_GT(screen.count(CGRectMake(0, 519, 80, 49), isRed), 100);
    for (int i = 1; i < 4; ++i) {
        const CGRect button = CGRectMake(80.0 * i, 519, 80, 49);
        EXPECT_GT(screen.count(button, isGrey), 60) << i;
    }
    // The area runs from 80 to 200, over the coupon button and the first 40 points of the cart
    // button, and ends before the badge at 207.
    EXPECT_EQ(screen.count(CGRectMake(80, 519, 120, 49), isRed), 0) << "no red on the coupon button nor left of the badge";
    const Pixel strip = screen.at(2, 560);
    EXPECT_NEAR(strip.red, 0xF9, 2);
    // 0.2 points below the strip's top edge, so the first row of pixels is read, where the line is
    // darker than the strip's 0xF9.
    const Pixel line = screen.at(100, 519.2);
    EXPECT_LT(line.red, 0xF0) << "the top line";
}

}  // namespace
