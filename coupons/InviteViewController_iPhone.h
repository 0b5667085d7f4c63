#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/ShareContentView_iPhoneDelegate.h"
#include "platform/clients/TCAPIRequestDelegate.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/foundation/Value.h"

class KZLabel;
class TencentOAuth;
class UIButton;
class UIImageView;
class UIScrollView;

// The invite-friends page: the member's own invitation link as a QR code a friend scans to get the
// app, the campaign's rules, and the link shared to WeChat, QQ or Weibo. Closes itself 2 seconds after
// the campaign could not be fetched. Opened by name ("InviteViewController_iPhone") with a plain init.
// Made with make(); main thread only.
class InviteViewController_iPhone : public BaseViewController_iPhone,
                                    public ShareContentView_iPhoneDelegate,
                                    public TencentSessionDelegate,
                                    public TCAPIRequestDelegate {
public:
    // The sequence number of QQ's answer that tells the link was shared already.
    static constexpr long long kRepeatShareSequence = 1003;
    static constexpr double kFailureHold = 2.0;
    static constexpr CGFloat kQRFrameSide = 140;
    static constexpr CGFloat kMinimumRulesHeight = 15;

    ~InviteViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    void refreshData();
    bool backButtonAction(UIControl* sender) override;
    void shareButtonAction(UIControl& sender);
    void didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) override;
    void share();
    // A QQ share first signs in to QQ when the stored session is missing or has run out; the share
    // goes out once the sign-in is back, and the session is kept for the next time.
    void tencentDidLogin() override;
    const std::shared_ptr<TencentOAuth>& tencentAuth() const { return tencentAuth_; }
    // QQ's answer to a request of its open interface: a success or failure tip.
    void didResponse(TCAPIRequest& request, const APIResponse& response) override;
    void shareToSinaFromWBAPI();
    void sinaRequestDidFinish(const Value& result);

    // "share page address?key=…" (or "&key=" when the address has a query already), the key being the
    // Base64 of the user id and the suffix, escaped as a query value. Empty unless the address is a
    // web address.
    static std::string invitationLink(const std::string& pageAddress, int64_t userId, const std::string& suffix);
    static std::string invitationKey(int64_t userId, const std::string& suffix);

    const std::string& shareTitleString() const { return shareTitleString_; }
    const std::string& shareDescString() const { return shareDescString_; }
    const std::string& shareUrlString() const { return shareUrlString_; }
    bool isSharing() const { return isSharing_; }
    const Value& sinaShareInfo() const { return sinaShareInfo_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIImageView>& qrCodeBgImageView() const { return qrCodeBgImageView_; }
    const std::shared_ptr<UIImageView>& qrCodeImageView() const { return qrCodeImageView_; }
    const std::shared_ptr<KZLabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<KZLabel>& rulesLabel() const { return rulesLabel_; }
    const std::shared_ptr<UIButton>& shareButton() const { return shareButton_; }

private:
    void showInvitation(const Value& reply);
    void leaveAfterFailure();

    std::string shareTitleString_;
    std::string shareDescString_;
    std::string shareUrlString_;
    NSInteger shareIndex_ = 0;
    bool isSharing_ = false;
    std::shared_ptr<TencentOAuth> tencentAuth_;
    Value sinaShareInfo_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIImageView> qrCodeBgImageView_;
    std::shared_ptr<UIImageView> qrCodeImageView_;
    std::shared_ptr<KZLabel> tipsLabel_;
    std::shared_ptr<KZLabel> rulesLabel_;
    std::shared_ptr<UIButton> shareButton_;
};
