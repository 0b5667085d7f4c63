/*
 * Shows the member's card page: a picture with its number strip, card details, last purchase and
 * rules, all in one scroll view. Views are built once with empty values; each appearance then
 * requests the card record, and a good reply is stored, drawn into the labels and used to choose
 * between the bind and unbind buttons. A new request cancels the one before it, so a late answer
 * cannot overwrite a newer one. Unbinding goes through a confirming alert and, on success, asks
 * for the record again instead of editing the stored copy. Callbacks hold the page weakly and may
 * run after it has gone.
 */
#include "coupons/VipCardsViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "common/AlertView_iPhone.h"
#include "common/MoneyAmount.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/VIPCardQRCodeView_iPhone.h"
#include "orders/MoneyText.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Runs during static initialisation so that the page can be made from its class name; the variable
// itself is not read.
[[maybe_unused]] const bool registered =
    Class::registerClass<VipCardsViewController_iPhone>("VipCardsViewController_iPhone");

constexpr CGFloat kMargin = 10;
constexpr CGFloat kRowHeight = 40;
constexpr CGFloat kCaptionWidth = 80;
// The card picture's full size. On narrow screens loadView shrinks both sides by the same factor,
// so this pair also sets the picture's proportions.
constexpr CGFloat kCardWidth = 300;
constexpr CGFloat kCardHeight = 190;

std::shared_ptr<UILabel> plainLabel(CGRect frame, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

// A section's white ground. The picture stretches beyond its 12-point left and top caps, so its
// corners keep their shape at different heights; without the picture the plain white remains.
// Touches are switched on because an image view ignores them by default, and its subviews, such as
// the QR button, would then get none.
std::shared_ptr<UIView> panel(CGRect frame, const std::string& imageName) {
    auto ground = make<UIImageView>(&UIImageView::initWithFrame, frame);
    if (const auto image = UIImage::imageNamed(imageName)) ground->setImage(image->stretchableImageWithLeftCapWidth(12, 12));
    ground->setBackgroundColor(UIColor::whiteColor());
    ground->setUserInteractionEnabled(true);
    return ground;
}

// Draws a plain line one point high, starting at the margin inside its parent; callers pass a
// width already reduced by both margins.
std::shared_ptr<UIView> dashedRule(CGFloat top, CGFloat width) {
    auto rule = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(kMargin, top, width, 1));
    rule->setBackgroundColor(StyleGuide_iPhone::highlightedLightTextColor());
    return rule;
}

// Reads the text with the service's pattern and writes it with a localized one, where displayKey
// names the pattern in the strings table and is not the pattern itself. For example, "20250131" is
// read with "yyyyMMdd". Empty text, a date that does not parse and a failed format give an empty
// string, so the row stays blank.
std::string formattedDate(const Value& value, std::string_view pattern, const std::string& displayKey) {
    const std::string text = CouponRecord::textOf(value);
    if (text.empty()) return "";
    const auto date = KZLibraries::dateFromString(text, pattern);
    if (!date) return "";
    return KZLibraries::dateStringWithFormat(*date, NSLocalizedString(displayKey)).value_or("");
}

}  // namespace

// Cancels the outstanding request, as nobody is left to show its answer.
VipCardsViewController_iPhone::~VipCardsViewController_iPhone() {
    if (requestOperation_) requestOperation_->cancel();
}

// Chooses the picture by status first and grade second: any status but 1 gives "image_card_no"
// whatever the grade. Status 1 with grade 2 on a screen 667 points high gives
// "image_card_yin_750h", and on other heights "image_card_yin".
std::string VipCardsViewController_iPhone::cardImageName(const Value& record, CGFloat screenHeight) {
    std::string name;
    if (record["card_status"].integerValue() != 1) {
        name = "image_card_no";
    } else {
        switch (record["card_level"].integerValue()) {
            case 1: name = "image_card_wei"; break;
            case 2: name = "image_card_yin"; break;
            case 3: name = "image_card_jin"; break;
            // An unknown grade leaves before the suffix is added, so the result is truly empty and
            // showRecord can test for it and clear the picture.
            default: return "";
        }
    }
    return screenHeight == 667 ? name + "_750h" : name;
}

