/*
 * Exercises Sqlite3Helper against real database files: a seed in a resources folder, its copy in
 * Documents, and the statements that run on that copy. The fixture points the main bundle at a
 * private resources folder before a helper is built, because building one copies the seed; opening
 * is a separate step. The helper holds a single current statement, so work follows the order
 * prepare, bind, execute or fetch, finalize, and the free functions here wrap that cycle for the
 * search history. Tests of failures, leftover statements or reuse step through the cycle by hand.
 */
#include "service/Sqlite3Helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/support/TestHome.h"

namespace {

// Serves both as the seed's name in the resources folder and as the copy's name in Documents, so
// the two paths differ only by folder.
constexpr const char* kDatabaseName = "plumora.sqlite";

// The statements the search history runs, as it sends them.
constexpr const char* kInsertSearch = "INSERT INTO `t_search_history` VALUES (null, ?, ?, ?);";
// The descending id makes the newest row come first, and the tests index the result on that basis.
constexpr const char* kSelectSearch =
    "SELECT * FROM `t_search_history` WHERE `user_id`=? ORDER BY `history_id` DESC;";
// An aggregate without GROUP BY gives exactly one row even when nothing matches, so a single fetch
// is enough and "none" arrives as 0.
constexpr const char* kCountSearch = "SELECT COUNT(1) FROM `t_search_history` WHERE `user_id`=? AND `content`=?;";
constexpr const char* kClearSearch = "DELETE FROM `t_search_history` WHERE `user_id`=?;";

struct SearchRow {
    int64_t historyId = 0;
    int64_t userId = 0;
    // Optional because a NULL column reads as nullopt, which is distinct from an empty text.
    std::optional<std::string> content;
    std::optional<std::string> date;
};

// Binds count from 1 and follow the question marks; the leading null in the statement is a literal
// and takes no index. The && chain stops at the first failure, yet finalizeStmt runs on either
// path, so no statement stays current for the next caller. The result is that of the chain, not of
// finalizing.
bool insertSearch(Sqlite3Helper& db, int64_t userId, const std::string& content, const std::string& date) {
    bool ok = db.prepare(kInsertSearch) && db.bindInt(userId, 1) && db.bindText(content, 2) && db.bindText(date, 3) &&
              db.execute();
    db.finalizeStmt();
    return ok;
}

// Gives an empty vector both when no row matches and when the statement can't be prepared or
// bound; countSearch is the one that tells these apart. Result columns count from 0, unlike binds,
// and follow the table's column order because the query selects *.
std::vector<SearchRow> selectSearch(Sqlite3Helper& db, int64_t userId) {
    std::vector<SearchRow> rows;
    if (db.prepare(kSelectSearch) && db.bindInt(userId, 1)) {
        while (db.fetch()) rows.push_back({db.resultInt(0), db.resultInt(1), db.resultText(2), db.resultText(3)});
    }
    db.finalizeStmt();
    return rows;
}

// Nullopt means the query could not run, for example because the table is missing, while 0 means
// it ran and matched nothing.
std::optional<int64_t> countSearch(Sqlite3Helper& db, int64_t userId, const std::string& content) {
    std::optional<int64_t> count;
    if (db.prepare(kCountSearch) && db.bindInt(userId, 1) && db.bindText(content, 2) && db.fetch()) {
        count = db.resultInt(0);
    }
    db.finalizeStmt();
    return count;
}

// Success means the DELETE ran to its end, not that a row was removed.
bool clearSearch(Sqlite3Helper& db, int64_t userId) {
    bool ok = db.prepare(kClearSearch) && db.bindInt(userId, 1) && db.execute();
    db.finalizeStmt();
    return ok;
}

// For statements without parameters that return no rows: execute answers false when a step yields
// a row.
bool run(Sqlite3Helper& db, const std::string& sql) {
    bool ok = db.prepare(sql) && db.execute();
    db.finalizeStmt();
    return ok;
}

// A missing file reads as empty data, so two missing files would compare equal; assert that the
// files exist before relying on a comparison.
NSData fileBytes(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path).value_or(NSData{});
}

