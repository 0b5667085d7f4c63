#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class KZImageView;
class KZLabel;
class NSIndexPath;
class RatingStarsView;
class UILabel;
class UIView;

// A restaurant of the queueing service in the restaurant list, 80 points high: its picture, its name
// with the branch in grey, its kind, rating stars, price per person and distance, and at the right the
// tables waiting over all its queues (or its notice when it has none). Made with make(); main thread
// only.
class GoodTasteListTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr const char* kReuseIdentifier = "GoodTasteCellIdentifier";
    static constexpr CGFloat kRowHeight = 80;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // Fills the row from the record at the index path's row of the list.
    void cellContentWithDataSource(const Value& dataSource, const NSIndexPath& indexPath);

    const std::shared_ptr<KZImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<KZLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& styleLabel() const { return styleLabel_; }
    const std::shared_ptr<RatingStarsView>& starsView() const { return starsView_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UILabel>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<UILabel>& waitingLabel() const { return waitingLabel_; }
    const std::shared_ptr<UILabel>& promptLabel() const { return promptLabel_; }

private:
    std::shared_ptr<KZImageView> logoImageView_;
    std::shared_ptr<KZLabel> nameLabel_;
    std::shared_ptr<UILabel> styleLabel_;
    std::shared_ptr<RatingStarsView> starsView_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<UILabel> distanceLabel_;
    std::shared_ptr<UILabel> waitingLabel_;
    std::shared_ptr<UILabel> promptLabel_;
    std::shared_ptr<UIView> lineView_;
    bool hasStyle_ = false;
    bool hasPrice_ = false;
    bool showsWaiting_ = false;
};
