/*
 * Runs a sheet at the bottom of the screen where one value per specification group and a quantity
 * are chosen, then bought, put in the cart or handed to a delegate. setGoodsInfo() copies the
 * goods record, and layoutSKUItems() turns its SKU texts into parallel lists of groups, values and
 * choices, with a tagged button per value. A tap on a value changes the choice and goes through
 * changeSelectState(), which refreshes header, stock, enabled values and quantity in that order.
 * show() fetches the record first when there is none and then runs again. Network replies hold the
 * sheet weakly, since it may go before they come.
 */
#include "orders/GoodsSKUView_iPhone.h"

#include <algorithm>
#include <utility>
#include <set>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/CountSum.h"
#include "common/MoneyAmount.h"
#include "common/OrderConfirmScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/ShownPanels.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsDetailModuleView_iPhone.h"
#include "orders/GoodsSKUView_iPhoneDelegate.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/OverLayerView.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Runs during static initialisation, so the class is registered under its name without anyone
// calling for it. The bool exists just to give the call a place, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<GoodsSKUView_iPhone>("GoodsSKUView_iPhone");

// The goods source code of a store's own goods.
constexpr NSInteger kStoreGoodsSource = 3;
// Leaves the scroll view no height at first: 15 + 70 + 15 for the image and its margins is 100,
// and 158 - 100 - 58 is 0. layoutSKUItems() sets the real height.
constexpr double kInitialContainerHeight = 158;
constexpr double kMargin = 15;
constexpr double kImageSize = 70;
// Three header lines match the image beside them: 3 * 20 plus 2 gaps of 5 is 70, the same as
// kImageSize. Change one and the others must follow.
constexpr double kHeaderLineHeight = 20;
constexpr double kHeaderLineGap = 5;
constexpr double kCloseGrow = 15;
constexpr double kHairline = 0.5;
constexpr double kGroupTitleHeight = 20;
// Measured from the top of a group's title, not its bottom: 20 for the title and 15 of space.
constexpr double kValuesBelowTitle = 35;
constexpr double kValueHeight = 26;
constexpr double kValuePadding = 20;
// Holds the confirm button: 15 above it, 28 for its height and 15 below.
constexpr double kRoomBelowScroll = 58;
// Everything on the screen that is not scroll view: 100 of header above it, 58 below it, and 70 of
// the dimmed background that stays visible over a sheet of full height.
constexpr double kScreenRoomAboveScroll = 228;
constexpr double kConfirmWidth = 70;
constexpr double kConfirmHeight = 28;
// Room for the flag that labelDidDraw() puts at the start of the name: 18 wide and 4 of space.
constexpr double kHaiTaoIndent = 22;
constexpr double kFadeDuration = 0.1;
constexpr double kSlideDuration = 0.3;
constexpr double kShowAfterFetch = 0.25;
constexpr double kDismissAfterFlight = 0.6;

// Written as UTF-8 bytes, so the match does not depend on the character set the source is compiled
// with.
const char* const kFullWidthSemicolon = "\xEF\xBC\x9B";   // ；
const char* const kFullWidthColon = "\xEF\xBC\x9A";       // ：

CGSize screenSize() { return UIScreen::mainScreen()->bounds().size; }

// The specification text with the full-width separators in their ASCII form.
std::string normalised(const Value& sku) {
    // Turns "Colour：Red；Size：L；" into "Colour:Red;Size:L;". A closing ";" is kept, because the
    // stock checks look for pairs together with it.
    std::string text = sku["skuspec_data"].stringValue();
    text = NSString::stringByReplacingOccurrencesOfString(text, kFullWidthSemicolon, ";");
    return NSString::stringByReplacingOccurrencesOfString(text, kFullWidthColon, ":");
}

// The same without one closing ";".
std::string withoutClosingSemicolon(std::string text) {
    // The empty test must come first, as back() and pop_back() are undefined on an empty string.
    // One separator goes at most: "Size:L;;" becomes "Size:L;".
    if (!text.empty() && text.back() == ';') text.pop_back();
    return text;
}

// A plain substring test, so the caller decides how exact it is: "Size:X" is found in "Size:XL;",
// while "Size:X;" is not.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Compares in lower case, so "HT" and "ht" count alike; any other source, an empty one included,
// is not overseas.
bool isOverseasSource(const std::string& source) {
    const std::string lower = NSString::lowercaseString(source);
    return lower == "ht" || lower == "hwht" || lower == "ht_hw";
}

// Gives an empty string when the images are no list or an empty one; both header methods test for
// that and fall back to the "no_picture" image.
std::string firstImageOf(const Value& sku) {
    const Value images = sku["images"];
    return images.isArray() && images.count() > 0 ? images.firstObject().stringValue() : std::string();
}

// An address that cannot be encoded goes on as an empty string, so callers have one optional to
// deal with and no separate failure.
std::optional<NSURL> urlOf(const std::string& address) {
    return NSURL::URLWithString(KZLibraries::utf8StringEncoding(address).value_or(std::string()));
}

// Null at any broken step: no app delegate, no window, or a root controller that is not a tab bar.
// Callers must test the result.
std::shared_ptr<UITabBarController> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// Null when there is no app delegate or its overlay is of another type, so each use tests it
// first.
std::shared_ptr<OverLayerView> floatingCart() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? std::dynamic_pointer_cast<OverLayerView>(delegate->overLayerView()) : nullptr;
}

// The session's user and token, 0 and none without a session.
std::pair<int64_t, std::optional<std::string>> sessionUser() {
    // The record is tested before the user and token are read, so a guest is passed on as user 0
    // with no token rather than as an empty string.
    if (SessionRecord::record().isNil()) return {0, std::nullopt};
    return {SessionRecord::userId(), SessionRecord::accessToken()};
}

}  // namespace

// Ends the page view that initWithFrame() began and drops the delayed dismissal that
// addToShoppingCart() may have queued under this pointer.
GoodsSKUView_iPhone::~GoodsSKUView_iPhone() {
    AnalyticsClient::endLogPageView(kPageName);
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    // Freed while its goods were on their way: nobody else would take its wait box down.
    if (isFetching() && !isDismissing_) ProgressHUD_iPhone::dismissSharedHUD();
    // touchBlock_ lifts whatever this sheet still holds as it goes.
}

