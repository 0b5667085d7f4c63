#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "goods/ScanHistoryEntity.h"
#include "service/BaseDaoOf.h"

// The scan history of every user in the table `t_scan_history`, which this class makes itself when the
// database lacks it (a database from before scanning was kept). A code is kept once per user: scanning
// it again refreshes its row with the latest goods and time. Take one with dao() for each use; each
// new object checks the table. Main thread only.
class ScanHistoryDao final : public BaseDaoOf<ScanHistoryDao> {
public:
    using Records = std::vector<std::shared_ptr<ScanHistoryEntity>>;

    // The exact statement that makes the table; stored databases were made with it.
    static constexpr const char* kCreateTableStatement =
        "CREATE TABLE `t_scan_history` (            `history_id` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
        "UNIQUE,            `user_id` VARCHAR,            `content` VARCHAR,            `additional_data` BLOB, "
        "           `date` VARCHAR            );";

    ScanHistoryDao();

    // The user's scans, latest first; nothing (not an empty list) when the user has none or the query
    // fails.
    std::optional<Records> selectScanHistoryWithUserId(int64_t userId);
    // The user's first row for exactly this scanned text; none when there is no such row.
    std::shared_ptr<ScanHistoryEntity> scanHistoryForUser(int64_t userId, const std::string& content);
    // Removes every scan of the user, and only the user's.
    bool clearScanHistoryWithUserId(int64_t userId);
    // Stores the scan, rewriting the user's row of the same text when there is one (its id is then
    // copied into the record). A missing record or an empty text is refused.
    bool insertScanHistory(const std::shared_ptr<ScanHistoryEntity>& record);
    // Rewrites the row of the record's id with the record's user, text, goods and time.
    bool updateScanHistory(const std::shared_ptr<ScanHistoryEntity>& record);
};
