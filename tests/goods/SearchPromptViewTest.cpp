#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/AlertView_iPhone.h"
#include "goods/ScrollGoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchItemTableViewCell_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "home/GoodsMiniInfoView_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/core/WebScreenFixture.h"

namespace {

// Notes the prompt's keyword at the moment of the call, so the chosen word has to be set on the
// prompt before the host is told.
class RecordingHost : public SearchPromptView_iPhoneDelegate {
public:
    void searchPromptViewDidSelect(SearchPromptView_iPhone& prompt) override { chosen.push_back(prompt.keyword()); }
    std::vector<std::string> chosen;
};

class SearchPromptViewTest : public WebScreenFixture {
protected:
    // The base set-up runs first because the shell and the driver come from it. The shell gets one
    // tab with a plain root screen, whose stack, stackOf(shell, 0), is where opened links are
    // looked for.
    void SetUp() override {
        WebScreenFixture::SetUp();
        shell = showAppShell({make<BaseViewController_iPhone>()});
        prompt = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, CGRectMake(0, 64, 320, 504));
        prompt->setDelegate(host);
        driver.showView(prompt);
    }

    // Writes straight to the history table; the prompt shows the word only after refreshData(). A
    // failed ASSERT leaves this helper but not the test that called it. User 0 stands for words
    // searched while signed out.
    static void store(int64_t userId, const std::string& word) {
        auto entry = std::make_shared<SearchHistoryEntity>();
        entry->setUserId(userId);
        entry->setContent(word);
        ASSERT_TRUE(SearchHistoryDao::dao()->insertSearchHistory(entry));
    }
    // Registers a reply for one keyword. The handler looks the keyword up when a request arrives,
    // so replies for several keywords live side by side and a later call can replace one of them.
    // A delay is counted on the test clock: the reply stays held until the test advances it.
    void answerMatches(const std::string& keyword, const std::string& reply, double delay = 0) {
        replies[keyword] = {reply, delay};
        standIn.on("searchv11/match", [this](const StandInRequest& request) {
            // A keyword without a stored reply gets an empty body and no delay, since operator[]
            // creates the entry.
            const auto& [body, wait] = replies[request.parameters["keyword"]];
            return Reply::json(body).delayedOnClock(wait);
        });
    }
    // Asks the prompt for each cell directly instead of reading the visible ones, so rows outside
    // the screen count too. A row with detail text reads like "apple | about 3 results", one
    // without it just "tea".
    std::vector<std::string> rowTexts(NSInteger section) const {
        std::vector<std::string> texts;
        auto& table = *prompt->tableView();
        for (NSInteger row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto cell = prompt->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section));
            std::string text = cell->textLabel() ? cell->textLabel()->text() : "";
            if (cell->detailTextLabel() && !cell->detailTextLabel()->text().empty())
                text += " | " + cell->detailTextLabel()->text();
            texts.push_back(text);
        }
        return texts;
    }
    // The button counts as shown when its container is the table's footer, so hiding it means
    // giving the table another footer or none.
    bool clearButtonShown() const { return prompt->tableView()->tableFooterView() == prompt->clearButtonContainer(); }
    // Calls the table callback itself, so the row need not be on screen, then lets the work it
    // started finish.
    void select(NSInteger section, NSInteger row) {
        prompt->didSelectRowAtIndexPath(*prompt->tableView(), NSIndexPath::indexPathForRow(row, section));
        driver.runUntilIdle();
    }
    // A hot section puts its whole list of words into one cell at row 0. The result is null if
    // that cell is of another class.
    std::shared_ptr<SearchItemTableViewCell_iPhone> wordRow(NSInteger section) {
        return std::dynamic_pointer_cast<SearchItemTableViewCell_iPhone>(
            prompt->cellForRowAtIndexPath(*prompt->tableView(), NSIndexPath::indexPathForRow(0, section)));
    }
    // The three channels differ on purpose: the first has a word and a bare query, the second a
    // link but no word, the third a word but no link.
    void giveHotLists() {
        prompt->setHotGoodsList(Value::array({Value("tea"), Value("rice")}));
        prompt->setHotChannelList(Value::array({Value::dictionary({{"word", Value("Fresh")}, {"href", Value("type=good&goods_id=31")}}),
                                                Value::dictionary({{"href", Value(outsidePage("/fair.html"))}}),
                                                Value::dictionary({{"word", Value("Nothing")}})}));
        prompt->setRecommendGoodsList(Value::array({Value::dictionary({{"goods_id", Value(5)}, {"goods_name", Value("Kettle")},
                                                                       {"goods_sale_price", Value(99.5)},
                                                                       {"goods_market_price", Value(120)}})}));
    }

    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<SearchPromptView_iPhone> prompt;
    std::map<std::string, std::pair<std::string, double>> replies;
};

