/*
 * Shows one store's part of the shopping cart in a panel that slides up over a dimmed background.
 * refreshData asks for the cart, picks the store's group and stores goods, selection, expanded
 * rows and tips, from which the table, the header and the panel height are then worked out.
 * Changes of store, cart flushes, sign-ins and cart notifications all lead back to refreshData,
 * while listingChanges_ marks answers that were asked for under older conditions. The listener is
 * told after each change of goods or selection, and again when closing has finished.
 */
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "orders/OrderApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "orders/ShoppingCartRecord.h"
#include "orders/ShoppingCartTableViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CompressedImage.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/TavioShoppingCartListViewDelegate_iPhone.h"

using namespace KZLibraries;

namespace {

// The registration is a side effect of initialising this constant, which nothing reads; hence the
// maybe_unused. Removing it would take away the lookup of the class by name.
[[maybe_unused]] const bool registered =
    Class::registerClass<TavioShoppingCartListView_iPhone>("TavioShoppingCartListView_iPhone");

constexpr const char* kLoginStateDidChange = "applicationLoginStateDidChangeNotificationName";
constexpr double kSectionHeaderHeight = 50;
constexpr double kListHeaderHeight = 36;
// A height of practically nothing, for a header or footer that should not show. It is also the
// lower limit of the empty footer's height.
constexpr double kNoSection = 0.01;
constexpr double kInvalidRowHeight = 80;
constexpr double kSlideDuration = 0.3;
constexpr double kTipsDuration = 0.23;
constexpr double kTipsAlpha = 0.75;
// How far under the panel's lower edge the table's top comes to rest on closing; the panel clips
// its content, so nothing shows there.
constexpr double kBelowOnClose = 50;
constexpr double kHairline = 0.5;

// The session as the cart requests send it: the user and the token of the domain "user", 0 and none
// without one.
int64_t sessionUserId() {
    return NSUserDefaults::standardUserDefaults()->persistentDomainForName("user")["user_id"].longLongValue();
}
std::optional<std::string> sessionToken() {
    const Value token = NSUserDefaults::standardUserDefaults()->persistentDomainForName("user")["access_token"];
    // Both a missing token and a stored null become no token, so neither is sent as text.
    if (token.isNil() || token.isNull()) return std::nullopt;
    return token.stringValue();
}

// Each step may fail: no delegate, no window, a root that is not a tab bar controller, or a
// selected tab without a navigation controller. All of these give null, and openGoodsDetail then
// does nothing.
std::shared_ptr<UINavigationController> selectedNavigation() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    const auto shell = window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
    return shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
}

}  // namespace

TavioShoppingCartListView_iPhone::~TavioShoppingCartListView_iPhone() {
    // Quantity changes still on their way are cancelled here. List and delete requests are not,
    // but their handlers hold weak pointers and find no panel to touch.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    quantityOperations_.cancelAll();
}

