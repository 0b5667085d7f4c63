/*
 * Lays out a delivery row: a title, the delivery text with an arrow, and under it an optional
 * summary line with a question mark that opens a tip. setGoodsInfo stores the record and rebuilds
 * the summary line, while modifyButtonTitle shows the delivery text, colours its keywords and fits
 * label and button to its height. The static height methods measure with the same font, line space
 * and width as the label, so a table can size the row before the view exists. Taps on the text go
 * to the first adopter of the protocol; taps on the summary are handled here.
 */
#include "goods/GoodsDeliveryInfoView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "goods/GoodsDeliveryInfoView_iPhoneDelegate.h"
#include "goods/GoodsDeliveryTipView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Initialised for its side effect at program start, which makes the class known under its name;
// the value itself is not read.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsDeliveryInfoView_iPhone>("GoodsDeliveryInfoView_iPhone");

constexpr const char* kGoodsDeliveryContent = "goodsDeliveryContent:button:";
constexpr double kTitleLeft = 15;
constexpr double kTitleWidth = 65;
constexpr double kTitleHeight = 20;
constexpr double kGap = 4;
constexpr double kLineSpace = 2;
constexpr double kButtonHeight = 44;
constexpr double kQuestionSize = 12;

double screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The height the delivery text needs in the label's width, as the label lays it out.
double textHeight(const std::string& text) {
    // The width has to equal that of deliveryLabel_: the title ends at 15 + 65 = 80 and the label
    // leaves 33 more, hence 113. With another width or line space the row's height would no longer
    // match the lines drawn.
    const CGSize size = KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                                  static_cast<NSInteger>(NSLineBreakMode::ByTruncatingTail), 0,
                                                  kLineSpace, 0, 0, screenWidth() - 113);
    return std::ceil(size.height);
}

// The tab bar shell: the root of the application delegate's window.
std::shared_ptr<UITabBarController> tabBarShell() {
    // Null without a delegate or a window, and also when the window's root is some other kind of
    // controller.
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

}  // namespace

GoodsDeliveryInfoView_iPhone::~GoodsDeliveryInfoView_iPhone() = default;

void GoodsDeliveryInfoView_iPhone::initWithFrame(CGRect frame) {
    GoodsDetailModuleView_iPhone::initWithFrame(frame);
    const double width = screenWidth();
    // Weak, because this view holds the button and the button holds the closure; a strong pointer
    // would tie them into a cycle that is never released.
    std::weak_ptr<GoodsDeliveryInfoView_iPhone> weakSelf = sharedAs<GoodsDeliveryInfoView_iPhone>();

    titleLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(kTitleLeft, kTitleTop, kTitleWidth, kTitleHeight));
    titleLabel_->setNormalBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Left);
    titleLabel_->setTextColor(KZLibraries::colorWithHex(0x747474));
    titleLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(titleLabel_);
    const double titleRight = CGRectGetMaxX(titleLabel_->frame());

    // Starts at 84, 4 points after the title. The height is provisional: modifyButtonTitle
    // replaces it with that of the text.
    deliveryLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(titleRight + kGap, titleLabel_->frame().origin.y,
                                                                       width - titleRight - 33, frame.size.height));
    deliveryLabel_->setNormalBackgroundColor(UIColor::clearColor());
    deliveryLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    deliveryLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    deliveryLabel_->setTextAlignment(NSTextAlignment::Left);
    deliveryLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    deliveryLabel_->setLineSpace(kLineSpace);
    addSubview(deliveryLabel_);

    // Has an empty title: the label underneath draws the text, and this button, added after it,
    // only catches the tap.
    deliveryButton_ = Addition::buttonWithTitle("", StyleGuide_iPhone::normalFontStyle(), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->deliveryButtonAction(sender);
    });
    deliveryButton_->setFrame(CGRectMake(titleRight + kGap, 0, width - titleRight - 15, kButtonHeight));
    deliveryButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    deliveryButton_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
    addSubview(deliveryButton_);

    arrowImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension"));
    const CGSize arrow = arrowImageView_->frame().size;
    // Keeps the arrow's centre 20 points from the right edge of the screen, whatever the width of
    // its picture.
    arrowImageView_->setFrame(CGRectMake(width - 20 - arrow.width / 2, kTitleTop, arrow.width, arrow.height));
    addSubview(arrowImageView_);
}

