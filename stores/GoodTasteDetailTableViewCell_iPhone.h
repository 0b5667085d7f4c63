#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class NSIndexPath;
class UILabel;

// One queue type of a restaurant, 44 points high in three columns: the type and the seats it is for,
// the tables waiting, and the expected wait. Made with make(); main thread only.
class GoodTasteDetailTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr const char* kReuseIdentifier = "goodTasteCellIdentifier";

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // Fills the row from the queue type at the index path's row.
    void cellContentWithInfoData(const Value& infoData, const NSIndexPath& indexPath);

    const std::shared_ptr<UILabel>& typeLabel() const { return typeLabel_; }
    const std::shared_ptr<UILabel>& seatsLabel() const { return seatsLabel_; }
    const std::shared_ptr<UILabel>& waitingLabel() const { return waitingLabel_; }
    const std::shared_ptr<UILabel>& waitTimeLabel() const { return waitTimeLabel_; }

private:
    std::shared_ptr<UILabel> typeLabel_;
    std::shared_ptr<UILabel> seatsLabel_;
    std::shared_ptr<UILabel> waitingLabel_;
    std::shared_ptr<UILabel> waitTimeLabel_;
};
