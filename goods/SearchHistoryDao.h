#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "goods/SearchHistoryEntity.h"
#include "service/BaseDaoOf.h"

// The search history of every user in the seed database's table `t_search_history`, whose four
// columns (history_id, user_id, content, date) are read by position and filled without a column list.
// A keyword is stored once per user and keeps the place of its first search. Take one with dao() for
// each use. Main thread only.
class SearchHistoryDao final : public BaseDaoOf<SearchHistoryDao> {
public:
    using Records = std::vector<std::shared_ptr<SearchHistoryEntity>>;

    // The user's keywords, the latest first search first; nothing (not an empty list) when the user
    // has none or the query fails.
    std::optional<Records> selectSearchHistoryWithUserId(int64_t userId);
    // Whether the user already has exactly this keyword; false when the query fails.
    bool isExistsForUser(int64_t userId, const std::string& keyword);
    // Stores the record unless its user already has its keyword; true when stored or already there.
    // A missing record or an empty keyword is refused.
    bool insertSearchHistory(const std::shared_ptr<SearchHistoryEntity>& record);
    // Removes every keyword of the user, and only the user's.
    bool clearSearchHistoryWithUserId(int64_t userId);
};