// Builds the fixed views once, from top to bottom, each frame derived from the one before, so the
// order of the blocks matters. The sheet starts fully transparent, and present() fades it in.
void GoodsSKUView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    setAlpha(0);
    // Handlers hold the sheet weakly because it owns the buttons that hold the handlers: a strong
    // capture would be a cycle, and the destructor with its clean-up would never run.
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    // Wraps a member function as a control handler that does nothing once the sheet has gone.
    auto action = [weakSelf](void (GoodsSKUView_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };

    // Covers the whole sheet and is added first, so the container lies above it: touches on the
    // container do not reach it, and a tap anywhere else closes the sheet.
    closeAreaButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeAreaButton_->setFrame(bounds());
    closeAreaButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    closeAreaButton_->setExclusiveTouch(true);
    closeAreaButton_->addTarget(weakSelf, action(&GoodsSKUView_iPhone::closeButtonAction), UIControlEventTouchUpInside);
    addSubview(closeAreaButton_);

    const double width = frame.size.width;
    containerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, frame.size.height - kInitialContainerHeight,
                                                                     width, kInitialContainerHeight));
    containerView_->setBackgroundColor(UIColor::colorWithRed(0.9765, 0.9765, 0.9686, 1));
    // A flexible top margin keeps the container at the bottom edge when the sheet changes height.
    containerView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(containerView_);

    goodsImageView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(kMargin, kMargin, kImageSize, kImageSize));
    goodsImageView_->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    goodsImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    goodsImageView_->setClipsToBounds(true);
    containerView_->addSubview(goodsImageView_);

    const double imageRight = CGRectGetMaxX(goodsImageView_->frame());
    // The 56 leaves room for the close button. On a width of 320 the image ends at 85, so the name
    // starts at 90, is 179 wide and ends at 269, with 51 left to its right.
    const CGRect nameFrame = CGRectMake(imageRight + 5, kMargin, width - imageRight - 56, kHeaderLineHeight);
    goodsNameLabel_ = make<KZLabel>(&KZLabel::initWithFrame, nameFrame);
    goodsNameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    goodsNameLabel_->setTextAlignment(NSTextAlignment::Left);
    goodsNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    goodsNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    goodsNameLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    goodsNameLabel_->setUserInteractionEnabled(false);
    // Has labelDidDraw() called for this label, which is where the country flag is added.
    goodsNameLabel_->setDelegate(sharedAs<GoodsSKUView_iPhone>());
    containerView_->addSubview(goodsNameLabel_);

    // Places a line directly under the given one: from a top of 15 the price lands at 15 + 20 + 5
    // = 40 and the stock at 65, ending at 85 with the image.
    const auto headerLabel = [&](CGRect above, const std::shared_ptr<UIColor>& colour) {
        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectOffset(above, 0, above.size.height + kHeaderLineGap));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(colour);
        label->setFont(StyleGuide_iPhone::normalFontStyle());
        containerView_->addSubview(label);
        return label;
    };
    goodsPriceLabel_ = headerLabel(nameFrame, StyleGuide_iPhone::redTextColor());
    goodsStockLabel_ = headerLabel(goodsPriceLabel_->frame(), StyleGuide_iPhone::highlightedDarkTextColor());

    closeButton_ = Addition::buttonWithImageNamed("icon_searchbar_clean_red", weakSelf,
                                                  action(&GoodsSKUView_iPhone::closeButtonAction));
    // A bare button takes the place of one that could not be made, because the lines below use the
    // pointer without a test.
    if (!closeButton_) closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Enlarges the touch area without enlarging the picture: the negative inset adds 15 on each
    // side and the image insets take the same 15 back. A 20 wide picture gets a 50 wide button.
    closeButton_->setFrame(CGRectInset(closeButton_->frame(), -kCloseGrow, -kCloseGrow));
    closeButton_->setImageEdgeInsets(UIEdgeInsetsMake(kCloseGrow, kCloseGrow, kCloseGrow, kCloseGrow));
    closeButton_->setFrame(CGRectMake(width - closeButton_->frame().size.width, 0, closeButton_->frame().size.width,
                                      closeButton_->frame().size.height));
    closeButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    containerView_->addSubview(closeButton_);

    // Comes to 15 + 70 + 15 = 100, the fixed height of the header, below which the line and the
    // scroll view start.
    const double belowImage = CGRectGetMaxY(goodsImageView_->frame()) + kMargin;
    topLine_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, belowImage, width, kHairline));
    topLine_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    containerView_->addSubview(topLine_);

    scrollView_ = make<UIScrollView>(&UIView::initWithFrame,
                                     CGRectMake(0, belowImage, width, kInitialContainerHeight - belowImage - kRoomBelowScroll));
    scrollView_->setBackgroundColor(UIColor::clearColor());
    containerView_->addSubview(scrollView_);

    bottomLine_ = make<UIView>(&UIView::initWithFrame,
                               CGRectMake(0, CGRectGetMaxY(scrollView_->frame()) - kHairline, width, kHairline));
    bottomLine_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    bottomLine_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    containerView_->addSubview(bottomLine_);

    confirmButton_ = Addition::buttonWithTitle(NSLocalizedString("Confirm"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                               action(&GoodsSKUView_iPhone::confirmButtonAction));
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    confirmButton_->setFrame(CGRectMake(width / 2 - kConfirmWidth / 2, CGRectGetMaxY(bottomLine_->frame()) + kMargin,
                                        kConfirmWidth, kConfirmHeight));
    confirmButton_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    containerView_->addSubview(confirmButton_);

    // Paired with the endLogPageView() in the destructor, so the page view lasts as long as the
    // object, shown or not.
    AnalyticsClient::beginLogPageView(kPageName);
}

// The record

std::vector<Value> GoodsSKUView_iPhone::skus() const {
    // Reads the record afresh on each call, so there is no second copy to keep in step. A "sku"
    // that is no list gives an empty result, and entries that are no dictionaries are dropped, so
    // callers may index by key at once.
    const Value list = goodsInfo_["sku"];
    std::vector<Value> records;
    if (!list.isArray()) return records;
    for (const Value& sku : list.allValues()) {
        if (sku.isDictionary()) records.push_back(sku);
    }
    return records;
}

// Takes a new record and rebuilds the whole choice from it. The quantity and the list of SKUs must
// be settled before layoutSKUItems(), which reads both.
void GoodsSKUView_iPhone::setGoodsInfo(const Value& goodsInfo) {
    // Passing back the record already held does nothing, so the values chosen so far survive. With
    // nothing held yet the method goes on even for nil and leaves an empty dictionary, after which
    // show() no longer fetches.
    if (goodsInfo.isIdenticalTo(goodsInfo_) && goodsInfo_) return;
    // A mutable copy, because the sheet writes the quantity, the selected SKU code and the cleaned
    // list into it, and the caller's own record should not change.
    goodsInfo_ = goodsInfo.isDictionary() ? goodsInfo.mutableCopy() : Value::mutableDictionary();
    isHaiTaoGoods_ = isOverseasSource(goodsInfo_["source"].stringValue());

    // The last record of each SKU code stays, in its place.
    const Value list = goodsInfo_["sku"];
    if (list.isArray() && list.count() > 0) {
        const std::vector<Value> records = list.allValues();
        std::vector<Value> kept;
        std::set<std::string> seen;
        // Walks from the back so that the last record of a code is met first, and inserts at the
        // front to keep the order. Codes A, B, A leave B and then the second A.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (!seen.insert((*it)["sku_code"].stringValue()).second) continue;
            kept.insert(kept.begin(), *it);
        }
        goodsInfo_.setObject(Value::mutableArray(std::move(kept)), "sku");
    }
    goodsId_ = goodsInfo_["goods_id"].longLongValue();
    // A quantity of 0 means none was given. One brought along by the record is kept, and
    // changeSelectState() brings it into range later.
    if (goodsInfo_["quantity"].integerValue() == 0) setQuantity(lowerBound());
    layoutSKUItems();
}