void TavioShoppingCartListView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    // The closures below end up in views and recognisers that the panel itself owns. A strong
    // pointer in them would form a cycle and the panel would never be destroyed.
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    // Turns a member function into a control handler that first locks the weak pointer, so an
    // event that arrives after the panel has gone does nothing.
    auto action = [weakSelf](void (TavioShoppingCartListView_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };

    backgroundView_ = make<UIView>(&UIView::initWithFrame, bounds());
    backgroundView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Invisible at first; show() animates this to 1 and dismiss() back to 0, while the 0.3 in the
    // colour sets how dark the full dimming gets.
    backgroundView_->setAlpha(0);
    backgroundView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer&) {
        if (const auto self = weakSelf.lock()) self->dismiss();
    }));
    addSubview(backgroundView_);

    const double width = frame.size.width;
    // Starts at the panel's lower edge without height. placeList() or show() gives the table its
    // real frame once there are goods to measure.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, frame.size.height, width, 0),
                                   UITableViewStyle::Plain);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightBackgroundColor());
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);

    auto listHeader = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kListHeaderHeight));
    listHeader->setBackgroundColor(UIColor::whiteColor());
    listHeader->layer()->setBorderWidth(kHairline);
    listHeader->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
    auto notice = make<UILabel>(&UILabel::initWithFrame, CGRectMake(15, 0, width - 30, kListHeaderHeight));
    notice->setBackgroundColor(UIColor::clearColor());
    notice->setFont(StyleGuide_iPhone::summaryFontStyle());
    notice->setTextColor(StyleGuide_iPhone::redTextColor());
    notice->setText(NSLocalizedString("ShoppingCartWasClearedWhenStoreChange"));
    listHeader->addSubview(notice);
    // As the table's header view the notice scrolls away with the rows, while in a plain table the
    // section header stays at the top. tableViewHeight() counts both.
    tableView_->setTableHeaderView(listHeader);
    addSubview(tableView_);

    // The section header: kept, so that its button and name follow the cart.
    sectionHeader_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kSectionHeaderHeight));
    sectionHeader_->setBackgroundColor(UIColor::whiteColor());
    selectAllButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectAllButton_->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
    // The radio's 16 points, with 10 more on each side and 14 above and below to touch.
    selectAllButton_->setFrame(CGRectMake(16 - 10, (kSectionHeaderHeight - 16) / 2 - 14, 16 + 20, 16 + 28));
    selectAllButton_->addTarget(weakSelf, action(&TavioShoppingCartListView_iPhone::selectAllButtonAction),
                                UIControlEventTouchUpInside);
    sectionHeader_->addSubview(selectAllButton_);
    auto storeIcon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_dorvinth"));
    storeIcon->setFrame(CGRectMake(46, (kSectionHeaderHeight - 16) / 2, 16, 16));
    sectionHeader_->addSubview(storeIcon);
    // The width stays 0 until updateSectionHeader() has measured the store's name; the edit button
    // gets its frame there too.
    merchantNameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(68, 0, 0, kSectionHeaderHeight));
    merchantNameLabel_->setBackgroundColor(UIColor::clearColor());
    merchantNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    merchantNameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    sectionHeader_->addSubview(merchantNameLabel_);
    editButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    editButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    editButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    editButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    editButton_->addTarget(weakSelf, action(&TavioShoppingCartListView_iPhone::editButtonAction),
                           UIControlEventTouchUpInside);
    sectionHeader_->addSubview(editButton_);
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kSectionHeaderHeight - kHairline, width, kHairline));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    sectionHeader_->addSubview(line);

    tipsView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, frame.size.height, width, kTipsHeight));
    tipsView_->setBackgroundColor(UIColor::colorWithHex(0xFF473C));
    tipsView_->setAlpha(0);
    // The strip lies over the end of the list, so touches have to pass through it to the rows
    // underneath.
    tipsView_->setUserInteractionEnabled(false);
    tipsLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(10, 0, width - 20, kTipsHeight));
    tipsLabel_->setBackgroundColor(UIColor::clearColor());
    tipsLabel_->setTextColor(UIColor::whiteColor());
    tipsLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    tipsLabel_->setNumberOfLines(2);
    tipsView_->addSubview(tipsLabel_);
    addSubview(tipsView_);

    for (const char* name : {userShoppingCartDidChangeNotificationName, kLoginStateDidChange}) {
        // The name is compared by pointer, which works because the loop copies the very pointer
        // held by kLoginStateDidChange. Writing the text out again in the loop could break the
        // test and treat a sign-in as an ordinary cart change.
        NSNotificationCenter::defaultCenter().addObserver(sharedAs<TavioShoppingCartListView_iPhone>(), name, nullptr,
                                                          [weakSelf, member = name == kLoginStateDidChange](const NSNotification&) {
                                                              if (const auto self = weakSelf.lock()) self->cartDidChange(member);
                                                          });
    }
    // Brings the header into its empty state from the start: edit button disabled and untitled,
    // radio not chosen.
    updateEditButton();
}

// The goods

std::vector<Value> TavioShoppingCartListView_iPhone::goods() const {
    // Copies the records in their order, so an index in the result is also a table row. Anything
    // but an array, such as the nil value of an empty cart, gives no records.
    std::vector<Value> records;
    if (!goodsDataSource_.isArray()) return records;
    for (const Value& record : goodsDataSource_.allValues()) records.push_back(record);
    return records;
}

// Finds the cart group to show. Without a store code the first group is taken. Otherwise the code
// must match, or the group has no code and the cart has been flushed for this very store. With
// store "A", a group without a code is taken once flushedStore_ is "A" and passed over before
// that. No match gives a nil value.
Value TavioShoppingCartListView_iPhone::groupOfStore(const Value& cart) const {
    if (!cart.isArray()) return {};
    for (const Value& group : cart.allValues()) {
        const std::string code = group["merchant_code"].stringValue();
        if (storeCode_.empty() || code == storeCode_ || (code.empty() && flushedStore_ == storeCode_)) return group;
    }
    return {};
}

// True only while the awaited flush is for the store on show and has not been recorded as done.
// With store "A", awaiting "A" holds loading back; awaiting "B" does not, nor does awaiting "A"
// when flushedStore_ is already "A".
bool TavioShoppingCartListView_iPhone::waitsForFlush() const {
    return !storeCode_.empty() && flushAwaited_ == storeCode_ && flushedStore_ != storeCode_;
}

Value TavioShoppingCartListView_iPhone::goodsAtRow(NSInteger row) const {
    // The negative check must come before the cast, since -1 as an unsigned index would be a huge
    // number.
    if (row < 0 || !goodsDataSource_.isArray()) return {};
    const Value record = goodsDataSource_.objectAtIndex(static_cast<NSUInteger>(row));
    // A record that is not a dictionary becomes an empty value, which callers test as false.
    return record.isDictionary() ? record : Value();
}

