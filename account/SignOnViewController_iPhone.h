#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"

class KZLabel;
class UIButton;
class UIImageView;
class UILabel;

// The daily sign-on: whether the member signed on today, the button that does it, the points of the
// day, the total at the right of the bar and a notice the service may send. The status is asked once
// per opening. Made with make(); main thread only.
class SignOnViewController_iPhone : public BaseViewController_iPhone {
public:
    static constexpr double kTipSlideDuration = 0.5;

    void viewDidLoad() override;

    void refreshData();
    void signOnButtonAction(UIControl& sender);
    const std::string& totalIntegral() const { return totalIntegral_; }
    void setTotalIntegral(const std::string& total);
    void showTipView(const std::string& text);
    void dismissTipView();
    bool backButtonAction(UIControl* sender) override;

    const std::shared_ptr<UIImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<UIButton>& signOnButton() const { return signOnButton_; }
    const std::shared_ptr<UIView>& tipView() const { return tipView_; }
    const std::shared_ptr<UIView>& panel() const { return panel_; }
    const std::shared_ptr<KZLabel>& totalLabel() const { return totalLabel_; }

private:
    void showSigned(const Value& reply);

    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UILabel> messageLabel_;
    std::shared_ptr<UIButton> signOnButton_;
    std::shared_ptr<UIView> tipView_;
    std::string totalIntegral_;
    std::shared_ptr<UIView> panel_;
    std::shared_ptr<KZLabel> totalLabel_;
};
