#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZButton;
class UIView;

// A row of up to three brand logos of the brand street, on a white band inset 8 points from the
// screen's sides: each logo (W − 16) / 3 wide and half that high, hairlines between neighbours and
// under each logo except on a street's last row. The owner gives the buttons their action and tags.
// Made with make(); main thread only.
class BrandListTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::shared_ptr<KZButton>& firstBrandButton() const { return buttons_[0]; }
    const std::shared_ptr<KZButton>& secondBrandButton() const { return buttons_[1]; }
    const std::shared_ptr<KZButton>& thirdBrandButton() const { return buttons_[2]; }

    // The brand records of the row (at most three read); the same list again changes nothing.
    const Value& brandList() const { return brandList_; }
    void setBrandList(const Value& brandList);
    bool isLastRow() const { return isLastRow_; }
    void setIsLastRow(bool isLastRow);

    // The lines: [0] and [1] stand right of the first and second logo, [2] to [4] run under the logos.
    const std::array<std::shared_ptr<UIView>, 5>& lines() const { return lines_; }

private:
    bool hasBrand(size_t position) const;

    std::array<std::shared_ptr<KZButton>, 3> buttons_;
    std::array<std::shared_ptr<UIView>, 5> lines_;
    Value brandList_;
    bool isLastRow_ = false;
};