// Both limits at 0 mean the goods has no limit, and the floor is then 1. Otherwise the minimum is
// returned as it stands: limits 0 and 5 give 0, which changeSelectState() raises to 1.
NSInteger GoodsSKUView_iPhone::lowerBound() const {
    const NSInteger minimum = goodsInfo_["limit_buy_min_number"].integerValue();
    const NSInteger maximum = goodsInfo_["limit_buy_max_number"].integerValue();
    return minimum != 0 || maximum != 0 ? minimum : 1;
}

// No value means no purchase limit, which callers must keep apart from a number: limits 0 and 0
// give none, 1 and 5 give 5.
std::optional<NSInteger> GoodsSKUView_iPhone::upperBound() const {
    const NSInteger minimum = goodsInfo_["limit_buy_min_number"].integerValue();
    const NSInteger maximum = goodsInfo_["limit_buy_max_number"].integerValue();
    if (minimum == 0 && maximum == 0) return std::nullopt;
    return maximum;
}

// The count lives in the record and not in a field of its own, so whoever reads goodsInfo_ sees
// the current one.
NSInteger GoodsSKUView_iPhone::quantity() const { return goodsInfo_["quantity"].integerValue(); }

void GoodsSKUView_iPhone::setQuantity(NSInteger quantity) {
    goodsInfo_.setObject(Value(quantity), "quantity");
    const std::string title = NSString::stringWithFormat("%ld", quantity);
    // The button exists only after a layout with the quantity control on; without it the record
    // alone is updated.
    if (!quantityButton_) return;
    quantityButton_->setTitle(title, UIControlStateNormal);
    quantityButton_->setTitle(title, UIControlStateDisabled);
}

// Groups, values and layout