// The explicit flag wins when the record has one: 2 means bound, so a flag of 1 with grade 3 is
// still unbound. When the flag is missing or null the grade decides, and grades above 1 count as
// bound.
bool VipCardsViewController_iPhone::isBound(const Value& record) {
    const Value bound = record["card_isbind"];
    if (!bound.isNil() && !bound.isNull()) return bound.integerValue() == 2;
    return record["card_level"].integerValue() > 1;
}

std::string VipCardsViewController_iPhone::moneyText(const Value& amount) {
    // Grouped on the digits themselves: a balance past 32 bits is shown as it is.
    return MoneyText::groupedText(MoneyAmount::fromValue(amount));
}

// Goes through the money type to get decimal text, then drops the trailing zero decimals so that a
// whole score reads as a whole number.
std::string VipCardsViewController_iPhone::scoreText(const Value& score) {
    return KZLibraries::stringByTrimZeroDecimal(MoneyAmount::fromValue(score).centsText());
}

void VipCardsViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat inner = width - 2 * kMargin;
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, bounds);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setScrollsToTop(true);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(scrollView_);

    // The card block: the picture under a dashed rule, its number strip, and the hint row.
    const CGFloat cardWidth = std::min(kCardWidth, inner - 10);
    const CGFloat cardHeight = kCardHeight * cardWidth / kCardWidth;
    // The first three terms are the space above the rule, the rule and the gap below it. Their
    // sum, 19, is the picture's top further down, so the two must change together. With a
    // full-size card the block is 19 + 190 + 40 = 249 high.
    const CGFloat blockHeight = 10 + 1 + 8 + cardHeight + kRowHeight;
    auto block = panel(CGRectMake(kMargin, kMargin, inner, blockHeight), "card_bg_top");
    scrollView_->addSubview(block);
    block->addSubview(dashedRule(10, inner - 2 * kMargin));
    cardBgView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake((inner - cardWidth) / 2, 19, cardWidth, cardHeight));
    // Needed for the QR button, which sits inside this image view.
    cardBgView_->setUserInteractionEnabled(true);
    block->addSubview(cardBgView_);
    cardNoBgView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, cardHeight - kStripHeight, cardWidth, kStripHeight));
    cardNoBgView_->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
    // Hidden until a record with status 1 arrives. The QR button lies inside the strip, so hiding
    // the strip also keeps the pop-up from being opened.
    cardNoBgView_->setHidden(true);
    cardBgView_->addSubview(cardNoBgView_);
    // The label stops one strip height short of the right edge, which leaves a square for the QR
    // button.
    cardNoLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(0, 0, cardWidth - kStripHeight, kStripHeight));
    cardNoLabel_->setNormalBackgroundColor(UIColor::clearColor());
    cardNoLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    cardNoLabel_->setTextColor(UIColor::whiteColor());
    cardNoLabel_->setWordSpace(2);
    cardNoLabel_->setFirstLineHeadIndent(11);
    cardNoLabel_->setTextVerticalAlignment(1);
    cardNoLabel_->setUserInteractionEnabled(false);
    cardNoBgView_->addSubview(cardNoLabel_);
    qrcodeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    qrcodeButton_->setFrame(CGRectMake(cardWidth - kStripHeight, 0, kStripHeight, kStripHeight));
    qrcodeButton_->setImage(UIImage::imageNamed("icon_card_qrcode"), UIControlStateNormal);
    // The page owns the button through its views, so a strong capture in the action would keep the
    // page alive in a cycle.
    const std::weak_ptr<VipCardsViewController_iPhone> weakSelf = sharedAs<VipCardsViewController_iPhone>();
    qrcodeButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->qrcodeButtonAction(sender);
    }, UIControlEventTouchUpInside);
    cardNoBgView_->addSubview(qrcodeButton_);
    auto hint = make<UIView>(&UIView::initWithFrame, CGRectMake(0, CGRectGetMaxY(cardBgView_->frame()), inner, kRowHeight));
    hint->setUserInteractionEnabled(false);
    auto hintIcon = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(kMargin, 12, 16, 16));
    hintIcon->setImage(UIImage::imageNamed("icon_use"));
    hint->addSubview(hintIcon);
    auto hintText = plainLabel(CGRectMake(kMargin + 22, 0, inner - 2 * kMargin - 22, kRowHeight), StyleGuide_iPhone::summaryFontStyle(),
                               StyleGuide_iPhone::highlightedDarkTextColor());
    hintText->setText(NSLocalizedString("ShowCardToWaiterWhenUsed"));
    hint->addSubview(hintText);
    block->addSubview(hint);

    // Sections are stacked without gaps: each call takes the bottom of the one above and returns
    // its own. The label fields are passed by address and filled there, in the same order as the
    // rows.
    CGFloat top = CGRectGetMaxY(block->frame());
    top = addSection(top, "VIPCardInfo",
                     {{"TotalIntegral", "icon_information_integral"}, {"Validity", "icon_information_time"},
                      {"CurrentBalance", "icon_information_balance"}},
                     {&totalIntegralLabel_, &validityLabel_, &balanceLabel_});
    top = addSection(top, "LastConsume",
                     {{"ConsumeAmount", "icon_consumption_amount"}, {"ConsumeIntegral", "icon_consumption_integral"},
                      {"ConsumeStore", "icon_consumption_stores"}, {"ConsumeDate", "icon_consumption_time"}},
                     {&amountLabel_, &integralLabel_, &storeNameLabel_, &dateLabel_});
    // Must follow addSection, which creates this label. A full date and time may be too wide for
    // the column, so the text can shrink to 10/14 of its font size.
    dateLabel_->setAdjustsFontSizeToFitWidth(true);
    dateLabel_->setMinimumScaleFactor(10.0 / 14.0);

    // The rules.
    const std::string rules = NSLocalizedString("PreferentialContentForVIPCard");
    // Starts with no height: with the width set and lines unlimited, sizeToFit finds the height
    // the text needs. The panel below is sized from that result, so the text has to be measured
    // before the panel is made.
    auto rulesText = plainLabel(CGRectMake(kMargin, kRowHeight, inner - 2 * kMargin, 0), StyleGuide_iPhone::summaryFontStyle(),
                                StyleGuide_iPhone::highlightedDarkTextColor());
    rulesText->setNumberOfLines(0);
    rulesText->setText(rules);
    rulesText->sizeToFit();
    auto under = panel(CGRectMake(kMargin, top, inner, kRowHeight + rulesText->frame().size.height + kMargin), "card_bg_under");
    auto heading = plainLabel(CGRectMake(kMargin, 0, inner - 2 * kMargin, kRowHeight), StyleGuide_iPhone::normalFontStyle(),
                              StyleGuide_iPhone::darkTextColor());
    heading->setText(NSLocalizedString("PreferentialRulesForVIPCard"));
    under->addSubview(heading);
    under->addSubview(rulesText);
    scrollView_->addSubview(under);
    // Ends one margin below the last panel. This is computed once, so a view added later needs the
    // content size set again.
    scrollView_->setContentSize(CGSizeMake(width, CGRectGetMaxY(under->frame()) + kMargin));
    setViewForScrollingToTop(scrollView_);
}

