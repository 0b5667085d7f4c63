/*
 * Searches coupons by keyword, in one store's list when searchCouponType_ is 1 and otherwise in
 * the member's own, and shows the hits in a paged table. A submitted word goes to the page loader,
 * which calls back into sendPage to ask the service and then into handleReply or pageFailed with
 * the page's ticket. Two searches are held: asked_ is what the latest first page was requested
 * with, shown_ is what the rows in dataSource_ answer. Later pages, taking a coupon and opening a
 * row go by shown_, so edits to the field or scope leave the present rows consistent. The loader
 * comes from init and the views from loadView, so both must have run before a search.
 */
#include "coupons/SearchCouponViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/CouponPurchaseScreen.h"
#include "common/PopoverView.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/OverLayerAddEffectView.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/NSBundle.h"

namespace {

// The initializer does the work: it registers the class during static initialization, so the
// screen can be made from its name. Nothing reads the constant itself, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<SearchCouponViewController_iPhone>("SearchCouponViewController_iPhone");

const std::string kCellIdentifier = "couponListIdentifier";
constexpr CGFloat kFieldHeight = 30;
constexpr CGFloat kPopoverWidth = 110;

// Falls back to the key window when there is no app delegate or it holds no window. The result can
// still be null, so callers check it.
std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

}  // namespace

// The request goes first, so that no answer arrives while the rest is taken down. The views are
// checked because loadView may never have run, and the popover exists only after the first tap on
// the scope button.
SearchCouponViewController_iPhone::~SearchCouponViewController_iPhone() {
    dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (popoverView_) {
        popoverView_->setDelegate({});
        popoverView_->setDataSource({});
    }
}

void SearchCouponViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // This object owns the loader and the loader keeps these blocks, so a strong pointer in them
    // would form a cycle and the screen would never be freed. Once the screen is gone, the send
    // block answers false and the other two do nothing.
    const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = sharedAs<SearchCouponViewController_iPhone>();
    loader_ = std::make_shared<CouponPageLoader>(
        [weakSelf](NSInteger page, CouponPageLoader::ResponseBlock response, CouponPageLoader::FailureBlock failure) {
            const auto self = weakSelf.lock();
            return self && self->sendPage(page, std::move(response), std::move(failure));
        },
        [weakSelf](const CouponPageLoader::Ticket& ticket, const Value& reply) {
            if (const auto self = weakSelf.lock()) self->handleReply(ticket, reply);
        },
        [weakSelf](const CouponPageLoader::Ticket& ticket) {
            if (const auto self = weakSelf.lock()) self->pageFailed(ticket);
        });
}

void SearchCouponViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<SearchCouponViewController_iPhone>();
    const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = self;

    searchTextField_ = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, b.size.width - 52, kFieldHeight));
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    searchTextField_->layer()->setCornerRadius(2);
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));

    scopeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    scopeButton_->setFrame(CGRectMake(0, 0, kScopeButtonWidth, kFieldHeight));
    scopeButton_->setBackgroundColor(UIColor::clearColor());
    scopeButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    scopeButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    scopeButton_->setImage(UIImage::imageNamed("icon_triangle_down_default"), UIControlStateNormal);
    scopeButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->selectedButtonAction(sender);
    }, UIControlEventTouchUpInside);
    // Has to come after the triangle image is set: setScopeTitle reads that image's width for the
    // insets and would count it as 0 otherwise.
    setScopeTitle();
    searchTextField_->setLeftView(scopeButton_);
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Stays hidden until the first answer or failure, so that the empty-list view does not show
    // before anything was searched. handleReply and pageFailed both reveal it.
    tableView_->setHidden(true);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);
}

void SearchCouponViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<SearchCouponViewController_iPhone>();
    const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = self;
    navigationItem()->setHidesBackButton(true);
    navigationItem()->setTitleView(searchTextField_);
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->cancelButtonAction(sender);
    });
    // The button inside the bar item is kept because operationButtonAction uses it as the end
    // point of the coupon's flight. If the custom view is not a button, cancelButton_ stays null
    // and the flight is left out.
    if (const auto button = std::dynamic_pointer_cast<UIButton>(cancel->customView())) {
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        cancelButton_ = button;
    }
    navigationItem()->setRightBarButtonItem(cancel);
    setKeyboardEventListenersEnabled(true);
    // This screen posts the same notification after taking a coupon, so its own list is refreshed
    // that way too.
    NSNotificationCenter::defaultCenter().addObserver(self, kUserCouponsDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->couponDidChanged();
                                                      });
}

void SearchCouponViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    // Chosen at each appearance rather than when the field is built, so it follows a
    // searchCouponType_ set after the view was loaded.
    searchTextField_->setPlaceholder(NSLocalizedString(searchCouponType_ == 1 ? "CouponListSearchPlaceholder" : "CouponSearchPlaceholder"));
}

void SearchCouponViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // Runs at each appearance, so the keyboard also comes up on return from a coupon's detail.
    // From then on the field counts as being edited, which keeps showSearchOfRows from changing
    // its text.
    searchTextField_->becomeFirstResponder();
}

void SearchCouponViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    searchTextField_->resignFirstResponder();
    // A coupon may still be on its way when the screen is left; without this, touches would stay
    // blocked until its reply. That reply still calls end() afterwards, so end() has to tolerate
    // having nothing left to end.
    takeTouchBlock_.endAll();
}

// Keyboard and gestures.

void SearchCouponViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    CouponScreens::fitTableAboveKeyboard(*view(), tableView_, toRect, duration, curve);
}

void SearchCouponViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                 NSInteger curve) {
    CouponScreens::fitTableToView(*view(), tableView_, duration, curve);
}

// While the field is being edited, a pan that asks this object is refused; other gestures, and
// pans once editing has ended, may begin.
bool SearchCouponViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer) && searchTextField_->isFirstResponder()) return false;
    return true;
}

// The scope.

// The triangle after the scope's name, whatever the name's width.
void SearchCouponViewController_iPhone::setScopeTitle() {
    const std::string title = NSLocalizedString(listType_ == 1 ? "NearbyStore" : "Store");
    scopeButton_->setTitle(title, UIControlStateNormal);
    const auto triangle = scopeButton_->imageForState(UIControlStateNormal);
    const CGFloat imageWidth = triangle ? triangle->size().width : 0;
    // The cap bounds how far the triangle is moved: a name too long for the button counts only as
    // the button's width less the triangle and 12 points, so the triangle stays inside the button.
    const CGFloat titleWidth = std::min<CGFloat>(sizeWithFont(title, StyleGuide_iPhone::normalFontStyle()).width,
                                                 kScopeButtonWidth - imageWidth - 12);
    // A button puts its image before its title, so the two are swapped by opposite insets of equal
    // size, which move each part without resizing it. With a triangle 10 wide and a title 40 wide,
    // the title moves 12 to the left and the triangle 42 to the right, leaving a gap of 4 between
    // them.
    scopeButton_->setTitleEdgeInsets(UIEdgeInsets{0, -imageWidth - 2, 0, imageWidth + 2});
    scopeButton_->setImageEdgeInsets(UIEdgeInsets{0, titleWidth + 2, 0, -titleWidth - 2});
}