// An app home of its own, and a resources folder of its own holding a copy of the shipped seed, so a
// test can change or remove the seed without touching the source tree.
class Sqlite3HelperTest : public ::testing::Test {
protected:
    // The order matters: the shipped seed must be looked up while the main bundle still points at
    // the real resources, and the private folder must be filled before the bundle is switched to
    // it. When no shipped seed is found the copy is skipped, and the first-run test reports that
    // with its own message.
    Sqlite3HelperTest() {
        shippedSeed_ = NSBundle::mainBundle()->pathForResource(kDatabaseName, "").value_or("");
        std::filesystem::create_directories(resources_);
        if (!shippedSeed_.empty()) std::filesystem::copy_file(shippedSeed_, seedPath());
        NSBundle::setMainResourcePath(resources_);
    }

    std::string seedPath() const { return resources_ + "/" + kDatabaseName; }
    std::string documentsPath() const { return home_.path() + "/Documents/" + kDatabaseName; }

    // Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value; the
    // caller gets the helper even if opening failed.
    std::unique_ptr<Sqlite3Helper> openHelper() {
        auto db = std::make_unique<Sqlite3Helper>(kDatabaseName);
        EXPECT_TRUE(db->openDatabase());
        return db;
    }

    // Must stay declared above resources_, whose initializer reads this member's path; members are
    // initialized in declaration order.
    TestHome home_;
    std::string resources_ = home_.path() + "/bundle";
    // Keeps the path outside the private folder, so a test can compare with the shipped file after
    // the bundle has been redirected.
    std::string shippedSeed_;
};

TEST_F(Sqlite3HelperTest, FirstRunCopiesTheSeedIntoDocumentsBeforeOpening) {
    ASSERT_FALSE(shippedSeed_.empty()) << "resources/plumora.sqlite is missing";
    // Proves the home starts without a copy, so the file found later can only come from the
    // constructor below.
    ASSERT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(documentsPath()));

    // Only constructed, never opened here: the copy has to exist before openDatabase is called.
    Sqlite3Helper db(kDatabaseName);

    EXPECT_EQ(db.fileName(), documentsPath());
    ASSERT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(documentsPath()));
    EXPECT_EQ(fileBytes(documentsPath()), fileBytes(shippedSeed_));
}

// The insert statement names no columns and the reads go by index, so the order of the columns
// matters as much as their names.
TEST_F(Sqlite3HelperTest, SeedHoldsTheSearchHistoryTableWithItsFourColumnsInOrder) {
    auto db = openHelper();
    ASSERT_TRUE(db->prepare("PRAGMA table_info(`t_search_history`);"));
    std::vector<std::string> columns;
    while (db->fetch()) {
        // In a table_info row, column 1 is the name, 2 the declared type and 5 the position in the
        // primary key, which is 0 for a column outside it.
        columns.push_back(db->resultText(1).value_or("") + " " + db->resultText(2).value_or("") +
                          (db->resultInt(5) ? " PRIMARY KEY" : ""));
    }
    EXPECT_TRUE(db->finalizeStmt());
    EXPECT_EQ(columns, (std::vector<std::string>{"history_id INTEGER PRIMARY KEY", "user_id INTEGER",
                                                 "content TEXT", "date TEXT"}));
    EXPECT_EQ(selectSearch(*db, 0).size(), 0u) << "the seed ships without rows";
}

// If the constructor copied the seed again, the empty file would replace the database, the table
// would be gone and selectSearch would return no rows instead of one.
TEST_F(Sqlite3HelperTest, LaterRunsKeepTheDocumentsCopyEvenWhenTheSeedChanges) {
    {
        auto db = openHelper();
        ASSERT_TRUE(insertSearch(*db, 7, "shoes", "1.000000"));
        EXPECT_TRUE(db->closeDatabase());
    }
    // A different seed now ships: an empty file would open as a database without any table.
    NSFileManager::defaultManager().removeItemAtPath(seedPath());
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(seedPath(), NSData{}));

    auto db = openHelper();
    auto rows = selectSearch(*db, 7);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].content, "shoes");
}