// Builds a heading and one row per pair, given as caption key and icon name, and returns the
// section's bottom edge. The values list must have at least as many entries as rows, since it is
// read by the row's index without a check. Three rows make a section of 4 × 40 = 160 points, the
// heading taking the first 40.
CGFloat VipCardsViewController_iPhone::addSection(CGFloat top, const std::string& headingKey,
                                                  const std::vector<std::pair<std::string, std::string>>& rows,
                                                  std::vector<std::shared_ptr<UILabel>*> values) {
    const CGFloat inner = view()->bounds().size.width - 2 * kMargin;
    auto section = panel(CGRectMake(kMargin, top, inner, kRowHeight * static_cast<CGFloat>(rows.size() + 1)), "card_bg_center");
    auto heading = plainLabel(CGRectMake(kMargin, 0, inner - 2 * kMargin, kRowHeight), StyleGuide_iPhone::normalFontStyle(),
                              StyleGuide_iPhone::darkTextColor());
    heading->setText(NSLocalizedString(headingKey));
    section->addSubview(heading);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CGFloat rowTop = kRowHeight * static_cast<CGFloat>(i + 1);
        section->addSubview(dashedRule(rowTop, inner - 2 * kMargin));
        auto icon = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(kMargin, rowTop + 12, 16, 16));
        icon->setImage(UIImage::imageNamed(rows[i].second));
        section->addSubview(icon);
        auto caption = plainLabel(CGRectMake(kMargin + 22, rowTop, kCaptionWidth, kRowHeight), StyleGuide_iPhone::normalFontStyle(),
                                  StyleGuide_iPhone::highlightedDarkTextColor());
        caption->setText(NSLocalizedString(rows[i].first));
        section->addSubview(caption);
        // The value column begins after margin, icon space and caption: 10 + 22 + 80 = 112. With
        // inner at 300 that leaves 300 - 112 - 10 = 178 points for the value.
        const CGFloat left = kMargin + 22 + kCaptionWidth;
        auto value = plainLabel(CGRectMake(left, rowTop, inner - left - kMargin, kRowHeight), StyleGuide_iPhone::normalFontStyle(),
                                StyleGuide_iPhone::darkTextColor());
        value->setTextAlignment(NSTextAlignment::Right);
        section->addSubview(value);
        *values[i] = value;
    }
    scrollView_->addSubview(section);
    return CGRectGetMaxY(section->frame());
}

void VipCardsViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("VIPCard"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<VipCardsViewController_iPhone>()));
    // Until the first reply: the first grade's picture and no values.
    cardImageNameShown_ = cardImageName(Value::mutableDictionary({{"card_status", Value(1)}, {"card_level", Value(1)}}),
                                        UIScreen::mainScreen()->bounds().size.height);
    cardBgView_->setImage(UIImage::imageNamed(cardImageNameShown_));
    // The request itself starts in viewWillAppear, and its reply or failure hides this again.
    // Later refreshes run without the loading view and leave the old values in place meanwhile.
    showLoading();
}

// Asks again at each appearance, so a card bound or changed on a page pushed over this one shows
// up on return.
void VipCardsViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    refreshData();
}

bool VipCardsViewController_iPhone::backButtonAction(UIControl* /*sender*/) {
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
    return true;
}

// Used on appearance and after unbinding. A reply other than 200 shows the service's message, and
// a transport failure just ends the loading view; in both cases the stored record, labels and bar
// button stay as they were.
void VipCardsViewController_iPhone::refreshData() {
    if (requestOperation_) {
        requestOperation_->cancel();   // still queued or running: no answer of it may land now
        requestOperation_.reset();
    }
    const std::weak_ptr<VipCardsViewController_iPhone> weakSelf = sharedAs<VipCardsViewController_iPhone>();
    // The callbacks capture the api object as well, which keeps it alive beyond this method while
    // they are held.
    auto api = std::make_shared<ProfileApi>();
    requestOperation_ = api->vipCardInfo(
        SessionRecord::userId(),
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Cleared before the card is looked at, so a good reply without a card leaves an empty
            // record and not the previous one. Drawn from that, the page shows "image_card_no" and
            // hides the number strip.
            self->vipCardInfo_ = Value::mutableDictionary();
            const Value card = reply["card"];
            if (card.isDictionary() && card.count() > 0) self->vipCardInfo_ = card.mutableCopy();
            // Both calls read the stored record, so it has to be in place before them.
            self->showRecord();
            self->checkCardStatus();
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        });
}

