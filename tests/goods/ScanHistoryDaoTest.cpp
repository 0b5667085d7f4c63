/*
 * Checks how scans are stored, listed, rewritten and cleared per user in a SQLite table, and how
 * the goods attached to a scan are packed into one column and read back. Small builders make the
 * records, the dao writes them, and listed() turns what comes back into short strings that are
 * easy to compare. Where the stored form matters, the tests reach the table with plain SQL through
 * the fixture. The first dao() call creates the table, so a test makes that call before it fills
 * or reads rows by SQL. Decoding of goods is also tested without a database.
 */
#include "goods/ScanHistoryDao.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/PropertyListJSON.h"
#include "tests/goods/HistoryDatabaseFixture.h"

namespace {

constexpr int64_t kWideUser = 4294967297;   // 2^32 + 1: the same as user 1 when cut to 32 bits

// How the statement that made the table reads in the database's schema (SQLite keeps its text).
constexpr const char* kTableSchema =
    "CREATE TABLE `t_scan_history` (            `history_id` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,"
    "            `user_id` VARCHAR,            `content` VARCHAR,            `additional_data` BLOB,"
    "            `date` VARCHAR            )";

std::shared_ptr<ScanGoodsEntity> goods(int64_t goodsId, const std::string& name, const std::string& imageUrl) {
    auto entity = std::make_shared<ScanGoodsEntity>();
    entity->setGoodsId(goodsId);
    entity->setGoodsName(name);
    entity->setImageUrl(imageUrl);
    return entity;
}

// A null found makes a scan without goods. The date is text in the form std::to_string gives a
// double, such as 1700000000.000000. No history id is set here, as insertScanHistory puts in the
// id of the row it rewrites.
std::shared_ptr<ScanHistoryEntity> scan(int64_t userId, const std::string& content,
                                        std::shared_ptr<ScanGoodsEntity> found, const std::string& date) {
    auto record = std::make_shared<ScanHistoryEntity>();
    record->setUserId(userId);
    record->setContent(content);
    record->setAdditionalData(std::move(found));
    record->setDate(date);
    return record;
}

// The user's scans as the history screen lists them: "<code> <goods id> <goods name>"; empty for none.
std::vector<std::string> listed(int64_t userId) {
    std::vector<std::string> rows;
    // The rows keep the dao's order, which the tests rely on to see which scan is on top.
    if (auto records = ScanHistoryDao::dao()->selectScanHistoryWithUserId(userId)) {
        for (const auto& record : *records) {
            const auto& found = record->additionalData();
            // Goods 11 named Second under CODE-A give "CODE-A 11 Second"; the same scan without
            // goods gives "CODE-A -".
            const std::string goods = found ? std::to_string(found->goodsId()) + " " + found->goodsName() : "-";
            rows.push_back(record->content() + " " + goods);
        }
    }
    return rows;
}

class ScanHistoryDaoTest : public HistoryDatabaseFixture {
protected:
    // Reads the CREATE statement that SQLite keeps for the table. No row means the table does not
    // exist, so the same query also serves as an existence check.
    std::vector<Row> schema() {
        return query("SELECT sql FROM sqlite_master WHERE type='table' AND name='t_scan_history';", 1);
    }
};

// The schema is read before dao() because that call makes the table. Comparing the whole statement
// pins the columns, their order and even the spacing. After the relaunch listed() calls dao()
// again, and finding the scan there shows that the later call did not start a new table.
TEST_F(ScanHistoryDaoTest, TheFirstObjectMakesTheTableWithItsOwnStatementAndLaterOnesKeepIt) {
    ASSERT_TRUE(schema().empty()) << "the seed ships without it";
    auto first = ScanHistoryDao::dao();
    EXPECT_EQ(schema(), std::vector<Row>{{kTableSchema}});
    EXPECT_FALSE(first->selectScanHistoryWithUserId(1)) << "empty at first";

    ASSERT_TRUE(first->insertScanHistory(scan(1, "6901234567892", goods(7, "Tea", ""), "1700000000.000000")));
    relaunch();
    EXPECT_EQ(listed(1), std::vector<std::string>{"6901234567892 7 Tea"});
}

// A scan is matched by user and code together. The rewritten row keeps its id, which is older than
// the one for CODE-B, so a list ordered by id would leave CODE-B on top; the rescan has to lift
// CODE-A.
TEST_F(ScanHistoryDaoTest, ACodeScannedTwiceKeepsOneRowWithTheSecondGoodsOnTop) {
    auto dao = ScanHistoryDao::dao();
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "CODE-A", goods(10, "First", "http://img/1.jpg"), "1700000000.000000")));
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "CODE-B", goods(20, "Other", ""), "1700000100.000000")));
    // Taken before the rescan, since the point is that the id stays while the goods and the date
    // change.
    const int64_t firstId = dao->scanHistoryForUser(1, "CODE-A")->historyId();

    auto again = scan(1, "CODE-A", goods(11, "Second", "http://img/2.jpg"), "1700000200.000000");
    EXPECT_TRUE(dao->insertScanHistory(again));
    EXPECT_EQ(again->historyId(), firstId) << "the record takes the row it rewrote";

    EXPECT_EQ(listed(1), (std::vector<std::string>{"CODE-A 11 Second", "CODE-B 20 Other"}));
    auto top = dao->selectScanHistoryWithUserId(1)->front();
    EXPECT_EQ(top->historyId(), firstId);
    EXPECT_EQ(top->date(), "1700000200.000000");
    EXPECT_EQ(top->additionalData()->imageUrl(), "http://img/2.jpg");
}

