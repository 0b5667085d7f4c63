#pragma once

#include <memory>
#include <optional>
#include <string>

#include "goods/GoodsDetailModuleView_iPhone.h"
#include "platform/foundation/Value.h"

class KZLabel;
class UIButton;
class UIControl;
class UIImageView;

// The delivery row ("address") of the goods detail table: a title, the delivery text that the screen
// composes with its keywords in red, the whole text tappable to choose another delivery area, and,
// when the server sends delivery ways, a summary line with a question mark that opens the panel of
// those ways over the tab bar shell. The row's keys: "delivery_message", "redKeyWord" (texts to
// show in red), "free_flag" (the summary line is shown), "appMsgsTitle" (its text) and "appMsgs"
// (the ways). The tap on the text goes to the first adopter of GoodsDeliveryInfoView_iPhoneDelegate
// up the responder chain. Made with make(); main thread only.
class GoodsDeliveryInfoView_iPhone : public GoodsDetailModuleView_iPhone {
public:
    static constexpr double kTitleTop = 14;
    static constexpr double kSummaryLineHeight = 18;
    static constexpr double kSummaryRowHeight = 22;

    ~GoodsDeliveryInfoView_iPhone() override;
    void initWithFrame(CGRect frame) override;

    // A mutable copy of the row; an "address" row names the title, and one with "free_flag" adds the
    // summary line.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);
    // Shows the delivery text with the row's keywords, and the out-of-stock word, in red; the label
    // and the tap area take the text's height. No text changes nothing.
    void modifyButtonTitle(const std::optional<std::string>& title);

    // The section's height for the text (else the row's "delivery_message"): the text's height in
    // the label's width, 14 above and below, and 22 more for a summary line.
    static double addressButtonHeightWithTitle(const std::optional<std::string>& title, const Value& goodsInfo,
                                               const std::string& type);
    // An "address" row's height with its own delivery text; 0 for any other type.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    // The summary line under the delivery text, from the row's "appMsgsTitle", placed right of the
    // label given.
    void freeFlagLayoutWithLabel(const std::shared_ptr<KZLabel>& label, const std::string& type);
    void deliveryButtonAction(UIControl& sender);
    // Opens the panel of the row's delivery ways over the tab bar shell.
    void tipButtonAction(UIControl& sender);

    // Reports "goodsDeliveryContent:button:" with the button the sender is; nothing else.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    void layoutSubviews() override;

    const std::shared_ptr<KZLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KZLabel>& deliveryLabel() const { return deliveryLabel_; }
    const std::shared_ptr<UIButton>& deliveryButton() const { return deliveryButton_; }
    const std::shared_ptr<UIImageView>& arrowImageView() const { return arrowImageView_; }
    // The summary line and its parts; none before a row with "free_flag" (the picture and the tap
    // area only with "appMsgsTitle").
    const std::shared_ptr<KZLabel>& summaryLabel() const { return summaryLabel_; }
    const std::shared_ptr<UIImageView>& questionImageView() const { return questionImageView_; }
    const std::shared_ptr<UIButton>& tipButton() const { return tipButton_; }

private:
    void removeSummaryLine();

    Value goodsInfo_;
    std::shared_ptr<KZLabel> titleLabel_;
    std::shared_ptr<KZLabel> deliveryLabel_;
    std::shared_ptr<UIButton> deliveryButton_;
    std::shared_ptr<UIImageView> arrowImageView_;
    std::shared_ptr<KZLabel> summaryLabel_;
    std::shared_ptr<UIImageView> questionImageView_;
    std::shared_ptr<UIButton> tipButton_;
};