void GoodsSKUView_iPhone::layoutSKUItems() {
    // These three lists run in parallel: index g means the same group in each. They are cleared
    // and filled together, and code elsewhere indexes one by the size of another.
    skuKeyList_.clear();
    skuValueList_.clear();
    selectedIndexList_.clear();
    // Takes the stepper buttons out as well. They live on in their fields and are added again
    // further down.
    KZLibraries::removeAllSubviews(*scrollView_);

    const std::vector<Value> records = skus();
    for (const Value& sku : records) {
        const std::string text = withoutClosingSemicolon(normalised(sku));
        if (text.empty()) continue;
        // Collects groups and values in the order they first appear. "Colour:Red;Size:L" and
        // "Colour:Blue;Size:L" give the groups Colour and Size with the values Red, Blue and L.
        for (const std::string& piece : NSString::componentsSeparatedByString(text, ";")) {
            const std::vector<std::string> parts = NSString::componentsSeparatedByString(piece, ":");
            // A piece needs exactly one ":". "Size" has one part and "Size:10:5" has three, so
            // both are passed over.
            if (parts.size() != 2) continue;
            const auto known = std::find(skuKeyList_.begin(), skuKeyList_.end(), parts[0]);
            if (known == skuKeyList_.end()) {
                skuKeyList_.push_back(parts[0]);
                skuValueList_.push_back({parts[1]});
                continue;
            }
            auto& values = skuValueList_[static_cast<size_t>(known - skuKeyList_.begin())];
            // A button's tag holds its value's index below the group's step: later values have no tag.
            if (values.size() < static_cast<size_t>(kTagStep) &&
                std::find(values.begin(), values.end(), parts[1]) == values.end()) {
                // Reached for a value the group does not hold yet; L carried by two SKUs gets one
                // button.
                values.push_back(parts[1]);
            }
        }
    }

    // The values of the SKU the record names are chosen; nothing else, not even a group's only value.
    std::string preselection;
    // setGoodsInfo() has left one record per code, so the first match is the only one. Without a
    // match the text stays empty and no group gets a choice.
    if (goodsInfo_["selected_sku_code"]) {
        const std::string code = goodsInfo_["selected_sku_code"].stringValue();
        for (const Value& sku : records) {
            if (sku["sku_code"].stringValue() != code) continue;
            preselection = normalised(sku);
            break;
        }
    }
    // Looks up each group's value in the chosen SKU's text. In "Colour:Red;Size:L;" the group Size
    // is found at 11, its value starts at 11 + 4 + 1 = 16 and ends before the ";" at 17, which
    // gives L.
    for (size_t group = 0; group < skuKeyList_.size(); ++group) {
        // -1 stands for nothing chosen, and confirmButtonAction() relies on the sign.
        NSInteger chosen = -1;
        const size_t at = preselection.find(skuKeyList_[group] + ":");
        if (at != std::string::npos) {
            const size_t start = at + skuKeyList_[group].size() + 1;
            const size_t end = preselection.find(';', start);
            // The value is what lies between the ":" and the next ";", so a pair counts here just
            // when a ";" closes it.
            if (end != std::string::npos) {
                const auto& values = skuValueList_[group];
                const auto found = std::find(values.begin(), values.end(), preselection.substr(start, end - start));
                if (found != values.end()) chosen = found - values.begin();
            }
        }
        // Runs once per group, found or not, which keeps this list as long as skuKeyList_.
        selectedIndexList_.push_back(chosen);
    }

    const double w = scrollView_->bounds().size.width;
    const double maxTitleWidth = screenSize().width - 30;
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    double y = kMargin;
    for (size_t group = 0; group < skuKeyList_.size(); ++group) {
        auto title = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kMargin, y, w - 30, kGroupTitleHeight));
        title->setBackgroundColor(UIColor::clearColor());
        title->setText(NSString::stringWithFormat("%@:", skuKeyList_[group]));
        title->setFont(StyleGuide_iPhone::normalFontStyle());
        title->setTextColor(StyleGuide_iPhone::darkTextColor());
        scrollView_->addSubview(title);

        // Moves from the top of the title to the first row of values, 35 lower; for the first
        // group from 15 to 50.
        y += kValuesBelowTitle;
        double x = kMargin;
        const auto& values = skuValueList_[group];
        for (size_t value = 0; value < values.size(); ++value) {
            auto button = Addition::buttonWithTitle(values[value], StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                    [weakSelf](UIControl& sender) {
                                                        if (const auto self = weakSelf.lock()) self->skuItemButtonAction(sender);
                                                    });
            // The cap applies to the text width and the padding comes on top: a 40 wide title
            // gives a 60 wide button.
            const double buttonWidth = std::min(button->frame().size.width, maxTitleWidth) + kValuePadding;
            CGRect frame = CGRectMake(x, y, buttonWidth, kValueHeight);
            // Wraps to a new row when the button would pass the right margin. In a 320 wide view
            // the limit is 305, so a 60 wide button at 250 would end at 310 and goes to the left
            // margin, 26 + 15 = 41 lower.
            if (CGRectGetMaxX(frame) > w - kMargin) {
                y = CGRectGetMaxY(frame) + kMargin;
                frame.origin = CGPointMake(kMargin, y);
            }
            button->setFrame(frame);
            button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
            button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
            button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateSelected);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
            // Packs group and value into one number: the third value of the first group gets
            // kTagStep + 2. The + 1 keeps value tags at kTagStep or above, so changeSelectState()
            // can tell these buttons from views with smaller tags. skuItemButtonAction() and
            // valueButton() rely on the same formula.
            button->setTag((static_cast<NSInteger>(group) + 1) * kTagStep + static_cast<NSInteger>(value));
            scrollView_->addSubview(button);
            x = CGRectGetMaxX(frame) + kMargin;
            // Inside a row y stays at the row's top; after the last value it moves to the bottom,
            // where the separator follows.
            if (value + 1 == values.size()) y = CGRectGetMaxY(frame);
        }
        y += kMargin;
        auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(kMargin, y, w - 30, kHairline));
        line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        scrollView_->addSubview(line);
    }

    double contentHeight = y;
    if (isShowQuantityControl_) {
        y += kMargin;
        auto title = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kMargin, y, w - 30, kGroupTitleHeight));
        title->setBackgroundColor(UIColor::clearColor());
        title->setText(NSString::stringWithFormat("%@:", NSLocalizedString("Quantity")));
        title->setFont(StyleGuide_iPhone::normalFontStyle());
        title->setTextColor(StyleGuide_iPhone::darkTextColor());
        scrollView_->addSubview(title);

        // Built once and reused by later layouts. The three buttons are made together, so testing
        // one speaks for all.
        if (!minusButton_) {
            const auto stepButton = [&](const char* normal, const char* disabled, void (GoodsSKUView_iPhone::*method)(UIControl&)) {
                auto button = UIButton::buttonWithType(UIButtonType::Custom);
                const auto picture = UIImage::imageNamed(normal);
                button->setImage(picture, UIControlStateNormal);
                button->setImage(UIImage::imageNamed(disabled), UIControlStateDisabled);
                // Without the picture the button still gets a size, so it can be touched and the
                // row keeps its shape.
                const CGSize size = picture ? picture->size() : CGSizeMake(34, 28);
                button->setFrame(CGRectMake(0, 0, size.width, size.height));
                button->addTarget(weakSelf, [weakSelf, method](UIControl& sender) {
                    if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
                }, UIControlEventTouchUpInside);
                return button;
            };
            minusButton_ = stepButton("icon_colorcode_eidtleft_selected", "icon_colorcode_eidtleft_default",
                                      &GoodsSKUView_iPhone::minusButtonAction);
            plusButton_ = stepButton("icon_colorcode_eidtright_selected", "icon_colorcode_eidtright_default",
                                     &GoodsSKUView_iPhone::plusButtonAction);
            quantityButton_ = UIButton::buttonWithType(UIButtonType::Custom);
            const auto centre = UIImage::imageNamed("icon_colorcode_eidtcenter");
            quantityButton_->setBackgroundImage(centre, UIControlStateNormal);
            quantityButton_->setBackgroundImage(centre, UIControlStateDisabled);
            const CGSize size = centre ? centre->size() : CGSizeMake(44, 28);
            quantityButton_->setFrame(CGRectMake(0, 0, size.width, size.height));
            // The middle button just displays the count and must not take touches.
            quantityButton_->setUserInteractionEnabled(false);
            quantityButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
            quantityButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
            quantityButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateDisabled);
        }
        // All three share this top and stand edge to edge, each starting where the previous one
        // ends.
        const double stepperTop = y + kValuesBelowTitle;
        KZLibraries::setOrigin(*minusButton_, CGPointMake(kMargin, stepperTop));
        KZLibraries::setOrigin(*quantityButton_, CGPointMake(KZLibraries::right(*minusButton_), stepperTop));
        KZLibraries::setOrigin(*plusButton_, CGPointMake(KZLibraries::right(*quantityButton_), stepperTop));
        for (const auto& button : {minusButton_, quantityButton_, plusButton_}) scrollView_->addSubview(button);
        contentHeight = stepperTop + quantityButton_->frame().size.height + kMargin;
    }

    const CGSize screen = screenSize();
    CGRect scroll = scrollView_->frame();
    // The scroll view grows with its content up to a cap, and beyond it the content scrolls. On a
    // 568 high screen the cap is 340, which makes the container 100 + 340 + 58 = 498 and leaves 70
    // free above.
    scroll.size.height = std::min(contentHeight, screen.height - kScreenRoomAboveScroll);
    scrollView_->setFrame(scroll);
    scrollView_->setContentSize(CGSizeMake(scroll.size.width, contentHeight));
    const double containerHeight = CGRectGetMaxY(scroll) + kRoomBelowScroll;
    // The frame of a view is not meaningful under another transform, so the shift left by an
    // earlier layout must be undone before the frame is set.
    containerView_->setTransform(CGAffineTransformIdentity);
    containerView_->setFrame(CGRectMake(0, bounds().size.height - containerHeight, screen.width, containerHeight));
    // Set after the container's frame: its change of height moves these bottom-anchored views on
    // its own, and absolute positions from the scroll view put them right again.
    KZLibraries::setTop(*bottomLine_, CGRectGetMaxY(scroll) - kHairline);
    KZLibraries::setTop(*confirmButton_, KZLibraries::bottom(*bottomLine_) + kMargin);
    // Off screen below until shown.
    containerView_->setTransform(CGAffineTransformMakeTranslation(0, containerHeight));

    // Must come last, as it works on the buttons and lists built above.
    changeSelectState();
}

// Matching

std::vector<Value> GoodsSKUView_iPhone::selectedSKUsInfo() const {
    // Returns the SKUs that fit the choice so far: the whole list when nothing is chosen, a
    // shorter one as groups are filled, and an empty one when no SKU carries the chosen values
    // together. Callers treat exactly one result as the chosen SKU.
    const std::vector<Value> records = skus();
    if (records.empty()) return {};
    std::vector<std::string> chosen;
    for (size_t group = 0; group < skuKeyList_.size(); ++group) {
        const NSInteger index = selectedIndexList_[group];
        // A group with nothing chosen puts no condition on the result.
        if (index < 0 || static_cast<size_t>(index) >= skuValueList_[group].size()) continue;
        chosen.push_back(skuKeyList_[group] + ":" + skuValueList_[group][static_cast<size_t>(index)]);
    }
    if (chosen.empty()) return records;
    std::vector<Value> candidates;
    for (const Value& sku : records) {
        const std::string text = withoutClosingSemicolon(normalised(sku));
        if (text.empty()) continue;
        // A SKU has to carry each chosen pair. With Red chosen, "Colour:Red;Size:L" stays and
        // "Colour:Blue;Size:L" drops out.
        if (std::all_of(chosen.begin(), chosen.end(), [&](const std::string& pair) { return contains(text, pair); })) {
            candidates.push_back(sku);
        }
    }
    return candidates;
}