TEST_F(SearchPromptViewTest, AnEmptyFieldListsTheUsersHistoryNewestFirstWithAButtonThatClearsOnlyIt) {
    signIn();
    prompt->refreshData();
    EXPECT_TRUE(prompt->historyList().empty());
    EXPECT_FALSE(clearButtonShown()) << "nothing to clear";

    // Stored in this order, so that newest first reads rice, then tea.
    store(42, "tea");
    store(42, "rice");
    // Words of other users, which must neither be listed for user 42 nor vanish when that user
    // clears.
    store(0, "signed-out word");
    store(7, "another member's word");
    prompt->refreshData();
    EXPECT_EQ(rowTexts(SearchPromptView_iPhone::History), (std::vector<std::string>{"rice", "tea"}));
    ASSERT_TRUE(clearButtonShown());
    // Lets the table settle with its new footer before the button is looked up by its title.
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tapText("Clear history"));
    EXPECT_TRUE(rowTexts(SearchPromptView_iPhone::History).empty());
    EXPECT_FALSE(clearButtonShown());
    EXPECT_EQ(SearchHistoryDao::dao()->selectSearchHistoryWithUserId(0)->size(), 1u);
    EXPECT_EQ(SearchHistoryDao::dao()->selectSearchHistoryWithUserId(7)->size(), 1u);

    // An alert the prompt hears clears too, unless it was cancelled.
    store(42, "bread");
    prompt->refreshData();
    auto alert = AlertView_iPhone::alertView();
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Clear");
    // Makes button 0 the cancelling one, so dismissing with 0 keeps bread and dismissing with 1
    // removes it.
    alert->setCancelButtonIndex(0);
    prompt->didDismissWithButtonIndex(*alert, 0);
    EXPECT_EQ(prompt->historyList().size(), 1u);
    prompt->didDismissWithButtonIndex(*alert, 1);
    EXPECT_TRUE(prompt->historyList().empty());

    // A failed clear leaves the history showing.
    store(42, "milk");
    prompt->refreshData();
    // This delegate is the application's, not the prompt's host. Without its database helper the
    // clear has nothing to run on and fails.
    delegate->setSqlite3Helper(nullptr);
    prompt->clearButtonAction(*prompt->clearButton());
    EXPECT_EQ(prompt->historyList().size(), 1u);
    EXPECT_TRUE(clearButtonShown());
}

