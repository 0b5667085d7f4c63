#pragma once

#include <memory>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UICollectionViewCell.h"

class KZImageView;
class UILabel;

// An item of the quick-delivery category grid: a square picture with the name centred under it.
class TavioClassificationCell_iPhone : public UICollectionViewCell {
public:
    static constexpr CGFloat kNameHeight = 20;

    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;

    // The name at `item` of the section's "row" list and the section's "imageURL" picture.
    void setSectionInfo(const Value& section, NSInteger item);

    const std::shared_ptr<KZImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }

private:
    std::shared_ptr<KZImageView> imageView_;
    std::shared_ptr<UILabel> nameLabel_;
};