bool GoodsSKUView_iPhone::skuAvailableForItems(const std::vector<std::string>& items) const {
    // all_of() over no items is true, so without this test any SKU in stock would answer for an
    // empty question.
    if (items.empty()) return false;
    for (const Value& sku : skus()) {
        if (sku["sku_num"].integerValue() < 1) continue;
        const std::string text = normalised(sku);
        if (text.empty()) continue;
        // The items are expected with their closing ";", so that "Size:X;" is not found in
        // "Size:XL;". That is also why the SKU's text keeps its last separator here.
        if (std::all_of(items.begin(), items.end(), [&](const std::string& pair) { return contains(text, pair); })) {
            return true;
        }
    }
    return false;
}

// Lists the pairs that lead to nothing in stock, in two passes: first those without stock whatever
// is chosen, then those that do not go with the current choice. A pair can be listed twice; the
// caller gathers the matching tags in a set.
std::vector<std::string> GoodsSKUView_iPhone::disabledPairs() const {
    std::vector<std::string> disabled;
    for (const Value& sku : skus()) {
        const std::string text = normalised(sku);
        // Only sold-out SKUs need a look, since a pair carried by a SKU in stock is available by
        // itself.
        if (text.empty() || sku["sku_num"].integerValue() > 0) continue;
        for (const std::string& piece : NSString::componentsSeparatedByString(text, ";")) {
            // With Red/L sold out and Red/M in stock, Red stays available through M, while L is
            // disabled unless another colour has it.
            if (!piece.empty() && !skuAvailableForItems({piece + ";"})) disabled.push_back(piece + ";");
        }
    }

    const auto closedPair = [&](size_t group, size_t value) {
        return skuKeyList_[group] + ":" + skuValueList_[group][value] + ";";
    };
    std::vector<std::pair<size_t, std::string>> chosen;   // group, closed pair
    for (size_t group = 0; group < skuKeyList_.size(); ++group) {
        const NSInteger index = selectedIndexList_[group];
        if (index >= 0 && static_cast<size_t>(index) < skuValueList_[group].size()) {
            chosen.emplace_back(group, closedPair(group, static_cast<size_t>(index)));
        }
    }
    // With one value chosen the other groups are checked against it. Its own group is left out, so
    // a different value there can still be tapped: with Red chosen, L is disabled if no Red L is
    // in stock, but Blue is not judged by Red.
    if (chosen.size() == 1) {
        const auto& [chosenGroup, pair] = chosen.front();
        for (size_t group = 0; group < skuKeyList_.size(); ++group) {
            if (group == chosenGroup) continue;
            for (size_t value = 0; value < skuValueList_[group].size(); ++value) {
                if (!skuAvailableForItems({pair, closedPair(group, value)})) disabled.push_back(closedPair(group, value));
            }
        }
    } else if (chosen.size() > 1) {
        // With several chosen, each choice in turn is set aside and the rest are kept fixed. With
        // Red and L chosen, colours are tried together with L and sizes together with Red, so a
        // disabled value is one that could not replace the current one.
        for (size_t c = 0; c < chosen.size(); ++c) {
            std::vector<std::string> others;
            std::set<size_t> otherGroups;
            for (size_t o = 0; o < chosen.size(); ++o) {
                if (o == c) continue;
                others.push_back(chosen[o].second);
                otherGroups.insert(chosen[o].first);
            }
            for (size_t group = 0; group < skuKeyList_.size(); ++group) {
                // Groups of the fixed choices are passed over: a second value of the same group
                // could not appear in the same SKU. The group set aside and the groups with
                // nothing chosen remain.
                if (otherGroups.count(group)) continue;
                for (size_t value = 0; value < skuValueList_[group].size(); ++value) {
                    std::vector<std::string> items = others;
                    items.push_back(closedPair(group, value));
                    if (!skuAvailableForItems(items)) disabled.push_back(closedPair(group, value));
                }
            }
        }
    }
    return disabled;
}

// Refreshing

void GoodsSKUView_iPhone::changeSelectState() {
    // Writes the count back unchanged to put it on the button, which may have just been built. It
    // comes before the early return so that goods without SKUs show it too.
    setQuantity(quantity());
    if (skus().empty()) return;

    // The header comes first because both header methods set goodsStock_, which the count and the
    // stepper below are limited by.
    const std::vector<Value> candidates = selectedSKUsInfo();
    if (candidates.size() == 1) {
        showHeaderForSku(candidates.front());
    } else {
        showHeaderForWholeGoods();
        // Chosen values that no SKU carries together name no SKU, so none is recorded as chosen.
        if (candidates.empty()) goodsInfo_.removeObjectForKey("selected_sku_code");
    }
    // Leaves space at the start of the name for the flag drawn by labelDidDraw().
    goodsNameLabel_->setFirstLineHeadIndent(isHaiTaoGoods_ ? kHaiTaoIndent : 0);

    std::set<NSInteger> disabledTags;
    for (const std::string& pair : disabledPairs()) {
        // Turns a pair back into its button's tag: "Size:L;" with Size as the second group and L
        // as its first value gives 2 * kTagStep.
        const std::vector<std::string> parts = NSString::componentsSeparatedByString(withoutClosingSemicolon(pair), ":");
        if (parts.empty()) continue;
        const auto group = std::find(skuKeyList_.begin(), skuKeyList_.end(), parts.front());
        if (group == skuKeyList_.end()) continue;
        const auto& values = skuValueList_[static_cast<size_t>(group - skuKeyList_.begin())];
        const auto value = std::find(values.begin(), values.end(), parts.back());
        if (value == values.end()) continue;
        disabledTags.insert((group - skuKeyList_.begin() + 1) * kTagStep + (value - values.begin()));
    }
    for (const auto& view : scrollView_->subviews()) {
        const auto button = std::dynamic_pointer_cast<UIButton>(view);
        // Titles, separators and the stepper share the scroll view with the value buttons; the
        // cast and the tag sort them out.
        if (!button || button->tag() < kTagStep) continue;
        const bool enabled = !disabledTags.count(button->tag());
        button->setEnabled(enabled);
        if (!enabled) continue;
        const size_t group = static_cast<size_t>(button->tag() / kTagStep - 1);
        const NSInteger value = button->tag() % kTagStep;
        button->setSelected(group < selectedIndexList_.size() && selectedIndexList_[group] == value);
    }

    const NSInteger lower = lowerBound();
    const std::optional<NSInteger> upper = upperBound();
    // Raises the count to the minimum and to 1, then caps it by the purchase limit and last by the
    // stock, so stock wins. With a minimum of 2 and a stock of 1 the count becomes 1, and
    // confirmButtonAction() refuses it; without stock it becomes 0.
    NSInteger count = std::max(quantity(), std::max<NSInteger>(lower, 1));
    if (upper) count = std::min(count, *upper);
    count = std::max<NSInteger>(std::min<NSInteger>(count, goodsStock_), 0);
    if (minusButton_) {
        minusButton_->setEnabled(count > lower);
        // Depends on the stock alone: at the purchase limit the button stays enabled so that
        // plusButtonAction() can answer with a tip.
        plusButton_->setEnabled(count < goodsStock_);
    }
    setQuantity(count);
}