// All three users scan the same code, so the user id alone keeps the rows apart. If 4294967297
// were cut to 32 bits it would become 1, the second insert would rewrite the first row, and user 1
// would list "CODE-A 2 Theirs".
TEST_F(ScanHistoryDaoTest, UsersBeyondThirtyTwoBitsKeepTheirOwnScans) {
    auto dao = ScanHistoryDao::dao();
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "CODE-A", goods(1, "Mine", ""), "1700000000.000000")));
    ASSERT_TRUE(dao->insertScanHistory(scan(kWideUser, "CODE-A", goods(2, "Theirs", ""), "1700000001.000000")));
    ASSERT_TRUE(dao->insertScanHistory(scan(0, "CODE-A", goods(3, "Signed out", ""), "1700000002.000000")));

    EXPECT_EQ(listed(1), std::vector<std::string>{"CODE-A 1 Mine"});
    EXPECT_EQ(listed(kWideUser), std::vector<std::string>{"CODE-A 2 Theirs"});
    EXPECT_EQ(dao->selectScanHistoryWithUserId(kWideUser)->front()->userId(), kWideUser);

    EXPECT_TRUE(dao->clearScanHistoryWithUserId(kWideUser));
    EXPECT_TRUE(listed(kWideUser).empty());
    EXPECT_EQ(listed(1), std::vector<std::string>{"CODE-A 1 Mine"});
    EXPECT_EQ(listed(0), std::vector<std::string>{"CODE-A 3 Signed out"});
}

TEST_F(ScanHistoryDaoTest, TheGoodsAreStoredAsTheBase64OfTheirKeyedArchive) {
    auto dao = ScanHistoryDao::dao();
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "NAMELESS", goods(kWideUser, "", ""), "1700000000.000000")));
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "NAMED", goods(5, "Tea", "http://img/t.jpg"), "1700000001.000000")));
    ASSERT_TRUE(dao->insertScanHistory(scan(1, "NO GOODS", nullptr, "1700000002.000000")));

    // Fetches the raw column for one code and undoes the packing: Base64 to bytes, bytes to a
    // property list value. Encoding the bytes again must give the same text, which a lenient
    // decoder alone would not prove. The content is pasted into the SQL, so it must hold no quote.
    // With no matching row, at(0) throws after the size check has failed.
    auto archived = [this](const std::string& content) {
        auto rows = query("SELECT additional_data FROM t_scan_history WHERE content='" + content + "';", 1);
        EXPECT_EQ(rows.size(), 1u);
        const NSData bytes = KZLibraries::dataWithBase64EncodedString(rows.at(0).at(0).value_or(""));
        EXPECT_EQ(KZLibraries::base64Encoding(bytes), rows.at(0).at(0).value_or("")) << "plain Base64, no breaks";
        return PropertyListJSON::parseDocument(std::string(bytes.begin(), bytes.end()));
    };
    // The wide number serves as a goods id here; cut to 32 bits it would be archived as 1.
    EXPECT_EQ(archived("NAMELESS"),
              Value::dictionary({{"goods_info", Value::dictionary({{"goods_id", Value(kWideUser)}})}}))
        << "empty texts are left out, the id goes whole";
    const Value named = Value::dictionary(
        {{"goods_id", Value(5)}, {"goods_name", Value("Tea")}, {"image_url", Value("http://img/t.jpg")}});
    EXPECT_EQ(archived("NAMED"), Value::dictionary({{"goods_info", named}}));
    EXPECT_EQ(query("SELECT additional_data FROM t_scan_history WHERE content='NO GOODS';", 1),
              std::vector<Row>{{""}});

    // Goods with nothing but an id still come back as an entity, whereas a scan stored with none
    // gives null.
    auto nameless = dao->scanHistoryForUser(1, "NAMELESS")->additionalData();
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->goodsId(), kWideUser);
    EXPECT_EQ(nameless->goodsName(), "");
    EXPECT_EQ(nameless->imageUrl(), "");
    EXPECT_FALSE(dao->scanHistoryForUser(1, "NO GOODS")->additionalData());
}