TEST_F(Sqlite3HelperTest, MissingSeedGivesAnEmptyDatabaseWhoseHistoryQueriesFail) {
    NSFileManager::defaultManager().removeItemAtPath(seedPath());

    Sqlite3Helper db(kDatabaseName);
    // Without a seed the constructor creates nothing; it is opening that makes the file, as the
    // check after openDatabase shows.
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(documentsPath()));
    ASSERT_TRUE(db.openDatabase());
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(documentsPath()));

    // The table is unknown, so compiling fails and no statement becomes current. The bind, fetch
    // and read that follow must cope with that, and finalizing nothing counts as success.
    EXPECT_FALSE(db.prepare(kSelectSearch));
    EXPECT_FALSE(db.bindInt(1, 1));
    EXPECT_FALSE(db.fetch());
    EXPECT_EQ(db.resultText(0), std::nullopt);
    EXPECT_TRUE(db.finalizeStmt());
    EXPECT_FALSE(insertSearch(db, 1, "shoes", "1.000000"));
    EXPECT_EQ(countSearch(db, 1, "shoes"), std::nullopt);

    // The connection itself works: a table made now is usable.
    EXPECT_TRUE(run(db, "CREATE TABLE `t_other` (`a` INTEGER);"));
}

TEST_F(Sqlite3HelperTest, SearchHistoryRoundTripsThroughBoundStatements) {
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, 42, "shoes", "1462233600000.000000"));
    // The null id lets SQLite choose one; in an empty table that is 1, and then one more than the
    // largest.
    EXPECT_EQ(db->lastInsertRowID(), 1);
    ASSERT_TRUE(insertSearch(*db, 42, "bags", "1462233601000.000000"));
    EXPECT_EQ(db->lastInsertRowID(), 2);

    auto rows = selectSearch(*db, 42);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].historyId, 2);   // newest first
    EXPECT_EQ(rows[0].userId, 42);
    EXPECT_EQ(rows[0].content, "bags");
    EXPECT_EQ(rows[0].date, "1462233601000.000000");
    EXPECT_EQ(rows[1].content, "shoes");

    EXPECT_EQ(countSearch(*db, 42, "shoes"), 1);
    EXPECT_EQ(countSearch(*db, 42, "Shoes"), 0);   // compared exactly as stored

    EXPECT_TRUE(clearSearch(*db, 42));
    EXPECT_EQ(countSearch(*db, 42, "shoes"), 0);
    EXPECT_TRUE(selectSearch(*db, 42).empty());
}

// An id cut to 32 bits would turn 4294967297 into 1, putting both rows under one user. The counts
// and the clear check both directions: neither user sees the other's row, and clearing one leaves
// the other's in place.
TEST_F(Sqlite3HelperTest, UserIdsThatDifferOnlyAbove32BitsStayApart) {
    constexpr int64_t kLow = 1;
    constexpr int64_t kHigh = 4294967297;   // 2^32 + 1: the same low 32 bits as kLow
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, kLow, "low", "1"));
    ASSERT_TRUE(insertSearch(*db, kHigh, "high", "2"));

    auto low = selectSearch(*db, kLow);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].userId, kLow);
    EXPECT_EQ(low[0].content, "low");
    auto high = selectSearch(*db, kHigh);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].userId, kHigh);
    EXPECT_EQ(high[0].content, "high");
    EXPECT_EQ(countSearch(*db, kLow, "high"), 0);

    EXPECT_TRUE(clearSearch(*db, kHigh));
    EXPECT_EQ(selectSearch(*db, kLow).size(), 1u);
    EXPECT_TRUE(selectSearch(*db, kHigh).empty());
}

// Covers ids going in through a bind and coming out through both lastInsertRowID and resultInt.
// Cut to its low 32 bits, 5000000000 would read as 705032704.
TEST_F(Sqlite3HelperTest, RowIdsPast32BitsComeBackWhole) {
    auto db = openHelper();
    ASSERT_TRUE(db->prepare("INSERT INTO `t_search_history` VALUES (?, 1, 'a', '1');"));
    ASSERT_TRUE(db->bindInt(5000000000, 1));
    ASSERT_TRUE(db->execute());
    EXPECT_TRUE(db->finalizeStmt());
    ASSERT_TRUE(insertSearch(*db, 1, "b", "2"));   // NULL id: the next one after the largest

    EXPECT_EQ(db->lastInsertRowID(), 5000000001);
    auto rows = selectSearch(*db, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].historyId, 5000000001);
    EXPECT_EQ(rows[1].historyId, 5000000000);
}

