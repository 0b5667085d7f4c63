#pragma once

#include <memory>
#include <string>

#include "goods/GoodsDetailModuleView_iPhone.h"
#include "platform/foundation/Value.h"

class KZLabel;
class UIButton;
class UIControl;
class UIImageView;
class UILabel;

// A title and a text for what lies around the goods: the points a purchase earns ("integral" row),
// the promotions of the delivery area ("limit" row, its "description"), and, under the delivery
// section of an "address" row whose "sub_type" is "serve", the store service of the area
// ("serve_message" with the shop's name, "shop_name", in red) with a tappable telephone line
// ("telephone"). A tap on the telephone goes to the first adopter of
// GoodsOtherInfolView_iPhoneDelegate up the responder chain. Made with make(); main thread only.
class GoodsOtherInfoView_iPhone : public GoodsDetailModuleView_iPhone {
public:
    ~GoodsOtherInfoView_iPhone() override;
    void initWithFrame(CGRect frame) override;

    // A mutable copy of the row, shown at once.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);

    // "limit": its promotions' height and 28; "address": 14, or for the store service its text's
    // height and 14 (14 without text), 24 more with a telephone; any other type 0.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    // The telephone line was tapped: the number, its ends trimmed and its first blank made a "-".
    void callTel(UIControl& sender);
    // Reports "callTel:phoneNumber:" with the number the sender holds; nothing else.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    void layoutSubviews() override;

    const std::shared_ptr<KZLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KZLabel>& contentLabel() const { return contentLabel_; }
    // The telephone line; none without a telephone.
    const std::shared_ptr<UIButton>& telephoneButton() const { return telephoneButton_; }
    const std::shared_ptr<UIImageView>& telephoneImageView() const { return telephoneImageView_; }
    const std::shared_ptr<UILabel>& telephoneLabel() const { return telephoneLabel_; }

private:
    bool isServeRow() const;
    void fitContentHeight();
    void addTelephoneLine();
    void removeTelephoneLine();

    Value goodsInfo_;
    std::shared_ptr<KZLabel> titleLabel_;
    std::shared_ptr<KZLabel> contentLabel_;
    std::shared_ptr<UIButton> telephoneButton_;
    std::shared_ptr<UIImageView> telephoneImageView_;
    std::shared_ptr<UILabel> telephoneLabel_;
};