// The selection holds primary keys rather than row numbers, so it stays right when deleted rows
// move the others up.
bool TavioShoppingCartListView_iPhone::isSelected(const std::string& key) const {
    return std::find(selectedGoodsCodeList_.begin(), selectedGoodsCodeList_.end(), key) != selectedGoodsCodeList_.end();
}

// Rebuilds the selection from nothing, so whatever the user had chosen is lost. It runs after a
// successful load and on closing.
void TavioShoppingCartListView_iPhone::selectEveryValidGoods() {
    selectedGoodsCodeList_.clear();
    for (const Value& record : goods()) {
        if (!ShoppingCartRecord::isInvalidGood(record)) selectedGoodsCodeList_.push_back(ShoppingCartRecord::primaryKey(record));
    }
}

bool TavioShoppingCartListView_iPhone::isRowExpanded(NSInteger row) const {
    // Looks the row up without creating an entry; a row that is not in the map counts as
    // collapsed.
    const auto found = couponExpand_.find(row);
    return found != couponExpand_.end() && found->second;
}

// Adds up what the table shows, up to kMaxListHeight. Two rows of 100 points without tips give 50
// + 36 + 200 = 286. Goods, expanded rows and tips must be up to date before the call, because all
// three go into the sum; an empty cart gives 0.
double TavioShoppingCartListView_iPhone::tableViewHeight() const {
    const std::vector<Value> records = goods();
    if (records.empty()) return 0;
    double height = kSectionHeaderHeight + kListHeaderHeight;
    for (size_t row = 0; row < records.size(); ++row) {
        height += ShoppingCartTableViewCell_iPhone::cellHeightForData(records[row], isRowExpanded(static_cast<NSInteger>(row)));
    }
    if (!tipsText_.empty()) height += kTipsHeight;
    return std::min(height, kMaxListHeight);
}

void TavioShoppingCartListView_iPhone::tellChange() {
    if (const auto listener = delegate()) listener->tavioShoppingCartListViewDidChange(*this);
}

// Loading

void TavioShoppingCartListView_iPhone::refreshData() {
    // Done before any early return, so the header fits the present goods even when no load starts.
    updateEditButton();
    // Before the flush the cart may still hold other stores' goods; its end lists the cart.
    if (waitsForFlush()) return;
    // No second request starts when this refuses. Those who need newer content call
    // load_.changed() first, and endLoading() then asks again.
    if (!load_.begin()) return;
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    // The value of listingChanges_ is copied into the handler when the request is made. If the
    // counter was 4 then and a new store has raised it to 5, the answer is recognised as outdated.
    std::make_shared<OrderApi>()->shoppingCartList(
        sessionUserId(), sessionToken(), ShoppingCartRecord::kStoreCartType,
        [weakSelf, listing = listingChanges_](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // A cart asked for nobody that comes after a sign-in is nobody's to show.
            if (!self->load_.isForSignedInMember()) {
                self->endLoading();
                return;
            }
            // Asked before the store changed, or before a flush or a change elsewhere told more of the
            // cart: asked again by the rules of now (once the new store's flush has ended).
            if (listing != self->listingChanges_) {
                // While a flush is awaited no reload is requested here, because cartFlushDidEnd()
                // will request one itself.
                if (!self->waitsForFlush()) self->load_.changed();
                self->endLoading();
                return;
            }
            // A refused request leaves goods and selection as they were; only the message appears
            // and the views are drawn again.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                self->updateEditButton();
                self->tableView_->reloadData();
                self->endLoading();
                return;
            }
            self->freeFreightAmount_ = MoneyAmount::fromValue(reply["free_shipping_amount"]);
            const Value group = self->groupOfStore(ShoppingCartRecord::cartOfReply(reply));
            const Value list = group["goods"];
            // An empty list is stored as a nil value, so that testing goodsDataSource_ for truth
            // answers whether there are goods.
            self->goodsDataSource_ = list.isArray() && list.count() > 0 ? list : Value();
            self->merchantName_ = group["merchant_name"].stringValue();
            self->selectEveryValidGoods();
            self->tipsText_ = reply["tips"].stringValue();
            // Expanded rows are remembered by row number, which means nothing in a newly loaded
            // list. They have to be cleared before placeList() measures the rows.
            self->couponExpand_.clear();
            if (self->goodsDataSource_) {
                self->placeList();
                // An open panel shows the new tips at once.
                if (!self->isHidden()) self->showTips(true);
            } else {
                // Reached for a hidden panel as well; dismiss() then still resets the edit mode
                // and the selection and reports the end of closing.
                self->dismiss();
            }
            self->tableView_->reloadData();
            self->updateEditButton();
            self->load_.shown();
            // The bar shows this cart before an owed reload asks for the next one.
            self->tellChange();
            self->endLoading();
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Puts back the same value that setStoreCode() uses, so an amount from an earlier
            // answer does not outlive a failed load. The goods on show stay.
            self->freeFreightAmount_ = MoneyAmount::fromCents(-100);
            self->updateEditButton();
            self->tableView_->reloadData();
            self->endLoading();
        });
}