TEST_F(Sqlite3HelperTest, QuotesAndSqlInTextStayData) {
    // The last text needs its explicit length of 10 (3 letters, the NUL, 6 letters), or the string
    // would end at "nul". It also requires binding and reading to go by byte length rather than
    // stop at a NUL.
    const std::vector<std::string> texts = {
        "O'Brien's \"best\" shoes",
        "'; DROP TABLE `t_search_history`; --",
        "x' OR '1'='1",
        "中文 搜索",
        std::string("nul\0inside", 10),
    };
    auto db = openHelper();
    for (const auto& text : texts) ASSERT_TRUE(insertSearch(*db, 9, text, text)) << text;

    auto rows = selectSearch(*db, 9);
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // Rows come newest first, so the texts are matched from the end: with five texts, i = 0
        // pairs with rows[4].
        const auto& row = rows[texts.size() - 1 - i];
        EXPECT_EQ(row.content, texts[i]);
        EXPECT_EQ(row.date, texts[i]);
        EXPECT_EQ(countSearch(*db, 9, texts[i]), 1) << texts[i];
    }
    EXPECT_EQ(countSearch(*db, 9, "anything"), 0) << "the OR text must not match every row";
}

// SQLite compiles up to the end of the first statement and leaves the rest unread. Had the DROP
// run, the closing select could not be prepared and would return no rows.
TEST_F(Sqlite3HelperTest, OnlyTheFirstStatementOfATextIsCompiled) {
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, 1, "kept", "1"));
    ASSERT_TRUE(db->prepare("SELECT 1; DROP TABLE `t_search_history`;"));
    EXPECT_TRUE(db->fetch());
    EXPECT_FALSE(db->fetch());
    EXPECT_TRUE(db->finalizeStmt());
    EXPECT_EQ(selectSearch(*db, 1).size(), 1u);
}

TEST_F(Sqlite3HelperTest, BlobIsKeptWhenTheCallersBufferGoes) {
    auto db = openHelper();
    ASSERT_TRUE(run(*db, "CREATE TABLE `t_blobs` (`id` INTEGER PRIMARY KEY, `data` BLOB);"));
    // Zero bytes at both ends and values above 0x7f show whether the length or the bytes are
    // altered on the way.
    const NSData original = {0x00, 0x01, 0x7f, 0x80, 0xff, 'a', 'b', 0x00};

    ASSERT_TRUE(db->prepare("INSERT INTO `t_blobs` VALUES (1, ?);"));
    {
        auto buffer = std::make_unique<NSData>(original);
        ASSERT_TRUE(db->bindBlob(*buffer, 1));
        // Overwriting and then freeing the buffer before the step means the original bytes can
        // reach the table only if bindBlob took its own copy.
        std::fill(buffer->begin(), buffer->end(), 0xEE);
        buffer.reset();
        ASSERT_TRUE(db->execute());
    }
    EXPECT_TRUE(db->finalizeStmt());

    ASSERT_TRUE(db->prepare("INSERT INTO `t_blobs` VALUES (2, ?);"));
    ASSERT_TRUE(db->bindBlob(NSData{}, 1));
    ASSERT_TRUE(db->execute());
    EXPECT_TRUE(db->finalizeStmt());

    ASSERT_TRUE(db->prepare("SELECT `data`, typeof(`data`) FROM `t_blobs` ORDER BY `id`;"));
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultBolb(0), original);
    ASSERT_TRUE(db->fetch());
    // An empty blob and NULL both read as empty data here, so the typeof column is needed to tell
    // them apart.
    EXPECT_TRUE(db->resultBolb(0).empty());
    EXPECT_EQ(db->resultText(1), "blob") << "empty data is an empty blob, not NULL";
    EXPECT_FALSE(db->fetch());
    EXPECT_TRUE(db->finalizeStmt());
}