TEST_F(SearchPromptViewTest, TypingListsCompletionsWithCountsAndDropsTheRequestOfTheTextBefore) {
    prompt->setStoreCode("S-9");
    prompt->setGoodsSourceType(2);
    // Held for 10 on the test clock, so the answer to the first text is still outstanding when the
    // second text is typed.
    answerMatches("a", R"({"code":200,"matches":[{"word":"apple","count":3}]})", 10);
    answerMatches("ap", R"({"code":200,"matches":[{"word":"apple","count":3},{"word":"apricot","count":1}]})");
    store(0, "tea");
    prompt->refreshData();

    prompt->setKeyword("a");
    // Waits until the first request has reached the server; cancelled any earlier, it might never
    // be sent, and the count of two below would not hold.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    // Kept here because the prompt's own operation is replaced as soon as the next text is set.
    const auto first = prompt->requestOperation();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(rowTexts(SearchPromptView_iPhone::History).empty()) << "no history while typing";
    prompt->setKeyword("ap");
    EXPECT_FALSE(first->isExecuting()) << "the first text's request is cancelled";
    ASSERT_TRUE(driver.runUntil([&] { return prompt->matchList().size() == 2; }));
    // Releases the held reply after the newer one was shown. If it still counted, the list would
    // shrink from two matches to one.
    clock->advance(10);
    driver.runUntilQuiet();
    EXPECT_EQ(rowTexts(SearchPromptView_iPhone::Matches),
              (std::vector<std::string>{"apple | about 3 results", "apricot | about 1 results"}));

    const auto sent = standIn.requestsTo("searchv11/match");
    // The cancelled request is still counted, as it had already reached the server; the newer one
    // is therefore at position 1.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].parameters["keyword"], "ap");
    EXPECT_EQ(sent[1].parameters["source"], "2");
    EXPECT_EQ(sent[1].parameters["store"], "S-9");

    // The same text again asks nothing; a refused or broken answer leaves the matches shown.
    prompt->setKeyword("ap");
    EXPECT_EQ(standIn.requestsTo("searchv11/match").size(), 2u);
    for (const char* body : {R"({"code":500,"matches":[]})", "not json", R"({"code":200,"matches":"none"})"}) {
        SCOPED_TRACE(body);
        answerMatches("apr", body);
        prompt->setKeyword("apr");
        ASSERT_TRUE(driver.runUntil([&] { return prompt->requestOperation()->isFinished(); }));
        driver.runUntilIdle();
        // Two of the bodies, the refusal and the broken text, leave the two matches alone. The
        // third is a success whose matches are not a list, and it empties them.
        EXPECT_EQ(prompt->matchList().size(), std::string(body).find("none") != std::string::npos ? 0u : 2u);
        // Going back to "ap" restores the two matches and changes the text, without which the next
        // "apr" would ask for nothing.
        prompt->setKeyword("ap");
        ASSERT_TRUE(driver.runUntil([&] { return prompt->matchList().size() == 2; }));
    }

    // Emptying the field brings the history back and drops the completions.
    prompt->setKeyword("");
    // An empty field needs no completions, so no request is left behind either.
    EXPECT_EQ(prompt->requestOperation(), nullptr);
    EXPECT_TRUE(rowTexts(SearchPromptView_iPhone::Matches).empty());
    EXPECT_EQ(rowTexts(SearchPromptView_iPhone::History), std::vector<std::string>{"tea"});
}

TEST_F(SearchPromptViewTest, AChosenWordReachesTheHostWithoutAnotherRequest) {
    answerMatches("ju", R"({"code":200,"matches":[{"word":"juice","count":12}]})");
    store(0, "tea");
    prompt->refreshData();
    // Chosen while the field is empty, so the word comes from the history section.
    select(SearchPromptView_iPhone::History, 0);
    EXPECT_EQ(host->chosen, std::vector<std::string>{"tea"});

    prompt->setKeyword("ju");
    ASSERT_TRUE(driver.runUntil([&] { return prompt->matchList().size() == 1; }));
    select(SearchPromptView_iPhone::Matches, 0);
    EXPECT_EQ(host->chosen, (std::vector<std::string>{"tea", "juice"}));
    EXPECT_EQ(prompt->keyword(), "juice");
    // Choosing juice changes the keyword, but the single request is the one for "ju": a chosen
    // word is not looked up again.
    EXPECT_EQ(standIn.requestsTo("searchv11/match").size(), 1u);
}

