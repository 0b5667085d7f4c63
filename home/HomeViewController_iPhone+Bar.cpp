// The home screen's bar: scan, search and messages, the bar's fade while scrolling, and the search
// flow with its prompt.
#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "account/MessageApi.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/GoodsListScreen.h"
#include "common/ScanningScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/SystemVersion.h"
#include "common/UIButton+Addition.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/HomeApi.h"
#include "home/HomeViewController_iPhone.h"
#include "home/ModuleLink.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

using KZLibraries::height;
using KZLibraries::right;
using KZLibraries::width;

namespace {

constexpr CGFloat kFieldHeight = 30;
// The field's top below the bar's 44-point row.
constexpr CGFloat kFieldTop = 7;
constexpr CGFloat kRowHeight = 44;
// Bar buttons are this much larger than their image or title.
constexpr CGFloat kButtonWidening = 30;
constexpr CGFloat kButtonHeightening = 10;
constexpr CGFloat kButtonTitleSize = 8;
constexpr CGFloat kButtonTitleHeight = 10;
constexpr CGFloat kCancelTitleSize = 14;
constexpr CGFloat kSearchFieldLeft = 10;
constexpr CGFloat kFieldCornerRadius = 2;
constexpr CGFloat kBadgeContainerSide = 5;
constexpr CGFloat kBadgeSide = 10;
constexpr CGFloat kBadgeOffset = 8;
constexpr CGFloat kBadgeFontSize = 8;
constexpr CGFloat kBadgeManyFontSize = 6;
constexpr CGFloat kBadgeMinimumScale = 0.6;
// Up to this many unread messages are counted on the badge; more show as dots.
constexpr NSInteger kBadgeCountLimit = 10;
constexpr const char* kManyMessages = "\u00B7\u00B7\u00B7";

bool isSystem9OrLater() { return NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 9.0f; }

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

void enlarge(UIButton& button) {
    CGRect frame = button.frame();
    frame.size.width += kButtonWidening;
    frame.size.height += kButtonHeightening;
    button.setFrame(frame);
}

std::string withoutSlashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

// Milliseconds since 1970, as the search history writes them.
std::string millisecondsNow() { return NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000); }

bool isSignedIn() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate && delegate->checkIsLoginAndShowLogin(false);
}

std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

}  // namespace

// Making the bar's parts.

void HomeViewController_iPhone::makeSearchItems() {
    const CGFloat barH = barHeight();
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();

    searchTextField_ = make<UITextField>(&UITextField::initWithFrame,
                                         CGRectMake(0, barH - kRowHeight + kFieldTop, screenWidth(), kFieldHeight));
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setAlpha(kSearchFieldAlpha);
    searchTextField_->layer()->setCornerRadius(kFieldCornerRadius);
    searchTextField_->setPlaceholder(NSLocalizedString("SearchPlaceholder"));
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<HomeViewController_iPhone>()));
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchTextField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->searchTextDidChanged(sender);
        },
        UIControlEventEditingChanged);
    navigationBar_->addSubview(searchTextField_);

    messageCountContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kBadgeContainerSide, kBadgeContainerSide));
    messageCountContainer_->setBackgroundColor(UIColor::whiteColor());
    messageCountContainer_->setHidden(true);
    messageCountLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, -kBadgeSide / 2, kBadgeSide, kBadgeSide));
    messageCountLabel_->setBackgroundColor(messageCountContainer_->backgroundColor());
    messageCountLabel_->layer()->setCornerRadius(kBadgeSide / 2);
    messageCountLabel_->setClipsToBounds(true);
    messageCountLabel_->setFont(StyleGuide_iPhone::smallFontStyle()->fontWithSize(kBadgeFontSize));
    messageCountLabel_->setAdjustsFontSizeToFitWidth(true);
    messageCountLabel_->setMinimumScaleFactor(kBadgeMinimumScale);
    messageCountLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    messageCountLabel_->setTextAlignment(NSTextAlignment::Center);
    messageCountLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    messageCountContainer_->addSubview(messageCountLabel_);

    CGRect promptFrame = view()->bounds();
    promptFrame.origin.y = barH;
    promptFrame.size.height -= barH;
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, promptFrame);
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(sharedAs<HomeViewController_iPhone>()));
    searchPromptView_->setSupportedType(1);
    searchPromptView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