// Pins down the two ways of stepping: fetch answers true when a row is ready, execute only when
// the statement has run to completion.
TEST_F(Sqlite3HelperTest, StepAnswersFollowSqlite) {
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, 3, "shoes", "1"));

    // A query without rows: fetch answers NO at once.
    ASSERT_TRUE(db->prepare(kSelectSearch));
    ASSERT_TRUE(db->bindInt(99, 1));
    EXPECT_FALSE(db->fetch());
    EXPECT_TRUE(db->finalizeStmt());

    // A SELECT with rows is not "completed" by one step.
    ASSERT_TRUE(db->prepare(kSelectSearch));
    ASSERT_TRUE(db->bindInt(3, 1));
    EXPECT_FALSE(db->execute());
    EXPECT_EQ(db->resultText(2), "shoes") << "the step stopped at the first row";
    EXPECT_TRUE(db->finalizeStmt());

    // NULL reads as nothing, not as an empty text; as 0, and as empty data.
    ASSERT_TRUE(db->prepare("SELECT NULL, '', 12;"));
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultText(0), std::nullopt);
    EXPECT_EQ(db->resultText(1), std::string());
    EXPECT_EQ(db->resultInt(0), 0);
    EXPECT_TRUE(db->resultBolb(0).empty());
    // SQLite converts on reading, so the integer 12 comes back as text.
    EXPECT_EQ(db->resultText(2), "12");
    EXPECT_EQ(db->resultText(7), std::nullopt) << "a column past the row";
    EXPECT_TRUE(db->finalizeStmt());

    // A missing text binds NULL.
    ASSERT_TRUE(db->prepare("SELECT ? IS NULL;"));
    ASSERT_TRUE(db->bindText(std::nullopt, 1));
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultInt(0), 1);
    EXPECT_TRUE(db->finalizeStmt());
}

// A reset rewinds the statement but keeps its bound values; clearBinds is what sets them to NULL.
// SQLite refuses a bind on a statement that has been stepped and not reset, so the reset has to
// come before the new value.
TEST_F(Sqlite3HelperTest, ResetAndClearBindsReuseOneStatement) {
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, 1, "a", "1"));
    ASSERT_TRUE(insertSearch(*db, 2, "b", "1"));

    ASSERT_TRUE(db->prepare("SELECT `content` FROM `t_search_history` WHERE `user_id`=?;"));
    ASSERT_TRUE(db->bindInt(1, 1));
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultText(0), "a");
    ASSERT_TRUE(db->reset());
    ASSERT_TRUE(db->bindInt(2, 1));
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultText(0), "b");
    ASSERT_TRUE(db->reset());
    // Without this the parameter would still hold 2 and the next fetch would return "b" again.
    ASSERT_TRUE(db->clearBinds());
    EXPECT_FALSE(db->fetch()) << "a cleared parameter is NULL and matches nothing";
    EXPECT_TRUE(db->finalizeStmt());
}

TEST_F(Sqlite3HelperTest, TransactionsCommitAndRollBack) {
    auto db = openHelper();
    EXPECT_FALSE(db->commit()) << "no transaction is open";

    ASSERT_TRUE(db->beginTransaction());
    ASSERT_TRUE(insertSearch(*db, 5, "dropped", "1"));
    ASSERT_TRUE(db->rollback());
    EXPECT_EQ(countSearch(*db, 5, "dropped"), 0);

    // SQLite doesn't nest BEGIN, so this success also shows that the rollback ended the first
    // transaction.
    ASSERT_TRUE(db->beginTransaction());
    ASSERT_TRUE(insertSearch(*db, 5, "kept", "1"));
    ASSERT_TRUE(db->commit());
    EXPECT_EQ(countSearch(*db, 5, "kept"), 1);
}