void SearchCouponViewController_iPhone::selectedButtonAction(UIControl& /*sender*/) {
    // Built on the first tap and reused afterwards; the delegate and data source are weak, so the
    // popover does not keep the screen alive.
    if (!popoverView_) {
        popoverView_ = make<PopoverView>(&UIView::initWithFrame, CGRectZero);
        popoverView_->setShowArrow(true);
        popoverView_->setSeparatorColor(UIColor::blackColor());
        popoverView_->setContentSize(CGSizeMake(kPopoverWidth, 0));
        const auto self = sharedAs<SearchCouponViewController_iPhone>();
        popoverView_->setDelegate(std::weak_ptr<PopoverViewDelegate>(self));
        popoverView_->setDataSource(std::weak_ptr<PopoverViewDataSource>(self));
    }
    CGRect anchor = scopeButton_->bounds();
    anchor.origin.x += 15;
    // A null target view means window coordinates, which the popover needs as it is not placed
    // inside the button's own view. The anchor was moved 15 points to the right beforehand.
    popoverView_->showWithRect(scopeButton_->convertRectToView(anchor, nullptr));
}

NSInteger SearchCouponViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) { return 2; }

CGFloat SearchCouponViewController_iPhone::heightForRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) {
    return kPopoverRowHeightOfScope;
}

// The row order must agree with didSelectRowAtIndex, where row 1 means nearby stores. The button
// serves only as a picture with text: interaction is off so that it does not swallow the tap meant
// for the popover's row.
std::shared_ptr<UIView> SearchCouponViewController_iPhone::viewForRowAtIndex(PopoverView& /*popoverView*/, NSInteger row) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, kPopoverWidth, kPopoverRowHeightOfScope));
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setContentEdgeInsets(UIEdgeInsets{0, 15, 0, 15});
    button->setTitleEdgeInsets(UIEdgeInsets{0, 10, 0, 0});
    button->setTitle(NSLocalizedString(row == 0 ? "Store" : "NearbyStore"), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(row == 0 ? "icon_search_dorvinth" : "icon_search_shops"), UIControlStateNormal);
    button->setUserInteractionEnabled(false);
    return button;
}

// Changes the scope and its title without searching. The new scope counts from the next first
// page, whether that comes from the return key or from a refresh, while the present rows keep the
// scope in shown_.
void SearchCouponViewController_iPhone::didSelectRowAtIndex(PopoverView& /*popoverView*/, NSInteger row) {
    listType_ = row == 1 ? 1 : 0;
    setScopeTitle();
}

// Searching.

bool SearchCouponViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // A blank word, spaces included, sends nothing and leaves the keyboard up. The method returns
    // false in either case, so the field does no return handling of its own.
    if (KZLibraries::trim(textField.text()).empty()) return false;
    textField.resignFirstResponder();
    searchWithKeyword(textField.text());
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    tableView_->setAllowsSelection(true);
    return false;
}

// The parameter is unused: the loader comes back through sendPage, which reads the trimmed word
// from the field itself. A caller with another keyword must therefore put it into the field first.
void SearchCouponViewController_iPhone::searchWithKeyword(const std::string& /*keyword*/) {
    // A new word overtakes the page on its way, so that the list answers the word in the field; a
    // next page overtaken so stops the footer's wheel, as its own reply would have.
    if (isLoading() && loader_->pageIndex() > 0) KZLibraries::showMoreCompleted(*tableView_);
    loader_->refresh();
}

void SearchCouponViewController_iPhone::couponDidChanged() { refreshData(); }

// Unlike searchWithKeyword, this gives way to a request under way instead of overtaking it. A
// first page reads the field and scope afresh, so a refresh also picks up a word typed but not yet
// submitted.
void SearchCouponViewController_iPhone::refreshData() {
    if (isLoading()) return;
    loader_->refresh();
}

void SearchCouponViewController_iPhone::loadData() { loader_->again(); }

// Only the member's own list leaves an operation here; for a store's list there is nothing to
// cancel. The delegate is removed before cancelling, so that the cancel itself cannot report back.
void SearchCouponViewController_iPhone::dropRequest() {
    if (!requestOperation_) return;
    requestOperation_->setDelegate({});
    requestOperation_->cancel();   // still queued or running: no answer of it may land now
    requestOperation_.reset();
}