// Moves the panel to another store. The new code and the raised counter come first, so that an
// answer for the previous store is dropped and refreshData() tests the flush of the new one.
void TavioShoppingCartListView_iPhone::setStoreCode(const std::string& storeCode) {
    if (storeCode == storeCode_) return;
    storeCode_ = storeCode;
    ++listingChanges_;
    // The free delivery threshold was the last store's too.
    freeFreightAmount_ = MoneyAmount::fromCents(-100);
    showNoCart();
    load_.changed();
    refreshData();
}

// Sets which store's flush to wait for, and acts only when this changes whether the shown store
// waits. With store "A" on show, going from none to "A" empties the panel and holds loading back;
// going from "A" back to none loads the cart again. Awaiting a store that is not on show changes
// nothing visible.
void TavioShoppingCartListView_iPhone::awaitCartFlush(const std::string& storeCode) {
    if (storeCode == flushAwaited_) return;
    const bool waited = waitsForFlush();
    flushAwaited_ = storeCode;
    if (waitsForFlush() == waited) return;
    ++listingChanges_;
    if (waitsForFlush()) {
        showNoCart();
        return;
    }
    load_.changed();
    refreshData();
}

void TavioShoppingCartListView_iPhone::cartFlushDidEnd(const std::string& storeCode) {
    // An end reported for a store that is no longer awaited is ignored, so a late answer cannot
    // release the wait for another store.
    if (storeCode.empty() || storeCode != flushAwaited_) return;
    flushAwaited_.clear();
    // Recorded before refreshData(), as groupOfStore() accepts a group without a store code only
    // with this in place.
    flushedStore_ = storeCode;
    ++listingChanges_;
    // A load of the cart still on its way is followed by this one.
    load_.changed();
    refreshData();
}

// Takes back the record of the last flush. If the shown store is still the awaited one, this alone
// makes it wait again, and its goods must then leave the panel. It starts no load, which is left
// to the caller.
void TavioShoppingCartListView_iPhone::forgetFlushedStore() {
    if (flushedStore_.empty()) return;
    const bool waited = waitsForFlush();
    flushedStore_.clear();
    ++listingChanges_;
    if (!waited && waitsForFlush()) showNoCart();
}

void TavioShoppingCartListView_iPhone::cartDidChange(bool member) {
    // The cart of whoever has left goes before the next one is asked: a load that fails (no network)
    // leaves the bar empty, not his.
    if (load_.showsAnotherMember()) showNoCart();
    if (member) {
        // The new person's cart holds whatever he put in it at any store, and a guest's goods brought
        // in: the bar asks a flush for his session.
        forgetFlushedStore();
        // Told before refreshData(): if the listener answers by calling awaitCartFlush(), the load
        // below is already held back.
        if (const auto listener = delegate()) listener->tavioShoppingCartListViewMemberDidChange(*this);
    }
    load_.changed();
    refreshData();
}

// Each handler of a list answer that still finds the panel ends here, on success as on failure. A
// new branch in refreshData() must do the same, or load_ would not learn that the request is over.
void TavioShoppingCartListView_iPhone::endLoading() {
    // A member who has left since (with no news of it) leaves nothing of his on the bar either.
    if (!load_.isForSignedInMember() && load_.showsAnotherMember()) showNoCart();
    // The panel belongs to the one bar, which outlives every sign-out: a sign-in, a sign-out or a cart
    // change that found this load running, or the load's member having left, asks for the cart anew.
    if (load_.end()) refreshData();
}

// Empties everything taken from a cart. The goods must be gone before dismiss(), which rebuilds
// the selection from them and tells the listener; hence the early return, which spares a second
// report.
void TavioShoppingCartListView_iPhone::showNoCart() {
    load_.emptied();
    goodsDataSource_ = Value();
    merchantName_.clear();
    selectedGoodsCodeList_.clear();
    tipsText_.clear();
    couponExpand_.clear();
    // An open panel closes, which also tells the bar.
    if (!isHidden()) {
        dismiss();
        return;
    }
    tableView_->reloadData();
    updateEditButton();
    tellChange();
}

// Showing and closing

void TavioShoppingCartListView_iPhone::placeList() {
    const double height = tableViewHeight();
    // Puts the list against the lower edge: a panel 600 points high and a list of 286 give a top
    // of 314.
    tableView_->setFrame(CGRectMake(0, bounds().size.height - height, bounds().size.width, height));
    placeTipsStrip();
}

// Lays the strip over the last kTipsHeight points of the table, so it must be called again after
// each move of the table.
void TavioShoppingCartListView_iPhone::placeTipsStrip() {
    setTop(*tipsView_, bottom(*tableView_) - kTipsHeight);
}