// Redraws each field from the stored record, so a value that has gone from the record does not
// linger on the page.
void VipCardsViewController_iPhone::showRecord() {
    const Value& record = vipCardInfo_;
    cardImageNameShown_ = cardImageName(record, UIScreen::mainScreen()->bounds().size.height);
    // An empty name stands for an unknown grade and clears the picture, so an earlier grade's card
    // is not left showing.
    cardBgView_->setImage(cardImageNameShown_.empty() ? nullptr : UIImage::imageNamed(cardImageNameShown_));
    const std::string number = CouponRecord::identifierTextOf(record["card_no"]);
    // The prefix is added just when the record has the field; otherwise the label would read "NO."
    // with nothing after it.
    cardNoLabel_->setText(record["card_no"].isNil() ? "" : "NO." + number);
    cardNoBgView_->setHidden(record["card_status"].integerValue() != 1);
    totalIntegralLabel_->setText(scoreText(record["card_score"]));
    validityLabel_->setText(formattedDate(record["vipExpdate"], "yyyyMMdd", "yyyyMMddFormat"));
    balanceLabel_->setText("￥" + moneyText(record["card_balance"]));
    amountLabel_->setText("￥" + moneyText(record["consume_balance"]));
    const Value consumeScore = record["consume_score"];
    // The unit follows the figure, so a missing score must blank the whole text and not leave the
    // unit alone.
    integralLabel_->setText(consumeScore.isNil() ? "" : CouponRecord::textOf(consumeScore) + NSLocalizedString("Integral"));
    storeNameLabel_->setText(CouponRecord::textOf(record["store_name"]));
    dateLabel_->setText(formattedDate(record["consume_time"], "yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmssFormat"));
}

// Sets the right bar button to match the record, replacing the one from the previous reply. A
// bound card returns early, so the guide to binding is offered to unbound members alone.
void VipCardsViewController_iPhone::checkCardStatus() {
    const std::weak_ptr<VipCardsViewController_iPhone> weakSelf = sharedAs<VipCardsViewController_iPhone>();
    if (isBound(vipCardInfo_)) {
        navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(
            NSLocalizedString("UnbindingVIPCard"), weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->unbindingButtonAction(sender);
            }));
        return;
    }
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(
        NSLocalizedString("BindingVIPCard"), weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->bindingButtonAction(sender);
        }));
    // The flag is kept in the user defaults and therefore outlasts the page and the app's run, so
    // later visits skip the guide.
    const auto defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults->boolForKey("hasGuideShowed")) {
        showGuideToBindVipCardView();
        defaults->setBool(true, "hasGuideShowed");
    }
}

// Puts a dark sheet over the whole window, navigation bar included, with a picture placed just
// under that bar. It does nothing without a navigation controller, whose bar gives the position,
// or without a key window to hold the sheet.
void VipCardsViewController_iPhone::showGuideToBindVipCardView() {
    const auto navigation = navigationController();
    const auto window = UIApplication::sharedApplication()->keyWindow();
    if (!navigation || !window) return;
    auto guide = make<UIView>(&UIView::initWithFrame, window->bounds());
    guide->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    guide->setTag(kGuideTag);
    auto close = UIButton::buttonWithType(UIButtonType::Custom);
    // The button fills the sheet, so a tap anywhere closes the guide.
    close->setFrame(guide->bounds());
    const std::weak_ptr<VipCardsViewController_iPhone> weakSelf = sharedAs<VipCardsViewController_iPhone>();
    const std::weak_ptr<UIWindow> weakWindow = window;
    // The guide outlives the page: closing it needs only the window.
    close->addTarget(weakSelf, [weakWindow](UIControl&) {
        if (const auto w = weakWindow.lock()) {
            if (const auto g = w->viewWithTag(kGuideTag)) {
                ShownPanels::remove(*g);
                g->removeFromSuperview();
            }
        }
    }, UIControlEventTouchUpInside);
    guide->addSubview(close);
    if (const auto picture = UIImage::imageNamed("image_card_float")) {
        const auto bar = navigation->navigationBar();
        // The bar's bottom edge is converted to window coordinates because the guide lies in the
        // window. If it comes out at 64, the picture starts at 59, overlapping the bar by 5
        // points.
        const CGPoint corner = bar->convertPointToView(CGPointMake(0, bar->bounds().size.height), window);
        auto pointer = make<UIImageView>(&UIImageView::initWithFrame,
                                         CGRectMake((guide->bounds().size.width - picture->size().width) / 2, corner.y - 5,
                                                    picture->size().width, picture->size().height));
        pointer->setImage(picture);
        // The picture lies above the closing button, so it has to let taps through to it.
        pointer->setUserInteractionEnabled(false);
        guide->addSubview(pointer);
    }
    window->addSubview(guide);
    // Registers the guide with a way to take it down from outside the page. The closure holds it
    // weakly, so the registration's own closure does not keep a removed guide alive. Both closing
    // paths here unregister the guide before removing it from the window.
    ShownPanels::add(guide, [weakGuide = std::weak_ptr<UIView>(guide)] {
        if (const auto shown = weakGuide.lock()) shown->removeFromSuperview();
    });
}

