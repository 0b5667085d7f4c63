/*
 * Runs the cart screen: it loads the cart into dataSource_, shows each group as a table section,
 * and sends quantity changes, SKU changes, deletions and settling to OrderApi. A section's rows
 * are a header, the group's goods and a total, and goodsAt() maps a row to its record. Selection
 * and single-row editing are kept beside the records as lists of primary keys, while opened
 * promotions are kept by section and row, so a reload or deletion has to reset the latter.
 * Handlers change the records or lists first, then call reloadData() and checkOperationStatus(),
 * which redraw from that state. load_ allows one load at a time and tells whose cart is shown, so
 * a change of member or cart during a load leads to another one.
 */
#include "orders/ShoppingCartViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CountSum.h"
#include "common/OrderConfirmScreen.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/OverLayerView.h"
#include "orders/ShoppingCartNotifications.h"
#include "orders/ShoppingCartRecord.h"
#include "orders/ShoppingCartTableViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"

using namespace KZLibraries;

namespace {

// Runs at program start for its side effect, making the class available by its name; nothing reads
// the constant itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<ShoppingCartViewController_iPhone>("ShoppingCartViewController_iPhone");

// The observer is matched by this text, so it has to equal the name the notification is posted
// under.
constexpr const char* kLoginStateDidChange = "applicationLoginStateDidChangeNotificationName";
// Three identifiers keep three reuse pools apart. Header and total rows are both
// BaseTableViewCell_iPhone but differ in style and content, so sharing a pool would hand one the
// other's leftovers.
constexpr const char* kStoreCellIdentifier = "storeCellIdentifier";
constexpr const char* kCartCellIdentifier = "cartCellIdentifier";
constexpr const char* kTotalCellIdentifier = "totelCellIdentifier";
constexpr double kRowHeight = 44;
constexpr double kSectionGap = 8;
// A grouped UIKit table takes a height of 0 as a wish for its default spacing, so a hair's breadth
// stands for no gap.
constexpr double kNoSection = 0.01;
constexpr double kBarDuration = 0.23;
constexpr double kTipsAlpha = 0.75;

// Read from the defaults at every call and never cached here, so a request carries the identity of
// whoever is signed in when it is built.
Value session() { return NSUserDefaults::standardUserDefaults()->persistentDomainForName("user"); }
int64_t sessionUserId() { return session()["user_id"].longLongValue(); }
// Both a missing token and a stored null come out as nullopt, so a request can tell "no token"
// from a token's text.
std::optional<std::string> sessionToken() {
    const Value token = session()["access_token"];
    if (token.isNil() || token.isNull()) return std::nullopt;
    return token.stringValue();
}

// For replies that arrived with a code other than 200. Requests that fail with an NSError do not
// come through here and show no message.
void showError(const Value& reply) {
    TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
}

// Chooses the icon of a group's header. The first three names match in any case, so "Store" counts
// as "store", while "invoiceOrg" is compared with the unfolded text and must match exactly. The
// lambda takes unsigned char because std::tolower is undefined for negative char values.
bool isOwnSource(const std::string& source) {
    std::string lower = source;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "platform" || lower == "store" || lower == "hwht" || source == "invoiceOrg";
}

}  // namespace

ShoppingCartViewController_iPhone::~ShoppingCartViewController_iPhone() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // Quantity and SKU changes still on their way are given up together with the screen that would
    // have shown their result.
    modifyOperations_.cancelAll();
    // The coupon list is a subview of the window, not of this screen's view, so it would stay on
    // display after the screen is gone.
    if (couponListView_) couponListView_->removeFromSuperview();
}

// The button, notification and request handlers capture this and lock it when they run. A strong
// capture would let a waiting request or the screen's own button keep the screen alive.
std::weak_ptr<ShoppingCartViewController_iPhone> ShoppingCartViewController_iPhone::weakSelf() {
    return sharedAs<ShoppingCartViewController_iPhone>();
}

// Layout

void ShoppingCartViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto me = weakSelf();
    // Turns a member method into a button handler; a tap that arrives after the screen is gone
    // finds no object and does nothing.
    auto action = [me](void (ShoppingCartViewController_iPhone::*method)(UIControl&)) {
        return [me, method](UIControl& sender) {
            if (const auto self = me.lock()) (self.get()->*method)(sender);
        };
    };
    const CGRect bounds = view()->bounds();
    const double width = bounds.size.width;

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, bounds, UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The screen is both data source and delegate, so the row, height, scrolling and refresh
    // methods further down are all answered from the same records.
    tableView_->setDataSource(me);
    tableView_->setDelegate(me);
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    // Stays hidden until the first load has ended, so the empty-cart picture is not shown before
    // there is an answer. endLoading() reveals the table after a failure too.
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    // The table still fills the view here, so its bottom is the view's lower edge and the bar
    // starts just out of sight. This has to be read before pinTipsStrip() shortens the table;
    // layoutOperationContainer() later slides the bar up from this resting place.
    operationContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, bottom(*tableView_), width, kBarHeight));
    operationContainer_->setBackgroundColor(UIColor::whiteColor());
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(line);

    selectAllButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectAllButton_->setFrame(CGRectMake(0, 0, 65, kBarHeight));
    selectAllButton_->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
    selectAllButton_->setTitle(NSLocalizedString("SelectAll"), UIControlStateNormal);
    selectAllButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    selectAllButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    selectAllButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    selectAllButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    selectAllButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    selectAllButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 0));
    selectAllButton_->addTarget(me, action(&ShoppingCartViewController_iPhone::selectAllButtonAction),
                                UIControlEventTouchUpInside);
    operationContainer_->addSubview(selectAllButton_);

    auto barLabel = [](CGRect frame, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& color) {
        auto label = make<UILabel>(&UILabel::initWithFrame, frame);
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(font);
        label->setTextColor(color);
        return label;
    };
    totalTitleLabel_ = barLabel(CGRectMake(right(*selectAllButton_) + 10, 9, 30, 14), StyleGuide_iPhone::normalFontStyle(),
                                StyleGuide_iPhone::darkTextColor());
    totalTitleLabel_->setText(NSLocalizedString("Total"));
    // 30 points hold the two characters of the home language; a longer title widens to its text.
    CGRect titleFrame = totalTitleLabel_->frame();
    // The width is rounded up because a label narrower than its text by a fraction of a point
    // would cut it off.
    titleFrame.size.width = std::max<CGFloat>(30, std::ceil(sizeWithFont(totalTitleLabel_->text(), totalTitleLabel_->font()).width));
    totalTitleLabel_->setFrame(titleFrame);
    operationContainer_->addSubview(totalTitleLabel_);
    // The 100 points kept free on the right are the 10 before the settle button, its width of 80
    // and 10 to the edge.
    totalLabel_ = barLabel(CGRectMake(right(*totalTitleLabel_), 7, width - right(*totalTitleLabel_) - 100, 16),
                           StyleGuide_iPhone::titleFontStyle(), StyleGuide_iPhone::redTextColor());
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the 0 of "0.00" would become part of the last escape.
    totalLabel_->setText("\xEF\xBF\xA5" "0.00");
    totalLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(totalLabel_);
    remarkLabel_ = barLabel(CGRectMake(left(*totalTitleLabel_), bottom(*totalTitleLabel_),
                                       width - left(*totalTitleLabel_) - 100, 16),
                            StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    remarkLabel_->setText(NSString::stringWithFormat("%@:\xEF\xBF\xA5" "0.00", NSLocalizedString("ShoppingCartRemark")));
    remarkLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(remarkLabel_);

    settleButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Follows from the remark label, which ends 100 short of the view's width. In a view 320 wide
    // the label ends at 220 and the button runs from 230 to 310.
    settleButton_->setFrame(CGRectMake(right(*remarkLabel_) + 10, 9, 80, 30));
    settleButton_->setTitle(NSLocalizedString("GoToSettles"), UIControlStateNormal);
    settleButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    // Seen while a selected goods is invalid, when checkOperationStatus() disables the button.
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    settleButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    settleButton_->addTarget(me, action(&ShoppingCartViewController_iPhone::settleButtonAction),
                             UIControlEventTouchUpInside);
    operationContainer_->addSubview(settleButton_);
    view()->addSubview(operationContainer_);

    tipsView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kTipsHeight));
    tipsView_->setBackgroundColor(UIColor::colorWithHex(0xFF473C));
    // Starts transparent at the top of the view; pinTipsStrip() moves it into place and showTips()
    // fades it in when a reply brings a text.
    tipsView_->setAlpha(0);
    tipsView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tipsLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(15, 0, width - 30, kTipsHeight));
    tipsLabel_->setBackgroundColor(UIColor::clearColor());
    tipsLabel_->setTextAlignment(NSTextAlignment::Center);
    tipsLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    tipsLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    tipsLabel_->setNumberOfLines(2);
    tipsLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    tipsLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tipsView_->addSubview(tipsLabel_);
    // A band of its own between the list and the bar: over the list it would cover the last rows.
    view()->addSubview(tipsView_);
    // Comes last because it needs both the table and the strip. With no cart and no text yet, it
    // gives the table the whole view.
    pinTipsStrip();
}

void ShoppingCartViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitle(NSLocalizedString("ShoppingCart"));
    navigationItem()->setHidesBackButton(true);
    // Only this first load shows the loading mark; both reply handlers of refreshData() take it
    // down again. Later loads run without it.
    showLoading();
    refreshData();
    const auto me = weakSelf();
    // The null sender means the news is taken from whichever object posts it. The handler holds
    // the screen weakly, and the destructor ends the observation.
    NSNotificationCenter::defaultCenter().addObserver(
        sharedAs<ShoppingCartViewController_iPhone>(), userShoppingCartDidChangeNotificationName, nullptr,
        [me](const NSNotification& note) {
            if (const auto self = me.lock()) self->userShoppingCartDidChange(note);
        });
    NSNotificationCenter::defaultCenter().addObserver(
        sharedAs<ShoppingCartViewController_iPhone>(), kLoginStateDidChange, nullptr, [me](const NSNotification& note) {
            if (const auto self = me.lock()) self->applicationLoginStateDidChange(note);
        });
}

void ShoppingCartViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        if (const auto overlay = std::dynamic_pointer_cast<OverLayerView>(delegate->overLayerView())) overlay->hide();
    }
    // The mark is cleared only by a load that succeeded, so after a failure the cart is asked for
    // again at the next appearance.
    if (isNeedRefresh_) refreshData();
}

void ShoppingCartViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    const auto navigation = navigationController();
    // A stack of one means the cart is the root of its tab and has nowhere to go back to; from two
    // on it was pushed and gets a back button. It is worked out at each appearance, and the
    // system's own button is switched off in viewDidLoad().
    const bool canGoBack = navigation && navigation->viewControllers().size() >= 2;
    const auto me = weakSelf();
    navigationItem()->setLeftBarButtonItem(canGoBack ? Addition::backButtonWithTarget(me, [me](UIControl& sender) {
        if (const auto self = me.lock()) self->backButtonAction(&sender);
    })
                                                     : nullptr);
}

void ShoppingCartViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // The coupon list covers the window, so without this it would lie over the screen that comes
    // next.
    if (couponListView_ && !couponListView_->isHidden()) couponListView_->dismiss();
}

