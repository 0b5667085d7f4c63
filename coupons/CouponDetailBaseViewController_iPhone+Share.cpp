// Sharing a coupon the member does not own yet: a link to its share page with its title, the sharing
// words and its picture, to WeChat, QQ or Weibo.
#include <cctype>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StoredTencentSession.h"
#include "common/ShareContentView_iPhone.h"
#include "common/ShareMessages.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WeiboShare.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "service/BaseModel.h"
#include "platform/foundation/NSBundle.h"

namespace {

// WeChat and the Weibo application get the small picture, QQ the larger and less compressed one.
constexpr CGSize kThumbnailSize{100, 100};
constexpr double kThumbnailQuality = 0.3;
constexpr CGSize kPreviewSize{300, 300};
constexpr double kPreviewQuality = 0.5;

// No picture gives empty data, so the WeChat and Weibo branches of sendShare() can pass
// sharingCouponImage_ on without testing it.
NSData jpegOf(const std::shared_ptr<UIImage>& picture, CGSize size, double quality) {
    if (!picture) return {};
    return UIImageJPEGRepresentation(KZLibraries::imageFitInSize(picture, size), quality);
}

bool isWebScheme(const NSURL& url) {
    std::string scheme = url.scheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && !url.host().empty();
}

}  // namespace

// The link is built even when the id cannot be escaped; cp_id is then empty. Id 12 of a store
// gives "plumora/cp_share?cp_id=12&coupon_source=offline" under the service's base address.
std::string CouponDetailBaseViewController_iPhone::shareLink() const {
    // The id may come from a link of another application: it stays one query value.
    const std::string couponId = KZLibraries::stringURIEncoding(couponId_).value_or(std::string());
    return BaseModel::baseUrlWithPath(
        NSString::stringWithFormat("plumora/cp_share?cp_id=%@&coupon_source=%@", couponId, couponSource()));
}

// The address as the reply holds it, not escaped: share() and the Weibo post each escape it
// themselves.
std::string CouponDetailBaseViewController_iPhone::sharePictureAddress() const {
    return CouponRecord::textOf(couponInfo_["cp_img"]);
}

// Only opens the panel. The choice comes back through didSelectItemWithIndex(), the panel holding
// this screen weakly as its delegate.
void CouponDetailBaseViewController_iPhone::shareButtonAction(UIControl& /*sender*/) {
    // Over the whole tab shell; without one, over the window.
    if (const auto host = CouponScreens::shellView())
        ShareContentView_iPhone::showOver(*host, std::weak_ptr<ShareContentView_iPhoneDelegate>(sharedAs<CouponDetailBaseViewController_iPhone>()));
}

// The choice is kept in a field because sendShare() may run much later, when the picture has come.
void CouponDetailBaseViewController_iPhone::didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) {
    shareIndex_ = index;
    shareContentView.dismiss();
    share();
}

// One client serves all later shares of this screen; a second call changes nothing.
void CouponDetailBaseViewController_iPhone::makeTencentAuthIfNeeded() {
    if (tencentAuth_) return;
    tencentAuth_ = StoredTencentSession::makeClient(sharedAs<CouponDetailBaseViewController_iPhone>());
}

// Either sends at once or fetches the picture on a global queue and sends from the main queue
// afterwards. Without a loaded coupon there is nothing to link to, and the choice is dropped.
void CouponDetailBaseViewController_iPhone::share() {
    if (!couponInfo_) return;
    // Done ahead of the returns below, so a QQ choice made during a fetch has its client when that
    // fetch sends it.
    if (shareIndex_ == ShareContentView_iPhone::QQFriends || shareIndex_ == ShareContentView_iPhone::TencentWeibo ||
        shareIndex_ == ShareContentView_iPhone::QZone)
        makeTencentAuthIfNeeded();
    // A share chosen while the picture is on its way goes out with it.
    if (sharePictureFetching_) return;
    // The picture once fetched is kept; one that could not be fetched is asked for again.
    if (sharingCouponImage_) {
        sendShare();
        return;
    }
    // Only a web address is fetched (never a file of the phone), without the service's headers, and
    // its bytes become a picture only within the decoder's size limit.
    const auto escaped = KZLibraries::utf8StringEncoding(sharePictureAddress());
    // An empty address, one that cannot be escaped and one that does not parse all end without a
    // URL, and the share goes out without a picture.
    const auto url = escaped && !escaped->empty() ? NSURL::URLWithString(*escaped) : std::nullopt;
    if (!url || !isWebScheme(*url)) {
        sendShare();
        return;
    }
    // Set before the work is queued and cleared on the main queue, so one fetch at most runs for
    // this screen.
    sharePictureFetching_ = true;
    // The request blocks its queue until the answer or the timeout, and the screen may be closed
    // by then; a weak reference lets it go.
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = sharedAs<CouponDetailBaseViewController_iPhone>();
    DispatchQueue::global()->async([weakSelf, url = *url] {
        const auto data = NSURLConnection::sendSynchronousRequest(
            NSURLRequest(url, NSURLRequestUseProtocolCachePolicy, kSharePictureTimeout), nullptr, nullptr);
        auto picture = data && !data->empty() ? UIImage::imageWithData(*data) : nullptr;
        // The fields and the sharing calls belong to the main queue. A failed fetch arrives here
        // as a null picture and still leads to a share.
        DispatchQueue::main()->async([weakSelf, picture = std::move(picture)] {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->sharePictureFetching_ = false;
            self->sharingCouponImage_ = picture;
            // Sends to the choice held now: WeChat picked first and QQ picked during the fetch
            // make one share, to QQ.
            self->sendShare();
        });
    });
}

