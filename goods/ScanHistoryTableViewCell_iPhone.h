#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSDate.h"

class KZImageView;
class ScanHistoryEntity;
class UIImageView;
class UILabel;

// One earlier scan: the goods' picture and name, the scanned text and when it was scanned (today's and
// yesterday's by name, older ones by date). Made with make(); main thread only.
class ScanHistoryTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const std::shared_ptr<ScanHistoryEntity>& itemInfo() const { return itemInfo_; }
    void setItemInfo(const std::shared_ptr<ScanHistoryEntity>& itemInfo);

    // The time as the row shows it, judged against now.
    static std::string timeText(NSDate date, NSDate now);

    const std::shared_ptr<KZImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& codeLabel() const { return codeLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UIImageView>& clockView() const { return clockView_; }

private:
    void placeClock();

    std::shared_ptr<ScanHistoryEntity> itemInfo_;
    std::shared_ptr<KZImageView> pictureView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> codeLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UIImageView> clockView_;
};