bool ShoppingCartViewController_iPhone::backButtonAction(UIControl* sender) {
    // A tap passes its control and pops with animation; a call with a null sender pops without
    // one.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Only marks the cart as stale. Unlike a change of login it starts no load here: the next
// appearance does that, or the end of a load now running, which load_ is told about.
void ShoppingCartViewController_iPhone::userShoppingCartDidChange(const NSNotification& /*notification*/) {
    isNeedRefresh_ = true;
    load_.changed();
}

void ShoppingCartViewController_iPhone::applicationLoginStateDidChange(const NSNotification& /*notification*/) {
    isNeedRefresh_ = true;
    // Needed although a refresh may follow below: while a load is running, refreshData() turns
    // back at begin(), and this note is what makes endLoading() ask again.
    load_.changed();
    // The cart of whoever was signed in goes at once, on screen or off: a reload that fails (no
    // network) leaves the next person an empty cart, not his.
    if (load_.showsAnotherMember()) showNoCart();
    // A login the cart asked for ends with the cart coming back into view before the news arrives:
    // the cart on screen becomes the member's at once, not at its next appearance.
    if (isViewLoaded() && view()->window()) refreshData();
}

// Records

std::vector<Value> ShoppingCartViewController_iPhone::groups() const {
    // The vector is a new list but its entries are the cart's own records, so a write through an
    // entry reaches the cart, while adding to or erasing from the vector does not. Anything but an
    // array counts as an empty cart.
    return dataSource_.isArray() ? dataSource_.allValues() : std::vector<Value>();
}

// A group without a "goods" array yields an empty list, so callers loop over the result without
// checking.
std::vector<Value> ShoppingCartViewController_iPhone::goodsOfGroup(const Value& group) const {
    const Value goods = group["goods"];
    return goods.isArray() ? goods.allValues() : std::vector<Value>();
}

// An index outside the cart gives nil instead of failing. The empty cart depends on this: the
// table still has a section 0, for which there is no group.
Value ShoppingCartViewController_iPhone::groupAt(NSInteger section) const {
    if (!dataSource_.isArray() || section < 0 || section >= static_cast<NSInteger>(dataSource_.count())) return Value();
    return dataSource_[static_cast<NSUInteger>(section)];
}

// Row 0 is the header, so goods start at row 1. With three goods, rows 1 to 3 give indexes 0 to 2;
// row 0 gives -1 and the total row 4 gives 3, and both come back as nil. Callers use that nil to
// tell goods rows from the other two.
Value ShoppingCartViewController_iPhone::goodsAt(NSInteger section, NSInteger row) const {
    const Value goods = groupAt(section)["goods"];
    const NSInteger index = row - 1;
    if (!goods.isArray() || index < 0 || index >= static_cast<NSInteger>(goods.count())) return Value();
    return goods[static_cast<NSUInteger>(index)];
}

// Selection goes by primary key and not by position, so it holds when rows above are removed.
bool ShoppingCartViewController_iPhone::isSelected(const std::string& key) const {
    return std::find(selectedCodeList_.begin(), selectedCodeList_.end(), key) != selectedCodeList_.end();
}

// Keeps a key from being listed twice. selectAllButtonAction() compares the list's length with the
// number of goods and would go wrong with duplicates.
void ShoppingCartViewController_iPhone::addOnce(std::vector<std::string>& list, const std::string& key) {
    if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

// Drops every occurrence of the key; a key that is not listed changes nothing.
void ShoppingCartViewController_iPhone::removeKey(std::vector<std::string>& list, const std::string& key) {
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
}

void ShoppingCartViewController_iPhone::toggle(std::vector<std::string>& list, const std::string& key) {
    if (std::find(list.begin(), list.end(), key) != list.end()) {
        removeKey(list, key);
    } else {
        list.push_back(key);
    }
}

// The row is the table's row, header included, so the first goods of a group is row 1. A pair
// without an entry counts as closed, and looking it up adds none.
bool ShoppingCartViewController_iPhone::isCouponExpanded(NSInteger section, NSInteger row) const {
    const auto found = couponExpandInfo_.find({section, row});
    return found != couponExpandInfo_.end() && found->second;
}

// Loading

void ShoppingCartViewController_iPhone::refreshData() {
    // Done before the check below, so the button fits the records even when no new load is
    // started.
    updateEditButton();
    // Refuses while another load is running. Once it has succeeded, each path through the handlers
    // with the screen still alive has to reach endLoading(), or no later load could begin.
    if (!load_.begin()) return;
    const auto me = weakSelf();
    std::make_shared<OrderApi>()->shoppingCartList(
        sessionUserId(), sessionToken(), ShoppingCartRecord::kMallCartType,
        [me](const Value& reply) {
            const auto self = me.lock();
            if (!self) return;
            self->hideLoading();
            // A cart asked for nobody that comes after a sign-in is nobody's to show: the member's
            // own is asked for when the load ends.
            if (!self->load_.isForSignedInMember()) {
                self->endLoading();
                return;
            }
            // A refused load leaves the records, the selection and the reload mark as they were,
            // so the old cart stays usable and the next appearance tries again if the mark was
            // set.
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                self->endLoading();
                return;
            }
            const Value cart = ShoppingCartRecord::cartOfReply(reply);
            // The reply's groups go into a fresh array, and the key lists are emptied because they
            // are rebuilt for these records. Choices made before the reload are not carried over.
            self->dataSource_ = Value::mutableArray();
            self->selectedCodeList_.clear();
            self->modifiedCodeList_.clear();
            for (const Value& group : cart.isArray() ? cart.allValues() : std::vector<Value>()) {
                // Groups that are not records cannot be shown; the rest are edited in place.
                if (!group.isDictionary()) continue;
                self->dataSource_.addObject(group);
                for (const Value& goods : self->goodsOfGroup(group)) {
                    // A loaded cart starts with every valid goods selected. Invalid ones are left
                    // out, since one of them in the selection would block settling.
                    if (!ShoppingCartRecord::isInvalidGood(goods)) {
                        self->addOnce(self->selectedCodeList_, ShoppingCartRecord::primaryKey(goods));
                    }
                }
            }
            // Has to be set before showTips() and layoutOperationContainer(), which both read it
            // to decide whether the strip takes space.
            self->tipsText_ = reply["tips"].stringValue();
            self->showTips();
            self->isEditAllMode_ = false;
            // The flags are tied to positions, and after a load the same position may hold another
            // goods.
            self->couponExpandInfo_.clear();
            self->tableView_->reloadData();
            self->checkOperationStatus();
            self->layoutOperationContainer();
            self->updateEditButton();
            self->isNeedRefresh_ = false;
            // Comes before endLoading(), which asks load_ whose cart is on screen.
            self->load_.shown();
            self->endLoading();
        },
        [me](const NSError&) {
            const auto self = me.lock();
            if (!self) return;
            // Without an answer the cart on screen stays as it was.
            self->hideLoading();
            self->endLoading();
        });
}

void ShoppingCartViewController_iPhone::endLoading() {
    // Ends the pull-down display first. This is the common end of successful, refused and failed
    // loads alike.
    KZLibraries::refreshCompleted(*tableView_);
    tableView_->setHidden(false);
    // A member who has left since (with no news of it) leaves nothing of his on screen either.
    if (!load_.isForSignedInMember() && load_.showsAnotherMember()) showNoCart();
    // A sign-in, a sign-out or a cart change that came while the load ran was left out, this load
    // being under way; and a load made for a member who has left since comes to nothing. Either way
    // the cart on screen is asked for anew; off screen its reload mark stays for the next appearance.
    if (!load_.end()) return;
    // A successful load has just cleared the mark, so it is set again here; otherwise a cart off
    // screen would not be reloaded when it next appears. The call below can start at once because
    // end() has already closed the finished load.
    isNeedRefresh_ = true;
    if (isViewLoaded() && view()->window()) refreshData();
}

void ShoppingCartViewController_iPhone::showNoCart() {
    load_.emptied();
    // Everything that belongs to the previous member is dropped here: records, both key lists,
    // tips text, edit mode and opened promotions. The first part touches no view of the screen's
    // own, so it also works before loadView().
    dataSource_ = Value::mutableArray();
    selectedCodeList_.clear();
    modifiedCodeList_.clear();
    tipsText_.clear();
    isEditAllMode_ = false;
    couponExpandInfo_.clear();
    if (couponListView_ && !couponListView_->isHidden()) couponListView_->dismiss();
    // From here on views are used, and they exist only once loadView() has run.
    if (!isViewLoaded()) return;
    showTips();
    tableView_->reloadData();
    checkOperationStatus();
    layoutOperationContainer();
    updateEditButton();
}

// Answers with the state of the load itself, so one started by an appearance or a notification
// counts as well as one started by pulling.
std::optional<bool> ShoppingCartViewController_iPhone::scrollViewIsLoading(UIScrollView& /*scrollView*/) { return load_.isRunning(); }

void ShoppingCartViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

// This and the dragging method below pass the events on because the screen is the table's delegate
// and the pull-down support is fed from here.
void ShoppingCartViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
}

void ShoppingCartViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

bool ShoppingCartViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Recognizers other than pans are let through, and so are pans before the table exists.
    if (!dynamic_cast<UIPanGestureRecognizer*>(&recognizer) || !tableView_) return true;
    // A pan may begin only on the left half of the table. At a width of 320, one starting at x 100
    // is accepted and one at x 200 is refused, which leaves the right half to other recognizers.
    return recognizer.locationInView(tableView_).x < tableView_->bounds().size.width / 2;
}

// The button is built from the current records and mode, so it has to be called again after either
// changes. An empty cart has nothing to edit and gets no button.
void ShoppingCartViewController_iPhone::updateEditButton() {
    if (groups().empty()) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    const auto me = weakSelf();
    // The title names what a tap will do: "Done" while all rows are being edited, otherwise
    // "Edit".
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(
        NSLocalizedString(isEditAllMode_ ? "Done" : "Edit"), me, [me](UIControl& sender) {
            if (const auto self = me.lock()) self->editAllButtonAction(sender);
        }));
}

void ShoppingCartViewController_iPhone::layoutOperationContainer() {
    // Read from the records, so dataSource_ has to be up to date before this method is called.
    const bool withGroups = !groups().empty();
    UIView::animateWithDuration(kBarDuration, [this, withGroups] {
        // The shift is measured from the bar's resting place below the view, not from where it is
        // now, so repeated calls do not add up. The identity puts it back out of sight.
        operationContainer_->setTransform(withGroups ? CGAffineTransformMakeTranslation(0, -kBarHeight)
                                                     : CGAffineTransformIdentity);
        // Inside the animation, so the table's lower edge and the strip move along with the bar.
        pinTipsStrip();
    });
}

void ShoppingCartViewController_iPhone::showTips() {
    // An empty text fades the strip out and, through pinTipsStrip(), gives its height back to the
    // list.
    const bool withTips = !tipsText_.empty();
    tipsLabel_->setText(tipsText_);
    const auto me = weakSelf();
    UIView::animateWithDuration(kBarDuration, [me, withTips] {
        const auto self = me.lock();
        if (!self) return;
        self->tipsView_->setAlpha(withTips ? kTipsAlpha : 0);
        self->pinTipsStrip();
    });
    // One line centred; a wrapped text reads from the left.
    const CGSize size = tipsLabel_->sizeThatFits(CGSizeMake(tipsLabel_->bounds().size.width, 0));
    // A measured height below 20 is taken for a single line. With another font or size this limit
    // has to be looked at again.
    tipsLabel_->setTextAlignment(std::ceil(size.height) < 20 ? NSTextAlignment::Center : NSTextAlignment::Left);
}

void ShoppingCartViewController_iPhone::pinTipsStrip() {
    if (!tipsView_ || !tableView_) return;
    // The list ends where the strip begins, the strip where the bar begins (the view's bottom without
    // the bar), so every row scrolls into sight above both.
    const CGRect bounds = view()->bounds();
    // Taken from the records and not from the bar's present position, so the result is right while
    // the bar is still moving.
    const bool withBar = !groups().empty();
    const bool withTips = !tipsText_.empty();
    const CGFloat barTop = bounds.size.height - (withBar ? kBarHeight : 0);
    // With bar and text both present the list ends kBarHeight plus kTipsHeight above the view's
    // bottom; with neither it fills the view.
    tableView_->setFrame(CGRectMake(0, 0, bounds.size.width, barTop - (withTips ? kTipsHeight : 0)));
    // Without a text the strip still lies over the end of the list, but at alpha 0 UIKit neither
    // draws it nor gives it touches.
    setBottom(*tipsView_, barTop);
}