TEST_F(SearchPromptViewTest, TheTabLayoutShowsTheHotListsOnlyOnItsHotTab) {
    store(0, "tea");
    // Type 1 gives the table a tab bar as its header, and the hot lists are then bound to the hot
    // tab.
    prompt->setSupportedType(1);
    prompt->refreshData();
    giveHotLists();
    prompt->setKeyword("");
    EXPECT_EQ(prompt->tableView()->tableHeaderView(), prompt->tabBarView());
    EXPECT_EQ(prompt->currentType(), SearchPromptView_iPhone::kHistoryTab);
    // The lists have been handed over by now, yet the history tab keeps their sections empty.
    EXPECT_EQ(prompt->tableView()->numberOfRowsInSection(SearchPromptView_iPhone::HotWords), 0);
    EXPECT_TRUE(clearButtonShown());
    driver.runUntilIdle();
    // Held on to so that the same button can be seen losing its selection when the other tab is
    // tapped.
    const auto history = std::dynamic_pointer_cast<UIButton>(driver.findText("History"));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isSelected());

    ASSERT_TRUE(driver.tapText("Hot"));
    EXPECT_EQ(prompt->currentType(), SearchPromptView_iPhone::kHotTab);
    EXPECT_FALSE(history->isSelected());
    EXPECT_FALSE(clearButtonShown());
    EXPECT_EQ(prompt->tableView()->numberOfRowsInSection(SearchPromptView_iPhone::History), 0);
    EXPECT_EQ(wordRow(SearchPromptView_iPhone::HotWords)->dataSource(), (std::vector<std::string>{"tea", "rice"}));
    // A channel without a word keeps its place as an empty text. Were it skipped, position 1 would
    // mean the third channel and a tap would open the wrong link.
    EXPECT_EQ(wordRow(SearchPromptView_iPhone::HotChannels)->dataSource(),
              (std::vector<std::string>{"Fresh", "", "Nothing"}));
    EXPECT_EQ(prompt->tableView()->rectForHeaderInSection(SearchPromptView_iPhone::HotWords).size.height, 30);
    driver.savePNG("search-prompt-hot-tab");

    // Typing hides the hot lists, which the host hands over again when the field is emptied.
    answerMatches("x", R"({"code":200,"matches":[]})");
    prompt->setKeyword("x");
    EXPECT_EQ(prompt->tableView()->numberOfRowsInSection(SearchPromptView_iPhone::HotWords), 0);
    giveHotLists();
    prompt->setKeyword("");
    EXPECT_EQ(prompt->tableView()->numberOfRowsInSection(SearchPromptView_iPhone::HotWords), 1);

    const auto words = wordRow(SearchPromptView_iPhone::HotWords);
    // The list holds tea and rice, so position 1 is rice, while position 2 is past the end and is
    // ignored.
    prompt->didSelectCellWithIndex(*words, 1);
    EXPECT_EQ(host->chosen, std::vector<std::string>{"rice"});
    prompt->didSelectCellWithIndex(*words, 2);
    EXPECT_EQ(host->chosen.size(), 1u) << "no such word";
}