bool HomeViewController_iPhone::isFirstOfStack() const {
    const auto navigation = navigationController();
    return !navigation || navigation->viewControllers().empty() ||
           navigation->viewControllers().front().get() == static_cast<const UIViewController*>(this);
}

bool HomeViewController_iPhone::isTopOfStack() const {
    const auto navigation = navigationController();
    return navigation && navigation->topViewController().get() == static_cast<const UIViewController*>(this);
}

void HomeViewController_iPhone::loadNavigationItems() {
    for (const auto& subview : navigationBar_->subviews()) {
        if (subview != searchTextField_) subview->removeFromSuperview();
    }
    cancelButton_.reset();
    backButton_.reset();
    const CGFloat fieldCentreY = CGRectGetMidY(searchTextField_->frame());
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();

    CGFloat x = 0;
    if (!isFirstOfStack()) {
        backButton_ = Addition::buttonWithImageNamed("icon_nav_back_light", weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
        });
        if (backButton_) {
            enlarge(*backButton_);
            backButton_->setCenter(CGPointMake(width(*backButton_) / 2, fieldCentreY));
            navigationBar_->addSubview(backButton_);
            x = right(*backButton_);
        }
    }

    // An image over a small title, both centred in the enlarged button.
    auto barButton = [](const std::shared_ptr<UIButton>& button, const std::string& title) {
        if (!button) return;
        const CGFloat imageWidth = width(*button);
        enlarge(*button);
        const auto font = StyleGuide_iPhone::boldTitleFontStyle()->fontWithSize(kButtonTitleSize);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
        button->titleLabel()->setFont(font);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
        const CGFloat w = width(*button);
        const CGFloat titleWidth = sizeWithFont(title, font).width;
        button->setImageEdgeInsets(UIEdgeInsets{0, (w - imageWidth) / 2, 0, 0});
        button->setTitleEdgeInsets(
            UIEdgeInsets{height(*button) - kButtonTitleHeight, (w - std::min(w, titleWidth)) / 2 - imageWidth, 0, 0});
        button->setAdjustsImageWhenHighlighted(false);
    };
    scanButton_ = Addition::buttonWithImageNamed("icon_scan", weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->qrcodeButtonAction(sender);
    });
    barButton(scanButton_, NSLocalizedString("Scan"));
    messageButton_ = Addition::buttonWithImageNamed("icon_message", weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->messageButtonAction(sender);
    });
    barButton(messageButton_, NSLocalizedString("Message"));

    const CGFloat scanWidth = scanButton_ ? width(*scanButton_) : 0;
    const CGFloat messageWidth = messageButton_ ? width(*messageButton_) : 0;
    if (scanButton_) {
        scanButton_->setCenter(CGPointMake(x + scanWidth / 2, fieldCentreY));
        navigationBar_->addSubview(scanButton_);
    }
    CGRect field = searchTextField_->frame();
    field.origin.x = x + scanWidth;
    field.size.width = screenWidth() - field.origin.x - messageWidth;
    searchTextField_->setFrame(field);
    if (messageButton_) {
        messageButton_->setCenter(CGPointMake(CGRectGetMaxX(field) + messageWidth / 2, fieldCentreY));
        navigationBar_->addSubview(messageButton_);
        messageCountContainer_->setCenter(CGPointMake(messageWidth / 2 + kBadgeOffset, 0));
        messageButton_->addSubview(messageCountContainer_);
    }
}

void HomeViewController_iPhone::loadSearchItems() {
    for (const auto& subview : navigationBar_->subviews()) {
        if (subview != searchTextField_) subview->removeFromSuperview();
    }
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    const auto font = UIFont::fontWithName(isSystem9OrLater() ? "PingFangSC-Light" : "Helvetica-Light", kCancelTitleSize);
    cancelButton_ = Addition::buttonWithTitle(NSLocalizedString("Cancel"), font, weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->cancelButtonAction(sender);
    });
    enlarge(*cancelButton_);
    cancelButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    cancelButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);

    CGRect field = searchTextField_->frame();
    field.origin.x = kSearchFieldLeft;
    field.size.width = screenWidth() - kSearchFieldLeft - width(*cancelButton_) - kSearchFieldLeft;
    searchTextField_->setFrame(field);
    cancelButton_->setCenter(CGPointMake(CGRectGetMaxX(field) + width(*cancelButton_) / 2, CGRectGetMidY(field)));
    navigationBar_->addSubview(cancelButton_);
}

