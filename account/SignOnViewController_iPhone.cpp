/*
 * Shows whether the member has signed on today and lets them do so for points. Once the controls
 * are built, the screen asks the service for the current status, and the reply sets the button,
 * the message, the running total and an optional tip. Pressing the button sends a second request,
 * whose reply updates the same controls directly without asking for the status again. The disabled
 * button doubles as the display of a finished or closed sign-on, with its own picture and title.
 * Both requests use the id and token held by SessionRecord at that moment.
 */
#include "account/SignOnViewController_iPhone.h"

#include "KZLibraries/KZLabel.h"
#include "account/LoginFormControls.h"
#include "account/SessionRecord.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "service/SystemApi.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<SignOnViewController_iPhone>("SignOnViewController_iPhone");

// Accepts a field sent either as text or as a number, so 120 and "120" both give "120". Any other
// type gives an empty string, which callers treat as absent or show as blank.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

void showError(const Value& reply) { TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError); }

// The panel's rectangle is in the picture's coordinates, not the screen's, because the panel is
// added to the picture view. Picture and rectangle therefore have to be changed together.
struct Layout {
    const char* picture;
    CGRect panel;
};

// The picture and where its panel lies, by the screen the app runs on.
Layout layoutForScreen() {
    const auto& screen = UIScreen::mainScreen();
    const CGSize size = screen->bounds().size;
    // The first match wins, so the order counts. A height of 667 is taken by the second test at
    // any scale, before scale 3 is considered; a screen 736 high at scale 3 reaches the third. A
    // height of 480 at scale 2 matches none and gets the last entry, which shares its picture with
    // the third but has a smaller panel.
    if (size.height == 568 && screen->scale() == 2) return {"sign_bg-568", CGRectMake(58, 130, 204, 64)};
    if (size.height == 667) return {"sign_bg-750", CGRectMake(60, 147, 248, 76)};
    if (screen->scale() == 3) return {"sign_bg", CGRectMake(67, 163, 270, 92)};
    return {"sign_bg", CGRectMake(58, 107, 204, 64)};
}

std::string signedText(const Value& reply) {
    return NSString::stringWithFormat(NSLocalizedString("HasSignedAndGotIntegral"), Value(reply["score"].integerValue()));
}

}  // namespace

void SignOnViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<SignOnViewController_iPhone>();
    view()->setBackgroundColor(UIColor::colorWithRed(0.078, 0.137, 0.256, 1));
    setTitle(NSLocalizedString("SignOnAndGetIntegral"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    const Layout layout = layoutForScreen();
    const auto picture = UIImage::imageNamed(layout.picture);
    const CGSize bounds = view()->bounds().size;
    // Without a picture the view's own size stands in, so the panel and its button still have a
    // parent of usable size.
    const CGSize pictureSize = picture ? picture->size() : CGSizeMake(bounds.width, bounds.height);
    backgroundView_ = make<UIImageView>(&UIImageView::initWithImage, picture);
    // Aligns the picture with the bottom edge. In a view 504 high, a picture of 568 gets y = -64
    // and loses its top rather than its bottom. The flexible top margin below keeps that alignment
    // when the view is resized.
    backgroundView_->setFrame(CGRectMake(0, bounds.height - pictureSize.height, pictureSize.width, pictureSize.height));
    backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    // Image views ignore touches by default, and so shut out their subviews as well. Without this
    // line the sign-on button inside could not be pressed.
    backgroundView_->setUserInteractionEnabled(true);
    view()->addSubview(backgroundView_);

    panel_ = make<UIView>(&UIView::initWithFrame, layout.panel);
    panel_->setBackgroundColor(UIColor::clearColor());
    panel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    backgroundView_->addSubview(panel_);

    const CGSize panelSize = layout.panel.size;
    messageLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, panelSize.width, 20));
    messageLabel_->setBackgroundColor(UIColor::clearColor());
    messageLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    messageLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    messageLabel_->setTextAlignment(NSTextAlignment::Center);
    messageLabel_->setText(NSLocalizedString("YourHasNotSignedToday"));
    panel_->addSubview(messageLabel_);

    const auto normal = UIImage::imageNamed("bt_sign_default");
    const CGSize buttonSize = normal ? normal->size() : CGSizeMake(120, 36);
    signOnButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Centred across the panel and resting on its bottom edge. With the fallback size of 120 by 36
    // in a panel of 204 by 64, x is 42 and y is 28, which leaves 8 points below the message, 20
    // high.
    signOnButton_->setFrame(CGRectMake((panelSize.width - buttonSize.width) / 2, panelSize.height - buttonSize.height,
                                       buttonSize.width, buttonSize.height));
    signOnButton_->setBackgroundImage(normal, UIControlStateNormal);
    // Disabled is the state used for "already signed", so it has its own picture, title and
    // colour. Disabling the button is then enough to switch its whole look.
    signOnButton_->setBackgroundImage(UIImage::imageNamed("bt_sign_selected"), UIControlStateDisabled);
    signOnButton_->setTitle(NSLocalizedString("SignOnNow"), UIControlStateNormal);
    signOnButton_->setTitle(NSLocalizedString("HasSigned"), UIControlStateDisabled);
    signOnButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    signOnButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    signOnButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    signOnButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    signOnButton_->addTarget(self, LoginFormControls::action(self, &SignOnViewController_iPhone::signOnButtonAction),
                             UIControlEventTouchUpInside);
    panel_->addSubview(signOnButton_);

    // Comes last because the reply changes the label and the button without testing them for null.
    refreshData();
}

