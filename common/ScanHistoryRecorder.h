#pragma once

#include <cstdint>
#include <string>

// How a handled scan is kept in the scan history (ScanHistoryDao, found by that name): the values of
// one history row and of the goods record stored inside it. The data-access class adopts it by making
// its ScanHistoryEntity and ScanGoodsEntity of them and storing them with its insertScanHistory.
class ScanHistoryRecorder {
public:
    virtual ~ScanHistoryRecorder() = default;

    // userId 0 when nobody is signed in; date the seconds since 1970 made with "%f"; imageUrl empty when
    // the goods record has no picture. Answers whether the row was stored.
    virtual bool insertScanHistory(int64_t userId, const std::string& content, int64_t goodsId,
                                   const std::string& goodsName, const std::string& imageUrl,
                                   const std::string& date) = 0;
};
