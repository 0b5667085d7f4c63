#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One keyword a user searched from a search field, as the search history keeps it.
class SearchHistoryEntity final {
public:
    // The row's id; 0 until the record is stored. Later searches get larger ids.
    int64_t historyId() const { return historyId_; }
    void setHistoryId(int64_t historyId) { historyId_ = historyId; }

    // The session's user id, 0 for searches made while nobody was signed in.
    int64_t userId() const { return userId_; }
    void setUserId(int64_t userId) { userId_ = userId; }

    // The keyword exactly as searched: case and blanks make different keywords.
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }

    // Milliseconds since 1970 written with "%f". Kept, never read back for ordering.
    const std::string& date() const { return date_; }
    void setDate(std::string date) { date_ = std::move(date); }

private:
    int64_t historyId_ = 0;
    int64_t userId_ = 0;
    std::string content_;
    std::string date_;
};
