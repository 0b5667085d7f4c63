/*
 * Exercises the search mode and the "more" menu of the goods detail screen. Choosing the search
 * row puts the field into the navigation bar and the prompt over the view; typed text goes on to
 * the prompt, and return or a tapped word keeps the keyword and opens the goods list. A finished
 * search and a cancelled one both restore the bar. The other menu rows lead to the scanner, the
 * service chat and the home tab, and the delegate's source type has a say in what scanning and
 * home do.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/CustomerServiceViewController_iPhone.h"
#include "common/PopoverView.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "tests/goods/GoodsDetailFixture.h"

namespace {

class GoodsDetailSearchTest : public GoodsDetailFixture {
protected:
    void SetUp() override {
        GoodsDetailFixture::SetUp();
        // Points the chat at the scripted server, so the service row loads the page served on the
        // next line and needs no outside host.
        Settings::shared().set("customer_service_base_url", Value(standIn.baseURL()));
        serve("/chat/chatClient/chatbox.jsp", "<html><body>chat</body></html>");
        // Default answers without any words; a test that needs a prompt word replaces the match
        // answer before it starts searching.
        standIn.on("searchv11/match", [](const StandInRequest&) { return Reply::json(R"({"code":200,"matches":[]})"); });
        standIn.on("hotsearch/list", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    }
    // Enters the search mode the way the menu does, by reporting a chosen row to the screen,
    // without opening the popover. The pump lets the bar and the focus change before a test looks
    // at them.
    void startSearching() {
        screen->didSelectRowAtIndex(*popover, GoodsDetailViewController_iPhone::kSearchMenuRow);
        driver.pump(1);
    }
    // A view that is no button gives "(no button)", so a failed comparison can be told from a
    // button with an empty title.
    std::string buttonTitle(const std::shared_ptr<UIView>& view) const {
        const auto button = std::dynamic_pointer_cast<UIButton>(view);
        return button ? button->titleForState(UIControlStateNormal).value_or("") : "(no button)";
    }

    // Only serves as the sender that the screen's popover methods ask for; the tests never put it
    // on the screen.
    std::shared_ptr<PopoverView> popover = make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
};

TEST_F(GoodsDetailSearchTest, ASearchKeepsTheKeywordWithoutSlashesAndOpensTheListForTheGoodsStore) {
    // The history is kept by user id, so the member has to be known before the search is made.
    signInAs(4294967297LL);
    openShown();
    startSearching();
    const auto field = screen->searchTextField();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchContainer());
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItems().empty());
    // In search mode the single right item is the cancel button; share and more return when the
    // mode ends.
    ASSERT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u);
    EXPECT_EQ(screen->searchPromptView()->superview(), screen->view());

    // Slashes alone are no keyword: nothing is searched and the field stays.
    ASSERT_TRUE(driver.type(" // / "));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen);
    EXPECT_TRUE(field->isFirstResponder());

    // The refused slashes are still in the field, and typing would add to them.
    field->setText("");
    // Drops what the opening has logged, so the last entry read below belongs to this search.
    LocalAnalytics::reset();
    ASSERT_TRUE(driver.type("a/b"));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(list, nullptr);
    // Slashes are taken out and nothing is put in their place: a/b becomes ab, both for the list
    // and for the history.
    EXPECT_EQ(list->keyword, "ab");
    EXPECT_EQ(list->storeCode, "S-1024");
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_EQ(field->text(), "");
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front()->content(), "ab");
    ASSERT_FALSE(LocalAnalytics::entries().empty());
    EXPECT_EQ(LocalAnalytics::entries().back()["id"].stringValue(), "EVENT_SEARCH_GOODS");
    EXPECT_EQ(screen->searchPromptView()->superview(), nullptr);
    ASSERT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 2u) << "share and more are back";
}

TEST_F(GoodsDetailSearchTest, APromptWordOfSlashesAloneSearchesNothing) {
    // The word is a slash, a blank and a slash, so nothing is left of it as a keyword. Tapping a
    // prompt word must obey the same rule as pressing return.
    standIn.on("searchv11/match", [](const StandInRequest&) { return Reply::json(R"({"code":200,"matches":[{"word":"/ /"}]})"); });
    signInAs(4294967297LL);
    openShown();
    startSearching();
    ASSERT_TRUE(driver.type("x"));
    // The word comes with the server's answer, so it has to be on the screen before it can be
    // tapped.
    ASSERT_TRUE(driver.runUntil([&] { return driver.findText("/ /") != nullptr; }));
    ASSERT_TRUE(driver.tapText("/ /"));
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen);
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
    // No list and an empty list both mean that nothing was kept for this member.
    EXPECT_TRUE(!history || history->empty());
}

TEST_F(GoodsDetailSearchTest, ComposedTextReachesThePromptOnlyWhenCommittedAndCancelEmptiesTheField) {
    openShown();
    startSearching();
    const auto prompt = screen->searchPromptView();
    ASSERT_TRUE(driver.type("linen"));
    EXPECT_EQ(prompt->keyword(), "linen");
    // Marked text is still being composed by the input method. The range (1, 0) puts the caret
    // behind the one composed character, and the prompt must stay at linen until unmarkText
    // commits it.
    screen->searchTextField()->setMarkedText("衬", NSMakeRange(1, 0));
    driver.runUntilIdle();
    EXPECT_EQ(prompt->keyword(), "linen");
    screen->searchTextField()->unmarkText();
    driver.runUntilIdle();
    EXPECT_EQ(prompt->keyword(), "linen衬");

    // No swipe back while the field is edited; other gestures and the swipe after it go on.
    auto pan = std::make_shared<UIPanGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    // The recognizers have no target or action; they are only passed to the screen to ask whether
    // such a gesture may begin.
    auto tap = std::make_shared<UITapGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan));
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*tap));

    // The cancel button is the custom view of the bar's only right item, and it is passed as the
    // sender, as a tap would do.
    screen->cancelButtonAction(*std::dynamic_pointer_cast<UIControl>(screen->navigationItem()->rightBarButtonItems()[0]->customView()));
    driver.pump(1);
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
    // The same pan that was refused above is allowed now, because the field is no longer being
    // edited.
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
    EXPECT_EQ(prompt->superview(), nullptr);
    EXPECT_EQ(screen->navigationItem()->titleView(), nullptr);
}

// Search and service both map to base row 2, so the base row alone does not tell them apart and
// the screen has to look at its own row number. Rows behind the menu's four pass unchanged: 7
// stays 7.
TEST_F(GoodsDetailSearchTest, TheMenuShowsSearchScanServiceAndHomeAndMapsThemOntoTheBaseRows) {
    openShown();
    EXPECT_EQ(screen->numberOfRowsInPopoverView(*popover), 4);
    struct Case {
        NSInteger row;
        NSInteger baseRow;
        std::string title;
    } cases[] = {
        {0, 2, localized("Search")}, {1, 3, localized("Scan")}, {2, 2, localized("Service")}, {3, 4, localized("Home")}, {7, 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(GoodsDetailViewController_iPhone::popViewSuperIndex(c.row), c.baseRow);
        // Row 7 is not in the menu, so only its mapping is checked and no view is asked for it.
        if (c.row > 3) continue;
        const auto row = screen->viewForRowAtIndex(*popover, c.row);
        EXPECT_EQ(buttonTitle(row), c.title);
        EXPECT_EQ(row->frame().size.height, 40);
    }
    const auto service = std::dynamic_pointer_cast<UIButton>(screen->viewForRowAtIndex(*popover, 2));
    EXPECT_EQ(service->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_details_tel"));

    // Scanning: the scanner, given the goods' store in the quick-delivery mode.
    delegate->setGoodsSourceType(2);
    screen->didSelectRowAtIndex(*popover, 1);
    driver.pump(1);
    const auto scanner = std::dynamic_pointer_cast<RecordingScanner>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->storeCode(), "S-1024");
    EXPECT_EQ(scanner->detectDelegate(), screen);
    // The detail screen must be on top again before the next row is chosen, or the next push would
    // land on the scanner. Popping without animation leaves no transition to wait for.
    stackOf(shell, 0)->popToViewController(screen, false);
    driver.pump(1);

    // Service: the chat about this goods.
    screen->didSelectRowAtIndex(*popover, 2);
    driver.pump(1);
    const auto chat = std::dynamic_pointer_cast<CustomerServiceViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->goodsId(), 12);
    chat->distoryViewController();
    stackOf(shell, 0)->popToViewController(screen, false);
    driver.pump(1);

    // Home, in the mall: the home tab's root.
    delegate->setGoodsSourceType(1);
    screen->didSelectRowAtIndex(*popover, 3);
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->topViewController(), root);
}

}  // namespace
