/*
 * Checks how searched keywords are stored, listed and cleared per user in a SQLite table. The
 * store() helper writes through SearchHistoryDao and keywords() reads back the contents in the
 * dao's order, while plain SQL shows what the table really holds. Unlike a repeated scan, a
 * repeated keyword leaves its old row as it was. The last test takes the connection or the table
 * away and expects each operation to report failure.
 */
#include "goods/SearchHistoryDao.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/goods/HistoryDatabaseFixture.h"

namespace {

constexpr int64_t kWideSearchUser = 4294967297;   // 2^32 + 1: the same as user 1 when cut to 32 bits

std::shared_ptr<SearchHistoryEntity> search(int64_t userId, const std::string& keyword, const std::string& date) {
    auto record = std::make_shared<SearchHistoryEntity>();
    record->setUserId(userId);
    record->setContent(keyword);
    record->setDate(date);
    return record;
}

// True also when the keyword was already there. Calls that leave out the date give equal dates, so
// the order of their rows cannot come from it.
bool store(int64_t userId, const std::string& keyword, const std::string& date = "1700000000000.000000") {
    return SearchHistoryDao::dao()->insertSearchHistory(search(userId, keyword, date));
}

// The user's keywords as the search prompt lists them; empty for none.
std::vector<std::string> keywords(int64_t userId) {
    std::vector<std::string> words;
    if (auto records = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(userId)) {
        for (const auto& record : *records) words.push_back(record->content());
    }
    return words;
}

class SearchHistoryDaoTest : public HistoryDatabaseFixture {};

// The second search for shoes is accepted but changes nothing. The list runs from the newest row
// to the oldest, so bags, with the higher id, stays ahead of shoes although shoes was searched
// last.
TEST_F(SearchHistoryDaoTest, AKeywordSearchedAgainKeepsItsRowItsPlaceAndItsDate) {
    ASSERT_TRUE(store(1, "shoes", "1700000000000.000000"));
    ASSERT_TRUE(store(1, "bags", "1700000001000.000000"));
    EXPECT_TRUE(store(1, "shoes", "1700000002000.000000")) << "already there counts as stored";

    auto records = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(1);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0]->content(), "bags");
    EXPECT_EQ((*records)[1]->content(), "shoes");
    EXPECT_EQ((*records)[1]->date(), "1700000000000.000000");
    EXPECT_LT((*records)[1]->historyId(), (*records)[0]->historyId());
    EXPECT_EQ((*records)[1]->userId(), 1);
}

// The variants differ by case, by a space at either end or by special characters, and each must
// get its own row. They share one date, so the expected reverse order of typing comes from the
// rows themselves.
TEST_F(SearchHistoryDaoTest, KeywordsAreComparedExactlyAsTyped) {
    const std::vector<std::string> typed = {"shoes", "Shoes", "shoes ", " shoes", "鞋", "it's", "a%b_c"};
    for (const auto& keyword : typed) EXPECT_TRUE(store(1, keyword)) << keyword;

    EXPECT_EQ(keywords(1), std::vector<std::string>(typed.rbegin(), typed.rend()));
    auto dao = SearchHistoryDao::dao();
    EXPECT_TRUE(dao->isExistsForUser(1, "it's"));
    EXPECT_FALSE(dao->isExistsForUser(1, "SHOES"));
    // As a LIKE pattern a_b_c would match the stored a%b_c, since an underscore stands for any one
    // character; an exact comparison finds nothing.
    EXPECT_FALSE(dao->isExistsForUser(1, "a_b_c")) << "no pattern matching";
}

TEST_F(SearchHistoryDaoTest, NothingIsStoredWithoutARecordOrAKeyword) {
    auto dao = SearchHistoryDao::dao();
    EXPECT_FALSE(dao->insertSearchHistory(nullptr));
    EXPECT_FALSE(dao->insertSearchHistory(search(1, "", "1700000000000.000000")));
    EXPECT_FALSE(dao->selectSearchHistoryWithUserId(1)) << "no rows is nothing, not an empty list";
    // Looks at the whole table, so a row written under some other user would show up too.
    EXPECT_TRUE(query("SELECT history_id FROM t_search_history;", 1).empty());
}

// If the wide id were cut to 1, its shoes would count as already stored for user 1, and its bags
// would turn up in user 1's list.
TEST_F(SearchHistoryDaoTest, UsersBeyondThirtyTwoBitsKeepTheirOwnHistory) {
    ASSERT_TRUE(store(1, "shoes"));
    ASSERT_TRUE(store(kWideSearchUser, "shoes")) << "another user's keyword is not this user's";
    ASSERT_TRUE(store(kWideSearchUser, "bags"));
    ASSERT_TRUE(store(0, "watches"));

    EXPECT_EQ(keywords(1), std::vector<std::string>{"shoes"});
    EXPECT_EQ(keywords(kWideSearchUser), (std::vector<std::string>{"bags", "shoes"}));
    EXPECT_EQ(SearchHistoryDao::dao()->selectSearchHistoryWithUserId(kWideSearchUser)->front()->userId(), kWideSearchUser);
    EXPECT_EQ(query("SELECT user_id FROM t_search_history WHERE content='bags';", 1),
              std::vector<HistoryDatabaseFixture::Row>{{"4294967297"}});

    EXPECT_TRUE(SearchHistoryDao::dao()->clearSearchHistoryWithUserId(kWideSearchUser));
    EXPECT_FALSE(SearchHistoryDao::dao()->selectSearchHistoryWithUserId(kWideSearchUser));
    EXPECT_EQ(keywords(1), std::vector<std::string>{"shoes"});
    EXPECT_EQ(keywords(0), std::vector<std::string>{"watches"}) << "the signed-out searches stay";
}

// Storing shoes again after the relaunch must still leave one row, so the check for an existing
// keyword has to work from the database and not from memory.
TEST_F(SearchHistoryDaoTest, TheHistoryOutlivesTheConnection) {
    ASSERT_TRUE(store(1, "shoes"));
    relaunch();
    EXPECT_EQ(keywords(1), std::vector<std::string>{"shoes"});
    EXPECT_TRUE(store(1, "shoes"));
    EXPECT_EQ(query("SELECT COUNT(1) FROM t_search_history;", 1), std::vector<HistoryDatabaseFixture::Row>{{"1"}});
}

TEST_F(SearchHistoryDaoTest, EveryOperationFailsQuietlyWithoutAUsableDatabase) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"no connection", [this] { delegate->setSqlite3Helper(nullptr); }},
        {"no table", [this] { ASSERT_TRUE(run("DROP TABLE `t_search_history`;")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round with a working connection; without it the DROP TABLE of the second
        // case would have no database to run on after the first has removed the helper.
        relaunch();
        c.breakIt();
        // Fetched after the break, so fetching must cope with it as well. It must not bring the
        // dropped table back either, or the insert below would succeed.
        auto dao = SearchHistoryDao::dao();
        EXPECT_FALSE(dao->selectSearchHistoryWithUserId(1));
        EXPECT_FALSE(dao->isExistsForUser(1, "shoes"));
        EXPECT_FALSE(dao->insertSearchHistory(search(1, "shoes", "1.000000")));
        EXPECT_FALSE(dao->clearSearchHistoryWithUserId(1));
    }
}

}  // namespace
