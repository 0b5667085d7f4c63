#pragma once

#include <memory>
#include <string>

#include "goods/GoodsDetailModuleView_iPhone.h"
#include "platform/foundation/Value.h"

class KZImageView;
class UIImageView;
class UILabel;

// The merchant of the goods ("shop_info" row: logo, name, address and an arrow; a tap on the row is
// the table's, which the screen answers by opening the shop) or the title over the merchant's
// recommended goods ("guess_like" row), both under a light band that parts them from the section
// above. Made with make(); main thread only.
class GoodsMerchantInfoView_iPhone : public GoodsDetailModuleView_iPhone {
public:
    static constexpr double kBandHeight = 9;

    ~GoodsMerchantInfoView_iPhone() override;
    // Only the band.
    void initWithFrame(CGRect frame) override;
    // The band and the layout of that row type.
    void initWithFrameType(CGRect frame, std::string type);

    const std::string& infoType() const { return infoType_; }
    // A mutable copy of the row; a "shop_info" row fills the logo, the name and the address.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);

    // 46 for "guess_like", 62 for any other type.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    // No control of the section sends these; they report to the first adopter of
    // GoodsMerchantInfoView_iPhoneDelegate up the responder chain.
    void shopButtonAction();
    void contactCustomerServiceAction();
    // Reports "enterShopList:" and "contactCustomerService:"; nothing else.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    const std::shared_ptr<UIView>& bandView() const { return bandView_; }
    const std::shared_ptr<KZImageView>& merchantIconView() const { return merchantIconView_; }
    const std::shared_ptr<UILabel>& merchantNameLabel() const { return merchantNameLabel_; }
    const std::shared_ptr<UILabel>& merchantAddressLabel() const { return merchantAddressLabel_; }
    const std::shared_ptr<UIImageView>& arrowImageView() const { return arrowImageView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    void addBand();

    std::string infoType_;
    Value goodsInfo_;
    std::shared_ptr<UIView> bandView_;
    std::shared_ptr<KZImageView> merchantIconView_;
    std::shared_ptr<UILabel> merchantNameLabel_;
    std::shared_ptr<UILabel> merchantAddressLabel_;
    std::shared_ptr<UIImageView> arrowImageView_;
    std::shared_ptr<UILabel> titleLabel_;
};
