#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/GoodsListViewController_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "tests/integration/BuyRoadDriving.h"

namespace {

class SearchRoadTest : public BuyRoadFixture {
protected:
    void SetUp() override {
        BuyRoadFixture::SetUp();
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        answer("plumora/hotsearch/list", R"({"code":200,"goods":["wool coat","boots"]})");
        answer("plumora/searchv11/match", R"({"code":200,"matches":[{"word":"silk scarf","count":2}]})");
        // Each search finds one goods named after its word.
        service.on("plumora/searchv11/search", [](const StandInRequest& r) {
            return StandInReply::json(R"({"code":200,"total":1,"matches":[{"goods_id":31,"goods_name":"Found )" +
                                      r.parameters["keyword"] + R"(","price":"12.50"}]})");
        });
    }

    // The field tapped: the prompt lies over the page.
    bool beginSearch() {
        const bool tapped = driver.tap(home->searchTextField());
        driver.pump(HomeViewController_iPhone::kSearchPromptFadeDuration + 0.1);
        settle();
        return tapped && home->searchTextField()->isFirstResponder() && driver.isOnScreen(home->searchPromptView());
    }
    std::vector<std::string> shownHistory() {
        return rowTexts(*home->searchPromptView()->tableView(), SearchPromptView_iPhone::History);
    }

    std::shared_ptr<HomeViewController_iPhone> home;
};

// Home field → prompt → a word → the goods list of that word; the next time the field is tapped the
// word leads the history. A word arrives three ways: a hot word, a completion, or typed and returned.
TEST_F(SearchRoadTest, AWordFromTheHomeFieldListsItsGoodsAndLeadsTheHistoryNextTime) {
    signIn(7);
    home = showTabs();
    ASSERT_TRUE(home);
    struct Case {
        const char* name;
        std::function<bool()> choose;
        const char* word;
        const char* shot = nullptr;
    };
    const Case cases[] = {
        {"a hot word",
         [this] {
             if (!driver.tapText("Hot")) return false;
             return driver.tapText("wool coat");
         },
         "wool coat"},
        {"a completion of typed letters",
         [this] {
             driver.type("sil");
             settle();
             const auto asked = service.requestsTo("plumora/searchv11/match");
             // The home's prompt keeps the shopping mode of its making: none yet on a first launch.
             EXPECT_FALSE(asked.empty());
             // Each letter replaces the request before it; one dropped after it was sent may still reach
             // the service after the next, so the whole word is looked for among them, not last.
             EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& request) {
                 return request.parameterText == "keyword=sil&source=0";
             }));
             const auto row = driver.find(ViewQuery::text("silk scarf"));
             return row && driver.tap(row);
         },
         "silk scarf"},
        {"typed and returned",
         [this] {
             driver.type(" boots ");
             return driver.pressReturn();
         },
         "boots", "search-road-history"},
    };
    std::vector<std::string> searched;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        ASSERT_TRUE(beginSearch());
        EXPECT_EQ(home->searchPromptView()->hotGoodsList(), Value::array({"wool coat", "boots"}));
        ASSERT_TRUE(c.choose());
        driver.pump(UIViewController::kTransitionDuration);
        settle();

        const auto list = std::dynamic_pointer_cast<GoodsListViewController_iPhone>(top());
        ASSERT_TRUE(list) << top()->className();
        EXPECT_EQ(list->navigationItem()->title(), c.word);
        const auto asked = service.requestsTo("plumora/searchv11/search");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].parameters["keyword"], c.word);
        const std::string& sent = asked[0].parameterText;
        EXPECT_EQ(sent.substr(sent.find("&source")), "&source=1&itemsource=&offset=0&limit=20&sort=sort_totalsales_desc");
        // The tile draws its goods itself: what it holds is what the reply found.
        ASSERT_EQ(list->goodsList().count(), 1u);
        EXPECT_EQ(list->goodsList()[0]["goods_name"].stringValue(), std::string("Found ") + c.word);
        EXPECT_FALSE(list->tableView()->isHidden());
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
        searched.insert(searched.begin(), c.word);

        ASSERT_TRUE(tapBack());
        EXPECT_EQ(top(), home);
        EXPECT_EQ(home->searchTextField()->text(), "");

        // Next time, the word heads the history.
        ASSERT_TRUE(beginSearch());
        // The prompt keeps the tab last chosen.
        ASSERT_TRUE(driver.tapText("History"));
        if (c.shot) driver.savePNG(c.shot);
        EXPECT_EQ(shownHistory(), searched);
        ASSERT_TRUE(driver.tap(home->cancelButton()));
        driver.pump(HomeViewController_iPhone::kSearchPromptFadeDuration + 0.1);
    }
    EXPECT_FALSE(touchesBlocked());
}

// Leaving the list while its search is still on its way: the answer, when it comes, reaches no freed
// screen, and nothing is left blocking or turning.
TEST_F(SearchRoadTest, AListLeftWhileItsSearchIsOnItsWayHearsNothingMore) {
    home = showTabs();
    ASSERT_TRUE(home);
    service.on("plumora/searchv11/search", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"total":1,"matches":[{"goods_id":31,"goods_name":"Late"}]})").delayedOnClock(5);
    });
    ASSERT_TRUE(beginSearch());
    driver.type("boots");
    driver.pressReturn();
    driver.pump(UIViewController::kTransitionDuration);
    std::weak_ptr<UIViewController> list = top();
    ASSERT_TRUE(list.lock()->isMemberOfClass("GoodsListViewController_iPhone"));
    ASSERT_TRUE(driver.runUntil([this] { return service.heldReplies() == 1; }));
    ASSERT_TRUE(tapBack());
    EXPECT_EQ(top(), home);
    EXPECT_TRUE(list.expired()) << "the list went with its back";
    EXPECT_EQ(KZRequestEngine::sharedRequestQueue().operationCount(), 0u) << "its search went with it";
    driver.pump(6);
    settle();
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

}  // namespace