// Used while the choice does not come down to one SKU. It describes the whole goods, not just the
// candidates that are left: first picture found, price range and total stock.
void GoodsSKUView_iPhone::showHeaderForWholeGoods() {
    const std::vector<Value> records = skus();
    std::string image;
    for (const Value& sku : records) {
        image = firstImageOf(sku);
        if (!image.empty()) break;
    }
    goodsImageView_->setImageWithURL(urlOf(image), UIImage::imageNamed("no_picture"));
    goodsNameLabel_->setText(goodsInfo_["goods_name"].stringValue());

    MoneyAmount lowest;
    MoneyAmount highest;
    int64_t stock = 0;
    for (const Value& sku : records) {
        const MoneyAmount price = MoneyAmount::fromValue(sku["sale_price"]);
        // A zero amount stands for not yet set, so the first price always goes in. Prices 30, 10
        // and 20 end with 10 as the lowest and 30 as the highest.
        if (price < lowest || lowest.isZero()) lowest = price;
        if (price > highest || highest.isZero()) highest = price;
        stock = CountSum::add(stock, sku["sku_num"].longLongValue());
    }
    const std::string low = MoneyText::groupedText(lowest);
    const std::string high = MoneyText::groupedText(highest);
    // Compares the formatted texts, so amounts that read the same are shown as one price and not
    // as a range.
    goodsPriceLabel_->setText(low == high ? NSString::stringWithFormat("￥%@", low)
                                          : NSString::stringWithFormat("￥%@~￥%@", low, high));
    showStock(stock);
}

void GoodsSKUView_iPhone::showHeaderForSku(const Value& sku) {
    const std::string image = firstImageOf(sku);
    if (image.empty()) {
        goodsImageView_->setImageWithURL(std::nullopt, nullptr);
        goodsImageView_->setContentMode(goodsImageView_->beforeContentMode());
        goodsImageView_->setImage(UIImage::imageNamed("no_picture"));
    } else {
        goodsImageView_->setImageWithURL(urlOf(image), UIImage::imageNamed("no_picture"));
    }
    goodsNameLabel_->setText(sku["sku_name"].stringValue());
    goodsPriceLabel_->setText(MoneyText::yenTextOfPrice(sku["sale_price"]));
    const int64_t stock = sku["sku_num"].longLongValue();
    // Lowers a count picked against a larger stock, such as the total of all SKUs, to what this
    // one has.
    if (quantity() > stock) setQuantity(static_cast<NSInteger>(stock));
    // Recorded so that a later layout can restore the choice and readers of the record can see
    // which SKU it is.
    goodsInfo_.setObject(Value(sku["sku_code"].stringValue()), "selected_sku_code");
    showStock(stock);
}

void GoodsSKUView_iPhone::showStock(int64_t stock) {
    goodsStockLabel_->setText(stock >= 1 ? NSString::stringWithFormat("%@: %ld%@", NSLocalizedString("Stock"),
                                                                      static_cast<NSInteger>(stock), NSLocalizedString("PieceOf"))
                                         : NSString::stringWithFormat("%@: %@", NSLocalizedString("Stock"), NSLocalizedString("OutOfStock")));
    // The figure the stepper and the count are limited by. SKUs with 2 and 3 pieces allow 5 while
    // neither is singled out; choosing the first brings it down to 2.
    goodsStock_ = stock;
}

void GoodsSKUView_iPhone::labelDidDraw(KZLabel& label) {
    if (&label != goodsNameLabel_.get()) return;
    // The label can be drawn again, so the previous flag goes first; otherwise flags would pile
    // up. It goes before the test below, so a goods that needs none loses the old one.
    if (const auto flag = countryImageView_.lock()) flag->removeFromSuperview();
    const std::string countryImage = goodsInfo_["country_image"].stringValue();
    if (!isHaiTaoGoods_ || countryImage.empty()) return;
    // Fits the 22 wide indent, and 4 + 12 + 4 centres it in the 20 high line.
    auto flag = make<KZImageView>(&UIView::initWithFrame, CGRectMake(0, 4, 18, 12));
    flag->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    flag->setImageWithURL(urlOf(countryImage));
    label.addSubview(flag);
    // Kept weakly, since the label owns its subview; after removal the reference simply turns
    // null.
    countryImageView_ = flag;
}

// Taps

void GoodsSKUView_iPhone::skuItemButtonAction(UIControl& sender) {
    // Undoes the packing done in layoutSKUItems(): a tag of 2 * kTagStep + 1 is group 1, value 1,
    // counted from 0.
    const NSInteger tag = sender.tag();
    const NSInteger group = tag / kTagStep - 1;
    const NSInteger value = tag % kTagStep;
    if (group < 0 || static_cast<size_t>(group) >= selectedIndexList_.size()) return;
    auto& entry = selectedIndexList_[static_cast<size_t>(group)];
    // A second tap on the chosen value takes the choice back; a tap on another value replaces it,
    // so a group has one choice at most.
    entry = entry == value ? -1 : value;
    changeSelectState();
}