void CouponDetailBaseViewController_iPhone::sendShare() {
    const std::string title = CouponRecord::textOf(couponInfo_["cp_title"]);
    const std::string description = NSLocalizedString("CouponShareWords");
    const std::string link = shareLink();
    const auto& picture = sharingCouponImage_;

    switch (shareIndex_) {
    case ShareContentView_iPhone::WechatFriends:
    case ShareContentView_iPhone::WechatFriendsCircle: {
        const bool friends = shareIndex_ == ShareContentView_iPhone::WechatFriends;
        AnalyticsClient::event(friends ? "EVENT_SHARE_COUPONS_TO_WECHAT_FRIENDS" : "EVENT_SHARE_COUPONS_TO_WECHAT_FRIENDS_CIRCLE");
        ShareMessages::sendWechatPage(link, title, description, jpegOf(picture, kThumbnailSize, kThumbnailQuality), friends);
        break;
    }
    case ShareContentView_iPhone::QQFriends:
    case ShareContentView_iPhone::QZone: {
        auto news = QQApiNewsObject::objectWithURL(link, title, description, sharePictureAddress());
        // The news object already carries the picture's address; the data is added only when a
        // picture was really decoded.
        if (picture) news->setPreviewImageData(jpegOf(picture, kPreviewSize, kPreviewQuality));
        const bool friends = shareIndex_ == ShareContentView_iPhone::QQFriends;
        ShareMessages::sendQQNews(news, friends);
        AnalyticsClient::event(friends ? "EVENT_SHARE_COUPONS_TO_QQ_FRIENDS" : "EVENT_SHARE_COUPONS_TO_QZONE");
        break;
    }
    case ShareContentView_iPhone::SinaWeibo: {
        const std::string text = NSString::stringWithFormat("%@\n%@%@", title, description, link);
        if (WeiboSDK::isWeiboAppInstalled()) {
            // The answer comes as a notification that each open coupon screen observes. The flag
            // lets the screen that started the share take it and the others pass it by.
            isSharing_ = true;
            WeiboShare::sendToApp(text, jpegOf(picture, kThumbnailSize, kThumbnailQuality));
        } else {
            // Kept in a field, not a local, because the post may have to wait for a sign-in.
            sinaShareInfo_ = Value::mutableDictionary({{"content", Value(text)}});
            if (const std::string address = sharePictureAddress(); !address.empty()) {
                if (const auto escaped = KZLibraries::utf8StringEncoding(address)) sinaShareInfo_.setObject(Value(*escaped), "image");
            }
            if (!WeiboShare::hasSession()) {
                // The post stays in sinaShareInfo_, and sinaRequestDidFinish() sends it once the
                // sign-in is answered.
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

// The field is emptied after the post is handed over, so a later answer does not find it still
// waiting.
void CouponDetailBaseViewController_iPhone::shareToSinaFromWBAPI() {
    WeiboShare::post(sinaShareInfo_, ProgressHUD_iPhone::dismissSharedHUD);
    sinaShareInfo_ = Value();
}

// Clearing the flag first makes each started share take one answer. WeiboShare::answered() is told
// whether a post is waiting and decides whether it is to be sent now.
void CouponDetailBaseViewController_iPhone::sinaRequestDidFinish(const Value& result) {
    if (!isSharing_) return;
    isSharing_ = false;
    if (WeiboShare::answered(result, static_cast<bool>(sinaShareInfo_))) shareToSinaFromWBAPI();
}