// Totals

void ShoppingCartViewController_iPhone::checkOperationStatus() {
    // Works everything out from the records and the selection on each call; no running sums are
    // kept. It therefore has to follow any change to goods, quantities, selection or edit mode.
    NSInteger count = 0;
    MoneyAmount amount;
    MoneyAmount saving;
    bool allSelected = true;
    bool invalidSelected = false;
    for (const Value& group : groups()) {
        for (const Value& goods : goodsOfGroup(group)) {
            const Value sku = ShoppingCartRecord::selectedSku(goods);
            // Goods without a chosen SKU have no price to add. They are passed over completely and
            // do not keep the select-all radio from showing as selected.
            if (!sku) continue;
            const std::string key = ShoppingCartRecord::primaryKey(goods);
            if (!isSelected(key)) {
                allSelected = false;
                continue;
            }
            const NSInteger quantity = ShoppingCartRecord::updateQuantity(goods);
            count = CountSum::add(count, quantity);
            const MoneyAmount sale = ShoppingCartRecord::salePrice(sku);
            amount += sale * quantity;
            // The saving is what the market price exceeds the sale price by. Market 120, sale 100
            // and quantity 2 add 200 to the amount and 40 to the saving. Goods sold at or above
            // the market price add nothing, so they cannot reduce the saving of the others.
            const MoneyAmount difference = (ShoppingCartRecord::marketPrice(sku) - sale) * quantity;
            if (difference > MoneyAmount()) saving += difference;
            if (ShoppingCartRecord::isInvalidGood(goods)) invalidSelected = true;
        }
    }
    selectAllButton_->setImage(UIImage::imageNamed(allSelected ? "radiobox_selected" : "radiobox_default"),
                               UIControlStateNormal);
    totalLabel_->setText(MoneyText::yenText(amount));
    remarkLabel_->setText(NSString::stringWithFormat("%@:%@", NSLocalizedString("ShoppingCartRemark"), MoneyText::yenText(saving)));
    if (isEditAllMode_) {
        settleButton_->setTitle(NSLocalizedString("Delete"), UIControlStateNormal);
        // Switched on explicitly because an invalid goods in the selection may have disabled the
        // button before, and such goods have to stay deletable.
        settleButton_->setEnabled(true);
        totalTitleLabel_->setHidden(true);
        totalLabel_->setHidden(true);
        remarkLabel_->setHidden(true);
        // The settle title, the sums and the button's state below belong to the normal mode only,
        // which undoes the hiding above.
        return;
    }
    const std::string settle = NSLocalizedString("GoToSettles");
    // The number counts pieces, not rows: two selected goods with quantities 2 and 1 show 3. At 0
    // the title carries no number.
    settleButton_->setTitle(count > 0 ? NSString::stringWithFormat("%@(%ld)", settle, count) : settle, UIControlStateNormal);
    totalTitleLabel_->setHidden(false);
    totalLabel_->setHidden(false);
    remarkLabel_->setHidden(false);
    // An empty selection leaves the button enabled; settleButtonAction() answers that tap with a
    // notice.
    settleButton_->setEnabled(!invalidSelected);
}

// Selection and edit modes

void ShoppingCartViewController_iPhone::didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                const NSIndexPath& /*indexPath*/) {
    // Reached from a row's radio. The row does not change its own look, so the list is toggled
    // first and the reload then redraws this row, its group's header radio and the group's total.
    toggle(selectedCodeList_, ShoppingCartRecord::primaryKey(cell.shoppingCartInfo()));
    tableView_->reloadData();
    checkOperationStatus();
}

void ShoppingCartViewController_iPhone::chooseButtonAction(UIControl& sender) {
    // The radio's tag is its section, set in headerCell(). A group that is no longer there ends
    // the action.
    const Value group = groupAt(sender.tag());
    if (!group) return;
    const std::vector<Value> goods = goodsOfGroup(group);
    // If each goods of the group is selected, the tap clears them all; otherwise it adds the
    // missing ones. With two of three selected, the first tap selects the third and the next one
    // clears all three. Validity is not looked at.
    const bool all = std::all_of(goods.begin(), goods.end(), [this](const Value& record) {
        return isSelected(ShoppingCartRecord::primaryKey(record));
    });
    for (const Value& record : goods) {
        const std::string key = ShoppingCartRecord::primaryKey(record);
        if (all) {
            removeKey(selectedCodeList_, key);
        } else {
            addOnce(selectedCodeList_, key);
        }
    }
    tableView_->reloadData();
    checkOperationStatus();
}

void ShoppingCartViewController_iPhone::selectAllButtonAction(UIControl& /*sender*/) {
    size_t goodsCount = 0;
    for (const Value& group : groups()) goodsCount += goodsOfGroup(group).size();
    // The lengths can stand for the contents because the list holds no key twice and only keys of
    // goods in the cart. This relies on different goods having different keys.
    if (goodsCount == selectedCodeList_.size()) {
        selectedCodeList_.clear();
    } else {
        for (const Value& group : groups()) {
            // Invalid goods are included. If four goods are loaded and one is invalid, three start
            // out selected and this adds the fourth, which makes deleting them all possible.
            for (const Value& goods : goodsOfGroup(group)) addOnce(selectedCodeList_, ShoppingCartRecord::primaryKey(goods));
        }
    }
    tableView_->reloadData();
    checkOperationStatus();
}

void ShoppingCartViewController_iPhone::editAllButtonAction(UIControl& /*sender*/) {
    isEditAllMode_ = !isEditAllMode_;
    // Leaving the mode also closes rows that had been put into editing one by one. Entering it
    // keeps their keys.
    if (!isEditAllMode_) modifiedCodeList_.clear();
    // The flag and the list have to be settled before these three calls, which read them for the
    // rows, the button's title and the bar.
    tableView_->reloadData();
    updateEditButton();
    checkOperationStatus();
}

void ShoppingCartViewController_iPhone::didPressEditAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                const NSIndexPath& /*indexPath*/) {
    // Opens or closes editing for this row alone; cellForRowAtIndexPath() reads the list while the
    // whole cart is not in edit mode.
    toggle(modifiedCodeList_, ShoppingCartRecord::primaryKey(cell.shoppingCartInfo()));
    tableView_->reloadData();
}

void ShoppingCartViewController_iPhone::didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone& /*cell*/,
                                                                        const NSIndexPath& indexPath) {
    // A row without an entry counts as closed, so the first tap opens it. The flag has to change
    // before the reload, because the row's height and its content are both worked out from it.
    couponExpandInfo_[{indexPath.section(), indexPath.row()}] = !isCouponExpanded(indexPath.section(), indexPath.row());
    tableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::None);
}

// Quantities and SKUs

void ShoppingCartViewController_iPhone::didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                     const NSIndexPath& /*indexPath*/) {
    const Value record = cell.shoppingCartInfo();
    // The record already holds the new quantity when this is called, so the sums and rows below
    // are brought up to date at once, without waiting for the answer.
    modifyQuantities(record["goods_id"].longLongValue(), record["selected_sku_code"].stringValue(),
                     record["quantity"].integerValue());
    checkOperationStatus();
    tableView_->reloadData();
}

