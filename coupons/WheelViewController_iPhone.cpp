#include "coupons/WheelViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"
#include "account/LoginFormControls.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/MyPrizesViewController_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "coupons/WheelApi.h"
#include "coupons/WheelRulesViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransform3D.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/foundation/NSBundle.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<WheelViewController_iPhone>("WheelViewController_iPhone");

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kYellow = 0xFFE13A;
constexpr uint32_t kOrange = 0xFFBF26;
constexpr uint32_t kRose = 0xBE2053;

double radians(double degrees) { return degrees * kPi / 180.0; }

double screenHeight() { return UIScreen::mainScreen()->bounds().size.height; }

// The art is drawn for 568 to 667 point screens: smaller on the 480 one, larger above 667.
double artScale() {
    const double height = screenHeight();
    if (height <= 480) return 0.8;
    if (height > 667) return 1.2;
    return 1;
}

std::shared_ptr<UIImageView> pictureView(const std::string& name) {
    return make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed(name));
}

// The picture's natural size scaled about its centre.
void scaleAboutCentre(UIView& view, CGPoint centre, double scale) {
    CGRect frame = view.frame();
    frame.size.width *= scale;
    frame.size.height *= scale;
    view.setFrame(frame);
    view.setCenter(centre);
}

// The bar's picture buttons are 6 points wider than their pictures.
std::shared_ptr<UIBarButtonItem> widened(std::shared_ptr<UIBarButtonItem> item) {
    if (item && item->customView()) {
        CGRect frame = item->customView()->frame();
        frame.size.width += 6;
        item->customView()->setFrame(frame);
    }
    return item;
}

int64_t randomJitterSource() {
    static std::mt19937 generator{std::random_device{}()};
    return generator();
}

}  // namespace

WheelViewController_iPhone::~WheelViewController_iPhone() { stopTimers(); }

void WheelViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<WheelViewController_iPhone>();
    const CGRect bounds = view()->bounds();
    const double s = artScale();
    const bool shortScreen = screenHeight() <= 568;

    backgroundView_ = pictureView("image_lotterydraw_bg");
    backgroundView_->setFrame(bounds);
    backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(backgroundView_);

    auto logo = pictureView("image_lotterydraw_logo");
    CGRect logoFrame = logo->frame();
    logoFrame.origin = CGPointMake(10, 10);
    logo->setFrame(logoFrame);
    scaleAboutCentre(*logo, logo->center(), s);
    view()->addSubview(logo);

    auto heading = pictureView("image_lotterydraw_text");
    heading->setCenter(CGPointMake(bounds.size.width / 2, CGRectGetMaxY(logo->frame()) + heading->frame().size.height / 2));
    scaleAboutCentre(*heading, heading->center(), s);
    view()->addSubview(heading);

    timesLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                CGRectMake(0, CGRectGetMaxY(heading->frame()) + (shortScreen ? 0 : 10), bounds.size.width, 20));
    timesLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    timesLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    timesLabel_->setTextAlignment(NSTextAlignment::Center);
    timesLabel_->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(timesLabel_);

    wheelBgView_ = pictureView("image_lotterydraw_01");
    const CGSize frameSize = wheelBgView_->frame().size;
    const double frameTop = CGRectGetMaxY(timesLabel_->frame()) + (shortScreen ? -20 : 10);
    const CGPoint wheelCentre = CGPointMake(bounds.size.width / 2, frameTop + frameSize.height * s / 2);
    auto stand = pictureView("image_lotterydraw_down");
    stand->setCenter(CGPointMake(wheelCentre.x, wheelCentre.y + frameSize.height / 2));
    scaleAboutCentre(*stand, stand->center(), s);
    view()->addSubview(stand);
    scaleAboutCentre(*wheelBgView_, wheelCentre, s);
    view()->addSubview(wheelBgView_);

    flashView_ = pictureView("image_lotterydraw_02");
    scaleAboutCentre(*flashView_, wheelCentre, s);
    view()->addSubview(flashView_);

    const CGFloat side = std::ceil(wheelBgView_->frame().size.width - 140 * s);
    wheelContainer_ = make<KZView>(&UIView::initWithFrame, CGRectMake(0, 0, side, side));
    wheelContainer_->setCenter(wheelCentre);
    wheelContainer_->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(wheelContainer_);
    wheelView_ = make<UIImageView>(&UIView::initWithFrame, CGRectMake(0, 0, side, side));
    wheelContainer_->addSubview(wheelView_);

    const auto startPicture = UIImage::imageNamed("image_lotterydraw_03");
    switchButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    switchButton_->setImage(startPicture, UIControlStateNormal);
    switchButton_->setImage(startPicture, UIControlStateHighlighted);
    switchButton_->setAdjustsImageWhenHighlighted(false);
    const CGSize startSize = startPicture ? startPicture->size() : CGSizeMake(80, 100);
    switchButton_->setFrame(CGRectMake(0, 0, startSize.width, startSize.height));
    scaleAboutCentre(*switchButton_, wheelCentre, s);
    switchButton_->addTarget(self, LoginFormControls::action(self, &WheelViewController_iPhone::switchButtonAction),
                             UIControlEventTouchUpInside);
    view()->addSubview(switchButton_);

    auto cover = pictureView("image_lotterydraw_up");
    scaleAboutCentre(*cover, wheelCentre, s);
    cover->setUserInteractionEnabled(false);
    view()->addSubview(cover);

    const double bottomMargin = shortScreen ? 10 : 25;
    const auto rulesPicture = UIImage::imageNamed("image_lotterydraw_04");
    const CGSize rulesSize = rulesPicture ? rulesPicture->size() : CGSizeMake(90, 30);
    rulesButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    rulesButton_->setFrame(CGRectMake(15, bounds.size.height - bottomMargin - rulesSize.height, rulesSize.width, rulesSize.height));
    rulesButton_->setBackgroundImage(rulesPicture, UIControlStateNormal);
    rulesButton_->setTitle(NSLocalizedString("ActivityRules"), UIControlStateNormal);
    rulesButton_->setTitleColor(UIColor::colorWithHex(kYellow), UIControlStateNormal);
    rulesButton_->setTitleColor(UIColor::colorWithHex(0x9A8822), UIControlStateHighlighted);
    rulesButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    rulesButton_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    rulesButton_->addTarget(self, LoginFormControls::action(self, &WheelViewController_iPhone::rulesButtonAction),
                            UIControlEventTouchUpInside);
    view()->addSubview(rulesButton_);

    const double recordLeft = CGRectGetMaxX(rulesButton_->frame()) + 10;
    recordLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                 CGRectMake(recordLeft, CGRectGetMaxY(rulesButton_->frame()) - 30,
                                            bounds.size.width - recordLeft - 15, 30));
    recordLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    recordLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    recordLabel_->setTextAlignment(NSTextAlignment::Right);
    recordLabel_->setBackgroundColor(UIColor::clearColor());
    recordLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(recordLabel_);
}

void WheelViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("LuckWheel"));
    const auto self = sharedAs<WheelViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return;
    if (auto prizes = widened(Addition::barButtonItemWithImageNamed(
            "icon_myprize", self, LoginFormControls::action(self, &WheelViewController_iPhone::myPrizesButtonAction)))) {
        navigationItem()->setRightBarButtonItem(prizes);
    }
    refreshData();
}

bool WheelViewController_iPhone::isInNavigationStack() const {
    const auto navigation = navigationController();
    if (!navigation) return false;
    const auto stack = navigation->viewControllers();
    return std::any_of(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; });
}

void WheelViewController_iPhone::didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
    BaseViewController_iPhone::didMoveToParentViewController(parent);
    // Popped, by its own back action or by an opener popping past it: nothing of it keeps running.
    if (!parent) {
        stopTimers();
        resultBlock_.endAll();
    }
}

