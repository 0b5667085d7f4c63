#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UILabel;

// A received prize: when and where it was received. Made with make(); main thread only.
class PrizeReceiveInfoTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const Value& prizeInfo() const { return prizeInfo_; }
    void setPrizeInfo(const Value& prizeInfo);
    // 60, or the address's wrapped height plus 40 when it needs 20 points or more.
    static CGFloat cellHeightForPrizeInfo(const Value& prizeInfo);

    const std::shared_ptr<UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }

private:
    static std::string addressText(const Value& prizeInfo);
    static CGFloat addressHeight(const std::string& text);

    Value prizeInfo_;
    std::shared_ptr<UILabel> dateLabel_;
    std::shared_ptr<UILabel> addressLabel_;
};