void ShoppingCartViewController_iPhone::modifyQuantities(int64_t goodsId, const std::string& skuCode, NSInteger quantity) {
    // Only the latest quantity of a row counts: that row's change still on its way is dropped without
    // an answer, while another row's goes on.
    const std::string key = ShoppingCartRecord::primaryKey(static_cast<NSInteger>(goodsId), skuCode);
    const auto me = weakSelf();
    // Shared by both handlers, so the held request is let go whether the change was accepted,
    // refused or never answered properly.
    const auto answered = [me, key] {
        if (const auto self = me.lock()) self->modifyOperations_.answered(key);
    };
    // A quantity below 0 is sent as 0. Cast directly to an unsigned type, -1 would turn into an
    // enormous number.
    modifyOperations_.hold(
        key, std::make_shared<OrderApi>()->modifyShoppingCart(
                 sessionUserId(), sessionToken(), goodsId, skuCode, static_cast<NSUInteger>(std::max<NSInteger>(quantity, 0)),
                 [answered](const Value& reply) {
                     answered();
                     if (reply["code"].integerValue() != 200) showError(reply);
                 },
                 [answered](const NSError&) { answered(); }));
}

void ShoppingCartViewController_iPhone::didPressSpecificationAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                         const NSIndexPath& /*indexPath*/) {
    const auto navigation = navigationController();
    const auto shell = tabBarController();
    // The sheet goes into the outermost view there is: the tab bar controller's, which lets it
    // cover the tab bar, else the navigation controller's, else this screen's own.
    const auto host = shell ? shell->view() : (navigation ? navigation->view() : view());
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame,
                                           navigation ? navigation->view()->bounds() : view()->bounds());
    sheet->setIsShowQuantityControl(false);
    // Keeps the very record the sheet was opened on. goodsSKUViewDidConfirmOperation() looks it up
    // by identity, so a copy would not be found.
    skuGoods_ = cell.shoppingCartInfo();
    sheet->setGoodsInfo(skuGoods_);
    sheet->setDelegate(weakSelf());
    host->addSubview(sheet);
    sheet->show();
}

void ShoppingCartViewController_iPhone::goodsSKUViewDidConfirmOperation(GoodsSKUView_iPhone& sheet) {
    const Value chosen = sheet.goodsInfo();
    const std::string skuCode = chosen["selected_sku_code"].stringValue();
    const std::string newKey = ShoppingCartRecord::primaryKey(chosen);
    const NSInteger quantity = chosen["quantity"].integerValue();
    // The record the chooser was opened on, still in the cart: a reload under the open chooser
    // replaces every record, and then there is nothing left to change.
    Value goods;
    for (const Value& group : groups()) {
        for (const Value& record : goodsOfGroup(group)) {
            // Compares the object and not its content: a reloaded record with equal values is not
            // the same one.
            if (record.isIdenticalTo(skuGoods_)) goods = record;
        }
    }
    // The choice has been used, so the record is let go before any request starts.
    skuGoods_ = Value();
    if (goods) {
        const std::string oldKey = ShoppingCartRecord::primaryKey(goods);
        // Same SKU, other quantity: the record is written in place and one request is enough. With
        // the same SKU and the same quantity nothing is sent and the sheet only closes.
        if (newKey == oldKey && quantity != goods["quantity"].integerValue()) {
            goods.setObject(Value(static_cast<long long>(quantity)), "quantity");
            modifyQuantities(goods["goods_id"].longLongValue(), skuCode, quantity);
            tableView_->reloadData();
            checkOperationStatus();
        } else if (newKey != oldKey) {
            // The key contains the SKU, so another SKU makes another cart entry; it cannot be
            // written over the old one with a quantity change.
            changeSku(goods, oldKey, skuCode, quantity);
        }
    }
    sheet.dismiss();
}