void WheelViewController_iPhone::refreshData() {
    const std::weak_ptr<WheelViewController_iPhone> weakSelf = sharedAs<WheelViewController_iPhone>();
    CLLocationCoordinate2D position{};
    if (const auto delegate = AppDelegate::sharedAppDelegate()) position = delegate->currentCoordinate();
    auto api = std::make_shared<WheelApi>();
    requests_.add(api->wheelInfo(
        SessionRecord::userId(), SessionRecord::accessToken(), wheelId_, storeCode_, position.longitude, position.latitude,
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                self->switchButton_->setEnabled(false);
                return;
            }
            if (!self->isInNavigationStack()) return;
            self->wheelId_ = reply["lottery_id"].longLongValue();
            self->leftTimes_ = reply["lefttimes"].longLongValue();
            self->refreshTimesLabel();
            self->canShare_ = reply["share"].boolValue();
            self->setRightItems();
            self->activityRules_ = CouponRecord::textOf(reply["rule"]);
            if (reply["winlist"].isArray()) {
                self->winnerList_ = reply["winlist"];
                const auto count = self->winnerList_.count();
                if (count > 0) {
                    std::string text = CouponRecord::textOf(self->winnerList_[0]);
                    if (count > 1) text += "\n" + CouponRecord::textOf(self->winnerList_[1]);
                    self->recordLabel_->setText(text);
                    self->recordLabel_->setTag(0);
                }
            }
            if (reply["awards"].isArray()) {
                self->prizesList_ = reply["awards"];
                if (self->prizesList_.count() > 2) {
                    self->createWheel();
                    if (!self->flashTimer_) {
                        self->flashTimer_ = NSTimer::scheduledTimerWithTimeInterval(
                            kFlashInterval, true, [weakSelf](NSTimer& timer) {
                                if (const auto screen = weakSelf.lock()) {
                                    screen->flashTimerTick();
                                } else {
                                    timer.invalidate();
                                }
                            });
                    }
                }
            }
            self->switchButton_->setEnabled(true);
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->switchButton_->setEnabled(false);
        }));
}

void WheelViewController_iPhone::refreshTimesLabel() {
    const std::string count = NSString::stringWithFormat("%lld", static_cast<long long>(leftTimes_));
    const std::string text = NSString::stringWithFormat(NSLocalizedString("WheelLeftTimes"), static_cast<long>(leftTimes_));
    timesLabel_->setOtherFontInRanges({});
    timesLabel_->setOtherTextColorInRanges({});
    timesLabel_->setText(text);
    const std::u16string units = NSString::utf16(text);
    const auto at = units.find(NSString::utf16(count));
    if (at == std::u16string::npos) return;
    const NSRange range{static_cast<NSUInteger>(at), NSString::utf16(count).size()};
    timesLabel_->setOtherFontInRanges({KZLabelFontInRange{StyleGuide_iPhone::normalFontStyle(), range}});
    timesLabel_->setOtherTextColorInRanges({KZLabelColorInRange{UIColor::colorWithHex(kYellow), range}});
}

void WheelViewController_iPhone::setRightItems() {
    const auto self = sharedAs<WheelViewController_iPhone>();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (auto prizes = widened(Addition::barButtonItemWithImageNamed(
            "icon_myprize", self, LoginFormControls::action(self, &WheelViewController_iPhone::myPrizesButtonAction)))) {
        items.push_back(prizes);
    }
    if (canShare_) {
        if (auto share = widened(Addition::barButtonItemWithImageNamed(
                "icon_nav_share", self, LoginFormControls::action(self, &WheelViewController_iPhone::shareButtonAction)))) {
            items.push_back(share);
        }
    }
    navigationItem()->setRightBarButtonItems(items, false);
}

std::string WheelViewController_iPhone::verticalTitle(const std::string& title) {
    // Whole characters: a UTF-8 lead byte starts one, continuation bytes (10xxxxxx) never do.
    std::vector<std::string> characters;
    for (unsigned char byte : title) {
        if ((byte & 0xC0) != 0x80 || characters.empty()) characters.emplace_back();
        characters.back().push_back(static_cast<char>(byte));
    }
    std::string laid;
    for (size_t k = 0; k < characters.size(); ++k) {
        if (k >= 1 && (characters.size() < 4 || k % 2 == 0)) laid += "\n";
        laid += characters[k];
    }
    return laid;
}

std::shared_ptr<UIImage> WheelViewController_iPhone::createSectorWithTitle(const std::string& title, CGFloat radius,
                                                                         CGFloat radian,
                                                                         const std::shared_ptr<UIColor>& textColor,
                                                                         const std::shared_ptr<UIColor>& backgroundColor) {
    const double half = radian / 2;
    const double width = 2 * radius * std::sin(half);
    const double f = radius - radius * std::cos(half);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, radius), false, UIScreen::mainScreen()->scale());
    const auto context = UIGraphicsGetCurrentContext();
    auto wedge = UIBezierPath::bezierPath();
    wedge->moveToPoint(CGPointMake(0, f));
    wedge->addLineToPoint(CGPointMake(0, 0));
    wedge->addLineToPoint(CGPointMake(width, 0));
    wedge->addLineToPoint(CGPointMake(width, f));
    wedge->addLineToPoint(CGPointMake(width / 2, radius));
    wedge->closePath();
    context->setFillColor(backgroundColor);
    wedge->addToContext(*context);
    context->fillPath();
    if (!title.empty()) {
        const CGRect rect = CGRectMake(0.3 * width, 0, 0.4 * width, 0.6 * radius);
        auto label = make<UILabel>(&UIView::initWithFrame, rect);
        label->setBackgroundColor(UIColor::clearColor());
        label->setNumberOfLines(0);
        label->setFont(screenHeight() <= 480 ? StyleGuide_iPhone::summaryFontStyle() : StyleGuide_iPhone::titleFontStyle());
        label->setTextColor(textColor);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setLineBreakMode(NSLineBreakMode::ByClipping);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.625);
        label->setText(verticalTitle(title));
        if (const auto text = KZLibraries::captureImage(*label)) text->drawInRect(rect);
    }
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return picture;
}