// The loader's send step; false tells it that no request went out. An earlier operation is dropped
// first, so at most one is held.
bool SearchCouponViewController_iPhone::sendPage(NSInteger page, CouponPageLoader::ResponseBlock response,
                                                 CouponPageLoader::FailureBlock failure) {
    dropRequest();
    // Only a first page takes a new snapshot; later pages go on with the search the rows came
    // from. With rows for "tea" and "milk" typed but not submitted, scrolling down asks for page 1
    // of "tea", so the two results never mix in one list.
    if (page == 0) asked_ = Search{KZLibraries::trim(searchTextField_->text()), listType_};
    const Search& search = page == 0 ? asked_ : shown_;
    showLoading();
    // A store's list cannot be asked for without its code. The loading state set just above is
    // taken back, or isLoading() would go on blocking refreshData and scrolling.
    if (searchCouponType_ == 1 && storeCode_.empty()) {
        hideLoading();
        return false;
    }
    // The service object lives until its reply.
    auto api = std::make_shared<CouponApi>();
    response = [api, response = std::move(response)](const Value& reply) { response(reply); };
    failure = [api, failure = std::move(failure)](const NSError& error) { failure(error); };
    if (searchCouponType_ == 1) {
        // Not kept: a later reply is told apart by its ticket.
        api->couponList(storeCode_, couponSource(search.listType), "sort_desc", 0, "", search.keyword, page, response, failure);
    } else {
        // Kept so that the next send or the destructor can cancel it; handleReply and pageFailed
        // let go of it once it has ended.
        requestOperation_ = api->myCouponList(SessionRecord::userId(), SessionRecord::accessToken(), "all",
                                              couponSource(search.listType), search.keyword, page, response, failure);
    }
    return true;
}

void SearchCouponViewController_iPhone::handleReply(CouponPageLoader::Ticket ticket, const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        // Stays null until the first successful reply, which is how showSearchOfRows knows that no
        // rows have ever come. It is not the same as an empty array, which means a search without
        // hits.
        if (!dataSource_) dataSource_ = Value::mutableArray();
        // The old rows go only now that their replacement is here, so a failed refresh keeps them.
        // shown_ changes in the same step because it must always describe the rows held.
        if (ticket.page == 0) {
            dataSource_.removeAllObjects();
            shown_ = asked_;
        }
        const Value list = reply["couponlist"];
        // A missing list or one that is not an array adds nothing. On a first page this leaves
        // zero rows, and the section's footer then shows the empty-list view.
        if (list.isArray() && list.count() > 0) dataSource_.addObjectsFromArray(list);
        tableView_->reloadData();
        if (ticket.page > 0) KZLibraries::showMoreCompleted(*tableView_);
        // Clears a "no more" footer left by an earlier search. The order matters: that footer is
        // put back further down, only when this was the last page and there are rows, so an empty
        // result shows just the empty-list view.
        tableView_->setTableFooterView(CouponScreens::emptyView(0.01));
        const bool hasNext = reply["has_next"].integerValue() != 0;
        // The loader's flag is read by scrollViewDidScroll to load ahead, the table's flag governs
        // its pull-up footer. Both are set from the same has_next, so neither asks for a page past
        // the end.
        loader_->setPullUpEnabled(hasNext);
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, hasNext);
        if (!hasNext && dataSource_.count() > 0) tableView_->setTableFooterView(noMoreView());
    } else {
        TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
        // The footer stops, or it spins on under a page that is not coming.
        if (ticket.page > 0) KZLibraries::showMoreCompleted(*tableView_);
        else showSearchOfRows();
    }
    // From here on, success and refusal are alike: the table becomes visible and the pull-down
    // wheel stops, even if the request was not started by a pull.
    tableView_->setHidden(false);
    KZLibraries::refreshCompleted(*tableView_);
    requestOperation_.reset();
}