void HomeViewController_iPhone::reloadNavigationBarAlphas() {
    if (!isTopOfStack() || !tableView_) return;
    const CGFloat y = tableView_->contentOffset().y;
    const auto bar = navigationBar_;
    const auto field = searchTextField_;
    if (y < 0) {
        // Pulled down: the bar gets out of the refresh header's way.
        if (tableView_->isDecelerating()) return;
        UIView::animateWithDuration(kBarFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState, [bar, field] {
            bar->setAlpha(0);
            bar->setBackgroundColor(StyleGuide_iPhone::redTextColor()->colorWithAlphaComponent(0));
            field->setAlpha(kSearchFieldAlpha);
        }, nullptr);
    } else if (bar->alpha() == 0) {
        UIView::animateWithDuration(kBarFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
                                    [bar] { bar->setAlpha(1); }, nullptr);
    } else {
        bar->setAlpha(1);
        const CGFloat a = std::clamp<CGFloat>(y / kOpaqueBarOffset, 0, 1);
        bar->setBackgroundColor(StyleGuide_iPhone::redTextColor()->colorWithAlphaComponent(a));
        field->setAlpha(std::max<CGFloat>(a, kSearchFieldAlpha));
    }
}

bool HomeViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void HomeViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    loadNavigationItems();
}

void HomeViewController_iPhone::qrcodeButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    const auto scanner = makeScreenNamed("QRDetectViewController_iPhone");
    if (!navigation || !scanner) return;
    if (auto* scanning = dynamic_cast<ScanningScreen*>(scanner.get()))
        scanning->setDetectDelegate(std::weak_ptr<QRDetectViewController_iPhoneDelegate>(sharedAs<HomeViewController_iPhone>()));
    scanner->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(scanner, true);
}

void HomeViewController_iPhone::messageButtonAction(UIControl& /*sender*/) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    const auto navigation = navigationController();
    const auto messages = makeScreenNamed("MessageListViewController_iPhone");
    if (!navigation || !messages) return;
    messages->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(messages, true);
}

void HomeViewController_iPhone::unreadMessageQuantity() {
    if (!isSignedIn()) {
        messageCountContainer_->setHidden(true);
        messageCountLabel_->setText("");
        return;
    }
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    std::make_shared<MessageApi>()->unreadMessageQuantity(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || !isSignedIn() || reply["code"].integerValue() != 200) return;
            const auto& label = self->messageCountLabel_;
            label->setFont(StyleGuide_iPhone::smallFontStyle()->fontWithSize(kBadgeFontSize));
            const NSInteger count = reply["num"].integerValue();
            if (count <= 0) {
                // Nothing unread (a negative count included).
                self->messageCountContainer_->setHidden(true);
                label->setText("");
            } else if (count < kBadgeCountLimit) {
                self->messageCountContainer_->setHidden(false);
                label->setText(NSString::stringWithFormat("%ld", count));
            } else {
                label->setFont(UIFont::boldSystemFontOfSize(kBadgeManyFontSize));
                self->messageCountContainer_->setHidden(false);
                label->setText(kManyMessages);
            }
            self->needRefreshMessages_ = false;
        },
        [](const NSError&) {});
}

// Search.

std::string HomeViewController_iPhone::trimmedSearchText() const { return KZLibraries::trim(searchTextField_->text()); }

void HomeViewController_iPhone::handHotListsToPrompt() {
    searchPromptView_->setHotGoodsList(hotSearchDataInfo_["goodsList"]);
    searchPromptView_->setHotChannelList(hotSearchDataInfo_["channelsList"]);
    searchPromptView_->setRecommendGoodsList(hotSearchDataInfo_["recommendList"]);
}

bool HomeViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    loadSearchItems();
    searchPromptView_->refreshData();
    const std::string keyword = trimmedSearchText();
    if (keyword.empty()) handHotListsToPrompt();
    searchPromptView_->setKeyword(keyword);
    navigationBar_->setAlpha(1);
    navigationBar_->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    searchTextField_->setAlpha(1);
    auto fade = CATransition::animation();
    fade->setType(kCATransitionFade);
    fade->setDuration(kSearchPromptFadeDuration);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut));
    view()->layer()->addAnimation(fade, "");
    view()->addSubview(searchPromptView_);
    letBannersTurn();
    return true;
}