void WheelViewController_iPhone::createWheel() {
    const NSUInteger n = prizesList_.count();
    if (n == 0) return;
    const CGFloat r = std::trunc(wheelView_->bounds().size.width / 2);
    auto root = CALayer::layer();
    root->setFrame(wheelView_->bounds());
    root->setCornerRadius(r);
    root->setMasksToBounds(true);
    const double angle = 2 * kPi / static_cast<double>(n);
    for (NSUInteger i = 0; i < n; ++i) {
        const bool even = i % 2 == 0;
        const auto picture = createSectorWithTitle(CouponRecord::textOf(prizesList_[i]["award_level"]), r, angle,
                                                   even ? UIColor::colorWithHex(kRose) : UIColor::whiteColor(),
                                                   UIColor::colorWithHex(even ? kYellow : kOrange));
        if (!picture) continue;
        auto sector = CALayer::layer();
        sector->setBounds(CGRectMake(0, 0, picture->size().width, picture->size().height));
        sector->setContents(picture);
        sector->setContentsScale(picture->scale());
        sector->setAnchorPoint(CGPointMake(0.5, 1));
        sector->setPosition(CGPointMake(r, r));
        sector->setTransform(CATransform3DMakeRotation(static_cast<CGFloat>(i) * angle, 0, 0, 1));
        root->addSublayer(sector);
    }
    UIGraphicsBeginImageContextWithOptions(root->bounds().size, false, UIScreen::mainScreen()->scale());
    root->renderInContext(*UIGraphicsGetCurrentContext());
    wheelView_->setImage(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
}

int WheelViewController_iPhone::endAngle(const Value& prizes, int64_t pickResult, uint32_t random) {
    const NSUInteger n = prizes.isArray() ? prizes.count() : 0;
    const auto firstSector = [&](auto matches) {
        for (NSUInteger i = 0; i < n; ++i) {
            if (matches(prizes[i]["award_id"].longLongValue())) return i;
        }
        return n;
    };
    NSUInteger index = firstSector([pickResult](int64_t id) { return id == pickResult; });
    // A draw that wins nothing, whatever id of nothing the server gave it, stops on a sector of nothing.
    if (index == n && pickResult <= 0) index = firstSector([](int64_t id) { return id <= 0; });
    if (index == n) return kNoMatchAngle;
    const double sector = 360.0 / static_cast<double>(n);
    const int m = static_cast<int>(sector - 10);
    const int j = m >= 1 ? static_cast<int>(random % static_cast<uint32_t>(m)) : 0;
    return static_cast<int>(sector * static_cast<double>(n - index) + 1800 + (sector / 2 - (j + 5)));
}

void WheelViewController_iPhone::switchButtonAction(UIControl& /*sender*/) {
    wheelChangeCount_ = 0;
    switchButton_->setEnabled(false);
    if (leftTimes_ < 1) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("NoTimesLeft"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    acceleratingState_ = 1;
    const std::weak_ptr<WheelViewController_iPhone> weakSelf = sharedAs<WheelViewController_iPhone>();
    stopWheelTimer();
    wheelTimer_ = NSTimer::scheduledTimerWithTimeInterval(kSpinInterval, true, [weakSelf](NSTimer& timer) {
        if (const auto self = weakSelf.lock()) {
            self->wheelTimerTick();
        } else {
            timer.invalidate();
        }
    });
    pickResult_ = -1;
    resultKnown_ = false;
    auto api = std::make_shared<WheelApi>();
    requests_.add(api->wheelAction(
        SessionRecord::userId(), SessionRecord::accessToken(), wheelId_,
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                self->logString_.clear();
                self->pickResult_ = 0;
                self->resultKnown_ = true;
                return;
            }
            self->pickResult_ = reply["award_id"].longLongValue();
            self->resultKnown_ = true;
            self->logId_ = reply["log_id"].longLongValue();
            self->logString_ = CouponRecord::textOf(reply["win_msg"]);
            self->leftTimes_ = reply["lefttimes"].longLongValue();
            self->refreshTimesLabel();
        },
        [weakSelf, api](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->logString_.clear();
            self->pickResult_ = 0;
            self->resultKnown_ = true;
        }));
}

