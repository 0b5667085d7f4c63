#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZLabelDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIView.h"
#include "stores/RestaurantDetailView_iPhoneDelegate.h"

class KZLabel;
class KZLinyLabel;
class RatingStarsView;
class UIButton;
class UIControl;
class UIImageView;
class UILabel;

// A restaurant's information under its queues: the name with the branch in grey, the kind, stars and
// price per person, the address, the opening hours, a button that offers the telephone numbers in an
// action sheet, and the offers. It works out the height its content needs (totalHeight); the host
// sizes it. Made with make(); main thread only.
class RestaurantDetailView_iPhone : public UIView, public KZLabelDelegate, public UIActionSheetDelegate {
public:
    void initWithFrame(CGRect frame) override;

    // Fills the view from the restaurant's detail record; the kind comes from the list.
    void contentWithInfo(const Value& info, const std::optional<std::string>& restaurantType);
    CGFloat totalHeight() const { return totalHeight_; }
    const std::vector<std::string>& telephoneList() const { return telephoneList_; }

    // The numbers in an action sheet, or the tip that there are none.
    void phoneButtonAction(UIControl& sender);
    void clickedButtonAtIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) override;
    void labelDidPressWithoutLinkInfo(KZLabel& label) override;

    std::shared_ptr<RestaurantDetailView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<RestaurantDetailView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<KZLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& styleLabel() const { return styleLabel_; }
    const std::shared_ptr<RatingStarsView>& starsView() const { return starsView_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<KZLabel>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<UILabel>& openLabel() const { return openLabel_; }
    const std::shared_ptr<UILabel>& discountLabel() const { return discountLabel_; }
    const std::shared_ptr<UIButton>& phoneButton() const { return phoneButton_; }

private:
    std::shared_ptr<KZLabel> nameLabel_;
    std::shared_ptr<UILabel> styleLabel_;
    std::shared_ptr<RatingStarsView> starsView_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<KZLinyLabel> nameLine_;
    std::shared_ptr<UIImageView> addressIcon_;
    std::shared_ptr<KZLabel> addressLabel_;
    std::shared_ptr<UIImageView> openIcon_;
    std::shared_ptr<UILabel> openLabel_;
    std::shared_ptr<KZLinyLabel> phoneLine_;
    std::shared_ptr<UIButton> phoneButton_;
    std::shared_ptr<KZLinyLabel> openLine_;
    std::shared_ptr<UIImageView> discountIcon_;
    std::shared_ptr<UILabel> discountLabel_;

    std::vector<std::string> telephoneList_;
    CGFloat totalHeight_ = 0;
    std::weak_ptr<RestaurantDetailView_iPhoneDelegate> delegate_;
};