void ShoppingCartViewController_iPhone::changeSku(const Value& goods, const std::string& oldKey,
                                                  const std::string& skuCode, NSInteger quantity) {
    // Stays up over two requests in a row, deleting the old entry and then adding the new one. The
    // handlers that end the exchange take it down.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const auto me = weakSelf();
    const int64_t goodsId = goods["goods_id"].longLongValue();
    std::make_shared<OrderApi>()->deleteShoppingCart(
        sessionUserId(), sessionToken(), oldKey,
        [me, oldKey, skuCode, quantity, goodsId](const Value& reply) {
            const auto self = me.lock();
            if (!self) {
                ProgressHUD_iPhone::dismissSharedHUD();
                return;
            }
            if (reply["code"].integerValue() != 200) {
                ProgressHUD_iPhone::dismissSharedHUD();
                showError(reply);
                return;
            }
            Value held;
            Value heldGroup;
            NSInteger heldIndex = 0;
            // The row is searched for again by its old key instead of using the record passed in,
            // since the cart may have been reloaded while the request ran. The list of groups is a
            // snapshot, but removing goods through it changes the cart itself.
            const std::vector<Value> all = self->groups();
            for (auto group = all.rbegin(); group != all.rend() && !held; ++group) {
                const std::vector<Value> goodsList = self->goodsOfGroup(*group);
                for (NSInteger index = static_cast<NSInteger>(goodsList.size()) - 1; index >= 0; --index) {
                    if (ShoppingCartRecord::primaryKey(goodsList[static_cast<size_t>(index)]) != oldKey) continue;
                    held = goodsList[static_cast<size_t>(index)];
                    heldGroup = *group;
                    // The position before removal is kept so the changed goods can return to it.
                    // From A, B, C the removal of B leaves A, C, and inserting at 1 gives the old
                    // order again.
                    heldIndex = index;
                    (*group)["goods"].removeObjectAtIndex(static_cast<NSUInteger>(index));
                    break;
                }
            }
            // Both states have to be noted before the keys are removed just below, as they are
            // handed on to the new key afterwards.
            const bool wasSelected = self->isSelected(oldKey);
            const bool wasModified =
                std::find(self->modifiedCodeList_.begin(), self->modifiedCodeList_.end(), oldKey) != self->modifiedCodeList_.end();
            // The old key goes at once, before the second answer, so the selection never names
            // goods the cart no longer has.
            self->removeKey(self->selectedCodeList_, oldKey);
            self->removeKey(self->modifiedCodeList_, oldKey);
            // The add is held under the new entry's key, in the same place as the quantity changes
            // of that entry.
            const std::string addedKey = ShoppingCartRecord::primaryKey(static_cast<NSInteger>(goodsId), skuCode);
            self->modifyOperations_.hold(addedKey, std::make_shared<OrderApi>()->addShoppingCart(
                sessionUserId(), sessionToken(), goodsId, skuCode, static_cast<NSUInteger>(std::max<NSInteger>(quantity, 0)),
                [me, addedKey, held, heldGroup, heldIndex, skuCode, quantity, wasSelected, wasModified](const Value& addReply) {
                    ProgressHUD_iPhone::dismissSharedHUD();
                    const auto owner = me.lock();
                    if (!owner) return;
                    owner->modifyOperations_.answered(addedKey);
                    if (addReply["code"].integerValue() == 200) {
                        // Back in its place when its group is still shown and the place still exists.
                        bool groupShown = false;
                        // Groups are compared by identity. After a reload the held group is no
                        // longer part of the cart, and inserting into it would change a list
                        // nobody sees.
                        for (const Value& group : owner->groups()) groupShown = groupShown || group.isIdenticalTo(heldGroup);
                        // Nothing is inserted if the row was already missing when the deletion was
                        // answered. An index equal to the count is allowed and appends: taking the
                        // last of three goods leaves two, and index 2 is then the end.
                        if (held && groupShown && heldIndex <= static_cast<NSInteger>(heldGroup["goods"].count())) {
                            Value record = held;
                            record.setObject(Value(skuCode), "selected_sku_code");
                            // Stored as text here but as a number in
                            // goodsSKUViewDidConfirmOperation(), so read the quantity through
                            // integerValue() and not by its type.
                            record.setObject(Value(NSString::stringWithFormat("%ld", quantity)), "quantity");
                            heldGroup["goods"].insertObject(record, static_cast<NSUInteger>(heldIndex));
                            // Worked out after the new SKU code is in the record; before that it
                            // would still give the old key.
                            const std::string newKey = ShoppingCartRecord::primaryKey(record);
                            if (wasSelected) owner->addOnce(owner->selectedCodeList_, newKey);
                            if (wasModified) owner->addOnce(owner->modifiedCodeList_, newKey);
                        }
                    } else {
                        // The old entry was deleted by the first request, so after a refusal the
                        // row stays out of the cart.
                        showError(addReply);
                    }
                    // Needed in either case, because the old row has already left the records.
                    owner->tableView_->reloadData();
                    owner->checkOperationStatus();
                },
                [me, addedKey](const NSError&) {
                    ProgressHUD_iPhone::dismissSharedHUD();
                    const auto owner = me.lock();
                    if (!owner) return;
                    owner->modifyOperations_.answered(addedKey);
                    owner->tableView_->reloadData();
                    owner->checkOperationStatus();
                    owner->layoutOperationContainer();
                }));
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Deleting

void ShoppingCartViewController_iPhone::deleteCartItems(const std::vector<std::string>& keys) {
    // Without keys there is nothing to delete, and no request with an empty list goes out.
    if (keys.empty()) return;
    std::string ids;
    // Joins the keys with commas, the first one without: K1, K2 and K3 become "K1,K2,K3".
    for (const std::string& key : keys) ids += (ids.empty() ? "" : ",") + key;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const auto me = weakSelf();
    std::make_shared<OrderApi>()->deleteShoppingCart(
        sessionUserId(), sessionToken(), ids,
        [me, keys](const Value& reply) {
            // Nothing is removed locally until the deletion is confirmed, so a refusal or a
            // failure leaves rows and selection untouched.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = me.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                return;
            }
            // The handler works on its own copy of the keys, since the selection may change before
            // the answer comes and is changed by this very loop.
            const std::set<std::string> deleted(keys.begin(), keys.end());
            Value kept = Value::mutableArray();
            for (const Value& group : self->groups()) {
                const std::vector<Value> goods = self->goodsOfGroup(group);
                std::vector<Value> left;
                for (const Value& record : goods) {
                    const std::string key = ShoppingCartRecord::primaryKey(record);
                    if (deleted.count(key)) {
                        self->removeKey(self->selectedCodeList_, key);
                        self->removeKey(self->modifiedCodeList_, key);
                        continue;
                    }
                    left.push_back(record);
                }
                // A group that lost nothing is taken over as it is. One that lost its last goods
                // is not carried over, so its header and total disappear with it.
                if (left.size() != goods.size()) {
                    if (left.empty()) continue;
                    // The group's own array is emptied from the end and refilled instead of
                    // replaced. The group record stays the same object, which changeSku() depends
                    // on when it looks for its held group.
                    Value list = group["goods"];
                    while (list.count() > 0) list.removeObjectAtIndex(list.count() - 1);
                    for (const Value& record : left) list.addObject(record);
                }
                kept.addObject(group);
            }
            // The rows after a deleted one move up, so no flag would stay with its own row: the
            // promotion lines close again.
            std::map<std::pair<NSInteger, NSInteger>, bool> expand;
            self->couponExpandInfo_ = std::move(expand);
            // Has to be read before dataSource_ is replaced.
            const bool wasFull = !self->groups().empty();
            self->dataSource_ = kept;
            self->tableView_->reloadData();
            // The bar moves only when the cart has just become empty; otherwise its place does not
            // change.
            if (wasFull && self->groups().empty()) self->layoutOperationContainer();
            self->updateEditButton();
            self->checkOperationStatus();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void ShoppingCartViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The tag marks the delete question asked in settleButtonAction(); other alerts are left to
    // the base class.
    if (alertView.tag() != kDeleteAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    // Deletes what is selected when the alert closes. The list is copied because the answer's
    // handler removes keys from selectedCodeList_.
    deleteCartItems(std::vector<std::string>(selectedCodeList_));
}

// Settling

void ShoppingCartViewController_iPhone::settleButtonAction(UIControl& /*sender*/) {
    // A running load may replace the records and the selection at any moment, so the tap is
    // ignored until it ends.
    if (load_.isRunning()) return;
    // Checked before the mode, so the notice serves deleting as well as settling.
    if (selectedCodeList_.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFirstlySelectGoods"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    if (isEditAllMode_) {
        const auto alert = AlertView_iPhone::alertView();
        alert->setMessage(NSLocalizedString("ConfirmToDelete"));
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
        // Index 0 is the button added first; changing the order of the buttons means changing this
        // too.
        alert->setCancelButtonIndex(0);
        alert->setTag(kDeleteAlertTag);
        alert->setDelegate(sharedAs<ShoppingCartViewController_iPhone>());
        alert->show();
        return;
    }
    const auto app = AppDelegate::sharedAppDelegate();
    // Comes after the delete branch, so this login check applies to settling alone. A negative
    // answer ends the attempt, and the user taps again after signing in.
    if (!app || !app->checkIsLoginAndShowLogin(true)) return;

    std::string goodsCode;
    for (const Value& group : groups()) {
        for (const Value& goods : goodsOfGroup(group)) {
            const std::string key = ShoppingCartRecord::primaryKey(goods);
            if (!isSelected(key)) continue;
            // Still needed although the button is disabled for invalid selections:
            // checkOperationStatus() passes over goods without a chosen SKU, so an invalid one
            // among them does not disable it. The return comes before anything is sent.
            if (ShoppingCartRecord::isInvalidGood(goods)) {
                TipsHUD_iPhone::showWithTips(NSLocalizedString("HasInvalidGoods"), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            if (!goodsCode.empty()) goodsCode += ",";
            // Each goods becomes its key, an underscore and its quantity. Keys K1 with 2 pieces
            // and K2 with 1 give "K1_2,K2_1".
            goodsCode += NSString::stringWithFormat("%@_%ld", key, goods["quantity"].integerValue());
        }
    }
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("SubmittingDataPleaseWait"));
    const auto me = weakSelf();
    std::make_shared<OrderApi>()->splitParcel(
        sessionUserId(), session()["access_token"].stringValue(), "", goodsCode, "",
        [me](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = me.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                showError(reply);
                return;
            }
            self->openConfirmation(reply);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void ShoppingCartViewController_iPhone::openConfirmation(const Value& reply) {
    const auto navigation = navigationController();
    const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
    // Both are checked first, so without a navigation controller or a registered screen of that
    // name nothing happens.
    if (!navigation || !confirm) return;
    // The screen is made by name and filled through an interface, which keeps its class out of
    // this code. The data goes in before the push, so it is there when the screen's view loads.
    if (auto* screen = dynamic_cast<OrderConfirmScreen*>(confirm.get())) {
        screen->setDataSource(reply["result"]);
        screen->setTipsContent(reply["tips"].stringValue());
    }
    confirm->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(confirm, true);
}

// Coupons to take

void ShoppingCartViewController_iPhone::takeCouponButtonAction(UIControl& sender) {
    const auto app = AppDelegate::sharedAppDelegate();
    const auto window = app ? app->window() : nullptr;
    if (!window) return;
    // Made on first use and then kept. It starts hidden, as the check below takes a visible list
    // for one that is already open.
    if (!couponListView_) {
        couponListView_ = make<TakeCouponListView_iPhone>(&TakeCouponListView_iPhone::initWithFrame, window->bounds());
        couponListView_->setHidden(true);
        window->addSubview(couponListView_);
    }
    // A second tap while the list is open changes neither its coupons nor its merchant.
    if (!couponListView_->isHidden()) return;
    const Value group = groupAt(sender.tag());
    if (!ShoppingCartRecord::hasOnlineCoupons(group)) return;
    couponListView_->setDataSource(group["onlineCoupons"]);
    couponListView_->setMerchantId(group["merchant_id"].longLongValue());
    // The list may have been taken out of the window, or the window may be another one by now, so
    // it is put back before it is shown.
    if (couponListView_->superview() != window) window->addSubview(couponListView_);
    couponListView_->show();
}

// Other navigation

void ShoppingCartViewController_iPhone::openGoodsDetail(const Value& goods) {
    const auto navigation = navigationController();
    const auto detail = makeScreenNamed("GoodsDetailViewController_iPhone");
    if (!navigation || !detail) return;
    // The goods' number is handed over before the push; a screen without this interface is pushed
    // without one.
    if (auto* linked = dynamic_cast<LinkedGoodsScreen*>(detail.get())) linked->setGoodsId(goods["goods_id"].longLongValue());
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}

void ShoppingCartViewController_iPhone::didPressImageAtIndexPath(ShoppingCartTableViewCell_iPhone& cell,
                                                                 const NSIndexPath& /*indexPath*/) {
    openGoodsDetail(cell.shoppingCartInfo());
}

// The table's own row tap, not to be confused with the overload taking a cell, which is the row's
// radio. It opens the goods' detail page.
void ShoppingCartViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Value goods = goodsAt(indexPath.section(), indexPath.row());
    // Header and total rows have no record and are ignored, as are taps while rows are being
    // edited, either all together or, as checked next, this one alone.
    if (!goods || isEditAllMode_) return;
    if (std::find(modifiedCodeList_.begin(), modifiedCodeList_.end(), ShoppingCartRecord::primaryKey(goods)) !=
        modifiedCodeList_.end()) {
        return;
    }
    // Goods that are deleted or whose "marketable" reads 0 have no detail page opened.
    if (goods["is_deleted"].integerValue() == 1 || goods["marketable"].integerValue() == 0) return;
    openGoodsDetail(goods);
}

void ShoppingCartViewController_iPhone::lookAroundButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    const auto shell = std::dynamic_pointer_cast<UITabbarController_iPhone>(tabBarController());
    // The shell's home index is used only within 0 to 4; otherwise, or without a shell, the cart's
    // own stack is simply popped.
    if (shell && shell->tabbarIndexHome() >= 0 && shell->tabbarIndexHome() <= 4) {
        // The cart's stack is cleared before the tab changes and without animation, so its tab is
        // back at its root when the user returns.
        if (navigation) navigation->popToRootViewControllerAnimated(false);
        const auto home = static_cast<NSUInteger>(shell->tabbarIndexHome());
        // The tab is set only if it is not selected already. After that the home stack itself is
        // popped, so the user lands on the home page and not on a page opened from it.
        if (shell->selectedIndex() != home) shell->setSelectedIndex(home);
        if (const auto selected = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController())) {
            selected->popToRootViewControllerAnimated(true);
        }
        return;
    }
    if (navigation) navigation->popToRootViewControllerAnimated(true);
}

// The table

NSInteger ShoppingCartViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // An empty cart still has one section, because the empty-cart picture is that section's footer
    // and a table without sections asks for none.
    return std::max<NSInteger>(static_cast<NSInteger>(groups().size()), 1);
}

NSInteger ShoppingCartViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    const Value group = groupAt(section);
    if (!group) return 0;
    // The two extra rows are the header and the total: three goods make five rows.
    return static_cast<NSInteger>(goodsOfGroup(group).size()) + 2;
}

std::optional<CGFloat> ShoppingCartViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                  const NSIndexPath& indexPath) {
    // Header and total rows give nil and get the fixed height. A goods row is measured with the
    // same expanded flag that cellForRowAtIndexPath() passes to the cell, which keeps height and
    // content in step.
    const Value goods = goodsAt(indexPath.section(), indexPath.row());
    if (!goods) return kRowHeight;
    return ShoppingCartTableViewCell_iPhone::cellHeightForData(goods, isCouponExpanded(indexPath.section(), indexPath.row()));
}

std::shared_ptr<UITableViewCell> ShoppingCartViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                          const NSIndexPath& indexPath) {
    const Value group = groupAt(indexPath.section());
    const NSInteger goodsCount = static_cast<NSInteger>(goodsOfGroup(group).size());
    if (indexPath.row() == 0) return headerCell(tableView, indexPath.section());
    // With three goods, rows 1 to 3 are goods and row 4 is the total.
    if (indexPath.row() > goodsCount) return totalCell(tableView, indexPath.section());

    auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kCartCellIdentifier));
    if (!cell) {
        cell = make<ShoppingCartTableViewCell_iPhone>(&ShoppingCartTableViewCell_iPhone::initWithStyle,
                                                      UITableViewCellStyle::Default, std::string(kCartCellIdentifier));
        // Set only when the cell is made, since a reused cell keeps reporting to the same screen.
        cell->setDelegate(sharedAs<ShoppingCartViewController_iPhone>());
    }
    const Value goods = goodsAt(indexPath.section(), indexPath.row());
    const std::string key = ShoppingCartRecord::primaryKey(goods);
    // Has to come before setShoppingCartInfo(), which lays out the promotion lines by this flag.
    cell->setIsExpandCoupon(isCouponExpanded(indexPath.section(), indexPath.row()));
    cell->setShoppingCartInfo(goods);
    cell->setIndexPath(indexPath);
    if (isEditAllMode_) {
        // When the whole cart is edited, valid rows open for editing with their own edit button
        // hidden; invalid rows stay closed. Both branches set both flags, so a reused cell keeps
        // nothing from its previous row.
        const bool valid = !ShoppingCartRecord::isInvalidGood(goods);
        cell->setEditMode(valid);
        cell->setHideEditMode(valid);
    } else {
        cell->setEditMode(std::find(modifiedCodeList_.begin(), modifiedCodeList_.end(), key) != modifiedCodeList_.end());
        cell->setHideEditMode(false);
    }
    cell->setCellSelected(isSelected(key));
    return cell;
}