void GoodsSKUView_iPhone::minusButtonAction(UIControl& /*sender*/) {
    const NSInteger count = quantity();
    // One piece is the floor whatever the record's minimum says, and at that floor the tap is
    // ignored without a tip.
    if (count < 2) return;
    if (count <= lowerBound()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsQuantityCanNotLessThanMinimun"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    setQuantity(count - 1);
    // Tested against 1 and not the purchase minimum: going from 3 to a minimum of 2 leaves the
    // button enabled, and the next tap explains the limit.
    minusButton_->setEnabled(count - 1 > 1);
    // The new count is count - 1, so count <= stock is the same as the new count lying below the
    // stock.
    plusButton_->setEnabled(count <= goodsStock_);
}

void GoodsSKUView_iPhone::plusButtonAction(UIControl& /*sender*/) {
    const NSInteger count = quantity();
    // The purchase limit is tested before the stock, so a person who hits both gets the tip about
    // the limit; reaching the stock alone just stops the count.
    if (const auto upper = upperBound(); upper && count >= *upper) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsQuantityCanNotGreaterThanMaximun"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    if (count >= goodsStock_) return;
    setQuantity(count + 1);
    // The new count is count + 1, which is above 1 exactly when count is above 0.
    minusButton_->setEnabled(count > 0);
    plusButton_->setEnabled(count + 1 < goodsStock_);
}

// Serves both the close button and the area around the container.
void GoodsSKUView_iPhone::closeButtonAction(UIControl& /*sender*/) { dismiss(); }

// Showing

void GoodsSKUView_iPhone::show() {
    // Dismissed while its goods were on their way (a link came meanwhile): it never rises.
    if (isDismissing_) return;
    // From the moment it is asked for, fetching or shown, so that a link never finds it still to come.
    ShownPanels::add(sharedAs<GoodsSKUView_iPhone>());
    // Without a record the sheet fetches one and show() runs again after it has come. A failed
    // fetch dismisses the sheet instead, so this does not loop.
    if (goodsInfo_.isNil()) {
        fetchGoodsDetailInfo();
        return;
    }
    const std::vector<Value> records = skus();
    // Only buying and carting check the stock up front; a sheet that reports to its delegate is
    // presented in any case.
    if (isAddToShoppingCart_ || isPurchaseNow_) {
        if (records.empty()) {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsStockIsNotEnough"), TipsHUD_iPhone::kTipsTypeNotice);
            dismiss();
            return;
        }
        // One SKU with a specification text is enough to need the sheet, because there is then
        // something to choose.
        const bool specified = std::any_of(records.begin(), records.end(),
                                           [](const Value& sku) { return !sku["skuspec_data"].stringValue().empty(); });
        if (!specified) {
            if (records.front()["sku_num"].integerValue() < 1) {
                TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsStockIsNotEnough"), TipsHUD_iPhone::kTipsTypeNotice);
                dismiss();
                return;
            }
            if (!isPurchaseNow_) {
                // With nothing to choose, the goods goes into the cart without the sheet rising.
                // isPresented_ stays false, and the failure paths of addToShoppingCart() use that
                // to dismiss a sheet nobody can see. Buying still presents it.
                confirmButtonAction(*confirmButton_);
                return;
            }
        }
    }
    present();
}

void GoodsSKUView_iPhone::fetchGoodsDetailInfo() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const auto app = AppDelegate::sharedAppDelegate();
    // Signing in is not required to look at the goods: a guest asks with user 0 and an empty
    // token.
    const bool signedIn = app && app->checkIsLoginAndShowLogin(false);
    const int64_t userId = signedIn ? SessionRecord::userId() : 0;
    const std::string token = signedIn ? SessionRecord::accessToken() : std::string();

    // Nobody else holds the sheet while it waits: its superview does. A sheet gone meanwhile hears nothing.
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    // Raised before the request starts and lowered first in both replies, ahead of any early
    // return for a dismissed sheet.
    isRequesting_ = true;
    std::make_shared<GoodsApi>()->goodsDetail(
        userId, token, goodsId_, 0, std::nullopt, 0,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isRequesting_ = false;
            // A sheet gone or going took its wait box with it: one up now is someone else's.
            if (self->isDismissing_) return;
            ProgressHUD_iPhone::dismissSharedHUD();
            // Other replies leave the record nil, and the next test turns that into a notice and a
            // dismissal.
            if (reply["code"].integerValue() == 200 && reply["goods"].isDictionary()) self->setGoodsInfo(reply["goods"]);
            if (self->goodsInfo_.isNil()) {
                TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsStockIsNotEnough"), TipsHUD_iPhone::kTipsTypeNotice);
                self->dismiss();
                return;
            }
            // Keeps touches off for the 0.25 seconds between the wait box leaving and the sheet
            // rising, when something underneath could be tapped. The end() in the delayed block is
            // its counterpart.
            self->touchBlock_.begin();
            DispatchQueue::main()->after(kShowAfterFetch, [weakSelf] {
                const auto sheet = weakSelf.lock();
                if (!sheet) return;   // its going lifted the block
                sheet->touchBlock_.end();
                // Finds the record this time and goes on to present or confirm; if the sheet was
                // dismissed during the delay, show() returns at once.
                sheet->show();
            });
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isRequesting_ = false;
            if (self->isDismissing_) return;
            ProgressHUD_iPhone::dismissSharedHUD();
            self->dismiss();
        });
}

void GoodsSKUView_iPhone::present() {
    // Guards against a second call, which would start the animations again.
    if (isPresented_) return;
    isPresented_ = true;
    if (const auto overlay = floatingCart(); overlay && overlay->isShowing()) {
        overlay->hide();
        // Remembers that this sheet hid the floating cart, so dismiss() brings back only what was
        // hidden here.
        isNeedShowOverlayer_ = true;
    }
    // Captured by itself so that the second animation needs no pointer to the sheet. The
    // background fades in for 0.1 seconds, then the container slides up for 0.3.
    const auto container = containerView_;
    UIView::animateWithDuration(kFadeDuration, [this] { setAlpha(1); }, [container](bool) {
        UIView::animateWithDuration(kSlideDuration, [container] { container->setTransform(CGAffineTransformIdentity); });
    });
}

void GoodsSKUView_iPhone::dismiss() {
    // Several paths can end here, among them the close button, a finished request and the delayed
    // call after the cart animation; the first one does the work.
    if (isDismissing_) return;
    isDismissing_ = true;
    ShownPanels::remove(*this);
    // Still fetching its goods: its wait box goes with it, not when the goods come.
    if (isFetching()) ProgressHUD_iPhone::dismissSharedHUD();
    if (isNeedShowOverlayer_) {
        isNeedShowOverlayer_ = false;
        if (const auto overlay = floatingCart()) overlay->show();
    }
    // The reverse of present(): the container slides down by its own height, then the background
    // fades, and only then is the sheet taken out of its superview. Both completions look the
    // sheet up again, as it may be gone by then.
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    const auto container = containerView_;
    UIView::animateWithDuration(
        kSlideDuration,
        [container] {
            container->setTransform(CGAffineTransformMakeTranslation(0, container->bounds().size.height));
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            UIView::animateWithDuration(kFadeDuration, [&self] { self->setAlpha(0); }, [weakSelf](bool) {
                const auto gone = weakSelf.lock();
                if (!gone) return;
                // Gone from sight, the sheet holds no touches any more, whoever else still holds it.
                gone->touchBlock_.endAll();
                gone->removeFromSuperview();
            });
        });
}

// Confirm

