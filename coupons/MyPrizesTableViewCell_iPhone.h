#pragma once

#include <memory>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZImageView;
class UILabel;

// A won prize in one row: its picture, "level:goods", when it was drawn and whether it has been
// received. Made with make(); main thread only.
class MyPrizesTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kRowHeight = 75;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const Value& prizeInfo() const { return prizeInfo_; }
    void setPrizeInfo(const Value& prizeInfo);

    const std::shared_ptr<KZImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<UILabel>& summaryLabel() const { return summaryLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& stateLabel() const { return stateLabel_; }

private:
    Value prizeInfo_;
    std::shared_ptr<KZImageView> pictureView_;
    std::shared_ptr<UILabel> summaryLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UILabel> stateLabel_;
};
