#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class KZImageView;
class KZLabel;
class UILabel;
class UIView;

// One message of the message box: the coupon icon with a red dot while unread, the title, when it was
// sent and the text. Made with make(); main thread only.
class MessageListTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kIconSide = 50;
    static constexpr CGFloat kIconLeft = 16;
    static constexpr CGFloat kDotSide = 8;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const Value& messageInfo() const { return messageInfo_; }
    // A record equal to the shown one changes nothing; "have_read" other than 0 or 1 keeps the dot as
    // it was.
    void setMessageInfo(const Value& messageInfo);

    // "yyyy-MM-dd HH:mm:ss" as "Today HH:mm", "Yesterday HH:mm" or "yyyy.MM.dd HH:mm"; empty when it
    // is no such date.
    static std::string timeText(const std::string& createDate, NSDate now);

    const std::shared_ptr<KZImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UIView>& redDotView() const { return redDotView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<KZLabel>& contentLabel() const { return contentLabel_; }

private:
    Value messageInfo_;
    std::shared_ptr<KZImageView> iconView_;
    std::shared_ptr<UIView> redDotView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<KZLabel> contentLabel_;
};