std::shared_ptr<UITableViewCell> ShoppingCartViewController_iPhone::headerCell(UITableView& tableView, NSInteger section) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kStoreCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kStoreCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // A reused cell still carries the controls of the group it showed before. The content is built
    // anew each time, so without this they would pile up.
    for (const auto& subview : cell->contentView()->subviews()) subview->removeFromSuperview();
    const Value group = groupAt(section);
    const std::vector<Value> goods = goodsOfGroup(group);
    const double width = tableView.bounds().size.width;
    const auto me = weakSelf();

    const bool all = std::all_of(goods.begin(), goods.end(), [this](const Value& record) {
        return isSelected(ShoppingCartRecord::primaryKey(record));
    });
    auto radio = UIButton::buttonWithType(UIButtonType::Custom);
    radio->setImage(UIImage::imageNamed(all ? "radiobox_selected" : "radiobox_default"), UIControlStateNormal);
    radio->setBackgroundColor(UIColor::clearColor());
    // The 16-point radio, with 10 more on each side and 14 above and below to touch.
    radio->setFrame(CGRectMake(16 - 10, (kRowHeight - 16) / 2 - 14, 16 + 20, 16 + 28));
    radio->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                               UIViewAutoresizingFlexibleBottomMargin);
    // Both buttons of the header carry their section as the tag, which is how their actions find
    // the group again.
    radio->setTag(section);
    radio->addTarget(me, [me](UIControl& sender) {
        if (const auto self = me.lock()) self->chooseButtonAction(sender);
    }, UIControlEventTouchUpInside);
    cell->contentView()->addSubview(radio);

    // The group's source is read from its first goods; a group without goods gets the shop icon.
    const std::string source = goods.empty() ? std::string() : goods.front()["source"].stringValue();
    auto icon = make<UIImageView>(&UIImageView::initWithImage,
                                  UIImage::imageNamed(isOwnSource(source) ? "icon_dorvinth" : "icon_shops"));
    icon->setFrame(CGRectMake(0, 0, 20, 20));
    // The radio's touch area runs from 6 to 42; taking off its margin of 10 and adding 8 puts the
    // centre at 40, so the icon spans 30 to 50.
    icon->setCenter(CGPointMake(right(*radio) - 10 + 8, kRowHeight / 2));
    cell->contentView()->addSubview(icon);

    const bool withCoupons = ShoppingCartRecord::hasOnlineCoupons(group);
    // Starts at 55. In a table 320 wide the name ends at 265 when the coupon button follows at
    // 270, and at 309 when there is none.
    auto name = make<UILabel>(&UILabel::initWithFrame,
                              CGRectMake(right(*icon) + 5, 0, width - right(*icon) - (withCoupons ? 60 : 16), kRowHeight));
    name->setBackgroundColor(UIColor::clearColor());
    name->setFont(StyleGuide_iPhone::normalFontStyle());
    name->setTextColor(StyleGuide_iPhone::darkTextColor());
    name->setText(group["merchant_name"].stringValue());
    cell->contentView()->addSubview(name);

    if (withCoupons) {
        auto take = UIButton::buttonWithType(UIButtonType::Custom);
        take->setFrame(CGRectMake(width - 50, 0, 35, kRowHeight));
        take->setBackgroundColor(UIColor::clearColor());
        take->setTitle(NSLocalizedString("TakeCoupon"), UIControlStateNormal);
        take->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        take->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
        take->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
        take->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        take->setTag(section);
        take->addTarget(me, [me](UIControl& sender) {
            if (const auto self = me.lock()) self->takeCouponButtonAction(sender);
        }, UIControlEventTouchUpInside);
        cell->contentView()->addSubview(take);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> ShoppingCartViewController_iPhone::totalCell(UITableView& tableView, NSInteger section) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kTotalCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Value1,
                                              std::string(kTotalCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // Fonts and colours are the same for every total row, so they are set once at creation and
        // only the texts change on reuse.
        for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
            label->setFont(StyleGuide_iPhone::summaryFontStyle());
            label->setTextColor(StyleGuide_iPhone::darkTextColor());
        }
    }
    NSInteger count = 0;
    MoneyAmount amount;
    for (const Value& goods : goodsOfGroup(groupAt(section))) {
        // Only selected goods with a chosen SKU count, so the section's total follows the
        // selection and needs a table reload after each change to it.
        if (!ShoppingCartRecord::selectedSku(goods) || !isSelected(ShoppingCartRecord::primaryKey(goods))) continue;
        const NSInteger quantity = ShoppingCartRecord::effectiveQuantity(goods);
        count = CountSum::add(count, quantity);
        const MoneyAmount price = ShoppingCartRecord::salePrice(ShoppingCartRecord::selectedSku(goods));
        // A price of 0 or less adds nothing to the amount, though its pieces are still in the
        // count above.
        if (price > MoneyAmount()) amount += price * quantity;
    }
    // One piece has its own wording; 0 and 2 or more use the general one.
    cell->textLabel()->setText(NSString::stringWithFormat(NSLocalizedString(count == 1 ? "GoodsAmountOne" : "GoodsAmount"), count));
    // The shared text may carry its own colon already.
    std::string title = NSLocalizedString("Total");
    while (!title.empty() && (title.back() == ' ' || title.back() == ':')) title.pop_back();
    // Exactly one colon results: "Total", "Total:" and "Total: " all end up as "Total:".
    cell->detailTextLabel()->setText(NSString::stringWithFormat("%@:", title));
    // The amount is a label of its own as the accessory view, so it can be red beside the dark
    // title. A new one replaces the old on reuse, with its width rounded up so the last digit is
    // not cut.
    auto total = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    total->setBackgroundColor(UIColor::clearColor());
    total->setFont(StyleGuide_iPhone::summaryFontStyle());
    total->setTextColor(StyleGuide_iPhone::redTextColor());
    total->setText(MoneyText::yenText(amount));
    total->setFrame(CGRectMake(0, 0, std::ceil(sizeWithFont(total->text(), total->font()).width), kRowHeight));
    cell->setAccessoryView(total);
    return cell;
}