// The request failed without a usable reply, so no message is shown. Rows and shown_ stay as they
// were; with no rows, the revealed table offers the empty-list view, whose action calls
// refreshData.
void SearchCouponViewController_iPhone::pageFailed(CouponPageLoader::Ticket ticket) {
    hideLoading();
    tableView_->setHidden(false);
    KZLibraries::refreshCompleted(*tableView_);
    if (ticket.page > 0) KZLibraries::showMoreCompleted(*tableView_);
    else showSearchOfRows();
    requestOperation_.reset();
}

// After a failed first page, puts the field and scope back to the search whose rows are still
// listed. With rows for "tea" and a failed search for "milk", a field still reading "milk" returns
// to "tea"; if it now reads "milk tea", it is left alone.
void SearchCouponViewController_iPhone::showSearchOfRows() {
    // Before any search came there are no rows: the word stays in the field for the next try.
    if (!dataSource_) return;
    // What the member has changed since asking is his next search, and stays.
    if (!searchTextField_->isFirstResponder() && KZLibraries::trim(searchTextField_->text()) == asked_.keyword)
        searchTextField_->setText(shown_.keyword);
    // The scope is judged separately from the word. If rows of scope 0 stand and a search in scope
    // 1 failed, a scope still at 1 goes back to 0; one already switched by the member no longer
    // equals asked_ and stays.
    if (listType_ == asked_.listType && listType_ != shown_.listType) {
        listType_ = shown_.listType;
        setScopeTitle();
    }
}

void SearchCouponViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Taking or buying from a row.

void SearchCouponViewController_iPhone::operationButtonAction(UIControl& sender) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    // The tag carries the row, as cellForRowAtIndexPath sets it: the base plus 3 means row 3. The
    // list may have been replaced since the cell was drawn, so the row is checked against the
    // present count.
    const NSInteger row = sender.tag() - kOperateButtonTagBase;
    if (!dataSource_ || row < 0 || static_cast<NSUInteger>(row) >= dataSource_.count()) return;
    const Value item = dataSource_[static_cast<NSUInteger>(row)];
    const CouponRecord record = CouponRecord::listRecord(item);
    // A cash coupon that has to be bought goes to the order screen and nothing is fetched here;
    // any other is taken at once. The screen is made by name and filled through the
    // CouponPurchaseScreen interface, so its concrete class is not needed.
    if (item["is_need_buy"].integerValue() != 0 && CouponRecord::textOf(item["type"]) == "cash") {
        const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
        if (auto* screen = dynamic_cast<CouponPurchaseScreen*>(confirm.get())) screen->setCouponInfo(record.purchaseInfo());
        CouponScreens::push(*this, confirm);
        return;
    }
    // Blocks touches until the answer, so that a second tap cannot take the coupon twice. Both
    // callbacks below must call end(), or the screen would stay blocked while it is shown.
    takeTouchBlock_.begin();
    const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = sharedAs<SearchCouponViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    // The source is the scope the rows were found in, not the one now chosen on the button, which
    // may have changed since the search.
    api->fetchCoupon(
        SessionRecord::userId(), SessionRecord::accessToken(), record.couponId(), couponSource(shown_.listType),
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->takeTouchBlock_.end();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
            // The flight goes from the middle of the window to the middle of the cancel button.
            // That button sits in the navigation bar, outside this screen's view, so the picture
            // is added to the window and the end point converted to the window's coordinates.
            if (const auto window = applicationWindow(); window && self->cancelButton_) {
                auto flight = make<OverLayerAddEffectView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
                flight->setAnimateImageName("icon_float_coupon_default");
                const CGRect bounds = window->bounds();
                flight->setStartCenterPoint(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
                const CGRect target = self->cancelButton_->bounds();
                flight->setEndCenterPoint(
                    self->cancelButton_->convertPointToView(CGPointMake(CGRectGetMidX(target), CGRectGetMidY(target)), window));
                window->addSubview(flight);
                flight->startAnimation();
            }
            AnalyticsClient::event("EVENT_GET_COUPONS");
            self->tableView_->reloadData();
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->takeTouchBlock_.end();
        });
}