TEST_F(SearchPromptViewTest, HotChannelsOpenTheirLinksAndRecommendedGoodsTheirGoods) {
    serve("/fair.html", "<title>Fair</title>");
    prompt->setSupportedType(1);
    giveHotLists();
    prompt->refreshData();
    // Calls the button's action directly to reach the hot tab, where the channel row exists.
    prompt->tabButtonAction(*std::dynamic_pointer_cast<UIControl>(driver.findText("Hot")));
    const auto channels = wordRow(SearchPromptView_iPhone::HotChannels);
    // The callback receives only the cell and a position, so the tag is what tells a channel row
    // from a row of hot words.
    ASSERT_EQ(channels->tag(), SearchPromptView_iPhone::kHotChannelsRowTag);

    // A bare query is a special link of the service's download page.
    prompt->didSelectCellWithIndex(*channels, 0);
    // Gives the push time to finish, so that the top of the stack is the new screen.
    driver.pump(1);
    auto goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodsId, 31);

    // An address that is no special link opens in a web page screen.
    prompt->didSelectCellWithIndex(*channels, 1);
    driver.pump(1);
    const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->linkUrl(), outsidePage("/fair.html"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());

    // Without a link nothing opens.
    const size_t depth = stackOf(shell, 0)->viewControllers().size();
    prompt->didSelectCellWithIndex(*channels, 2);
    // Position 9 is past the three channels, and position 2 has no link; neither may change the
    // depth of the stack noted before.
    prompt->didSelectCellWithIndex(*channels, 9);
    driver.pump(1);
    EXPECT_EQ(stackOf(shell, 0)->viewControllers().size(), depth);

    // A bare query is put after the download page's address and a question mark, while an address
    // that brings its own scheme is returned unchanged.
    EXPECT_EQ(SearchPromptView_iPhone::hotChannelLink("type=good&goods_id=31"),
              standIn.baseURL() + "/v2.1/downloadPage/view/download.html?type=good&goods_id=31");
    EXPECT_EQ(SearchPromptView_iPhone::hotChannelLink("https://shop.example/a.html"), "https://shop.example/a.html")
        << "secure addresses stand as they are";
    EXPECT_EQ(SearchPromptView_iPhone::hotChannelLink("http://shop.example/a.html"), "http://shop.example/a.html");

    // A recommended goods opens its goods.
    const auto strip = std::dynamic_pointer_cast<ScrollGoodsInfoTableViewCell_iPhone>(prompt->cellForRowAtIndexPath(
        *prompt->tableView(), NSIndexPath::indexPathForRow(0, SearchPromptView_iPhone::RecommendedGoods)));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->tiles().size(), 1u);
    EXPECT_EQ(strip->tiles()[0]->frame(), CGRectMake(16, 0, 80, 130));
    // Sends the button its event directly, so the strip need not be on screen.
    strip->tiles()[0]->goodsButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    driver.pump(1);
    goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodsId, 5);
}

TEST_F(SearchPromptViewTest, ARecommendedGoodsShowsAStruckPriceOnlyWhenItDiffers) {
    // Two numbers that show the same amount leave nothing to strike: 0.125 is shown as 0.13, equal
    // to the market price of 0.13. A market price given as text is kept even when it reads the
    // same as the sale price. An empty marketPrice means that the tile has no such entry.
    struct Case {
        const char* name;
        Value sale;
        Value market;
        const char* salePrice;
        std::optional<std::string> marketPrice;
    } cases[] = {
        {"numbers that differ", Value(99.5), Value(120), "99.5", "120"},
        {"a number of the same amount", Value(99.5), Value(99.50), "99.5", std::nullopt},
        {"a text of the same amount", Value(99.5), Value("99.5"), "99.5", "99.5"},
        {"cents rounded", Value(0.125), Value(0.13), "0.13", std::nullopt},
        {"texts as they come", Value("￥8"), Value("10.00"), "￥8", "10.00"},
        {"missing prices", Value(), Value(), "0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value goods = Value::dictionary({{"goods_id", Value(1)}, {"goods_stock", Value(0)}, {"goods_img_url", Value("a.png")},
                                               {"goods_sale_price", c.sale}, {"goods_market_price", c.market}});
        const Value tile = ScrollGoodsInfoTableViewCell_iPhone::tileRecord(goods, false);
        EXPECT_EQ(tile["sale_price"].stringValue(), c.salePrice);
        EXPECT_EQ(tile["market_price"] ? std::optional<std::string>(tile["market_price"].stringValue()) : std::nullopt,
                  c.marketPrice);
        EXPECT_EQ(tile["goods_img"].stringValue(), "a.png");
        EXPECT_FALSE(tile["total_stock"]) << "no sold-out mark in the prompt";
        // The second argument decides whether the stock goes along: with true a stock of 0 arrives
        // as total_stock, with false the entry is left out.
        EXPECT_EQ(ScrollGoodsInfoTableViewCell_iPhone::tileRecord(goods, true)["total_stock"], Value(0));
    }
}

}  // namespace
