#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/graphics/CGGeometry.h"

class CAShapeLayer;
class KZButton;
class UILabel;

// The real-name screen's row of the two ID-card photo buttons, front and back, under a line of tips.
// A side still to be supplied shows a dashed frame and an "add" picture; a supplied one a filled
// button saying so. The screen adds the buttons' actions. Made with make(); main thread only.
class IdCardPhotoTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kTipsHeight = 35;
    static constexpr CGFloat kMargin = 15;
    static constexpr CGFloat kButtonHeight = 104;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const std::shared_ptr<KZButton>& frontPhotoButton() const { return frontPhotoButton_; }
    const std::shared_ptr<KZButton>& backPhotoButton() const { return backPhotoButton_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<CAShapeLayer>& frontBorderLayer() const { return frontBorderLayer_; }
    const std::shared_ptr<CAShapeLayer>& backBorderLayer() const { return backBorderLayer_; }

    bool frontPhotoUploaded() const { return frontPhotoUploaded_; }
    void setFrontPhotoUploaded(bool uploaded);
    bool backPhotoUploaded() const { return backPhotoUploaded_; }
    void setBackPhotoUploaded(bool uploaded);

private:
    std::shared_ptr<KZButton> photoButton(const std::string& titleKey, std::shared_ptr<CAShapeLayer>& border);
    // One side's look; the title key names the side while it is still to be supplied.
    static void applyLook(KZButton& button, CAShapeLayer& border, bool uploaded, const std::string& titleKey);

    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<KZButton> frontPhotoButton_;
    std::shared_ptr<KZButton> backPhotoButton_;
    std::shared_ptr<CAShapeLayer> frontBorderLayer_;
    std::shared_ptr<CAShapeLayer> backBorderLayer_;
    bool frontPhotoUploaded_ = false;
    bool backPhotoUploaded_ = false;
};
