#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "tests/core/BaseScreenFixture.h"

namespace {

// Counts how often it left the screen, to tell an animated pop (it leaves when the clock has moved)
// from one without animation (it leaves at once).
class CountingScreen : public BaseViewController_iPhone {
public:
    void viewDidDisappear(bool animated) override {
        BaseViewController_iPhone::viewDidDisappear(animated);
        ++disappearances;
    }
    int disappearances = 0;
};

class WebPage : public BaseViewController_iPhone {};

class PageManagerTest : public BaseScreenFixture {
protected:
    static void route(const Value& record) { PageManager::sharedManager()->processSpecialLinkWithInfo(record); }
    static Value homeLink() { return Value::dictionary({{"type", Value("home")}}); }
    // Three screens deep on the tab's stack; the top one counts its leaving.
    std::shared_ptr<CountingScreen> goDeep(const std::shared_ptr<UINavigationController>& stack) {
        push(stack, make<BaseViewController_iPhone>());
        auto top = make<CountingScreen>();
        push(stack, top);
        return top;
    }
};

TEST_F(PageManagerTest, HomeOnTheHomeTabPopsItsStackToTheRootWithAnimation) {
    const auto shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
    const auto top = goDeep(stackOf(shell, 0));
    route(homeLink());
    driver.runUntilIdle();
    EXPECT_EQ(stackOf(shell, 0)->viewControllers().size(), 1u);
    EXPECT_EQ(top->disappearances, 0) << "still sliding away";
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(top->disappearances, 1);
    EXPECT_EQ(shell->selectedIndex(), 0u);
}

TEST_F(PageManagerTest, HomeFromAnotherTabPopsThatTabAtOnceAndSelectsHome) {
    const auto shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
    shell->setSelectedIndex(1);
    driver.runUntilIdle();
    const auto top = goDeep(stackOf(shell, 1));
    route(homeLink());
    driver.runUntilIdle();
    EXPECT_EQ(shell->selectedIndex(), 0u);
    EXPECT_EQ(stackOf(shell, 1)->viewControllers().size(), 1u);
    EXPECT_EQ(top->disappearances, 1);
}

TEST_F(PageManagerTest, AShellWithoutAHomeTabGetsANewHomeScreenPushed) {
    const auto shell = showShell({make<BaseViewController_iPhone>()});
    route(homeLink());
    driver.pump(UIViewController::kTransitionDuration);
    const auto home = std::dynamic_pointer_cast<RecordingHome>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->hidesBottomBarWhenPushed());

    // Inside the queueing section, a tab bar of its own on top of the stack, the screen opens in its tab.
    auto section = make<UITabBarController>();
    const auto inner = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                    std::shared_ptr<UIViewController>(make<BaseViewController_iPhone>()));
    section->setViewControllers({inner});
    push(stackOf(shell, 0), section);
    route(homeLink());
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), section);
    EXPECT_NE(std::dynamic_pointer_cast<RecordingHome>(inner->topViewController()), nullptr);
}

TEST_F(PageManagerTest, RecordsOfOtherTypesOpenNothingButAWebPageOverTheShellGoesFirst) {
    Class::registerClass<WebPage>("WebViewController_iPhone");
    const auto shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
    shell->setSelectedIndex(1);
    driver.runUntilIdle();
    goDeep(stackOf(shell, 1));
    for (const Value& record : {Value::dictionary({{"type", Value("Home")}}), Value::dictionary({{"type", Value("HOME")}}),
                                Value::dictionary({{"type", Value(7)}}), Value::dictionary({}), Value("home"), Value()}) {
        SCOPED_TRACE(record.description());
        shell->presentViewController(make<WebPage>(), false);
        driver.runUntilIdle();
        route(record);
        driver.pump(1);
        EXPECT_EQ(shell->presentedViewController(), nullptr);
        EXPECT_EQ(shell->selectedIndex(), 1u);
        EXPECT_EQ(stackOf(shell, 1)->viewControllers().size(), 3u);
    }
    // Another screen laid over the shell stays.
    shell->presentViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    route(Value::dictionary({{"type", Value("store")}}));
    EXPECT_NE(shell->presentedViewController(), nullptr);
}

}  // namespace
