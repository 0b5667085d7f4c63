/*
 * Checks the geometry, text and taps of three module views: a title bar, a section heading and a
 * tab strip. Small builders make a record, a view takes it through setModuleInfo, and the tests
 * compare the frames with numbers worked out for a width of 320. Title and heading frames are read
 * after layoutSubviews, while the strip has its buttons and height as soon as the record is set.
 * The last test taps More links on a running home screen and looks at the page each one opens.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/WebViewController_iPhone.h"
#include "home/SectionModuleView_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "home/TabModuleView_iPhoneDelegate.h"
#include "home/TitleModuleView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/home/HomeScreenFixture.h"

namespace {

Value module(const std::string& type, Value data) {
    return Value::dictionary({{"type", Value(type)}, {"data", std::move(data)}});
}

// A null moreLink leaves the key out altogether, so the view meets an absent link and not an empty
// one.
Value titled(const std::string& title, const char* moreLink = nullptr) {
    Value data = Value::mutableDictionary({{"module_title", Value(title)}});
    if (moreLink) data.setObject(Value(moreLink), "more_link");
    return module("pic:1", data);
}

Value groups(int count) {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i)
        list.addObject(Value::dictionary({{"group_id", Value(100 + i)}, {"name", Value("Group " + std::to_string(i))}}));
    return module("goods:3", Value::dictionary({{"groups", list}}));
}

template <class View>
std::shared_ptr<View> laidOut(const Value& record, CGRect frame) {
    // The record goes in before the layout, since the frames depend on its title and link. Calling
    // layoutSubviews directly gives them without a window or a run loop.
    auto view = make<View>(&View::initWithFrame, frame);
    view->setModuleInfo(record);
    view->layoutSubviews();
    return view;
}

// Title bar

TEST(TitleModuleViewTest, TheTitleTakesTheRowAndTheMoreLinkShowsOnlyWithALink) {
    const auto plain = laidOut<TitleModuleView_iPhone>(titled("Daily picks"), CGRectMake(0, 0, 320, 35));
    EXPECT_EQ(plain->titleLabel()->text(), "Daily picks");
    EXPECT_TRUE(plain->moreButton()->isHidden());
    EXPECT_EQ(plain->titleLabel()->frame(), CGRectMake(8, 0, 304, 35));

    // With a link the title gives up 66 at the right instead of 8: a gap of 8, the button's 50 and
    // the margin of 8. It ends at 8 + 246 = 254 and the button starts at 262.
    const auto linked = laidOut<TitleModuleView_iPhone>(titled("Daily picks", "type=home"), CGRectMake(0, 0, 320, 35));
    EXPECT_FALSE(linked->moreButton()->isHidden());
    EXPECT_EQ(linked->titleLabel()->frame(), CGRectMake(8, 0, 246, 35));
    EXPECT_EQ(linked->moreButton()->frame(), CGRectMake(262, 0, 50, 35));
    // The arrow at the button's right end, the word before it and clear of it.
    const auto& more = linked->moreButton();
    // The button places its own word and arrow, so its layout has to run before their frames are
    // read, in the button's own coordinates.
    more->layoutIfNeeded();
    EXPECT_EQ(more->currentTitle(), "More");
    EXPECT_NEAR(more->imageView()->frame().origin.x, 40, 0.01);
    EXPECT_LE(CGRectGetMaxX(more->titleLabel()->frame()), more->imageView()->frame().origin.x);

    // A link that is no text, and a record without data, show no More link and no title.
    for (const Value& data : {Value::dictionary({{"module_title", Value("T")}, {"more_link", Value(12)}}), Value()}) {
        const auto view = laidOut<TitleModuleView_iPhone>(module("pic:1", data), CGRectMake(0, 0, 320, 35));
        EXPECT_TRUE(view->moreButton()->isHidden()) << data.description();
    }
    EXPECT_EQ(laidOut<TitleModuleView_iPhone>(module("pic:1", Value()), CGRectMake(0, 0, 320, 35))->titleLabel()->text(), "");
}

TEST(TitleModuleViewTest, AnAccessorySitsBeforeTheTitleAfterItOrBeforeTheMoreLink) {
    // accessoryX is the expected left edge. The link matters to an accessory before More: it
    // starts at 320 - 66 - 120 = 134 with a link and at 320 - 8 - 120 = 192 without.
    struct Case {
        NSInteger position;
        bool more;
        CGFloat accessoryX;
    };
    auto view = make<TitleModuleView_iPhone>(&TitleModuleView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 35));
    view->setModuleInfo(titled("Limited", "type=home"));
    view->layoutSubviews();
    // The text's natural width, measured with the label's own font and line breaking, so the
    // expected numbers follow the font the view uses.
    const CGFloat t = std::ceil(sizeWithFont("Limited", view->titleLabel()->font(), CGSizeMake(304, 20),
                                             view->titleLabel()->lineBreakMode())
                                    .width);
    for (const Case& c : {Case{TitleModuleView_iPhone::kAccessoryBeforeTitle, true, 8},
                          Case{TitleModuleView_iPhone::kAccessoryAfterTitle, true, 8 + t + 8},
                          Case{TitleModuleView_iPhone::kAccessoryBeforeMore, true, 320 - 66 - 120},
                          Case{TitleModuleView_iPhone::kAccessoryBeforeMore, false, 320 - 8 - 120}}) {
        SCOPED_TRACE(c.position);
        view->setModuleInfo(c.more ? titled("Limited", "type=home") : titled("Limited"));
        // Taller than the bar and wider than allowed: cut to 35 and kept at 120.
        auto accessory = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 120, 50));
        view->setAccessoryView(accessory);
        view->setAccessoryPosition(c.position);
        view->layoutSubviews();
        EXPECT_EQ(accessory->superview(), view);
        EXPECT_EQ(accessory->frame(), CGRectMake(c.accessoryX, 0, 120, 35));
        // An accessory before the title moves it to 8 + 120 + 8 = 136 and leaves it 118, so it
        // still ends at 254. In the other positions the label shrinks to its text, which lets an
        // accessory stand right behind it.
        if (c.position == TitleModuleView_iPhone::kAccessoryBeforeTitle)
            EXPECT_EQ(view->titleLabel()->frame(), CGRectMake(136, 0, 320 - 128 - 8 - 66, 35));
        else
            EXPECT_EQ(view->titleLabel()->frame().size.width, t);
    }
    // A new accessory takes the place of the old one.
    auto first = view->accessoryView();
    // Too wide but lower than the bar: the width is cut to 200, and the height of 20 is not
    // stretched to 35.
    auto wide = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 260, 20));
    view->setAccessoryView(wide);
    view->layoutSubviews();
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(wide->frame().size, CGSizeMake(200, 20));
}

// Section heading

TEST(SectionModuleViewTest, TheHeadingIsCentredBetweenDottedLinesOfEqualWidth) {
    const auto view = laidOut<SectionModuleView_iPhone>(
        module("goods:7", Value::dictionary({{"module_title", Value("New arrivals")}})), CGRectMake(0, 0, 320, 35));
    // Each line runs from 8 inside the view's edge to 12 short of the text, so the left one is
    // label.x - 8 - 12 wide, and centring makes the right one equal.
    const CGRect label = view->titleLabel()->frame();
    EXPECT_EQ(label.size.width, sizeWithFont("New arrivals", view->textFont()).width);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(label), 160);
    EXPECT_EQ(view->titleLabel()->text(), "New arrivals");
    const CGRect left = view->leftImageView()->frame();
    const CGRect right = view->rightImageView()->frame();
    EXPECT_DOUBLE_EQ(left.origin.x, 8);
    EXPECT_DOUBLE_EQ(left.size.width, label.origin.x - 20);
    EXPECT_DOUBLE_EQ(right.origin.x, CGRectGetMaxX(label) + 12);
    EXPECT_DOUBLE_EQ(right.size.width, left.size.width);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(left), 17.5);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(right), 17.5);

    // A title wider than the screen allows is cut to the screen's width less 100.
    const auto longer = laidOut<SectionModuleView_iPhone>(
        module("goods:7", Value::dictionary({{"module_title", Value(std::string(80, 'W'))}})), CGRectMake(0, 0, 320, 35));
    // The label starts at (320 - 220) / 2 = 50, which leaves 50 - 20 = 30 for the line.
    EXPECT_EQ(longer->titleLabel()->frame().size.width, 220);
    EXPECT_DOUBLE_EQ(longer->leftImageView()->frame().size.width, 30);
}

// Tab strip

class ListeningView : public UIView, public TabModuleView_iPhoneDelegate {
public:
    void didSelectTabWithIndex(TabModuleView_iPhone&, NSInteger index) override { heard.push_back(index); }
    std::vector<NSInteger> heard;
};

TEST(TabModuleViewTest, GroupsMakeRowsOfFourButtonsAndTheChosenOneIsSelected) {
    // A row takes 34, a button of 26 and a gap of 8, below a first gap of 8. Five groups need two
    // rows, 8 + 2 * 34 = 76; four fit in one, 42; none leaves the 8.
    EXPECT_EQ(TabModuleView_iPhone::moduleHeightForData(groups(5), 0), 76);
    EXPECT_EQ(TabModuleView_iPhone::moduleHeightForData(groups(4), 0), 42);
    EXPECT_EQ(TabModuleView_iPhone::moduleHeightForData(groups(0), 0), 8);

    auto view = make<TabModuleView_iPhone>(&TabModuleView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 10));
    // Chosen before there are buttons, so the strip has to remember the index and apply it when
    // setModuleInfo makes them.
    view->setSelectedIndex(4);
    view->setModuleInfo(groups(5));
    ASSERT_EQ(view->tabButtons().size(), 5u);
    EXPECT_EQ(view->frame().size.height, 76);
    // Four buttons and five gaps of 10 fill the width, which makes a button 67.5 wide. The fourth
    // ends at 310, and the fifth wraps to y = 8 + 34 = 42.
    const CGFloat w = (320 - 50) / 4.0;
    EXPECT_EQ(view->tabButtons()[0]->frame(), CGRectMake(10, 8, w, 26));
    EXPECT_EQ(view->tabButtons()[3]->frame(), CGRectMake(10 + 3 * (w + 10), 8, w, 26));
    EXPECT_EQ(view->tabButtons()[4]->frame(), CGRectMake(10, 42, w, 26));
    EXPECT_EQ(view->tabButtons()[1]->currentTitle(), "Group 1");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(view->tabButtons()[i]->isSelected(), i == 4) << i;

    view->setSelectedIndex(2);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(view->tabButtons()[i]->isSelected(), i == 2) << i;
}

TEST(TabModuleViewTest, ATapTellsTheFirstListenerUpTheChainButMakingTheStripTellsNobody) {
    // Two listeners are nested, with a plain view between the inner one and the strip. The search
    // has to pass over holder, which is no listener, and stop at inner, so outer hears nothing.
    auto outer = make<ListeningView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 200));
    auto inner = make<ListeningView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 200));
    outer->addSubview(inner);
    auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 200));
    inner->addSubview(holder);

    auto view = make<TabModuleView_iPhone>(&TabModuleView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 10));
    view->setModuleInfo(groups(3));
    holder->addSubview(view);
    EXPECT_TRUE(inner->heard.empty()) << "made outside any hierarchy";

    view->tabButtons()[2]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(inner->heard, std::vector<NSInteger>{2});
    EXPECT_TRUE(outer->heard.empty());
    EXPECT_TRUE(view->tabButtons()[2]->isSelected());
    EXPECT_FALSE(view->tabButtons()[0]->isSelected());
}

TEST(TabModuleViewTest, GroupsThatAreNoListOrAChosenTabPastTheEndSelectNothing) {
    for (const Value& bad : {Value("groups"), Value::dictionary({{"a", Value(1)}}), Value::null()}) {
        auto view = make<TabModuleView_iPhone>(&TabModuleView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 10));
        view->setModuleInfo(module("goods:3", Value::dictionary({{"groups", bad}})));
        EXPECT_TRUE(view->tabButtons().empty()) << bad.description();
        EXPECT_EQ(view->frame().size.height, 8);
    }
    auto view = make<TabModuleView_iPhone>(&TabModuleView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 10));
    view->setSelectedIndex(9);
    view->setModuleInfo(groups(3));
    for (const auto& button : view->tabButtons()) EXPECT_FALSE(button->isSelected());
    // A group that is no record gets a button without a name.
    Value mixed = Value::mutableArray({Value("x"), Value::dictionary({{"name", Value("Shoes")}})});
    view->setModuleInfo(module("goods:3", Value::dictionary({{"groups", mixed}})));
    ASSERT_EQ(view->tabButtons().size(), 2u);
    // Accepts an absent title as well as an empty one. The odd entry keeps its place, so Shoes
    // stays at index 1.
    EXPECT_EQ(view->tabButtons()[0]->currentTitle().value_or(""), "");
    EXPECT_EQ(view->tabButtons()[1]->currentTitle(), "Shoes");
}

// The More link, from a page on the home tab.

class TitleMoreLinkTest : public HomeScreenFixture {
protected:
    // Taps a More link on the home screen and returns the controller then on top of the stack. The
    // stack is back at its root afterwards, so a test can call this repeatedly.
    std::shared_ptr<UIViewController> tapMore(const char* link) {
        auto view = make<TitleModuleView_iPhone>(&TitleModuleView_iPhone::initWithFrame, CGRectMake(0, 100, 320, 35));
        view->setModuleInfo(titled("Brands", link));
        screen->view()->addSubview(view);
        driver.runUntilIdle();
        EXPECT_TRUE(driver.tap(view->moreButton()));
        driver.pump(UIViewController::kTransitionDuration);
        view->removeFromSuperview();
        // This copy of the pointer keeps the page alive once the pop has taken it off the stack,
        // so the caller can inspect it.
        const auto top = homeStack()->topViewController();
        homeStack()->popToRootViewControllerAnimated(false);
        // Back on a page without modules, the home screen asks for them again.
        waitForPage(screen);
        return top;
    }
    void SetUp() override {
        HomeScreenFixture::SetUp();
        // The answer has to be in place before showHome, because the home screen asks for its
        // modules. An empty list leaves it without any.
        answerModules("[]");
        screen = showHome();
    }
    std::shared_ptr<HomeViewController_iPhone> screen;
};

TEST_F(TitleMoreLinkTest, AQueryIsRoutedAsADownloadPageLinkAndWebAddressesOpenAsTheyStand) {
    const auto goods = tapMore("type=good&goods_id=77");
    // Has to stop the test on failure, as the reference cast below throws on a page of another
    // kind.
    ASSERT_TRUE(goods->isMemberOfClass("GoodsDetailViewController_iPhone"));
    EXPECT_EQ(dynamic_cast<RecordingLinkTarget&>(*goods).received["setGoodsId"], Value(77));

    for (const std::string& address : {standIn.url("/brands.html"), "https://127.0.0.1:" + std::to_string(standIn.port()) + "/brands?a=1"}) {
        SCOPED_TRACE(address);
        const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(tapMore(address.c_str()));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->linkUrl(), address) << "opened unwrapped";
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    }
}

}  // namespace