// Finds the guide by its tag in the key window, so it needs no stored pointer and does nothing
// when no guide is up.
void VipCardsViewController_iPhone::dismissGuideView(UIControl& /*sender*/) {
    const auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    if (const auto guide = window->viewWithTag(kGuideTag)) {
        ShownPanels::remove(*guide);
        guide->removeFromSuperview();
    }
}

// The form is looked up by class name, which spares this file its header. If the class is not
// registered or is not a view controller, the tap does nothing.
void VipCardsViewController_iPhone::bindingButtonAction(UIControl& /*sender*/) {
    const auto formClass = NSClassFromString("BindingVipCardViewController_iPhone");
    if (const auto form = formClass ? formClass->makeAs<UIViewController>() : nullptr) CouponScreens::push(*this, form);
}

void VipCardsViewController_iPhone::unbindingButtonAction(UIControl& /*sender*/) {
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToUnbindingVipCard"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Refers to the order above: Cancel was added first and is 0, Confirm is 1. Changing the order
    // means changing this index, or Cancel would start the unbinding.
    alert->setCancelButtonIndex(0);
    alert->setTag(kUnbindAlertTag);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<VipCardsViewController_iPhone>()));
    alert->show();
}

// The tag tells this page's alert from those the base class handles, which are passed on. For the
// unbinding alert, Confirm gives 1, differs from the cancel index 0 and goes ahead; Cancel changes
// nothing.
void VipCardsViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kUnbindAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex != alertView.cancelButtonIndex()) unbindingVipCard();
}

// Sends the request and leaves the stored record alone until the service agrees. After success the
// refresh fetches the new state, and checkCardStatus then swaps the bar button.
void VipCardsViewController_iPhone::unbindingVipCard() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<VipCardsViewController_iPhone> weakSelf = sharedAs<VipCardsViewController_iPhone>();
    auto api = std::make_shared<ProfileApi>();
    api->unbindingVipCard(
        SessionRecord::userId(),
        [weakSelf, api](const Value& reply) {
            // The progress display is shared and not owned by the page, so it is dismissed before
            // the page is looked for; otherwise it would stay up if the page had gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            if (const auto self = weakSelf.lock()) self->refreshData();
            // Outside the page check, so a successful unbinding is counted even when the member
            // has already left.
            AnalyticsClient::event("EVENT_UNBINDING_VIP_CARD");
        },
        [api](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Makes a new pop-up for each tap, covering the screen, and sets the number before showing it so
// that the code is there when it appears. The number comes from the stored record as plain text,
// without the "NO." prefix of the label.
void VipCardsViewController_iPhone::qrcodeButtonAction(UIControl& /*sender*/) {
    auto popUp = make<VIPCardQRCodeView_iPhone>(&VIPCardQRCodeView_iPhone::initWithFrame, UIScreen::mainScreen()->bounds());
    popUp->setVIPCardNo(CouponRecord::identifierTextOf(vipCardInfo_["card_no"]));
    popUp->show();
}