void SignOnViewController_iPhone::refreshData() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const std::weak_ptr<SignOnViewController_iPhone> weakSelf = sharedAs<SignOnViewController_iPhone>();
    std::make_shared<SystemApi>()->signOnStatus(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            // Taken down before the screen is tested, since the shared progress display would
            // otherwise outlive a closed screen.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) return showError(reply);
            // A status of 1 outranks the signed flag: the button is disabled and the message
            // hidden whatever that flag says. The service may supply the button's title; an empty
            // or unusable one is replaced by the local text.
            if (reply["status"].integerValue() == 1) {
                self->signOnButton_->setEnabled(false);
                self->messageLabel_->setHidden(true);
                const std::string title = textOf(reply["title"]);
                self->signOnButton_->setTitle(title.empty() ? NSLocalizedString("SignOver") : title, UIControlStateDisabled);
            } else if (reply["signed"].integerValue() != 0) {
                self->signOnButton_->setEnabled(false);
                self->messageLabel_->setText(signedText(reply));
            } else {
                self->signOnButton_->setEnabled(true);
                self->messageLabel_->setText(NSLocalizedString("YourHasNotSignedToday"));
            }
            // Applies to all three cases above, so the total is shown even when signing on is
            // closed.
            self->setTotalIntegral(textOf(reply["score_total"]));
            const Value& tips = reply["tips"];
            // Stricter than textOf: only non-empty text opens the tip, and a number is ignored.
            if (tips.isString() && !tips.stringValue().empty()) self->showTipView(tips.stringValue());
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Changes nothing on the screen until the service answers 200. After an error or a failed request
// the button stays enabled, so the member can try again.
void SignOnViewController_iPhone::signOnButtonAction(UIControl& /*sender*/) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const std::weak_ptr<SignOnViewController_iPhone> weakSelf = sharedAs<SignOnViewController_iPhone>();
    std::make_shared<SystemApi>()->signOn(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) return showError(reply);
            self->showSigned(reply);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Reached only from a successful press. The analytics event therefore counts actual sign-ons, not
// visits where the status shows that the member had already signed.
void SignOnViewController_iPhone::showSigned(const Value& reply) {
    messageLabel_->setText(signedText(reply));
    signOnButton_->setEnabled(false);
    setTotalIntegral(textOf(reply["score_total"]));
    AnalyticsClient::event("EVENT_SIGN_ON");
}

void SignOnViewController_iPhone::setTotalIntegral(const std::string& total) {
    // Skips the rebuild when the total is unchanged. The label test lets the first call through
    // even if its total equals the stored text, as an empty total may.
    if (total == totalIntegral_ && totalLabel_) return;
    totalIntegral_ = total;
    if (!totalLabel_) {
        totalLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(0, 0, 90, 30));
        totalLabel_->setNormalBackgroundColor(UIColor::clearColor());
        totalLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
        totalLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
        totalLabel_->setTextAlignment(NSTextAlignment::Center);
        totalLabel_->setUserInteractionEnabled(false);
    }
    const std::string prefix = NSString::stringWithFormat("%@:", NSLocalizedString("TotalIntegral"));
    totalLabel_->setText(NSString::stringWithFormat("%@%@", prefix, total));
    // Colours only the number. If the prefix with its colon has 6 characters and the total is
    // "120", the range starts at 6 and has length 3. Both lengths use NSString units, so a
    // translated prefix doesn't shift it.
    totalLabel_->setOtherTextColorInRanges(
        {KZLabelColorInRange{StyleGuide_iPhone::redTextColor(), NSMakeRange(NSString::length(prefix), NSString::length(total))}});
    // The bar item takes its size from the label, so the label is fitted to the new text before it
    // is wrapped.
    totalLabel_->sizeToFit();
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(totalLabel_));
}

