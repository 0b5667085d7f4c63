/*
 * Fetches an invitation, shows its personal link as a QR code above the rules, and shares that
 * link through the chosen service. viewDidLoad starts the request, and showInvitation fills the
 * link and texts that share reads later; an empty link blocks sharing. The chosen target stays in
 * shareIndex_, so share can run again after a Tencent sign-in. isSharing_ marks a sign-in or Weibo
 * share whose answer is awaited, and the callbacks clear it before they go on. Content for a
 * direct Weibo post waits in sinaShareInfo_ until there is a session.
 */
#include "coupons/InviteViewController_iPhone.h"

#include <algorithm>
#include <cctype>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ShareContentView_iPhone.h"
#include "common/ShareMessages.h"
#include "common/StoredTencentSession.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WeiboShare.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// What the invitation asks of a QQ sign-in: the same as the login screen's.
const std::vector<std::string> kQQPermissions = {"get_info", "get_user_info", "get_simple_userinfo", "add_share",
                                                 "upload_pic"};

// Registration is a side effect of initialising this constant at start-up; nothing reads the
// value.
[[maybe_unused]] const bool registered = Class::registerClass<InviteViewController_iPhone>("InviteViewController_iPhone");

constexpr NSInteger kPageColour = 0xED482A;
constexpr NSInteger kHintColour = 0xFFCC00;
constexpr CGFloat kQRInset = 10;
constexpr CGFloat kRulesSide = 35;
constexpr CGSize kShareButtonSize{180, 35};
constexpr CGSize kThumbnailSize{100, 100};

// Without a fit the picture keeps its own size. A null picture gives empty data, so a caller can
// pass on an icon that was not found.
NSData jpegOf(const std::shared_ptr<UIImage>& picture, std::optional<CGSize> fit, double quality) {
    if (!picture) return {};
    return UIImageJPEGRepresentation(fit ? KZLibraries::imageFitInSize(picture, *fit) : picture, quality);
}

// True only for http or https with a host, so a relative path, a bare scheme or another kind of
// address is turned down.
bool isWebAddress(const std::string& address) {
    const auto url = NSURL::URLWithString(address);
    if (!url) return false;
    std::string scheme = url->scheme();
    // Schemes are case-insensitive, so "HTTPS" has to match as well. The cast to unsigned char is
    // needed because tolower is undefined for negative values other than EOF.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && !url->host().empty();
}

}  // namespace

// Ends the observation begun in viewDidLoad, since the notification centre outlives the screen.
InviteViewController_iPhone::~InviteViewController_iPhone() { NSNotificationCenter::defaultCenter().removeObserver(this); }

// The decimal user id and the suffix are joined without a separator and then encoded: 12 and "ab"
// make "12ab", which becomes "MTJhYg==".
std::string InviteViewController_iPhone::invitationKey(int64_t userId, const std::string& suffix) {
    const std::string text = std::to_string(userId) + suffix;
    return KZLibraries::base64Encoding(NSData(text.begin(), text.end()));
}

std::string InviteViewController_iPhone::invitationLink(const std::string& pageAddress, int64_t userId,
                                                        const std::string& suffix) {
    // An empty result is the sign for "no invitation": showInvitation then shows no QR code, and
    // the share methods stop.
    if (!isWebAddress(pageAddress)) return "";
    // Base64 brings "+", "/" and "=", which a query value cannot carry as they stand.
    const std::string key = KZLibraries::stringURIEncoding(invitationKey(userId, suffix)).value_or("");
    // An address that already has a query is continued with "&", any other starts one with "?".
    // isWebAddress has parsed the same address above, so there is a URL to dereference here.
    const bool hasQuery = NSURL::URLWithString(pageAddress)->query().has_value();
    return pageAddress + (hasQuery ? "&key=" : "?key=") + key;
}

void InviteViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGFloat width = view()->bounds().size.width;
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setBackgroundColor(KZLibraries::colorWithHex(kPageColour));
    // Hidden until showInvitation has filled it, so no empty code frame or idle share button shows
    // while the request runs or after it fails.
    scrollView_->setHidden(true);
    view()->addSubview(scrollView_);

    qrCodeBgImageView_ = make<UIImageView>(&UIView::initWithFrame, CGRectMake((width - kQRFrameSide) / 2, 20, kQRFrameSide, kQRFrameSide));
    qrCodeBgImageView_->setBackgroundColor(UIColor::whiteColor());
    qrCodeBgImageView_->layer()->setCornerRadius(6);
    qrCodeBgImageView_->layer()->setShadowColor(UIColor::blackColor());
    qrCodeBgImageView_->layer()->setShadowOffset(CGSizeMake(2, 2));
    qrCodeBgImageView_->layer()->setShadowOpacity(0.3);
    scrollView_->addSubview(qrCodeBgImageView_);
    // Placed in the white frame's own coordinates: 10 points in from each edge, hence a side 20
    // points shorter than the frame's.
    qrCodeImageView_ = make<UIImageView>(&UIView::initWithFrame,
                                         CGRectMake(kQRInset, kQRInset, kQRFrameSide - 2 * kQRInset, kQRFrameSide - 2 * kQRInset));
    qrCodeBgImageView_->addSubview(qrCodeImageView_);

    tipsLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(0, CGRectGetMaxY(qrCodeBgImageView_->frame()) + 10, width, 20));
    tipsLabel_->setNormalBackgroundColor(UIColor::clearColor());
    tipsLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    tipsLabel_->setTextColor(KZLibraries::colorWithHex(kHintColour));
    tipsLabel_->setTextAlignment(1);
    tipsLabel_->setUserInteractionEnabled(false);
    tipsLabel_->setText(NSLocalizedString("ScanQRCodesToInviteFriendsDownloadAPP"));
    scrollView_->addSubview(tipsLabel_);

    // This height is provisional. showInvitation measures the real text, resizes the label and
    // moves the share button along with it.
    rulesLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kRulesSide, CGRectGetMaxY(tipsLabel_->frame()) + 20,
                                                                  width - 2 * kRulesSide, kMinimumRulesHeight));
    rulesLabel_->setNormalBackgroundColor(UIColor::clearColor());
    rulesLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    rulesLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    rulesLabel_->setUserInteractionEnabled(false);
    // Wrapped at words, as its height is measured; the kit's label would cut words by characters.
    rulesLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    scrollView_->addSubview(rulesLabel_);

    shareButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    shareButton_->setFrame(CGRectMake((width - kShareButtonSize.width) / 2, CGRectGetMaxY(rulesLabel_->frame()) + 25,
                                      kShareButtonSize.width, kShareButtonSize.height));
    shareButton_->setBackgroundImage(Addition::resizeableImageNamed("traffic_bt_yellow"), UIControlStateNormal);
    shareButton_->setTitle(NSLocalizedString("ShareForInviting"), UIControlStateNormal);
    shareButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    shareButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    shareButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    // Captured weakly because the screen holds the button, and the button holds this handler; a
    // strong capture would close a cycle.
    const std::weak_ptr<InviteViewController_iPhone> weakSelf = sharedAs<InviteViewController_iPhone>();
    shareButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->shareButtonAction(sender);
    }, UIControlEventTouchUpInside);
    scrollView_->addSubview(shareButton_);
}

void InviteViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("InviteForPresents"));
    const auto self = sharedAs<InviteViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(self));
    const std::weak_ptr<InviteViewController_iPhone> weakSelf = self;
    // The null object means that posts of this name arrive from whichever sender, including
    // answers to requests made elsewhere; sinaRequestDidFinish sorts them out by isSharing_.
    NSNotificationCenter::defaultCenter().addObserver(self, sinaRequestDidFinishNotificationName, nullptr,
                                                      [weakSelf](const NSNotification& notification) {
                                                          if (const auto screen = weakSelf.lock())
                                                              screen->sinaRequestDidFinish(notification.userInfo);
                                                      });
    refreshData();
}

// Returns true even without a navigation controller, when nothing is popped.
bool InviteViewController_iPhone::backButtonAction(UIControl* /*sender*/) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    return true;
}

void InviteViewController_iPhone::refreshData() {
    const std::weak_ptr<InviteViewController_iPhone> weakSelf = sharedAs<InviteViewController_iPhone>();
    auto api = std::make_shared<ProfileApi>();
    api->inviteContent(
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // A reply that arrives can still be a refusal: with any code but 200 its message is
            // shown before the screen leaves. The failure handler below leaves without a tip of
            // its own.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                self->leaveAfterFailure();
                return;
            }
            self->showInvitation(reply);
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->leaveAfterFailure();
        });
}

void InviteViewController_iPhone::leaveAfterFailure() {
    // Without a navigation controller there is nothing to pop, so touches are not blocked either.
    if (!navigationController()) return;
    // One hold, released on its own timer whether or not the screen is still there.
    const auto application = UIApplication::sharedApplication();
    application->beginIgnoringInteractionEvents();
    const std::weak_ptr<InviteViewController_iPhone> weakSelf = sharedAs<InviteViewController_iPhone>();
    DispatchQueue::main()->after(kFailureHold, [weakSelf] {
        // The block on touches covers the whole application and each begin needs its end, so this
        // runs before the check that may return. Were it placed after, a screen already gone would
        // leave the application deaf to touches.
        UIApplication::sharedApplication()->endIgnoringInteractionEvents();
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
    });
}