void TavioShoppingCartListView_iPhone::show() {
    const double height = tableViewHeight();
    const double panelHeight = bounds().size.height;
    // The table gets its full height at once but starts a hundredth of a point above the lower
    // edge, so the slide changes only its position.
    tableView_->setFrame(CGRectMake(0, panelHeight - 0.01, bounds().size.width, height));
    placeTipsStrip();
    backgroundView_->setAlpha(0);
    // Made visible before the slide; from here on isHidden() is false and a cart that arrives
    // updates the tips directly.
    setHidden(false);
    bringSubviewToFront(tipsView_);
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    // UIKit runs the animations block during this call and the completion after the slide, so only
    // the completion has to lock a weak pointer.
    UIView::animateWithDuration(
        kSlideDuration,
        [this, panelHeight, height] {
            setTop(*tableView_, panelHeight - height);
            placeTipsStrip();
            backgroundView_->setAlpha(1);
        },
        [weakSelf](bool) {
            if (const auto self = weakSelf.lock()) self->showTips(true);
        });
}

void TavioShoppingCartListView_iPhone::showTips(bool animated) {
    const bool withTips = !tipsText_.empty();
    if (withTips) {
        tipsLabel_->setText(tipsText_);
        // One line centred; a wrapped text reads from the left.
        const CGSize size = tipsLabel_->sizeThatFits(CGSizeMake(tipsLabel_->bounds().size.width, 0));
        tipsLabel_->setTextAlignment(size.height < 20 ? NSTextAlignment::Center : NSTextAlignment::Left);
    }
    // The extra space under the content lets the last row scroll clear of the strip; without tips
    // it goes back to 0.
    UIEdgeInsets insets = tableView_->contentInset();
    insets.bottom = withTips ? kTipsHeight : 0;
    tableView_->setContentInset(insets);
    const auto strip = tipsView_;
    const auto label = tipsLabel_;
    // On hiding, the text is removed only after the fade, so the strip does not turn blank while
    // still visible. The handlers hold the two views themselves and need no panel.
    UIView::animateWithDuration(animated ? kTipsDuration : 0, [strip, withTips] { strip->setAlpha(withTips ? kTipsAlpha : 0); },
                                [label, withTips](bool) {
                                    if (!withTips) label->setText("");
                                });
}

// Closes the panel in two stages. Edit mode, expanded rows and selection are reset and reported at
// once, and after the slide the panel is hidden and the listener hears that closing has finished.
void TavioShoppingCartListView_iPhone::dismiss() {
    editMode_ = 0;
    updateEditButton();
    couponExpand_.clear();
    // Closing drops the user's own choice: all valid goods are selected again, and the
    // tellChange() below reports that selection.
    selectEveryValidGoods();
    tableView_->reloadData();
    tellChange();
    const double panelHeight = bounds().size.height;
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    UIView::animateWithDuration(
        kSlideDuration,
        [this, panelHeight] {
            // In a panel 600 points high the table's top ends at 650, outside the clipped area.
            setTop(*tableView_, panelHeight + kBelowOnClose);
            placeTipsStrip();
            backgroundView_->setAlpha(0);
            tipsView_->setAlpha(0);
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Hidden only once the slide is over, so until then isHidden() still answers false.
            self->setHidden(true);
            if (const auto listener = self->delegate()) listener->didDismissAtEditMode(*self, 0);
        });
}

// Header, edit mode and selection

void TavioShoppingCartListView_iPhone::updateEditButton() {
    const bool withGoods = !goods().empty();
    editButton_->setEnabled(withGoods);
    // Without goods the title is removed altogether, rather than leaving a greyed word beside an
    // empty name.
    editButton_->setTitle(withGoods ? std::optional<std::string>(NSLocalizedString(editMode_ == 1 ? "Done" : "Edit")) : std::nullopt,
                          UIControlStateNormal);
    updateSectionHeader();
}

void TavioShoppingCartListView_iPhone::updateSectionHeader() {
    const std::vector<Value> records = goods();
    // all_of() is true for an empty range, so the check for records keeps an empty cart from
    // showing a chosen radio.
    const bool all = !records.empty() && std::all_of(records.begin(), records.end(), [this](const Value& record) {
        return isSelected(ShoppingCartRecord::primaryKey(record));
    });
    selectAllButton_->setImage(UIImage::imageNamed(all ? "radiobox_selected" : "radiobox_default"), UIControlStateNormal);

    merchantNameLabel_->setText(merchantName_);
    // Leaves 6 points of gap, the 56 point button and 8 points of margin. At a width of 320 that
    // is 320 - 68 - 70 = 182: a name of 100 points puts the button at 174, a name of 250 is cut to
    // 182 and puts it at 256.
    const double room = bounds().size.width - merchantNameLabel_->frame().origin.x - 70;
    const double nameWidth = std::min(std::ceil(sizeWithFont(merchantName_, merchantNameLabel_->font()).width), room);
    // The lower bound keeps the label's width from going negative in a panel narrower than 138
    // points.
    setWidth(*merchantNameLabel_, std::max(nameWidth, 0.0));
    editButton_->setFrame(CGRectMake(right(*merchantNameLabel_) + 6, 0, 56, kSectionHeaderHeight));
}