void GoodsDeliveryInfoView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // Stored before anything else, as the summary line below is built from it. The delivery text
    // does not appear from here: modifyButtonTitle shows it and takes the keywords from this
    // record, so this call has to come first.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    const std::string type = goodsInfo_["type"].stringValue();
    if (type == "address") titleLabel_->setText(NSLocalizedString("Delivery") + "     ");
    // Removed in either case: a record without the flag must lose the old line, and one with it
    // must not lay a second line over the first.
    removeSummaryLine();
    if (goodsInfo_["free_flag"].boolValue()) freeFlagLayoutWithLabel(titleLabel_, type);
}

void GoodsDeliveryInfoView_iPhone::removeSummaryLine() {
    // The question mark and the tip button do not exist when the summary had no title, hence the
    // null test.
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{summaryLabel_, questionImageView_, tipButton_}) {
        if (view) view->removeFromSuperview();
    }
    summaryLabel_.reset();
    questionImageView_.reset();
    tipButton_.reset();
}

void GoodsDeliveryInfoView_iPhone::freeFlagLayoutWithLabel(const std::shared_ptr<KZLabel>& label, const std::string& type) {
    const double width = screenWidth();
    // The line is placed upward from the bottom of the section, whose height comes from the
    // record's delivery_message and not from the text given to modifyButtonTitle. Both texts have
    // to take the same height for the line to sit properly below the label.
    const double sectionHeight = addressButtonHeightWithTitle(std::nullopt, goodsInfo_, type);
    const double labelRight = label ? CGRectGetMaxX(label->frame()) : 0;

    summaryLabel_ = make<KZLabel>(&KZLabel::initWithFrame,
                                  CGRectMake(labelRight + kGap, sectionHeight - 32, width - labelRight, kSummaryLineHeight));
    summaryLabel_->setNormalBackgroundColor(UIColor::clearColor());
    summaryLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    summaryLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    summaryLabel_->setTextAlignment(NSTextAlignment::Left);
    summaryLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    addSubview(summaryLabel_);

    const Value title = goodsInfo_["appMsgsTitle"];
    // Both a missing title and a stored null end here, leaving an empty summary label without
    // question mark or tip button.
    if (title.isNil() || title.isNull()) return;
    summaryLabel_->setText(title.stringValue());
    // As wide as the text on one line, never wider than the room there is.
    CGRect line = summaryLabel_->frame();
    const CGSize fitted = KZLabel::textSizeWithText(title.stringValue(), summaryLabel_->font(), {}, 0,
                                                    summaryLabel_->lineBreakMode(), 0, 0, 0, 0, line.size.width);
    // A text 99.2 wide gets 100: starting at 84 the line ends at 184, the question mark takes 187
    // to 199 and the button covers 84 to 203.
    line.size.width = std::min(line.size.width, std::ceil(fitted.width));
    summaryLabel_->setFrame(line);

    questionImageView_ = make<UIImageView>(&UIImageView::initWithFrame,
                                           CGRectMake(CGRectGetMaxX(line) + 3, line.origin.y + 3, kQuestionSize, kQuestionSize));
    questionImageView_->setImage(UIImage::imageNamed("icon_details_question"));
    addSubview(questionImageView_);

    std::weak_ptr<GoodsDeliveryInfoView_iPhone> weakSelf = sharedAs<GoodsDeliveryInfoView_iPhone>();
    tipButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    tipButton_->setBackgroundColor(UIColor::clearColor());
    tipButton_->setFrame(CGRectMake(line.origin.x, line.origin.y,
                                    CGRectGetMaxX(questionImageView_->frame()) + 4 - line.origin.x, line.size.height));
    tipButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->tipButtonAction(sender);
    }, UIControlEventTouchUpInside);
    // Added last, so it lies over text and question mark alike and a tap on either opens the tip.
    addSubview(tipButton_);
}