void SignOnViewController_iPhone::showTipView(const std::string& text) {
    const double width = view()->bounds().size.width;
    const auto font = StyleGuide_iPhone::normalFontStyle();
    // Font, alignment, wrapping and width have to match those given to the label below, or the
    // measured height won't fit the text. The 30 taken off the width is the label's 15 on each
    // side, and the 20 added to the height is its 10 above and below.
    const CGSize textSize = KZLabel::textSizeWithText(text, font, {}, static_cast<NSInteger>(NSTextAlignment::Left),
                                                      static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 3, 0, 0,
                                                      width - 30);
    if (!tipView_) {
        tipView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, textSize.height + 20));
        tipView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
        auto label = make<KZLabel>(&UIView::initWithFrame, CGRectMake(15, 10, width - 30, textSize.height));
        label->setNormalBackgroundColor(UIColor::clearColor());
        label->setFont(font);
        label->setTextColor(StyleGuide_iPhone::lightTextColor());
        label->setTextAlignment(NSTextAlignment::Left);
        label->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
        label->setLineSpace(3);
        label->setText(text);
        tipView_->addSubview(label);
        view()->addSubview(tipView_);
    }
    const CGRect place = CGRectMake(0, 0, width, tipView_->frame().size.height);
    tipView_->setHidden(false);
    // Starts just above the top edge and slides down to it. With a text height of 40 the strip is
    // 60 high and moves from y = -60 to 0. Setting the start from a fixed place, not from the
    // current frame, makes this work after an earlier dismissal too.
    tipView_->setFrame(CGRectOffset(place, 0, -place.size.height));
    // The animation holds the strip itself rather than the screen, so it can run to its end
    // without keeping the controller alive.
    UIView::animateWithDuration(kTipSlideDuration, [tip = tipView_, place] { tip->setFrame(place); });
}

// Slides the strip up by its own height and hides it only in the completion, as hiding it earlier
// would cut the movement off. Does nothing when no tip was ever shown or the screen is not in a
// navigation controller.
void SignOnViewController_iPhone::dismissTipView() {
    if (!tipView_ || !navigationController()) return;
    const CGRect away = CGRectOffset(tipView_->frame(), 0, -tipView_->frame().size.height);
    UIView::animateWithDuration(
        kTipSlideDuration, [tip = tipView_, away] { tip->setFrame(away); },
        [tip = tipView_](bool) { tip->setHidden(true); });
}

// Animates the pop only when a control triggered it; a null sender leaves at once.
bool SignOnViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
