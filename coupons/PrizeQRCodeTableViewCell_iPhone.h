#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UIButton;
class UIImageView;
class UILabel;

// A prize not yet received: its award code as a QR symbol and as text, with the hint to show it at
// the counter. Made with make(); main thread only.
class PrizeQRCodeTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kRowHeight = 240;
    static constexpr CGFloat kQRSide = 160;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const Value& prizeInfo() const { return prizeInfo_; }
    void setPrizeInfo(const Value& prizeInfo);

    const std::shared_ptr<UIImageView>& qrCodeView() const { return qrCodeView_; }
    const std::shared_ptr<UILabel>& codeLabel() const { return codeLabel_; }
    const std::shared_ptr<UIButton>& hintButton() const { return hintButton_; }

private:
    Value prizeInfo_;
    std::shared_ptr<UIImageView> qrCodeView_;
    std::shared_ptr<UILabel> codeLabel_;
    std::shared_ptr<UIButton> hintButton_;
};