void TavioShoppingCartListView_iPhone::editButtonAction(UIControl& /*sender*/) {
    // Switches between 0 and 1 only. Rows are not reloaded; the mode changes the button's title,
    // stops row taps from opening goods and is passed to the listener.
    editMode_ = editMode_ == 1 ? 0 : 1;
    updateEditButton();
    if (const auto listener = delegate()) listener->didPressEditAtEditMode(*this, editMode_);
}

void TavioShoppingCartListView_iPhone::selectAllButtonAction(UIControl& /*sender*/) {
    const std::vector<Value> records = goods();
    // Decided once before the loop, because the loop alters the selection being tested. With two
    // of three goods selected the third is added; with all three selected all are removed.
    const bool all = std::all_of(records.begin(), records.end(), [this](const Value& record) {
        return isSelected(ShoppingCartRecord::primaryKey(record));
    });
    for (const Value& record : records) {
        const std::string key = ShoppingCartRecord::primaryKey(record);
        if (all) {
            selectedGoodsCodeList_.erase(std::remove(selectedGoodsCodeList_.begin(), selectedGoodsCodeList_.end(), key),
                                         selectedGoodsCodeList_.end());
        } else if (!isSelected(key)) {
            selectedGoodsCodeList_.push_back(key);
        }
    }
    tableView_->reloadData();
    updateSectionHeader();
    tellChange();
}

void TavioShoppingCartListView_iPhone::didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                               const NSIndexPath& /*indexPath*/) {
    // The key comes from the record in the cell, so the row number is not needed. A second tap on
    // the same goods takes the key out again.
    const std::string key = ShoppingCartRecord::primaryKey(cell.shoppingCartInfo());
    if (isSelected(key)) {
        selectedGoodsCodeList_.erase(std::remove(selectedGoodsCodeList_.begin(), selectedGoodsCodeList_.end(), key),
                                     selectedGoodsCodeList_.end());
    } else {
        selectedGoodsCodeList_.push_back(key);
    }
    tableView_->reloadData();
    updateSectionHeader();
    tellChange();
}

// Quantities and promotions

void TavioShoppingCartListView_iPhone::didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                    const NSIndexPath& /*indexPath*/) {
    const Value record = cell.shoppingCartInfo();
    // Only the latest quantity of a row counts: that row's change still on its way is dropped without
    // an answer, while another row's goes on.
    const std::string key = ShoppingCartRecord::primaryKey(record);
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    // Sends the row's quantity as a total, not as a difference, so dropping an earlier change of
    // the same row loses nothing. The operation is held under the goods' key, and both handlers
    // release it there.
    quantityOperations_.hold(
        key, std::make_shared<OrderApi>()->modifyShoppingCart(
                 sessionUserId(), sessionToken(), record["goods_id"].longLongValue(), record["selected_sku_code"].stringValue(),
                 static_cast<NSUInteger>(std::max<NSInteger>(record["quantity"].integerValue(), 0)),
                 [weakSelf, key](const Value& reply) {
                     const auto self = weakSelf.lock();
                     if (!self) return;
                     self->quantityOperations_.answered(key);
                     if (reply["code"].integerValue() == 200) {
                         // The listener hears of a new quantity only after the server has accepted
                         // it; a refusal shows the message instead.
                         self->tellChange();
                     } else {
                         TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                     }
                 },
                 [weakSelf, key](const NSError&) {
                     if (const auto self = weakSelf.lock()) self->quantityOperations_.answered(key);
                 }));
    // Redraws at once, without waiting for the answer.
    tableView_->reloadData();
}

void TavioShoppingCartListView_iPhone::didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                                                       const NSIndexPath& indexPath) {
    // A row without an entry counts as collapsed, so its first press stores true.
    couponExpand_[indexPath.row()] = !isRowExpanded(indexPath.row());
    // Reloading just this row is enough to have its height asked for again with the new state.
    tableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::None);
}

// Deleting