std::optional<bool> ShoppingCartViewController_iPhone::canEditRowAtIndexPath(UITableView& /*tableView*/,
                                                                             const NSIndexPath& indexPath) {
    // Only goods rows can be swiped; header and total rows have no record.
    return static_cast<bool>(goodsAt(indexPath.section(), indexPath.row()));
}

void ShoppingCartViewController_iPhone::commitEditingStyle(UITableView& /*tableView*/, UITableViewCellEditingStyle style,
                                                           const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyle::Delete) return;
    const Value goods = goodsAt(indexPath.section(), indexPath.row());
    // A swipe deletes this one goods without the question settleButtonAction() asks. The row stays
    // until the deletion is confirmed.
    if (goods) deleteCartItems({ShoppingCartRecord::primaryKey(goods)});
}

std::optional<CGFloat> ShoppingCartViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                   NSInteger section) {
    // The gap stands above the first group only; the ones between groups come from the footers.
    return section == 0 && !groups().empty() ? kSectionGap : kNoSection;
}

std::shared_ptr<UIView> ShoppingCartViewController_iPhone::viewForHeaderInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectZero);
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

std::optional<CGFloat> ShoppingCartViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                   NSInteger /*section*/) {
    // In an empty cart the single footer is as high as the view and makes room for the picture,
    // text and button of emptyFooter().
    return groups().empty() ? view()->bounds().size.height : kSectionGap;
}

std::shared_ptr<UIView> ShoppingCartViewController_iPhone::viewForFooterInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    if (groups().empty()) return emptyFooter();
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectZero);
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

std::shared_ptr<UIView> ShoppingCartViewController_iPhone::emptyFooter() {
    const double width = view()->bounds().size.width;
    const double height = view()->bounds().size.height;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    const auto app = AppDelegate::sharedAppDelegate();
    // A status of 0 is treated as no network. It is read when the table asks for the footer, so a
    // change of network shows only after the next table reload.
    const bool offline = app && app->networkStatus() == 0;
    const auto me = weakSelf();

    auto picture = make<UIImageView>(&UIImageView::initWithImage,
                                     UIImage::imageNamed(offline ? "image_noloading" : "icon_shopcar_default"));
    // Offline the group of picture, text and button sits a little higher: in a view 480 high the
    // picture's centre is at 160 instead of 180.
    picture->setCenter(CGPointMake(width / 2, height / 2 - (offline ? 80 : 60)));
    footer->addSubview(picture);
    const double labelWidth = offline ? picture->bounds().size.width + 140 : width - 30;
    auto text = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, labelWidth, 34));
    // The label is 34 high, so its centre lies 17 below its top, which leaves a gap of 27 under
    // the picture.
    text->setCenter(CGPointMake(width / 2, bottom(*picture) + 27 + 17));
    text->setBackgroundColor(UIColor::clearColor());
    text->setTextAlignment(NSTextAlignment::Center);
    text->setFont(StyleGuide_iPhone::normalFontStyle());
    text->setTextColor(StyleGuide_iPhone::darkTextColor());
    text->setText(NSLocalizedString(offline ? "NoNetworkTip" : "ShoppingCartIsEmpty"));
    footer->addSubview(text);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    if (offline) {
        button->setFrame(CGRectMake(text->center().x - 80, bottom(*text) + 10, 160, 26));
        button->setTitle(NSLocalizedString("Reload"), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
        // Asks for the cart again by the usual way, so a tap during a running load starts no
        // second one.
        button->addTarget(me, [me](UIControl&) {
            if (const auto self = me.lock()) self->refreshData();
        }, UIControlEventTouchUpInside);
    } else {
        button->setFrame(CGRectMake(0, 0, 100, 30));
        // Placed by its centre like the text: a gap of 25 and half of the button's height of 30.
        button->setCenter(CGPointMake(width / 2, bottom(*text) + 25 + 15));
        button->setTitle(NSLocalizedString("LookAround"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
        button->addTarget(me, [me](UIControl& sender) {
            if (const auto self = me.lock()) self->lookAroundButtonAction(sender);
        }, UIControlEventTouchUpInside);
    }
    footer->addSubview(button);
    return footer;
}
