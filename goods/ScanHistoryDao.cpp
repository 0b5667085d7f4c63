/*
 * Keeps scans in one SQLite table. Each method takes the helper, prepares a statement, binds its
 * values, runs it and finalizes it, and gives up early when there is no database. Rows are read by
 * position, so the table's column order, the order of the INSERT values and currentRow must stay
 * in step. Goods pass through archivedText on the way in and unarchivedGoods on the way out. One
 * row per user and text is kept by insertScanHistory looking first, not by a constraint of the
 * table.
 */
#include "goods/ScanHistoryDao.h"

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/PropertyListJSON.h"

namespace {

// The goods travel as the Base64 text of their archive (a property-list document of the coder's keyed
// dictionary), in a column declared BLOB; no goods is the empty text.
std::string archivedText(const std::shared_ptr<ScanGoodsEntity>& goods) {
    if (!goods) return "";
    Value coder = Value::mutableDictionary();
    goods->encodeWithCoder(coder);
    const std::string document = PropertyListJSON::document(coder);
    return KZLibraries::base64Encoding(NSData(document.begin(), document.end()));
}

// The stored text is the app's own but read like outside bytes: anything that is not an archive of a
// keyed dictionary gives no goods.
std::shared_ptr<ScanGoodsEntity> unarchivedGoods(const std::string& text) {
    const NSData bytes = KZLibraries::dataWithBase64EncodedString(text);
    const auto coder =
        PropertyListJSON::parseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // A document that parses to something else, such as an array, stops here, so initWithCoder is
    // given a dictionary.
    if (!coder || !coder->isDictionary()) return nullptr;
    return make<ScanGoodsEntity>(&ScanGoodsEntity::initWithCoder, *coder);
}

// Every column by position: history_id, user_id, content, additional_data, date.
std::shared_ptr<ScanHistoryEntity> currentRow(Sqlite3Helper& db) {
    auto record = std::make_shared<ScanHistoryEntity>();
    record->setHistoryId(db.resultInt(0));
    record->setUserId(db.resultInt(1));
    record->setContent(db.resultText(2).value_or(""));
    // An unreadable archive leaves the goods null but keeps the row, so users of the record must
    // check additionalData first.
    record->setAdditionalData(unarchivedGoods(db.resultText(3).value_or("")));
    record->setDate(db.resultText(4).value_or(""));
    return record;
}

}  // namespace

ScanHistoryDao::ScanHistoryDao() {
    auto db = sqlite3Helper();
    if (!db) return;
    // COUNT gives one row even when the table is missing, so the number in it decides. A failed
    // query counts as missing too; the CREATE that follows is then refused by SQLite if the table
    // does exist.
    const bool present =
        db->prepare("SELECT COUNT(1) FROM `sqlite_master` WHERE `type`='table' and `name`='t_scan_history';") &&
        db->fetch() && db->resultInt(0) > 0;
    db->finalizeStmt();
    if (present) return;
    db->prepare(kCreateTableStatement);
    db->execute();
    db->finalizeStmt();
}

std::optional<ScanHistoryDao::Records> ScanHistoryDao::selectScanHistoryWithUserId(int64_t userId) {
    auto db = sqlite3Helper();
    if (!db) return std::nullopt;
    Records records;
    // The date column is text, so the order compares characters. It equals time order while the
    // whole parts have equally many digits: "999.000000" would come before "1000.000000" here.
    if (db->prepare("SELECT * FROM `t_scan_history` WHERE `user_id`=? ORDER BY `date` DESC;") &&
        db->bindInt(userId, 1)) {
        while (db->fetch()) records.push_back(currentRow(*db));
    }
    db->finalizeStmt();
    if (records.empty()) return std::nullopt;
    return records;
}

std::shared_ptr<ScanHistoryEntity> ScanHistoryDao::scanHistoryForUser(int64_t userId, const std::string& content) {
    auto db = sqlite3Helper();
    if (!db) return nullptr;
    std::shared_ptr<ScanHistoryEntity> record;
    if (db->prepare("SELECT * FROM `t_scan_history` WHERE `user_id`=? AND `content`=?;") && db->bindInt(userId, 1) &&
        db->bindText(content, 2) && db->fetch()) {
        record = currentRow(*db);
    }
    db->finalizeStmt();
    return record;
}

bool ScanHistoryDao::clearScanHistoryWithUserId(int64_t userId) {
    auto db = sqlite3Helper();
    if (!db) return false;
    const bool cleared =
        db->prepare("DELETE FROM `t_scan_history` WHERE `user_id`=?;") && db->bindInt(userId, 1) && db->execute();
    db->finalizeStmt();
    return cleared;
}

bool ScanHistoryDao::insertScanHistory(const std::shared_ptr<ScanHistoryEntity>& record) {
    if (!record || record->content().empty()) return false;
    // If row 7 already holds this text for the user, the record takes id 7, losing any id it had,
    // and the UPDATE rewrites that row.
    if (auto stored = scanHistoryForUser(record->userId(), record->content())) {
        record->setHistoryId(stored->historyId());
        return updateScanHistory(record);
    }
    auto db = sqlite3Helper();
    if (!db) return false;
    // The null lets SQLite assign history_id; the new id is not copied back into the record.
    const bool inserted = db->prepare("INSERT INTO `t_scan_history` VALUES (null, ?, ?, ?, ?);") &&
                          db->bindInt(record->userId(), 1) && db->bindText(record->content(), 2) &&
                          db->bindText(archivedText(record->additionalData()), 3) &&
                          db->bindText(record->date(), 4) && db->execute();
    db->finalizeStmt();
    return inserted;
}

bool ScanHistoryDao::updateScanHistory(const std::shared_ptr<ScanHistoryEntity>& record) {
    if (!record) return false;
    auto db = sqlite3Helper();
    if (!db) return false;
    // The chain stops at the first step that fails, so a half-bound statement is not executed, and
    // finalizeStmt still runs. The id is the fifth value because its mark stands after the four
    // columns.
    const bool updated =
        db->prepare("UPDATE `t_scan_history` SET `user_id`=?, `content`=?, `additional_data`=?, `date`=? WHERE "
                    "`history_id`=?;") &&
        db->bindInt(record->userId(), 1) && db->bindText(record->content(), 2) &&
        db->bindText(archivedText(record->additionalData()), 3) && db->bindText(record->date(), 4) &&
        db->bindInt(record->historyId(), 5) && db->execute();
    db->finalizeStmt();
    return updated;
}