void WheelViewController_iPhone::startTween(int fromAngle, int toAngle, int tweenType, std::function<void()> completed) {
    wheelContainer_->animationToScale(CGPointMake(1, 1), CGPointMake(1, 1), static_cast<float>(radians(toAngle)),
                                      static_cast<float>(radians(fromAngle)), CGPointZero, CGPointZero, 1,
                                      static_cast<float>(kTweenDuration), tweenType, std::move(completed));
}

void WheelViewController_iPhone::wheelTimerTick() {
    const auto& tween = wheelContainer_->tween();
    const bool tweening = tween && tween->isAnimating();
    const std::weak_ptr<WheelViewController_iPhone> weakSelf = sharedAs<WheelViewController_iPhone>();
    switch (acceleratingState_) {
    case 1: {
        if (tweening) return;
        const int old = currentAngle_;
        currentAngle_ = old + kAccelerateAngle;
        startTween(old, currentAngle_, KZTweenUtils::SineEaseIn, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->acceleratingState_ = 0;
        });
        return;
    }
    case 0: {
        currentAngle_ += kCruiseStep;
        while (currentAngle_ > 359) currentAngle_ -= 360;
        wheelContainer_->setTransform(CGAffineTransformMakeRotation(radians(currentAngle_)));
        // Known apart from the id: a drawn id of -1 is a result like any other.
        if (!resultKnown_) return;
        if (wheelChangeCount_++ >= kCruiseTicks - 1) acceleratingState_ = -1;
        return;
    }
    default: {
        if (tweening) return;
        const int old = currentAngle_;
        currentAngle_ = endAngle(prizesList_, pickResult_, static_cast<uint32_t>(randomJitterSource()));
        startTween(old, currentAngle_, KZTweenUtils::CircEaseOut, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->wheelDidStop();
        });
        return;
    }
    }
}

void WheelViewController_iPhone::wheelDidStop() {
    stopWheelTimer();
    if (logString_.empty()) return;
    resultBlock_.begin();
    const std::weak_ptr<WheelViewController_iPhone> weakSelf = sharedAs<WheelViewController_iPhone>();
    DispatchQueue::main()->after(kResultPause, [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;   // its block went with it
        self->resultBlock_.end();
        if (self->isInNavigationStack()) self->showResult();
    });
}

void WheelViewController_iPhone::showResult() {
    auto alert = AlertView_iPhone::alertView();
    alert->setContainerBgImageNamed("traffic_bt_yellow");
    alert->setCancelButtonBgImageNamed("traffic_bt_white03");
    alert->setConfirmButtonBgImageNamed("bt_lotterydraw_row");
    alert->addButtonWithTitle(NSLocalizedString("TryAgain"));
    alert->setCancelButtonIndex(0);
    const bool won = pickResult_ >= 1;
    if (won) alert->addButtonWithTitle(NSLocalizedString("ViewPrize"));

    auto titleView = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, AlertView_iPhone::kContainerWidth, 100));
    titleView->setBackgroundColor(UIColor::clearColor());
    auto picture = pictureView(won ? "traffic_pimbo" : "image_lotterydraw_pimbo");
    CGRect pictureFrame = picture->frame();
    pictureFrame.origin = CGPointMake((AlertView_iPhone::kContainerWidth - pictureFrame.size.width) / 2, 10);
    picture->setFrame(pictureFrame);
    titleView->addSubview(picture);
    auto label = make<UILabel>(&UIView::initWithFrame, CGRectMake(25, CGRectGetMaxY(pictureFrame) + 10, 240, 20));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setNumberOfLines(0);
    label->setText(logString_);
    const CGFloat textHeight = std::ceil(label->sizeThatFits(CGSizeMake(240, 100)).height);
    const CGFloat height = std::max<CGFloat>(std::min<CGFloat>(textHeight, 100), 20);
    label->setTextAlignment(textHeight <= 20 ? NSTextAlignment::Center : NSTextAlignment::Left);
    CGRect labelFrame = label->frame();
    labelFrame.size.height = height;
    label->setFrame(labelFrame);
    titleView->addSubview(label);
    CGRect titleFrame = titleView->frame();
    titleFrame.size.height = CGRectGetMaxY(labelFrame);
    titleView->setFrame(titleFrame);
    alert->setTitleView(titleView);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<WheelViewController_iPhone>()));
    alert->show();
    switchButton_->setEnabled(true);
}

void WheelViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    auto detail = make<PrizeDetailViewController_iPhone>();
    detail->setLogId(logId_);
    CouponScreens::push(*this, detail);
}

void WheelViewController_iPhone::flashTimerTick() {
    if (!isInNavigationStack()) {
        stopTimers();
        return;
    }
    ++flashChangeCount_;
    if (flashChangeCount_ % 4 == 0) updateRecords();
    if (CGAffineTransformIsIdentity(flashView_->transform())) {
        flashView_->setTransform(CGAffineTransformMakeRotation(kPi / 18));
    } else {
        flashView_->setTransform(CGAffineTransformIdentity);
    }
}

void WheelViewController_iPhone::updateRecords() {
    const NSUInteger count = winnerList_.isArray() ? winnerList_.count() : 0;
    if (count == 0) return;
    auto transition = CATransition::animation();
    transition->setType("cube");
    transition->setSubtype(kCATransitionFromTop);
    transition->setDuration(1.0);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    recordLabel_->layer()->addAnimation(transition, "records");
    const NSInteger current = recordLabel_->tag();
    const NSInteger pair = 2 * static_cast<NSUInteger>(current + 1) < count ? current + 1 : 0;
    recordLabel_->setTag(pair);
    const auto first = static_cast<NSUInteger>(2 * pair);
    std::string text = CouponRecord::textOf(winnerList_[first]);
    if (first + 1 < count) text += "\n" + CouponRecord::textOf(winnerList_[first + 1]);
    recordLabel_->setText(text);
}

void WheelViewController_iPhone::rulesButtonAction(UIControl& /*sender*/) {
    if (isSpinning()) return;
    std::string prizes;
    const NSUInteger n = prizesList_.isArray() ? prizesList_.count() : 0;
    for (NSUInteger i = 0; i < n; ++i) {
        const Value prize = prizesList_[i];
        if (prize["award_id"].longLongValue() <= 0) continue;
        if (!prizes.empty()) prizes += "\n";
        prizes += NSString::stringWithFormat("%@:%@", CouponRecord::textOf(prize["award_level"]),
                                             CouponRecord::textOf(prize["award_goods"]));
    }
    auto sheet = make<WheelRulesViewController_iPhone>();
    sheet->setActivityRules(activityRules_);
    sheet->setActivityPrizes(prizes);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    std::shared_ptr<UIViewController> presenter;
    if (const auto delegate = AppDelegate_iPhone::sharedAppDelegate()) presenter = delegate->tabBarController();
    if (!presenter) presenter = navigationController();
    if (!presenter) return;
    const auto& version = UIDevice::currentDevice()->systemVersion();
    if (std::atof(version.c_str()) >= 8) {
        sheet->setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    } else {
        presenter->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    }
    presenter->presentViewController(sheet, false);
}

void WheelViewController_iPhone::myPrizesButtonAction(UIControl& /*sender*/) {
    if (isSpinning()) return;
    CouponScreens::push(*this, make<MyPrizesViewController_iPhone>());
}

void WheelViewController_iPhone::shareButtonAction(UIControl& /*sender*/) {}

bool WheelViewController_iPhone::backButtonAction(UIControl* sender) {
    stopTimers();
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

bool WheelViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !isSpinning();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

void WheelViewController_iPhone::stopWheelTimer() {
    if (wheelTimer_) wheelTimer_->invalidate();
    wheelTimer_.reset();
}

void WheelViewController_iPhone::stopTimers() {
    stopWheelTimer();
    if (wheelContainer_ && wheelContainer_->tween() && wheelContainer_->tween()->isAnimating()) wheelContainer_->tween()->stop();
    if (flashTimer_) flashTimer_->invalidate();
    flashTimer_.reset();
}