TEST_F(Sqlite3HelperTest, FailuresAnswerNoWithoutCrashing) {
    Sqlite3Helper db(kDatabaseName);

    // Nothing open yet.
    EXPECT_FALSE(db.beginTransaction());
    EXPECT_FALSE(db.prepare("SELECT 1;"));
    EXPECT_FALSE(db.reset());
    EXPECT_FALSE(db.clearBinds());
    EXPECT_FALSE(db.bindText("x", 1));
    EXPECT_FALSE(db.bindBlob({1, 2}, 1));
    EXPECT_FALSE(db.execute());
    EXPECT_EQ(db.resultInt(0), 0);
    EXPECT_TRUE(db.resultBolb(0).empty());
    EXPECT_EQ(db.lastInsertRowID(), 0);

    ASSERT_TRUE(db.openDatabase());
    // Bad SQL: nothing is current afterwards.
    EXPECT_FALSE(db.prepare("SELEKT * FROM nowhere"));
    EXPECT_FALSE(db.bindInt(1, 1));
    EXPECT_FALSE(db.fetch());
    EXPECT_TRUE(db.finalizeStmt());
    // A bind past the statement's parameters, and a step that breaks a constraint.
    ASSERT_TRUE(db.prepare(kInsertSearch));
    // The statement has three parameters, so 4 and 0 lie just outside the valid range of 1 to 3 on
    // either side.
    EXPECT_FALSE(db.bindInt(1, 4));
    EXPECT_FALSE(db.bindText("x", 0));
    db.finalizeStmt();
    ASSERT_TRUE(insertSearch(db, 1, "a", "1"));
    // The row inserted just before took id 1 in the empty table, so this one repeats the primary
    // key. It compiles without trouble and fails only when stepped.
    ASSERT_TRUE(db.prepare("INSERT INTO `t_search_history` VALUES (1, 1, 'again', '1');"));
    EXPECT_FALSE(db.execute());
    EXPECT_FALSE(db.finalizeStmt()) << "finalising reports the failed step";

    // A statement still current keeps the connection open.
    ASSERT_TRUE(db.prepare("SELECT 1;"));
    // SQLite won't close a connection that has an unfinalized statement. The refusal leaves
    // everything usable, so the fetch still works, and closing succeeds once the statement is
    // finalized.
    EXPECT_FALSE(db.closeDatabase());
    EXPECT_TRUE(db.fetch());
    EXPECT_TRUE(db.finalizeStmt());
    EXPECT_TRUE(db.closeDatabase());

    // Closed.
    EXPECT_FALSE(db.prepare("SELECT 1;"));
    EXPECT_FALSE(db.beginTransaction());
    EXPECT_FALSE(db.commit());
    EXPECT_FALSE(db.rollback());
    EXPECT_EQ(db.lastInsertRowID(), 0);
    // Closing when nothing is open counts as success, so a repeated close does no harm.
    EXPECT_TRUE(db.closeDatabase());
}

// The final close is the real check: a first statement that was dropped without being finalized
// would make SQLite refuse it.
TEST_F(Sqlite3HelperTest, AStatementLeftCurrentIsFinalisedByTheNextPrepare) {
    auto db = openHelper();
    ASSERT_TRUE(db->prepare("SELECT 1;"));
    ASSERT_TRUE(db->fetch());
    ASSERT_TRUE(db->prepare("SELECT 2;"));   // the first was never finalised
    ASSERT_TRUE(db->fetch());
    EXPECT_EQ(db->resultInt(0), 2);
    EXPECT_TRUE(db->finalizeStmt());
    EXPECT_TRUE(db->closeDatabase()) << "no statement may be left behind on the connection";
}

TEST_F(Sqlite3HelperTest, OpeningAgainReplacesTheConnection) {
    auto db = openHelper();
    ASSERT_TRUE(insertSearch(*db, 1, "a", "1"));
    ASSERT_TRUE(db->prepare(kSelectSearch));   // current when the connection is replaced
    ASSERT_TRUE(db->openDatabase());
    EXPECT_FALSE(db->fetch()) << "the old connection's statement went with it";
    // The row survives because the new connection opens the same file and the insert had already
    // been committed.
    EXPECT_EQ(selectSearch(*db, 1).size(), 1u);

    // Another path: the next open uses it.
    db->setFileName(home_.path() + "/Documents/other.sqlite");
    ASSERT_TRUE(db->openDatabase());
    // No seed is copied to this path, so the new database has no history table and the count can't
    // even be prepared: nullopt, not 0.
    EXPECT_EQ(countSearch(*db, 1, "a"), std::nullopt);
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(home_.path() + "/Documents/other.sqlite"));
}

// The helper goes out of scope with both a transaction open and a statement current. A connection
// left open would keep its write lock, and the insert through the second helper would fail.
TEST_F(Sqlite3HelperTest, DestroyingTheHelperReleasesItsConnection) {
    {
        auto db = openHelper();
        ASSERT_TRUE(db->beginTransaction());
        ASSERT_TRUE(insertSearch(*db, 1, "uncommitted", "1"));
        ASSERT_TRUE(db->prepare(kSelectSearch));   // left current
    }
    // The write lock went with the connection, and the open transaction was rolled back.
    auto db = openHelper();
    EXPECT_TRUE(insertSearch(*db, 1, "next", "1"));
    EXPECT_EQ(countSearch(*db, 1, "uncommitted"), 0);
}

}  // namespace
