#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "goods/ScanGoodsEntity.h"

// One scan that led to a goods, as the scan history keeps it.
class ScanHistoryEntity final {
public:
    int64_t historyId() const { return historyId_; }
    void setHistoryId(int64_t historyId) { historyId_ = historyId; }

    // The session's user id, 0 for scans made while nobody was signed in.
    int64_t userId() const { return userId_; }
    void setUserId(int64_t userId) { userId_ = userId; }

    // The scanned text, or the goods id a picture was recognised as.
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }

    // The goods found; none when a stored row's goods cannot be read.
    const std::shared_ptr<ScanGoodsEntity>& additionalData() const { return additionalData_; }
    void setAdditionalData(std::shared_ptr<ScanGoodsEntity> goods) { additionalData_ = std::move(goods); }

    // Seconds since 1970 written with "%f": the history's order, latest first.
    const std::string& date() const { return date_; }
    void setDate(std::string date) { date_ = std::move(date); }

private:
    int64_t historyId_ = 0;
    int64_t userId_ = 0;
    std::string content_;
    std::shared_ptr<ScanGoodsEntity> additionalData_;
    std::string date_;
};
