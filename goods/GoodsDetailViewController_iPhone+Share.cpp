// Sharing a goods: a link to its page of the service, with its name and a picture, to WeChat, QQ or
// Weibo.
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageCache.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StoredTencentSession.h"
#include "common/ShareContentView_iPhone.h"
#include "common/ShareMessages.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WeiboShare.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "service/BaseModel.h"

using namespace GoodsDetailHelpers;

namespace {

// The picture is fitted into this box and then packed at JPEG quality 0.3, so both constants hold
// down the number of bytes handed over with a message. Raising either one makes each WeChat or
// Weibo app message heavier.
constexpr CGSize kShareThumbnailSize{100, 100};
constexpr double kThumbnailQuality = 0.3;

NSData thumbnailOf(const std::shared_ptr<UIImage>& picture) {
    return UIImageJPEGRepresentation(KZLibraries::imageFitInSize(picture, kShareThumbnailSize), kThumbnailQuality);
}

}  // namespace

void GoodsDetailViewController_iPhone::shareButtonAction(UIControl* /*sender*/) {
    if (const auto host = shellView())
        ShareContentView_iPhone::showOver(*host, std::weak_ptr<ShareContentView_iPhoneDelegate>(sharedAs<GoodsDetailViewController_iPhone>()));
}

// The choice is kept in a field, not passed on as an argument, because share() takes no parameter
// and is also called from tencentDidLogin, where no index is at hand. It must be set before
// share() runs.
void GoodsDetailViewController_iPhone::didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) {
    shareIndex_ = index;
    shareContentView.dismiss();
    share();
}

void GoodsDetailViewController_iPhone::makeTencentAuthIfNeeded() {
    if (tencentAuth_) return;
    tencentAuth_ = StoredTencentSession::makeClient(sharedAs<GoodsDetailViewController_iPhone>());
}

// Takes the first banner picture found in the disk cache, with its own URL. With URLs a, b and c
// and only b cached, the result is b's image and b. With none cached it is the share icon and the
// last URL, c. With no URLs at all it is the icon and an empty string, which callers have to
// expect.
std::pair<std::shared_ptr<UIImage>, std::string> GoodsDetailViewController_iPhone::sharePicture() const {
    std::string lastURL;
    for (const auto& url : bannerImageUrls_) {
        if (auto image = KZImageCache::sharedImageCache()->imageFromDiskCacheForKey(url)) return {image, url};
        lastURL = url;
    }
    return {UIImage::imageNamed("share_icon"), lastURL};
}

void GoodsDetailViewController_iPhone::share() {
    if (!goodsDict_) return;
    if (shareIndex_ == ShareContentView_iPhone::QQFriends || shareIndex_ == ShareContentView_iPhone::TencentWeibo ||
        shareIndex_ == ShareContentView_iPhone::QZone)
        makeTencentAuthIfNeeded();

    const std::string title = goodsDict_["goods_name"].stringValue();
    const auto [picture, pictureURL] = sharePicture();
    // A goods_id of 42 gives the path "share?goods_id=42", which baseUrlWithPath turns into the
    // link that all the targets below use.
    const std::string link = BaseModel::baseUrlWithPath(
        NSString::stringWithFormat("share?goods_id=%ld", static_cast<long>(goodsDict_["goods_id"].longLongValue())));

    switch (shareIndex_) {
        case ShareContentView_iPhone::WechatFriends:
        case ShareContentView_iPhone::WechatFriendsCircle: {
            const bool friends = shareIndex_ == ShareContentView_iPhone::WechatFriends;
            AnalyticsClient::event(friends ? "EVENT_SHARE_GOODS_TO_WECHAT_FRIENDS" : "EVENT_SHARE_GOODS_TO_WECHAT_FRIENDS_CIRCLE");
            ShareMessages::sendWechatPage(link, title, "", thumbnailOf(picture), friends);
            break;
        }
        case ShareContentView_iPhone::QQFriends:
        case ShareContentView_iPhone::QZone: {
            const bool friends = shareIndex_ == ShareContentView_iPhone::QQFriends;
            // QQ is given the URL of the picture, where WeChat above gets the bytes of a
            // thumbnail.
            ShareMessages::sendQQNews(QQApiNewsObject::objectWithURL(link, title, "", pictureURL), friends);
            AnalyticsClient::event(friends ? "EVENT_SHARE_GOODS_TO_QQ_FRIENDS" : "EVENT_SHARE_GOODS_TO_QZONE");
            break;
        }
        case ShareContentView_iPhone::SinaWeibo: {
            const std::string status = NSString::stringWithFormat("%@\n%@", title, link);
            if (WeiboSDK::isWeiboAppInstalled()) {
                // Set before the app is called, since sinaRequestDidFinish ignores an answer that
                // comes while the flag is down.
                isSharing_ = true;
                WeiboShare::sendToApp(status, picture ? thumbnailOf(picture) : NSData());
            } else {
                // Without the Weibo app the post is kept in a field, because it may have to wait
                // for a sign-in whose answer arrives long after this call has returned.
                sinaShareInfo_ = Value::mutableDictionary({{"content", Value(status)}});
                if (!pictureURL.empty()) {
                    // The post goes out without an "image" entry when there is no URL or the URL
                    // cannot be encoded; the text alone is enough to send.
                    if (const auto encoded = KZLibraries::utf8StringEncoding(pictureURL))
                        sinaShareInfo_.setObject(Value(*encoded), "image");
                }
                // With no session the post stays in sinaShareInfo_ and the method leaves. The
                // sign-in answer then comes through sinaRequestDidFinish, which sends what was
                // kept.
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
        default: break;
    }
}

// Sends the post kept in sinaShareInfo_, so that field must be filled first. Raising
// progressShown_ marks the shared progress box as this screen's own; without it dismissProgress
// would leave the box standing.
void GoodsDetailViewController_iPhone::shareToSinaFromWBAPI() {
    progressShown_ = true;
    // Held weakly, so that a post still on its way does not keep a closed screen alive.
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    WeiboShare::post(sinaShareInfo_, [weakSelf] {
        if (const auto self = weakSelf.lock()) {
            self->dismissProgress();
        } else {
            ProgressHUD_iPhone::dismissSharedHUD();
        }
    });
    // Emptied once the post is handed over, so a later answer from Weibo finds nothing waiting and
    // does not send it twice.
    sinaShareInfo_ = Value();
}

// The notification is broadcast, so the flag tells whether this screen asked. It is lowered at
// once, which makes one request take one answer. Whether a post is still waiting is passed to
// answered(), whose result decides if it is sent now.
void GoodsDetailViewController_iPhone::sinaRequestDidFinish(const NSNotification& notification) {
    if (!isSharing_) return;
    isSharing_ = false;
    if (WeiboShare::answered(notification.userInfo, static_cast<bool>(sinaShareInfo_))) shareToSinaFromWBAPI();
}

void GoodsDetailViewController_iPhone::tencentDidLogin() {
    if (!isSharing_ || !tencentAuth_) return;
    isSharing_ = false;
    StoredTencentSession::keep(*tencentAuth_);
    share();
}

void GoodsDetailViewController_iPhone::tencentDidNotLogin(bool /*cancelled*/) {}

void GoodsDetailViewController_iPhone::tencentDidNotNetWork() {}

void GoodsDetailViewController_iPhone::didResponse(NSInteger requestSequence, const APIResponse& response) {
    ShareMessages::showQQAnswer(response, requestSequence == kRepeatShareSequence);
}