void HomeViewController_iPhone::searchTextDidChanged(UIControl& /*sender*/) {
    if (searchTextField_->markedTextRange() || !searchPromptView_->superview()) return;
    const std::string keyword = trimmedSearchText();
    if (keyword.empty()) handHotListsToPrompt();
    searchPromptView_->setKeyword(keyword);
}

bool HomeViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    handHotListsToPrompt();
    searchPromptView_->setKeyword("");
    return true;
}

bool HomeViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField != searchTextField_.get()) return false;
    // A keyword of slashes and blanks alone is no keyword.
    const std::string keyword = KZLibraries::trim(withoutSlashes(trimmedSearchText()));
    if (!keyword.empty()) {
        searchTextField_->resignFirstResponder();
        searchWithKeyword(keyword);
        AnalyticsClient::event("EVENT_SEARCH_GOODS");
    } else if (!placeholderLink_.empty()) {
        ModuleLink::openLink(placeholderLink_);
    }
    return false;
}

void HomeViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    loadNavigationItems();
    if (isSystem7OrLater()) reloadNavigationBarAlphas();
    auto fade = CATransition::animation();
    fade->setType(kCATransitionFade);
    fade->setDuration(kSearchPromptFadeDuration);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn));
    view()->layer()->addAnimation(fade, "");
    searchPromptView_->removeFromSuperview();
    letBannersTurn();
}

void HomeViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    searchWithKeyword(withoutSlashes(searchPromptView.keyword()));
    searchTextField_->resignFirstResponder();
}

void HomeViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    entry->setDate(millisecondsNow());
    SearchHistoryDao::dao()->insertSearchHistory(entry);

    const auto navigation = navigationController();
    const auto list = makeScreenNamed("GoodsListViewController_iPhone");
    if (list && navigation) {
        if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) screen->setKeyword(keyword);
        list->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(list, true);
    }
    searchTextField_->setText("");
}

void HomeViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    const CGPoint keyboardTop = view()->convertPointFromView(toRect.origin, applicationWindow());
    const auto prompt = searchPromptView_;
    const CGFloat promptHeight = std::max<CGFloat>(keyboardTop.y - prompt->frame().origin.y, 0);
    UIView::animateWithDuration(duration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
                                [prompt, promptHeight] { KZLibraries::setHeight(*prompt, promptHeight); }, nullptr);
}

void HomeViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    keyboardWillShowFromRect(toRect, toRect, duration, curve);
}

bool HomeViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer) && searchTextField_ && searchTextField_->isFirstResponder())
        return false;
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// Requests of the bar.

void HomeViewController_iPhone::refreshHotSearchData() {
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    std::make_shared<HomeApi>()->hotSearchData(
        std::nullopt,
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || reply["code"].integerValue() != 200) return;
            if (!self->hotSearchDataInfo_) self->hotSearchDataInfo_ = Value::mutableDictionary();
            self->hotSearchDataInfo_.removeAllObjects();
            const std::pair<const char*, const char*> lists[] = {
                {"goods", "goodsList"}, {"channel", "channelsList"}, {"like", "recommendList"}};
            for (const auto& [replyKey, key] : lists) {
                if (const Value list = reply[replyKey]; list.isArray()) self->hotSearchDataInfo_.setObject(list, key);
            }
            self->handHotListsToPrompt();
        },
        [](const NSError&) {});
}

void HomeViewController_iPhone::loadSearchPhaceholder() {
    const std::weak_ptr<HomeViewController_iPhone> weakSelf = sharedAs<HomeViewController_iPhone>();
    std::make_shared<HomeApi>()->searchPlaceholder(
        kSearchPlaceholderTextId,
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || reply["code"].integerValue() != 200) return;
            if (const Value text = reply["text"]; text.isString() && !text.stringValue().empty())
                self->searchTextField_->setPlaceholder(text.stringValue());
            if (const Value url = reply["url"]; url.isString()) self->placeholderLink_ = url.stringValue();
        },
        [](const NSError&) {});
}