// One unreadable column must not cost the user the row: the code is still listed and just the
// goods are missing. The three texts are not Base64 at all, Base64 of two bare braces, and Base64
// of a well-formed document whose root is an array instead of a dictionary.
TEST_F(ScanHistoryDaoTest, StoredGoodsThatCannotBeReadGiveARowWithoutGoods) {
    auto dao = ScanHistoryDao::dao();
    const std::string notADocument = KZLibraries::base64Encoding(NSData{'{', '}'});
    const std::string notADictionary = [] {
        const std::string document = PropertyListJSON::document(Value::array({Value(1)}));
        return KZLibraries::base64Encoding(NSData(document.begin(), document.end()));
    }();
    for (const std::string& stored : {std::string("%%% not base64"), notADocument, notADictionary}) {
        SCOPED_TRACE(stored);
        // Leaves one row per round, so front() below is the one just inserted.
        ASSERT_TRUE(run("DELETE FROM t_scan_history;"));
        // Written by SQL because the dao would store a proper archive. The values follow the
        // column order of kTableSchema, and the null lets SQLite assign the next history_id.
        ASSERT_TRUE(
            run("INSERT INTO t_scan_history VALUES (null, '1', 'CODE', '" + stored + "', '1700000000.000000');"));
        auto records = dao->selectScanHistoryWithUserId(1);
        ASSERT_TRUE(records);
        EXPECT_EQ(records->front()->content(), "CODE");
        EXPECT_FALSE(records->front()->additionalData());
    }
}

TEST_F(ScanHistoryDaoTest, NothingIsStoredWithoutARecordOrAText) {
    auto dao = ScanHistoryDao::dao();
    EXPECT_FALSE(dao->insertScanHistory(nullptr));
    EXPECT_FALSE(dao->updateScanHistory(nullptr));
    EXPECT_FALSE(dao->insertScanHistory(scan(1, "", goods(1, "Tea", ""), "1700000000.000000")));
    EXPECT_FALSE(dao->selectScanHistoryWithUserId(1)) << "no rows is nothing, not an empty list";
    EXPECT_FALSE(dao->scanHistoryForUser(1, ""));
}

// Pasted into a statement, this text would close the quoted value and its bracket and then drop
// the table. Handled as a value it comes back unchanged, and the listing works because the table
// is still there.
TEST_F(ScanHistoryDaoTest, TextsReachTheDatabaseOnlyAsValues) {
    auto dao = ScanHistoryDao::dao();
    const std::string hostile = "x'); DROP TABLE `t_scan_history`; --";
    ASSERT_TRUE(dao->insertScanHistory(scan(1, hostile, goods(1, "it's", ""), "1700000000.000000")));
    EXPECT_EQ(listed(1), std::vector<std::string>{hostile + " 1 it's"});
    EXPECT_TRUE(dao->scanHistoryForUser(1, hostile));
}

// Uses plain TEST, as decoding touches no database. An id written as text is still read with all
// 64 bits, and a missing, null or wrongly typed entry falls back to 0 or an empty text instead of
// failing.
TEST(ScanGoodsEntityTest, DecodingReadsWhateverTheArchiveHoldsWithoutFailing) {
    struct Case {
        const char* name;
        Value coder;
        int64_t goodsId;
        std::string goodsName;
        std::string imageUrl;
    };
    const Case cases[] = {
        {"whole", Value::dictionary({{"goods_info", Value::dictionary({{"goods_id", Value(kWideUser)},
                                                                      {"goods_name", Value("Tea")},
                                                                      {"image_url", Value("http://img/t.jpg")}})}}),
         kWideUser, "Tea", "http://img/t.jpg"},
        {"id as text", Value::dictionary({{"goods_info", Value::dictionary({{"goods_id", Value("4294967297")}})}}),
         kWideUser, "", ""},
        {"no goods info", Value::dictionary(), 0, "", ""},
        {"goods info of another kind", Value::dictionary({{"goods_info", Value("Tea")}}), 0, "", ""},
        {"nulls", Value::dictionary({{"goods_info", Value::dictionary({{"goods_id", Value::null()},
                                                                      {"goods_name", Value::null()}})}}),
         0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entity is built through initWithCoder, so the case's value takes the place of a
        // stored archive.
        auto entity = make<ScanGoodsEntity>(&ScanGoodsEntity::initWithCoder, c.coder);
        EXPECT_EQ(entity->goodsId(), c.goodsId);
        EXPECT_EQ(entity->goodsName(), c.goodsName);
        EXPECT_EQ(entity->imageUrl(), c.imageUrl);
    }
}

}  // namespace