void GoodsSKUView_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    // Stops at the first group without a choice and names it in the tip, so groups are asked for
    // one after another in the order shown.
    for (size_t group = 0; group < skuKeyList_.size(); ++group) {
        if (selectedIndexList_[group] >= 0) continue;
        TipsHUD_iPhone::showWithTips(NSString::stringWithFormat("%@%@", NSLocalizedString("PleaseSelect"), skuKeyList_[group]),
                                     TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    const NSInteger count = quantity();
    // changeSelectState() leaves the count at 0 when there is no stock, so this also stops
    // sold-out goods.
    if (count < 1) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseSelectGoodsQuantity"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    // Can happen although the count is raised to the minimum, because the stock caps it
    // afterwards.
    if (count < lowerBound()) {
        TipsHUD_iPhone::showWithTips(NSString::stringWithFormat(NSLocalizedString("GoodsLimitBuyMinimumCountTipContent"), lowerBound()),
                                     TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    // Values that no SKU carries together leave nothing to buy.
    const std::vector<Value> candidates = selectedSKUsInfo();
    if (candidates.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsStockIsNotEnough"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    // A goods without groups has its whole list as candidates, and the first SKU is taken.
    const std::string skuCode = candidates.front()["sku_code"].stringValue();

    // Buying takes precedence when both flags are set. With neither, the delegate is told and the
    // sheet stays up until someone dismisses it.
    if (isPurchaseNow_) {
        purchase(skuCode, count);
    } else if (isAddToShoppingCart_) {
        addToShoppingCart(skuCode, count);
    } else if (const auto listener = delegate()) {
        listener->goodsSKUViewDidConfirmOperation(*this);
    }
}

std::optional<std::string> GoodsSKUView_iPhone::storeOfGoods() const {
    // Only a store's own goods are a store's to sell: a goods of the mall is bought and carted with no
    // store, whatever mode or stack it was opened in. A store's goods whose record names no store is
    // taken for the one store of the mode, the cart bar's.
    if (GoodsDetailModuleView_iPhone::goodsSource(goodsInfo_["source"]) != kStoreGoodsSource) return std::nullopt;
    // Three results have to be kept apart: no value for goods that are not a store's, a store
    // code, and an empty code for a store's goods when neither the record nor the cart bar names
    // the store.
    const std::string named = goodsInfo_["store_code"].isNull() ? std::string() : goodsInfo_["store_code"].stringValue();
    if (!named.empty()) return named;
    const auto bar = QuickDeliveryCartBar::shareShoppingCart();
    return bar ? bar->storeCode() : std::string();
}

void GoodsSKUView_iPhone::purchase(const std::string& skuCode, NSInteger count) {
    // Here the unknown store and no store at all both become an empty code; addToShoppingCart()
    // keeps them apart.
    const std::string storeCode = storeOfGoods().value_or(std::string());
    // Joins goods, SKU and count with underscores: goods 12, SKU "A7" and a count of 2 give
    // "12_A7_2".
    const std::string goodsCode =
        NSString::stringWithFormat("%ld_%@_%ld", static_cast<NSInteger>(goodsId_), skuCode, count);
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("SubmittingDataPleaseWait"));
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    isRequesting_ = true;
    std::make_shared<OrderApi>()->splitParcel(
        SessionRecord::userId(), SessionRecord::accessToken(), "", goodsCode, storeCode,
        [weakSelf](const Value& reply) {
            // Taken down before the sheet is looked up, so the wait box goes even if the sheet has
            // gone in the meantime.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isRequesting_ = false;
            // The sheet stays open after a refusal, so the choice can be changed and confirmed
            // again.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const Value result = reply["result"];
            const auto shell = tabBarShell();
            const auto navigation =
                shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
            const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
            // Each part can be absent: an empty result, another kind of controller on the selected
            // tab, or a screen that could not be made. Nothing is pushed then, and the sheet is
            // still dismissed below.
            if (result.isArray() && result.count() > 0 && navigation && confirm) {
                if (auto* screen = dynamic_cast<OrderConfirmScreen*>(confirm.get())) {
                    screen->setDataSource(result);
                    screen->setTipsContent(reply["tips"].stringValue());
                }
                // Has to be set before the push, since the navigation controller reads it while
                // pushing.
                confirm->setHidesBottomBarWhenPushed(true);
                navigation->pushViewController(confirm, true);
            }
            self->dismiss();
        },
        [weakSelf](const NSError&) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // The sheet stays up with its choice, ready for another try.
            if (const auto self = weakSelf.lock()) self->isRequesting_ = false;
        });
}

void GoodsSKUView_iPhone::addToShoppingCart(const std::string& skuCode, NSInteger count) {
    // The quick-delivery cart is the chosen store's alone: a store's goods of another store (reached
    // from favourites, an order or a link) would be listed nowhere, or settled under the chosen store,
    // and the next flush would take it away. It is not put in, and the person is told why.
    if (const auto store = storeOfGoods()) {
        const auto bar = QuickDeliveryCartBar::shareShoppingCart();
        const std::string chosen = bar ? bar->storeCode() : std::string();
        // An unknown store is refused too. The test for an empty code is needed because two
        // unknown stores would compare as equal.
        if (chosen.empty() || *store != chosen) {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsOfAnotherQuickDeliveryStore"), TipsHUD_iPhone::kTipsTypeNotice);
            // A sheet that never rose has no close button to tap, so it must dismiss itself; a
            // visible one stays for another choice.
            if (!isPresented_) dismiss();
            return;
        }
    }
    // No sign-in is asked for here: a guest's goods are sent with user 0 and no token.
    const auto [userId, token] = sessionUser();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("AddingToShoppingCart"));
    const std::weak_ptr<GoodsSKUView_iPhone> weakSelf = sharedAs<GoodsSKUView_iPhone>();
    isRequesting_ = true;
    // The cast to unsigned cannot wrap, because confirmButtonAction() lets no count below 1
    // through.
    std::make_shared<OrderApi>()->addShoppingCart(
        userId, token, goodsId_, skuCode, static_cast<NSUInteger>(count),
        [weakSelf](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isRequesting_ = false;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Until the sheet has gone.
            self->touchBlock_.begin();
            // With the animation the sheet stays 0.6 seconds longer, even when there is no
            // floating cart to play it; without it a tip is shown and the sheet goes at once.
            if (self->isShowAddAnimation_) {
                if (const auto overlay = floatingCart()) overlay->playAddAnimation();
                // Queued under the sheet's pointer, which is what lets the destructor cancel it.
                // The block looks the sheet up weakly all the same.
                NSRunLoop::mainRunLoop().performAfterDelay(self.get(), kDismissAfterFlight, [weakSelf] {
                    if (const auto sheet = weakSelf.lock()) sheet->dismiss();
                });
            } else {
                TipsHUD_iPhone::showWithTips(NSLocalizedString("GoodsHasAddedToShoppingCart"), TipsHUD_iPhone::kTipsTypeSuccess);
                self->dismiss();
            }
            AnalyticsClient::event("EVENT_ADD_SHOPPING_CART");
            // Listeners get a pointer to the reply of this callback, so they have to copy what
            // they want to keep.
            NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, &reply);
        },
        [weakSelf](const NSError&) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // Lowered before the dismissal that may follow, so dismiss() already sees the request
            // as finished.
            self->isRequesting_ = false;
            // A goods added without the sheet ever showing has nothing left on screen to stay for.
            if (!self->isPresented_) self->dismiss();
        });
}

// Finds a value's button by the tag given in layoutSKUItems(), with group and value counted from
// 0. Null when there is no such button, for instance before the first layout.
std::shared_ptr<UIButton> GoodsSKUView_iPhone::valueButton(NSInteger group, NSInteger value) const {
    return std::dynamic_pointer_cast<UIButton>(scrollView_->viewWithTag((group + 1) * kTagStep + value));
}