// Table.

NSInteger SearchCouponViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

std::shared_ptr<UITableViewCell> SearchCouponViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<CouponListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // The action is added only when a cell is created. Adding it for reused cells as well
        // would stack up handlers, and one tap would take the coupon several times. Cells of the
        // member's own list get no action.
        if (searchCouponType_ == 1) {
            const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = sharedAs<SearchCouponViewController_iPhone>();
            cell->operateButton()->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->operationButtonAction(sender);
            }, UIControlEventTouchUpInside);
        }
    }
    if (searchCouponType_ == 1) {
        cell->setCellType(0);
        // Set each time, for reused cells too, because a cell coming back for another row still
        // carries its old tag and would act on the wrong coupon.
        cell->operateButton()->setTag(kOperateButtonTagBase + indexPath.row());
    } else {
        cell->setCellType(2);
    }
    cell->setCouponInfo(dataSource_[static_cast<NSUInteger>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> SearchCouponViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

// Not 0, because a grouped table takes a height of 0 as a request for its default spacing; 0.01 is
// too small to be seen.
std::optional<CGFloat> SearchCouponViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.01; }

std::shared_ptr<UIView> SearchCouponViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return CouponScreens::emptyView(0.01);
}

// Without rows the footer is as tall as the table, since it carries the empty-list view: a section
// with no rows still shows its footer. With rows it shrinks to an invisible 0.01.
std::optional<CGFloat> SearchCouponViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    if (dataSource_ && dataSource_.count() > 0) return 0.01;
    return tableView.bounds().size.height;
}

std::shared_ptr<UIView> SearchCouponViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(0.01);
    if (dataSource_ && dataSource_.count() > 0) return CouponScreens::emptyView(height);
    const std::weak_ptr<SearchCouponViewController_iPhone> weakSelf = sharedAs<SearchCouponViewController_iPhone>();
    // Reachability is read when the footer is built, so the view reflects the network at the last
    // reload. The action holds the screen weakly, because the view is itself held by the screen's
    // table.
    return CouponScreens::emptyListView(CGRectMake(0, 0, tableView.bounds().size.width, height), CouponScreens::isNetworkReachable(),
                                        {"icon_coupon_default", "NoCoupons", 80, 27}, [weakSelf] {
                                            if (const auto self = weakSelf.lock()) self->refreshData();
                                        });
}

void SearchCouponViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Without data the record is a null value, which the dictionary check turns away along with
    // malformed rows.
    const Value record = dataSource_ ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value();
    if (!record.isDictionary()) return;
    // The coupon's id comes under either of two keys; cpid wins when both are present.
    const Value id = record["cpid"] ? record["cpid"] : record["cp_id"];
    CouponScreens::pushCouponDetail(*this, shown_.listType == 1, CouponRecord::identifierTextOf(id),
                                    CouponRecord::identifierTextOf(record["cp_code"]),
                                    CouponRecord::identifierTextOf(record["order_id"]));
}

// Scrolling.

void SearchCouponViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    // Loads ahead: with a height of 500 and content of 4000, the next page is asked for from
    // offset 2250, when 1250 points, two and a half screens, are still below. Content shorter than
    // 3.5 screens gives a negative limit, so nearly any scrolling triggers it. This runs many
    // times in one drag, and the isLoading() check keeps it to one request at a time.
    if (!isLoading() && loader_->pullUpEnabled() && scrollView.contentOffset().y >= scrollView.contentSize().height - 3.5 * height)
        loader_->next();
}

void SearchCouponViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// A pull made while a page is loading sends nothing new; the answer under way ends the wheel, as
// handleReply and pageFailed both call refreshCompleted.
void SearchCouponViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

// The footer's wheel started by this pull is stopped when the page's answer or failure arrives
// with a ticket page above 0.
void SearchCouponViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) { loader_->next(); }
