/*
 * Shows what an initialiser can already do when an object is created through make: build subviews,
 * register for notifications and hand out pointers to itself. Such pointers need an owning
 * shared_ptr, which a constructor does not have yet, so the work sits in virtual init methods that
 * call the base first. The tests post counts and check who heard them, drop the last owner to see
 * that nothing else keeps the object, and compare the ways of making a cell.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace {

constexpr const char* kCountDidChange = "ViewMakingTestCountDidChange";

// Builds its label and starts listening in its initialiser, holding itself only weakly.
class BadgeView : public UIView {
public:
    void initWithFrame(CGRect frame) override {
        UIView::initWithFrame(frame);
        countLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, frame.size.width, 20));
        addSubview(countLabel);
        std::weak_ptr<BadgeView> weakSelf = sharedAs<BadgeView>();
        // Capturing a shared pointer instead would let the registered handler keep the view alive.
        // The lock holds the view for the length of one call.
        auto heard = [weakSelf](const NSNotification& n) {
            auto self = weakSelf.lock();
            if (!self) return;
            ++self->heard;
            self->countLabel->setText(n.userInfo["count"].stringValue());
        };
        // The null sender accepts the notification from anyone, which matters because postCount
        // names none.
        NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), kCountDidChange, nullptr, heard);
    }

    std::shared_ptr<UILabel> countLabel;
    int heard = 0;
};

// What one run of the style initialiser was given, and whether the content view was already in the
// cell at that moment.
struct StyleCall {
    UITableViewCellStyle style;
    std::string reuseIdentifier;
    bool contentViewReady;
};

// A cell that builds its own row in initWithStyle, after the base has built the content view.
class PriceCell : public UITableViewCell {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override {
        // The identifier is copied into the base call, not moved, because the record below needs
        // it again. A second run would add a second entry to calls, which is how the test would
        // notice it.
        UITableViewCell::initWithStyle(style, reuseIdentifier);
        calls.push_back({style, reuseIdentifier, contentView() && contentView()->superview().get() == this});
        priceLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(200, 0, 100, 44));
        contentView()->addSubview(priceLabel);
    }

    std::vector<StyleCall> calls;
    std::shared_ptr<UILabel> priceLabel;
};

// A screen that listens from its initialiser on, without loading its view.
class CountingScreen : public UIViewController {
public:
    void init() override {
        UIViewController::init();
        std::weak_ptr<CountingScreen> weakSelf = sharedAs<CountingScreen>();
        auto heard = [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) ++self->heard;
        };
        NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), kCountDidChange, nullptr, heard);
    }

    int heard = 0;
};

void postCount(int count) {
    // The count travels as a number under "count"; the badge turns it into text, so 3 shows as
    // "3".
    NSNotificationCenter::defaultCenter().postNotificationName(kCountDidChange, nullptr,
                                                               Value::dictionary({{"count", count}}));
}

using ViewMakingTest = UIKitTest;

TEST_F(ViewMakingTest, AViewBuildsItsSubviewsAndListensInItsInitialiser) {
    auto badge = make<BadgeView>(&BadgeView::initWithFrame, CGRectMake(10, 20, 60, 40));
    EXPECT_EQ(badge->frame(), CGRectMake(10, 20, 60, 40));
    ASSERT_EQ(badge->subviews().size(), 1u);
    EXPECT_EQ(badge->countLabel->superview(), badge);

    postCount(3);
    EXPECT_EQ(badge->heard, 1);
    EXPECT_EQ(badge->countLabel->text(), "3");

    // The observation does not keep the view: it goes with its last owner, and a later post finds no one.
    std::weak_ptr<BadgeView> gone = badge;
    // The label is owned by the countLabel member and by the list of subviews, so its end shows
    // that both went with the view.
    std::weak_ptr<UILabel> goneLabel = badge->countLabel;
    badge.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(goneLabel.expired());
    postCount(4);
}

TEST_F(ViewMakingTest, EveryWayOfMakingACellReachesTheSubclassStyleInitialiserOnce) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PriceCell>()> makeCell;
        UITableViewCellStyle style;
        std::string reuseIdentifier;
        CGRect frame;
    };
    // The first two cases name no style and must still arrive with Default and an empty
    // identifier. The pointers name base classes, but a call through a pointer to a virtual method
    // runs the most derived override, so the last case lands in PriceCell's initWithStyle.
    const std::vector<Case> cases = {
        {"init", [] { return make<PriceCell>(); }, UITableViewCellStyle::Default, "", CGRectZero},
        {"initWithFrame", [] { return make<PriceCell>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 60)); },
         UITableViewCellStyle::Default, "", CGRectMake(0, 0, 320, 60)},
        {"initWithStyle",
         [] { return make<PriceCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Value1, "price"); },
         UITableViewCellStyle::Value1, "price", CGRectMake(0, 0, 320, 44)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = c.makeCell();
        // An ASSERT, since the lines below read calls[0] and must not run without it.
        ASSERT_EQ(cell->calls.size(), 1u);
        EXPECT_EQ(cell->calls[0].style, c.style);
        EXPECT_EQ(cell->calls[0].reuseIdentifier, c.reuseIdentifier);
        EXPECT_TRUE(cell->calls[0].contentViewReady);
        EXPECT_EQ(cell->style(), c.style);
        EXPECT_EQ(cell->reuseIdentifier(), c.reuseIdentifier);
        EXPECT_EQ(cell->frame(), c.frame);
        EXPECT_EQ(cell->priceLabel->superview(), std::static_pointer_cast<UIView>(cell->contentView()));
        EXPECT_EQ(cell->textLabel()->superview(), std::static_pointer_cast<UIView>(cell->contentView()));
        EXPECT_EQ(cell->detailTextLabel() != nullptr, c.style != UITableViewCellStyle::Default);
    }
}

TEST_F(ViewMakingTest, AControllerListensFromItsInitWithoutLoadingItsView) {
    auto screen = make<CountingScreen>();
    EXPECT_FALSE(screen->isViewLoaded());
    // The view is still unloaded as the posts begin, so hearing both shows that listening does not
    // wait for viewDidLoad.
    postCount(1);
    postCount(2);
    EXPECT_EQ(screen->heard, 2);

    std::weak_ptr<CountingScreen> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    // With the screen gone, the handler's lock gives null and the post passes without effect.
    postCount(3);
}

}  // namespace
