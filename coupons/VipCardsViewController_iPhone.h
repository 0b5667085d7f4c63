#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"

class KZLabel;
class KZRequestOperation;
class UIButton;
class UIImageView;
class UILabel;
class UIScrollView;

// The signed-in member's membership card: the card picture of its grade with the number strip and
// the QR button, points, validity and balance, the last consumption and the card rules. The right bar
// button binds a physical card or unbinds the bound one; the first time binding is offered a guide
// over the window points at it. Reloads each time it comes on screen. Opened by name
// ("VipCardsViewController_iPhone") with a plain init. Made with make(); main thread only.
class VipCardsViewController_iPhone : public BaseViewController_iPhone {
public:
    static constexpr NSInteger kGuideTag = 8999;
    static constexpr CGFloat kStripHeight = 40;
    static constexpr NSInteger kUnbindAlertTag = 91;

    ~VipCardsViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Cancels a card request under way and asks again.
    void refreshData();
    // The bind or unbind item from the record; the bind guide the first time binding is offered.
    void checkCardStatus();

    bool backButtonAction(UIControl* sender) override;
    void bindingButtonAction(UIControl& sender);
    void unbindingButtonAction(UIControl& sender);
    void qrcodeButtonAction(UIControl& sender);
    void dismissGuideView(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    // The card picture's name for a record and a screen height ("_750h" at exactly 667 points).
    static std::string cardImageName(const Value& record, CGFloat screenHeight);
    // A bound card: "card_isbind" 2, or without it a "card_level" above 1.
    static bool isBound(const Value& record);
    // Rounded to cents, grouped in thousands, without trailing zero decimals ("1,234.5", "12").
    static std::string moneyText(const Value& amount);
    // Rounded to cents without trailing zero decimals ("120").
    static std::string scoreText(const Value& score);

    const Value& vipCardInfo() const { return vipCardInfo_; }
    const std::string& cardImageNameShown() const { return cardImageNameShown_; }
    const std::shared_ptr<UIImageView>& cardBgView() const { return cardBgView_; }
    const std::shared_ptr<UIView>& cardNoBgView() const { return cardNoBgView_; }
    const std::shared_ptr<KZLabel>& cardNoLabel() const { return cardNoLabel_; }
    const std::shared_ptr<UIButton>& qrcodeButton() const { return qrcodeButton_; }
    const std::shared_ptr<UILabel>& totalIntegralLabel() const { return totalIntegralLabel_; }
    const std::shared_ptr<UILabel>& validityLabel() const { return validityLabel_; }
    const std::shared_ptr<UILabel>& balanceLabel() const { return balanceLabel_; }
    const std::shared_ptr<UILabel>& amountLabel() const { return amountLabel_; }
    const std::shared_ptr<UILabel>& integralLabel() const { return integralLabel_; }
    const std::shared_ptr<UILabel>& storeNameLabel() const { return storeNameLabel_; }
    const std::shared_ptr<UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

private:
    void showRecord();
    void unbindingVipCard();
    void showGuideToBindVipCardView();
    CGFloat addSection(CGFloat top, const std::string& headingKey,
                       const std::vector<std::pair<std::string, std::string>>& rows,
                       std::vector<std::shared_ptr<UILabel>*> values);

    Value vipCardInfo_ = Value::mutableDictionary();
    std::shared_ptr<KZRequestOperation> requestOperation_;
    std::string cardImageNameShown_;
    std::shared_ptr<UIImageView> cardBgView_;
    std::shared_ptr<UIView> cardNoBgView_;
    std::shared_ptr<KZLabel> cardNoLabel_;
    std::shared_ptr<UIButton> qrcodeButton_;
    std::shared_ptr<UILabel> totalIntegralLabel_;
    std::shared_ptr<UILabel> validityLabel_;
    std::shared_ptr<UILabel> balanceLabel_;
    std::shared_ptr<UILabel> amountLabel_;
    std::shared_ptr<UILabel> integralLabel_;
    std::shared_ptr<UILabel> storeNameLabel_;
    std::shared_ptr<UILabel> dateLabel_;
    std::shared_ptr<UIScrollView> scrollView_;
};
