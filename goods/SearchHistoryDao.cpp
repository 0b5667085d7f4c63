/*
 * Reads, adds and clears the search keywords of one user through prepared SQLite statements. Each
 * method takes the database helper, gives up when there is none, and chains prepare, bind and
 * execute or fetch with && so that a failed step skips the rest. The statement is finalized on
 * both outcomes before the result is returned.
 */
#include "goods/SearchHistoryDao.h"

std::optional<SearchHistoryDao::Records> SearchHistoryDao::selectSearchHistoryWithUserId(int64_t userId) {
    auto db = sqlite3Helper();
    if (!db) return std::nullopt;
    Records records;
    // Ids grow with each insert, so descending ids put the newest row first without looking at the
    // date.
    if (db->prepare("SELECT * FROM `t_search_history` WHERE `user_id`=? ORDER BY `history_id` DESC;") &&
        db->bindInt(userId, 1)) {
        while (db->fetch()) {
            auto record = std::make_shared<SearchHistoryEntity>();
            record->setHistoryId(db->resultInt(0));
            record->setUserId(db->resultInt(1));
            // A NULL text column is read as an empty string.
            record->setContent(db->resultText(2).value_or(""));
            record->setDate(db->resultText(3).value_or(""));
            records.push_back(std::move(record));
        }
    }
    db->finalizeStmt();
    if (records.empty()) return std::nullopt;
    return records;
}

bool SearchHistoryDao::isExistsForUser(int64_t userId, const std::string& keyword) {
    auto db = sqlite3Helper();
    if (!db) return false;
    // Parameters are numbered from 1 but result columns from 0.
    const bool exists = db->prepare("SELECT COUNT(1) FROM `t_search_history` WHERE `user_id`=? AND `content`=?;") &&
                        db->bindInt(userId, 1) && db->bindText(keyword, 2) && db->fetch() && db->resultInt(0) > 0;
    db->finalizeStmt();
    return exists;
}

bool SearchHistoryDao::insertSearchHistory(const std::shared_ptr<SearchHistoryEntity>& record) {
    if (!record || record->content().empty()) return false;
    // A repeated keyword keeps its row, so it stays where its first search put it.
    if (isExistsForUser(record->userId(), record->content())) return true;
    auto db = sqlite3Helper();
    if (!db) return false;
    // The null in the first place lets the table assign history_id.
    const bool stored = db->prepare("INSERT INTO `t_search_history` VALUES (null, ?, ?, ?);") &&
                        db->bindInt(record->userId(), 1) && db->bindText(record->content(), 2) &&
                        db->bindText(record->date(), 3) && db->execute();
    db->finalizeStmt();
    return stored;
}

bool SearchHistoryDao::clearSearchHistoryWithUserId(int64_t userId) {
    auto db = sqlite3Helper();
    if (!db) return false;
    // True means the statement ran, not that there were rows to remove.
    const bool cleared =
        db->prepare("DELETE FROM `t_search_history` WHERE `user_id`=?;") && db->bindInt(userId, 1) && db->execute();
    db->finalizeStmt();
    return cleared;
}