void TavioShoppingCartListView_iPhone::deleteCartItems(const std::vector<std::string>& keys) {
    // With no keys there is nothing to send, and the progress display is not opened.
    if (keys.empty()) return;
    std::string ids;
    // Joins the keys with commas and none in front: "a" and "b" become "a,b".
    for (const std::string& key : keys) ids += (ids.empty() ? "" : ",") + key;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
    std::make_shared<OrderApi>()->deleteShoppingCart(
        sessionUserId(), sessionToken(), ids,
        [weakSelf, keys](const Value& reply) {
            // Comes before the panel is looked up, because the progress display is shared and
            // would otherwise stay on screen if the panel had gone. The failure handler closes it
            // too.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // The answer is applied to the goods held now, not to rows remembered from the
            // request. Matching by key stays right even if a load has replaced the list in
            // between.
            const std::set<std::string> deleted(keys.begin(), keys.end());
            const std::vector<Value> records = self->goods();
            std::vector<Value> kept;
            // Gathers the expanded rows under their new numbers. If row 1 of four goes and row 2
            // was expanded, one record has been kept when row 2 is reached, so its new number is
            // 1.
            std::map<NSInteger, bool> expand;
            for (size_t row = 0; row < records.size(); ++row) {
                const std::string key = ShoppingCartRecord::primaryKey(records[row]);
                if (deleted.count(key)) {
                    self->selectedGoodsCodeList_.erase(std::remove(self->selectedGoodsCodeList_.begin(),
                                                                   self->selectedGoodsCodeList_.end(), key),
                                                       self->selectedGoodsCodeList_.end());
                    // Deleted goods leave the selection as well; otherwise their keys would stay
                    // there without a row.
                    continue;
                }
                // The rows that stay keep their expanded promotions at their new places.
                if (self->isRowExpanded(static_cast<NSInteger>(row))) expand[static_cast<NSInteger>(kept.size())] = true;
                // Added after the expanded state is noted, since the size of kept before this line
                // is the row's new number.
                kept.push_back(records[row]);
            }
            // Replaced together with the goods and before placeList(), whose height depends on
            // both.
            self->couponExpand_ = std::move(expand);
            self->goodsDataSource_ = kept.empty() ? Value() : Value::mutableArray(std::move(kept));
            if (self->goodsDataSource_) {
                self->placeList();
            } else {
                self->dismiss();
            }
            self->tableView_->reloadData();
            self->updateEditButton();
            self->tellChange();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The list

NSInteger TavioShoppingCartListView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Counts the same copy of the records that tableViewHeight() measures, so rows and panel
    // height agree.
    return static_cast<NSInteger>(goods().size());
}

std::optional<CGFloat> TavioShoppingCartListView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                 const NSIndexPath& indexPath) {
    const Value record = goodsAtRow(indexPath.row());
    // A row without a usable record still needs some height, so it gets a fixed one instead of
    // being measured.
    if (!record) return kInvalidRowHeight;
    return ShoppingCartTableViewCell_iPhone::cellHeightForData(record, isRowExpanded(indexPath.row()));
}

std::shared_ptr<UITableViewCell> TavioShoppingCartListView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    // The cast also gives null when no cell is waiting for reuse, so one test covers both cases.
    auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<ShoppingCartTableViewCell_iPhone>(&ShoppingCartTableViewCell_iPhone::initWithStyle,
                                                      UITableViewCellStyle::Default, std::string(kCellIdentifier));
        // Set once for the life of the cell, as these do not depend on the row. The weak tie to
        // the row is made below.
        cell->setDelegate(sharedAs<TavioShoppingCartListView_iPhone>());
        cell->setEditMode(false);
        cell->setHideEditMode(true);
    }
    const Value record = goodsAtRow(indexPath.row());
    // A reused cell still carries the state of its former row, so everything that depends on the
    // row is set each time, the collapsed and unselected states included.
    cell->setIsExpandCoupon(isRowExpanded(indexPath.row()));
    cell->setShoppingCartInfo(record);
    cell->setIndexPath(indexPath);
    cell->setCellSelected(record && isSelected(ShoppingCartRecord::primaryKey(record)));
    return cell;
}

std::optional<bool> TavioShoppingCartListView_iPhone::canEditRowAtIndexPath(UITableView& /*tableView*/,
                                                                            const NSIndexPath& indexPath) {
    // Only a row with a usable record offers swipe to delete, matching the check in
    // commitEditingStyle().
    return static_cast<bool>(goodsAtRow(indexPath.row()));
}

void TavioShoppingCartListView_iPhone::commitEditingStyle(UITableView& /*tableView*/, UITableViewCellEditingStyle style,
                                                          const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyle::Delete) return;
    const Value record = goodsAtRow(indexPath.row());
    // Deletes through the same path as several goods at once. The row stays until the server
    // agrees, so nothing has to be put back after a refusal.
    if (record) deleteCartItems({ShoppingCartRecord::primaryKey(record)});
}

std::optional<CGFloat> TavioShoppingCartListView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return goods().empty() ? kNoSection : kSectionHeaderHeight;
}

std::shared_ptr<UIView> TavioShoppingCartListView_iPhone::viewForHeaderInSection(UITableView& /*tableView*/,
                                                                                 NSInteger /*section*/) {
    if (goods().empty()) return nullptr;
    // The header is one kept view and not a new one per request, so it is brought up to date each
    // time the table asks for it.
    updateSectionHeader();
    return sectionHeader_;
}

std::optional<CGFloat> TavioShoppingCartListView_iPhone::heightForFooterInSection(UITableView& tableView,
                                                                                  NSInteger /*section*/) {
    // In an empty cart the footer fills what lies under the space of the section header: a table
    // 400 points high gives 350. With goods it shrinks to almost nothing.
    return goods().empty() ? std::max<CGFloat>(tableView.bounds().size.height - kSectionHeaderHeight, kNoSection)
                           : kNoSection;
}