void GoodsDeliveryInfoView_iPhone::modifyButtonTitle(const std::optional<std::string>& title) {
    // No title means no change: text, colours and heights stay as they were, whereas an empty
    // string is shown as such.
    if (!title) return;
    const std::string& text = *title;
    const auto red = StyleGuide_iPhone::redTextColor();
    const std::string outOfStock = NSLocalizedString("OutOfStock");

    std::vector<KZLabelColorInRange> highlights;
    bool outOfStockIsKeyword = false;
    const Value keywords = goodsInfo_["redKeyWord"];
    for (const Value& entry : keywords.isArray() ? keywords.allValues() : std::vector<Value>()) {
        const std::string keyword = entry.stringValue();
        const NSRange found = NSString::rangeOfString(text, keyword);
        // One range is coloured for a keyword, the one the search returns; a keyword that does not
        // occur in the text adds nothing.
        if (found.location != NSNotFound) highlights.push_back({red, found});
        // Remembered so that the same range is not searched for and added again below.
        if (!keyword.empty() && keyword == outOfStock) outOfStockIsKeyword = true;
    }
    // The out-of-stock word is always red, whatever its length in the language shown.
    if (!outOfStockIsKeyword) {
        const NSRange found = NSString::rangeOfString(text, outOfStock);
        if (found.location != NSNotFound) highlights.push_back({red, found});
    }

    deliveryLabel_->setOtherTextColorInRanges(std::move(highlights));
    CGRect label = deliveryLabel_->frame();
    // The empty record adds no summary row, so taking off the two margins of 14 leaves the bare
    // text height: a text 34 high gives 62 - 28 = 34, and the button below becomes 48.
    label.size.height = addressButtonHeightWithTitle(text, Value(), std::string()) - 28;
    deliveryLabel_->setFrame(label);
    deliveryLabel_->setText(text);
    CGRect button = deliveryButton_->frame();
    button.size.height = label.size.height + 14;
    deliveryButton_->setFrame(button);
}

double GoodsDeliveryInfoView_iPhone::addressButtonHeightWithTitle(const std::optional<std::string>& title,
                                                                  const Value& goodsInfo, const std::string& /*type*/) {
    // A given title wins over the record, even an empty one; only a missing title falls back to
    // delivery_message.
    const std::string text = title ? *title : goodsInfo["delivery_message"].stringValue();
    double height = textHeight(text) + 14;
    if (goodsInfo["free_flag"].boolValue()) height += kSummaryRowHeight;
    return height + 14;
}

double GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type) {
    return type == "address" ? addressButtonHeightWithTitle(std::nullopt, goodsInfo, type) : 0;
}

void GoodsDeliveryInfoView_iPhone::deliveryButtonAction(UIControl& sender) {
    // Sent as a UIResponder because that is the form delegateWithSelector unpacks before casting
    // it back to a button.
    delegateWithSelector(kGoodsDeliveryContent, sender.sharedAs<UIResponder>());
}

void GoodsDeliveryInfoView_iPhone::tipButtonAction(UIControl& /*sender*/) {
    const auto shell = tabBarShell();
    if (!shell) return;
    auto tipView = make<GoodsDeliveryTipView_iPhone>(&GoodsDeliveryTipView_iPhone::initWithFrame, CGRectZero);
    tipView->setDataSource(goodsInfo_["appMsgs"]);
    // Goes on the shell's view and not on this row, so the tip can lie over the whole screen;
    // without a shell the tap does nothing.
    shell->view()->addSubview(tipView);
    tipView->show();
}

void GoodsDeliveryInfoView_iPhone::delegateWithSelector(std::string_view selector, const Sender& sender) {
    using Protocol = GoodsDeliveryInfoView_iPhoneDelegate;
    if (!isSelectorOf<Protocol>(selector)) return;
    const auto* responder = std::get_if<std::shared_ptr<UIResponder>>(&sender);
    const auto button = responder ? std::dynamic_pointer_cast<UIButton>(*responder) : nullptr;
    // Covers a sender of another kind as well as a responder that is not a button, since the
    // delegate takes the button by reference.
    if (!button) return;
    if (auto delegate = firstAdopterOf<Protocol>()) delegate->goodsDeliveryContent(*this, *button);
}

void GoodsDeliveryInfoView_iPhone::layoutSubviews() {
    GoodsDetailModuleView_iPhone::layoutSubviews();
    CGRect title = titleLabel_->frame();
    // The flexible top margin shifts the title whenever the row's height changes; this brings it
    // back level with the first line of text.
    title.origin.y = kTitleTop;
    titleLabel_->setFrame(title);
}