void InviteViewController_iPhone::showInvitation(const Value& reply) {
    const Value title = reply["share_title"];
    // Only a string or a number counts as a title; a missing value or one of another type falls
    // back to the screen's own title.
    shareTitleString_ = title.isString() || title.isNumber() ? CouponRecord::textOf(title) : this->title();
    shareDescString_ = CouponRecord::textOf(reply["share_content"]);
    // The link is built once for each reply, and both the QR code and the share methods read it,
    // so a scanned and a shared invitation lead to the same address.
    shareUrlString_ = invitationLink(CouponRecord::textOf(reply["url"]), SessionRecord::userId(),
                                     Settings::shared().string("invitation_key_suffix"));
    // An empty link clears the picture. Otherwise the code is asked for at twice the view's width,
    // so a view 180 wide requests 360.
    qrCodeImageView_->setImage(shareUrlString_.empty()
                                   ? nullptr
                                   : QRCodeGenerator::qrImageForString(shareUrlString_, qrCodeImageView_->frame().size.width * 2));

    const std::string content = CouponRecord::textOf(reply["content"]);
    CGRect rules = rulesLabel_->frame();
    if (!content.empty()) {
        const std::string heading = NSString::stringWithFormat("%@:", NSLocalizedString("EventRules"));
        const std::string text = heading + NSString::stringWithFormat("\n%@", content);
        // The heading's font covers the text from its start through the colon; the line break and
        // the rules keep the label's font. The length comes from NSString, not from the byte
        // count, because a Chinese character takes three bytes in UTF-8 but counts as one.
        const std::vector<KZLabelFontInRange> fonts{{StyleGuide_iPhone::normalFontStyle(), NSMakeRange(0, NSString::length(heading))}};
        rulesLabel_->setOtherFontInRanges(fonts);
        rulesLabel_->setText(text);
        // Measured with the same fonts and width that the label draws with; a change to one needs
        // the other, or the last lines are cut off or a gap opens above the button.
        const CGSize needed = KZLabel::textSizeWithText(text, rulesLabel_->font(), fonts, 0, 0, 0, 0, 0, 0, rules.size.width);
        // Short rules keep the minimum height, so the button never moves above its place from
        // loadView.
        rules.size.height = std::max(needed.height, kMinimumRulesHeight);
    } else {
        rulesLabel_->setText("");
        rules.size.height = kMinimumRulesHeight;
    }
    rulesLabel_->setFrame(rules);
    // Each position depends on the one before: the button on the rules, the content height on the
    // button. Rules that end at 400 put the button at 425 to 460, and the content becomes 480
    // high.
    CGRect button = shareButton_->frame();
    button.origin.y = CGRectGetMaxY(rules) + 25;
    shareButton_->setFrame(button);
    scrollView_->setContentSize(CGSizeMake(view()->bounds().size.width, CGRectGetMaxY(button) + 20));
    scrollView_->setHidden(false);
}