std::shared_ptr<UIView> TavioShoppingCartListView_iPhone::viewForFooterInSection(UITableView& /*tableView*/,
                                                                                 NSInteger /*section*/) {
    return goods().empty() ? emptyFooter() : nullptr;
}

// Built anew on each call, so its size and the choice between the empty and the offline picture
// follow the table and the network of that moment.
std::shared_ptr<UIView> TavioShoppingCartListView_iPhone::emptyFooter() {
    const double width = tableView_->bounds().size.width;
    const double height = std::max<double>(tableView_->bounds().size.height - kSectionHeaderHeight, kNoSection);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::whiteColor());
    const auto app = AppDelegate::sharedAppDelegate();
    // Without an app delegate the network state cannot be asked, and that counts as offline too.
    const bool offline = !app || app->networkStatus() == 0;

    auto picture = make<UIImageView>(&UIImageView::initWithImage,
                                     UIImage::imageNamed(offline ? "image_noloading" : "icon_shopcar_default"));
    // Adding half the picture's height puts its top 20 points under the footer's top, whatever the
    // image size; the text and the button are then stacked at 10 point gaps.
    picture->setCenter(CGPointMake(width / 2, 20 + picture->bounds().size.height / 2));
    footer->addSubview(picture);
    auto text = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, bottom(*picture) + 10, width, 20));
    text->setBackgroundColor(UIColor::clearColor());
    text->setTextAlignment(NSTextAlignment::Center);
    text->setFont(StyleGuide_iPhone::normalFontStyle());
    text->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    text->setText(NSLocalizedString(offline ? "NoNetworkTip" : "ShoppingCartIsEmpty"));
    footer->addSubview(text);
    // Only the offline case offers a reload; for a cart that is merely empty the text is enough.
    if (offline) {
        const std::weak_ptr<TavioShoppingCartListView_iPhone> weakSelf = sharedAs<TavioShoppingCartListView_iPhone>();
        auto reload = UIButton::buttonWithType(UIButtonType::Custom);
        reload->setFrame(CGRectMake(width / 2 - 80, bottom(*text) + 10, 160, 26));
        reload->setTitle(NSLocalizedString("Reload"), UIControlStateNormal);
        reload->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        reload->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
        reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
        reload->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->reloadButtonAction(sender);
        }, UIControlEventTouchUpInside);
        footer->addSubview(reload);
    }
    return footer;
}

void TavioShoppingCartListView_iPhone::reloadButtonAction(UIControl& /*sender*/) { refreshData(); }

// Opening a goods

void TavioShoppingCartListView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Comes before the checks, so the highlight also fades when the tap opens nothing.
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Value record = goodsAtRow(indexPath.row());
    // While editing, a tap on a row must not leave the screen.
    if (!record || editMode_ == 1) return;
    // Goods that are deleted or not on sale stay visible in the cart but open no detail.
    if (record["is_deleted"].integerValue() == 1 || record["marketable"].integerValue() == 0) return;
    openGoodsDetail(record);
}

void TavioShoppingCartListView_iPhone::openGoodsDetail(const Value& record) {
    const auto navigation = selectedNavigation();
    const auto detail = makeScreenNamed("GoodsDetailViewController_iPhone");
    // Both must exist before the stack is touched; otherwise an old detail could be removed with
    // nothing to take its place.
    if (!navigation || !detail) return;

    // One goods detail on the stack at a time: an earlier one (not the first screen) goes, and the
    // new one takes over its picture of the screen below.
    std::shared_ptr<CompressedImage> previousImage;
    const auto stack = navigation->viewControllers();
    // Starts at 1, so the first screen stays and stack[index - 1] exists. With home, list, detail
    // and shop on the stack, the detail at 2 is found, all above list is removed, and the new
    // detail follows list.
    for (size_t index = 1; index < stack.size(); ++index) {
        if (!stack[index]->isKindOfClass("GoodsDetailViewController_iPhone")) continue;
        if (const auto* earlier = dynamic_cast<BaseViewController_iPhone*>(stack[index].get())) {
            // Taken before the pop, while the earlier screen is still on the stack.
            previousImage = earlier->previousControllerSnapshot();
        }
        navigation->popToViewController(stack[index - 1], false);
        // The vector is a copy from before the pop and no longer matches the navigation, so the
        // loop must not go on.
        break;
    }
    // The screen was made by name, so its abilities are found by casting. The goods id is set
    // before the push, so the screen has it when it appears.
    if (auto* linked = dynamic_cast<LinkedGoodsScreen*>(detail.get())) {
        linked->setGoodsId(record["goods_id"].longLongValue());
    }
    // Without an earlier detail there is no picture to pass on, and the new screen keeps its own
    // state.
    if (auto* screen = dynamic_cast<BaseViewController_iPhone*>(detail.get()); screen && previousImage) {
        screen->setPreviousControllerSnapshot(previousImage);
    }
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}