void InviteViewController_iPhone::shareButtonAction(UIControl& /*sender*/) {
    if (shareUrlString_.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("FetchInviteInfoFailed"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Without a shell view there is nothing to lay the sheet on, and the tap does nothing. The
    // sheet gets the screen as a weak delegate and answers through didSelectItemWithIndex.
    if (const auto host = CouponScreens::shellView())
        ShareContentView_iPhone::showOver(*host, std::weak_ptr<ShareContentView_iPhoneDelegate>(sharedAs<InviteViewController_iPhone>()));
}

void InviteViewController_iPhone::didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) {
    // Kept in a member, not passed on, because tencentDidLogin calls share again later and has no
    // index of its own.
    shareIndex_ = index;
    shareContentView.dismiss();
    share();
}

// Runs from the sheet's choice and once more after a Tencent sign-in, so it has to work from
// members alone.
void InviteViewController_iPhone::share() {
    if (shareUrlString_.empty()) return;
    // The Tencent client is made at the first choice that needs it and then kept, so a sign-in and
    // the share that follows use the same one.
    if ((shareIndex_ == ShareContentView_iPhone::QQFriends || shareIndex_ == ShareContentView_iPhone::TencentWeibo ||
         shareIndex_ == ShareContentView_iPhone::QZone) &&
        !tencentAuth_) {
        tencentAuth_ = StoredTencentSession::makeClient(sharedAs<InviteViewController_iPhone>());
    }
    const auto icon = KZLibraries::resourceImageNamed("share_icon");
    switch (shareIndex_) {
    case ShareContentView_iPhone::WechatFriends:
    case ShareContentView_iPhone::WechatFriendsCircle: {
        const bool friends = shareIndex_ == ShareContentView_iPhone::WechatFriends;
        AnalyticsClient::event(friends ? "EVENT_SHARE_INVITE_TO_WECHAT_FRIENDS" : "EVENT_SHARE_INVITE_TO_WECHAT_FRIENDS_CIRCLE");
        // The icon is fitted to the thumbnail size and strongly compressed, as it travels inside
        // the message; the last argument tells a chat with friends from the friends' circle.
        ShareMessages::sendWechatPage(shareUrlString_, shareTitleString_, shareDescString_, jpegOf(icon, kThumbnailSize, 0.3), friends);
        break;
    }
    case ShareContentView_iPhone::QQFriends:
    case ShareContentView_iPhone::QZone: {
        if (!tencentAuth_->isSessionValid()) {
            // True means a sign-in is under way: share stops here, and tencentDidLogin starts it
            // again with the same shareIndex_. With false no answer is awaited, and the news below
            // is sent at once.
            isSharing_ = tencentAuth_->authorize(kQQPermissions, !TencentOAuth::iphoneQQInstalled());
            if (isSharing_) return;
        }
        auto news = QQApiNewsObject::objectWithURL(shareUrlString_, shareTitleString_, shareDescString_, "");
        // The preview is optional, so a missing icon only leaves it out. Unlike the thumbnails,
        // this picture keeps its own size.
        if (icon) news->setPreviewImageData(jpegOf(icon, std::nullopt, 0.5));
        const bool friends = shareIndex_ == ShareContentView_iPhone::QQFriends;
        ShareMessages::sendQQNews(news, friends);
        AnalyticsClient::event(friends ? "EVENT_SHARE_INVITE_TO_QQ_FRIENDS" : "EVENT_SHARE_INVITE_TO_QZONE");
        break;
    }
    case ShareContentView_iPhone::SinaWeibo: {
        // With the Weibo app installed the link is handed over to it; otherwise it is posted from
        // here, which needs a session. isSharing_ is set wherever an answer has to be recognised
        // later.
        if (WeiboSDK::isWeiboAppInstalled()) {
            isSharing_ = true;
            WeiboShare::sendToApp(shareUrlString_, jpegOf(icon, kThumbnailSize, 0.3));
        } else {
            // Stored before the session check, because after a sign-in sinaRequestDidFinish posts
            // whatever waits here.
            sinaShareInfo_ = Value::mutableDictionary({{"content", Value(shareUrlString_)}});
            if (!WeiboShare::hasSession()) {
                isSharing_ = true;
                WeiboShare::askToSignIn();
                return;
            }
            shareToSinaFromWBAPI();
        }
        AnalyticsClient::event("EVENT_SHARE_LINKS_TO_SINA_WEIBO");
        break;
    }
    default:
        break;
    }
}

void InviteViewController_iPhone::shareToSinaFromWBAPI() {
    WeiboShare::post(sinaShareInfo_, ProgressHUD_iPhone::dismissSharedHUD);
    // Emptied once handed over, so a later answer finds no content waiting and the same link is
    // not posted twice.
    sinaShareInfo_ = Value();
}

void InviteViewController_iPhone::sinaRequestDidFinish(const Value& result) {
    // The notification is shared, so an answer that comes while this screen awaits none is
    // ignored.
    if (!isSharing_) return;
    isSharing_ = false;
    // The second argument says whether a post is still waiting for its sign-in; only when answered
    // returns true is that post sent.
    if (WeiboShare::answered(result, static_cast<bool>(sinaShareInfo_))) shareToSinaFromWBAPI();
}

void InviteViewController_iPhone::tencentDidLogin() {
    if (!isSharing_ || !tencentAuth_) return;
    // Cleared before share runs, since share may set it again for a new sign-in. The session is
    // stored first, so it is kept whatever becomes of the share.
    isSharing_ = false;
    StoredTencentSession::keep(*tencentAuth_);
    share();
}

void InviteViewController_iPhone::didResponse(TCAPIRequest& /*request*/, const APIResponse& response) {
    // Only reports the answer; the link and the chosen target stay as they are, so the person can
    // share again.
    ShareMessages::showQQAnswer(response, response.seq() == kRepeatShareSequence);
}
