/*
 * Runs a screen where the user picks a delivery address from live search results, saved addresses
 * or the nearest place found around them, and hands the choice to a weakly held delegate before
 * leaving. Typing, clearing the field and changing city all go through searchAddressWithKeyword,
 * which keeps one match request at a time; its answer comes back through didFinishWithResponse
 * into searchList_. The table methods all read isSearchMode_, which the keyboard handlers switch:
 * off, the table shows the location row and the saved addresses; on, it shows searchList_.
 * loadView has to build the controls before viewDidLoad titles the city button and starts the
 * loading.
 */
#include "quick_delivery/AddressSearchViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/AddressSearchViewController_iPhoneDelegate.h"
#include "quick_delivery/CityListViewController_iPhone.h"
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"
#include "quick_delivery/NearByAddressListViewController_iPhone.h"
#include "quick_delivery/TavioSearchLocationTableViewCell_iPhone.h"
#include "app/AppDelegate.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "common/TipsHUD_iPhone.h"
#include "quick_delivery/OftenUsedAddressTableViewCell_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/CLLocation+Addition.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "stores/StoreApi.h"

namespace {

// Registers the class under its name during static initialisation; the constant itself is never
// read, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<AddressSearchViewController_iPhone>("AddressSearchViewController_iPhone");

constexpr const char* kResultIdentifier = "tavioAddressCellIdentifier";
// The height given for a header or footer that should not show; viewForFooterInSection takes a
// height no greater than this as a footer without a message.
constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kFieldInset = 16;
constexpr CGFloat kFieldTop = 5;
constexpr CGFloat kFieldHeight = 30;
constexpr CGFloat kEmptyLabelWidth = 280;
constexpr CGFloat kEmptyLabelHeight = 80;

// Gives an empty string for a missing or null value, so a reply or city without the key needs no
// check at the call.
std::string textOf(const Value& value) { return value && !value.isNull() ? value.stringValue() : std::string(); }

// Works on its own copy of the text: remove shifts the kept characters forward and erase cuts the
// tail, so "a/b/" becomes "ab".
std::string withoutSlashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

}  // namespace

// The request, table and field may be held elsewhere past this object's life, so each is detached
// here. The views are null when the screen's view was never loaded.
AddressSearchViewController_iPhone::~AddressSearchViewController_iPhone() {
    dropMatchRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
}

// Builds the field, the table and the city button. The button is not added to the view:
// viewDidLoad puts it in the navigation bar. The control actions hold the controller weakly, since
// it owns the controls and a strong capture would keep both alive for good.
void AddressSearchViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const std::weak_ptr<AddressSearchViewController_iPhone> weakSelf = sharedAs<AddressSearchViewController_iPhone>();

    // The inset is taken off both sides: a view 320 wide gives a field of 320 - 2 × 16 = 288.
    searchTextField_ = make<UITextField>(&UITextField::initWithFrame,
                                         CGRectMake(kFieldInset, kFieldTop, b.size.width - 2 * kFieldInset, kFieldHeight));
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    searchTextField_->layer()->setCornerRadius(2);
    searchTextField_->setPlaceholder(NSLocalizedString("SearchTavioAddressPlaceholder"));
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<AddressSearchViewController_iPhone>()));
    // Searches as the user types, so the Search key has only the keyboard to put away.
    searchTextField_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->searchTextDidChange();
        },
        UIControlEventEditingChanged);
    view()->addSubview(searchTextField_);

    // Fills the view below kTableTop. The mask set below stretches only the width; the height is
    // changed by the two keyboard handlers.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTableTop, b.size.width, b.size.height - kTableTop), UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(sharedAs<AddressSearchViewController_iPhone>()));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(sharedAs<AddressSearchViewController_iPhone>()));
    view()->addSubview(tableView_);

    cityButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cityButton_->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
    cityButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    cityButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    cityButton_->setImage(KZLibraries::rotate(UIImage::imageNamed("icon_price_selected"), static_cast<UIImageOrientation>(5)),
                          UIControlStateNormal);
    cityButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->cityButtonAction();
        },
        UIControlEventTouchUpInside);
}

// Relies on the controls loadView made. The title button is sized before it becomes the title
// view, and the nearby list is made here, ahead of any tap, because the location row picks from
// its addresses.
void AddressSearchViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const std::weak_ptr<AddressSearchViewController_iPhone> weakSelf = sharedAs<AddressSearchViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    resetTitleButtonState();
    navigationItem()->setTitleView(cityButton_);
    setKeyboardEventListenersEnabled(true);

    loadSavedAddresses();
    nearByController_ = make<NearByAddressListViewController_iPhone>();
    // Asked for only to make the nearby screen load its view before refreshData runs, as it has
    // not been pushed yet.
    nearByController_->view();
    nearByController_->setDelegate(std::weak_ptr<NearByAddressListViewController_iPhoneDelegate>(sharedAs<AddressSearchViewController_iPhone>()));
    nearByController_->setHidesBottomBarWhenPushed(true);
    nearByController_->refreshData();
}

// Does nothing without a logged-in user, so the table then keeps its single location section.
// Otherwise both outcomes hide the loading sign and reload the table; a reply with a code other
// than 200 shows its message and leaves the former list in place.
void AddressSearchViewController_iPhone::loadSavedAddresses() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return;
    showLoading();
    const std::weak_ptr<AddressSearchViewController_iPhone> weakSelf = sharedAs<AddressSearchViewController_iPhone>();
    std::make_shared<ProfileApi>()->mailingAddressWithUserId(
        SessionRecord::userId(), 2, std::string(),
        [weakSelf](const Value& reply) {
            // The reply may arrive after the screen has closed, in which case there is nothing
            // left to update.
            auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() == 200) {
                const Value list = reply["address"];
                // Anything but a filled array is stored as an empty value, which
                // numberOfSectionsInTableView reads as no saved section.
                self->addressList_ = list.isArray() && list.count() > 0 ? list.copy() : Value();
            } else {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            }
            self->hideLoading();
            self->tableView_->reloadData();
        },
        [weakSelf](const NSError&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->tableView_->reloadData();
        });
}

// Pushes the one nearby controller made in viewDidLoad, so the list it has already loaded is shown
// rather than fetched anew.
void AddressSearchViewController_iPhone::locationButtonAction() {
    if (const auto navigation = navigationController()) navigation->pushViewController(nearByController_, true);
}

// The delegate hears the choice first, while this screen is still in the stack; then this screen
// and the nearby list leave in one pop.
void AddressSearchViewController_iPhone::didSelectAddress(NearByAddressListViewController_iPhone& /*list*/, const Value& address) {
    if (const auto listener = delegate_.lock()) listener->didSelectCityWithInfo(*this, address);
    const auto navigation = navigationController();
    if (!navigation) return;
    // Back below this screen, closing the nearby list with it.
    const auto stack = navigation->viewControllers();
    std::shared_ptr<UIViewController> below;
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i].get() == this) {
            // With a stack of home, this screen and the nearby list, this screen is at 1 and the
            // pop goes to home at 0. As the root it has nothing below, so the pop goes to this
            // screen itself and closes only the list.
            below = i > 0 ? stack[i - 1] : stack[i];
            break;
        }
    }
    if (below) navigation->popToViewController(below, true);
}

// Turns the keyboard events back on after the city list, for which cityButtonAction turned them
// off.
void AddressSearchViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    setKeyboardEventListenersEnabled(true);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

// Gives an empty value when there is no usable city: a list that is not an array, an entry that is
// not a dictionary, or an index out of range, such as the -1 didSelectCityWithInfo stores. The
// sign is tested before the cast to unsigned. Callers test the result or read it through textOf.
Value AddressSearchViewController_iPhone::currentCity() const {
    if (!availableCityList_.isArray() || selectedIndex_ < 0 ||
        static_cast<NSUInteger>(selectedIndex_) >= availableCityList_.count())
        return Value();
    const Value city = availableCityList_[static_cast<NSUInteger>(selectedIndex_)];
    return city.isDictionary() ? city : Value();
}

// Must run after each change of selectedIndex_, as the button keeps its own copy of the title.
// Without a city the title is empty and the button shrinks to the arrow and the padding.
void AddressSearchViewController_iPhone::resetTitleButtonState() {
    const std::string title = textOf(currentCity()["city"]);
    cityButton_->setTitle(title, UIControlStateNormal);
    // Capped first, then rounded up, so a title 40.3 wide gets 41 points and is not cut by a
    // fraction.
    const CGFloat titleWidth = std::ceil(std::min(sizeWithFont(title, cityButton_->titleLabel()->font()).width, kCityTitleMaxWidth));
    const CGFloat width = titleWidth + kCityImageWidth + kCityButtonPadding;
    cityButton_->setFrame(CGRectMake(0, 0, width, 44));
    // Laid from the left: the title, then the arrow in the last 15 points.
    cityButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    // Equal and opposite insets move the title 4 points left without changing the room it has.
    cityButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -4, 0, 4));
    // The left inset is the width less the arrow's: with a title of 41 it is 41 plus the padding,
    // which puts the arrow right after them.
    cityButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, width - kCityImageWidth, 0, 0));
}

// Matching.

void AddressSearchViewController_iPhone::dropMatchRequest() {
    if (!matchRequest_) return;
    // Detached before the cancel, so that a callback made by the cancel itself would find no
    // listener.
    matchRequest_->setDelegate({});
    matchRequest_->cancel();   // still queued or running: no answer of it may land now
    matchRequest_.reset();
}

// Starts a match for the keyword in the current city, replacing any request still under way. An
// empty keyword is a search too, and is sent. The rows on show stay until an answer replaces them.
void AddressSearchViewController_iPhone::searchAddressWithKeyword(const std::string& keyword) {
    // keywordString_ is optional so that no search yet differs from a search for nothing: the
    // first empty keyword passes, a second in a row stops here. To repeat a keyword, reset it
    // first, as didSelectCityWithInfo does.
    if (keywordString_ && *keywordString_ == keyword) return;
    keywordString_ = keyword;
    dropMatchRequest();
    const Value city = currentCity();
    if (!city) return;
    // The blocks are empty because the answer is read in didFinishWithResponse, which this object
    // receives as the operation's delegate.
    matchRequest_ = std::make_shared<StoreApi>()->addressSearchStore(textOf(city["province_code"]), textOf(city["city_code"]),
                                                                     keyword, [](const Value&) {}, [](const NSError&) {});
    if (matchRequest_)
        matchRequest_->setDelegate(std::weak_ptr<KZRequestOperationDelegate>(sharedAs<AddressSearchViewController_iPhone>()));
}

// Replaces the rows only on code 200; a reply with another code keeps the old ones, and a body
// that is not a dictionary is dropped without a reload.
void AddressSearchViewController_iPhone::didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                                                               const NSHTTPURLResponse& /*response*/, const NSData& receiveData) {
    // Only the request in flight is read; one that was replaced may still have been on its way.
    if (operation != matchRequest_ || receiveData.empty()) return;
    const Value reply = Value::JSONObjectWithData(receiveData);
    if (!reply.isDictionary()) return;
    if (reply["code"].integerValue() == 200) {
        // Made on the first good answer and refilled after that, so a null list means no search
        // has succeeded yet.
        if (!searchList_) searchList_ = Value::mutableArray();
        searchList_.removeAllObjects();
        const Value matches = reply["matches"];
        const Value rang = reply["rang"];
        // matches wins whenever it has entries, and rang is used only in its place: 0 matches and
        // 3 in rang give 3 rows. With both empty the list stays cleared, and for a typed keyword
        // the footer then says nothing was found.
        const Value found = matches.isArray() && matches.count() > 0 ? matches : (rang.isArray() && rang.count() > 0 ? rang : Value());
        if (found) {
            for (const Value& record : found.allValues()) {
                // Entries that are not dictionaries are left out, so each row, and each record
                // handed to the delegate, is one.
                if (record.isDictionary()) searchList_.addObject(record);
            }
        }
    }
    tableView_->reloadData();
}

// A failed match changes nothing: the rows of the last good answer stay on show.
void AddressSearchViewController_iPhone::didFailWithError(const std::shared_ptr<KZRequestOperation>&, const NSError&) {}

// The field and the keyboard.

bool AddressSearchViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    // Fetches the list for an empty keyword so the search table has rows before anything is typed.
    // If the last keyword was already empty, searchAddressWithKeyword sends nothing.
    if (!searchList_ || searchList_.count() == 0) searchAddressWithKeyword("");
    return true;
}

void AddressSearchViewController_iPhone::searchTextDidChange() {
    // A composition under way is no address yet; its committed text is.
    if (const auto marked = searchTextField_->markedTextRange(); marked && marked->length > 0) return;
    // Trimmed so that a space typed after a word gives the same keyword and no new request.
    searchAddressWithKeyword(KZLibraries::trim(searchTextField_->text()));
}

bool AddressSearchViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    // Searches at once; should a change event follow with the emptied text, it carries the same
    // keyword and is dropped.
    searchAddressWithKeyword("");
    return true;
}

bool AddressSearchViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // The keyboard goes away only when something besides outer white space and slashes was typed:
    // "//" leaves it up. No search starts here, since each edit has already started its own.
    if (!withoutSlashes(KZLibraries::trim(textField.text())).empty()) textField.resignFirstResponder();
    return false;
}

// The row and section counts depend on this flag, so the table is reloaded in the same step; a
// count from one mode with cells from the other would index the wrong list.
void AddressSearchViewController_iPhone::setSearchMode(bool on) {
    if (isSearchMode_ == on) return;
    isSearchMode_ = on;
    tableView_->reloadData();
}

// Enters search mode and ends the table at the keyboard's top edge. With that edge at 260 in this
// view and the table starting at 40, the height is 220; a keyboard reaching above the table gives
// 0, not a negative height.
void AddressSearchViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    setSearchMode(true);
    const CGPoint keyboardTop = view()->convertPointFromView(toRect.origin, nullptr);
    // Captured by value in the animation block, which thus needs neither this controller nor its
    // member to remain.
    const auto table = tableView_;
    const CGFloat height = std::max<CGFloat>(keyboardTop.y - table->frame().origin.y, 0);
    UIView::animateWithDuration(duration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
                                [table, height] { KZLibraries::setHeight(*table, height); }, nullptr);
}

// Leaves search mode only when the keyword is empty, so the results stay on show once the keyboard
// is down.
void AddressSearchViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    if (!keywordString_ || keywordString_->empty()) setSearchMode(false);
    const CGPoint keyboardTop = view()->convertPointFromView(toRect.origin, nullptr);
    const auto table = tableView_;
    // The hidden keyboard's top may lie below this view, so the view's height limits it: a top at
    // 568 in a view 504 high, with the table at 40, gives 504 - 40 = 464.
    const CGFloat height = std::max<CGFloat>(std::min(keyboardTop.y, view()->bounds().size.height) - table->frame().origin.y, 0);
    UIView::animateWithDuration(duration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
                                [table, height] { KZLibraries::setHeight(*table, height); }, nullptr);
}

// The city.

void AddressSearchViewController_iPhone::cityButtonAction() {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto list = make<CityListViewController_iPhone>();
    list->setDelegate(std::weak_ptr<CityListViewController_iPhoneDelegate>(sharedAs<AddressSearchViewController_iPhone>()));
    list->setCityName(cityName_);
    list->setDataSource(availableCityList_);
    list->setHidesBottomBarWhenPushed(true);
    // Keyboard events that belong to the city list must not resize this table or switch its mode;
    // viewWillAppear turns them on again.
    setKeyboardEventListenersEnabled(false);
    auto moveIn = CATransition::animation();
    moveIn->setType(kCATransitionMoveIn);
    moveIn->setSubtype(kCATransitionFromTop);
    moveIn->setDuration(kCityListDuration);
    moveIn->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    // The move-in runs on the navigation view's layer, and the push below is unanimated so that
    // two transitions do not run together.
    navigation->view()->layer()->addAnimation(moveIn, "");
    navigation->pushViewController(list, false);
}

// Finds the chosen city by comparing whole records, the first equal one winning. The index is set
// before the title and the search, as both read it through currentCity.
void AddressSearchViewController_iPhone::didSelectCityWithInfo(CityListViewController_iPhone& /*cityList*/, const Value& info) {
    NSInteger found = -1;
    if (availableCityList_.isArray()) {
        for (NSUInteger i = 0; i < availableCityList_.count(); ++i) {
            if (availableCityList_[i] == info) {
                found = static_cast<NSInteger>(i);
                break;
            }
        }
    }
    // A city not in the list leaves no city: no request, no index past the end.
    selectedIndex_ = found;
    resetTitleButtonState();
    // Forgotten because the city has changed: without this, an empty keyword used for the former
    // city would count as a repeat and no request would go out.
    keywordString_.reset();
    searchAddressWithKeyword("");
    searchTextField_->setText("");
}

// Leaving.

bool AddressSearchViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Refuses a pan while the field is being edited, so a drag then cannot start the gesture;
    // other recognizers are left to the base class.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// Tells the delegate of the cancel before popping. The pop is animated when a control sent the
// action, and immediate when called with null.
bool AddressSearchViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto listener = delegate_.lock()) listener->addressSearchViewControllerDidCancel(*this);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The table.

NSInteger AddressSearchViewController_iPhone::numberOfSectionsInTableView(UITableView&) {
    // The saved addresses get a section of their own only outside search mode and only when there
    // are some.
    return !isSearchMode_ && addressList_.isArray() && addressList_.count() > 0 ? 2 : 1;
}

NSInteger AddressSearchViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger section) {
    // Section 1 has a title row above the addresses, so 3 addresses make 4 rows and address n sits
    // at row n + 1. Section 0 is the single location row.
    if (!isSearchMode_) return section == 1 ? static_cast<NSInteger>(addressList_.count()) + 1 : 1;
    return searchList_ ? static_cast<NSInteger>(searchList_.count()) : 0;
}

std::optional<CGFloat> AddressSearchViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger section) {
    return !isSearchMode_ && section == 1 ? 8 : kNothing;
}

std::optional<CGFloat> AddressSearchViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) {
    // An empty keyword does not count as nothing found, so the message appears only for text the
    // user typed.
    const bool nothingFound = (!searchList_ || searchList_.count() == 0) && keywordString_ && !keywordString_->empty();
    // Makes the footer as tall as the room from the table's top to the view's bottom, 464 for a
    // view of 504 and a table at 40, so the message is centred there.
    if (isSearchMode_ && nothingFound) return std::max<CGFloat>(view()->bounds().size.height - tableView_->frame().origin.y, kNothing);
    return kNothing;
}

std::shared_ptr<UIView> AddressSearchViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    // Asks the height method rather than testing again, so the message and the room for it cannot
    // disagree.
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(kNothing);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    if (height <= kNothing) return footer;
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, kEmptyLabelWidth, kEmptyLabelHeight));
    label->setCenter(CGPointMake(footer->bounds().size.width / 2, height / 2));
    label->setNumberOfLines(0);
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("NoAdressSearched"));
    footer->addSubview(label);
    return footer;
}

std::optional<CGFloat> AddressSearchViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    if (isSearchMode_) return kResultRowHeight;
    if (indexPath.section() == 1) {
        if (indexPath.row() == 0) return 44;
        // Row 0 is the title, so the address is one before the row; cellForRowAtIndexPath and
        // didSelectRowAtIndexPath shift it the same way.
        return OftenUsedAddressTableViewCell_iPhone::cellHeightForAddressInfo(addressList_[static_cast<NSUInteger>(indexPath.row() - 1)]);
    }
    return kLocationRowHeight;
}

// Tests in the same order as the row counts: saved section, location row, then search results. The
// location cell is kept in a member; the others are reused through the table by identifier.
std::shared_ptr<UITableViewCell> AddressSearchViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                          const NSIndexPath& indexPath) {
    if (!isSearchMode_ && indexPath.section() == 1) {
        if (indexPath.row() == 0) {
            auto title = tableView.dequeueReusableCellWithIdentifier("oftenUsedTitleIdentifier");
            if (!title) {
                title = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                              std::string("oftenUsedTitleIdentifier"));
                title->setSelectionStyle(UITableViewCellSelectionStyle::None);
                title->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
                title->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
            }
            title->textLabel()->setText(NSLocalizedString("OftenUsedAddress"));
            return title;
        }
        auto saved = std::dynamic_pointer_cast<OftenUsedAddressTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier("oftenUsedAddressIdentifier"));
        if (!saved) {
            saved = make<OftenUsedAddressTableViewCell_iPhone>(&OftenUsedAddressTableViewCell_iPhone::initWithStyle,
                                                               UITableViewCellStyle::Default, std::string("oftenUsedAddressIdentifier"));
        }
        saved->setAddressInfo(addressList_[static_cast<NSUInteger>(indexPath.row() - 1)]);
        return saved;
    }
    if (!isSearchMode_) {
        // Made once and kept, so a reload, such as the one on each change of mode, neither adds
        // the button's action twice nor looks the place up again.
        if (!locationCell_) {
            locationCell_ = make<TavioSearchLocationTableViewCell_iPhone>(&TavioSearchLocationTableViewCell_iPhone::initWithStyle,
                                                                          UITableViewCellStyle::Default,
                                                                          std::string("searchLocationCellIdentifier"));
            const std::weak_ptr<AddressSearchViewController_iPhone> weakSelf = sharedAs<AddressSearchViewController_iPhone>();
            locationCell_->locationButton()->addTarget(
                weakSelf, [weakSelf](UIControl&) {
                    if (auto self = weakSelf.lock()) self->locationButtonAction();
                },
                UIControlEventTouchUpInside);
            const auto delegate = AppDelegate::sharedAppDelegate();
            // The app's position is taken as BD-09 and turned into WGS-84 for the geocoder;
            // without an app delegate, a default coordinate is used.
            const CLLocationCoordinate2D position =
                Addition::transformBD09ToWGS84(delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{});
            // Held weakly, since the geocoder may answer after the screen and its cell are gone.
            const std::weak_ptr<TavioSearchLocationTableViewCell_iPhone> weakCell = locationCell_;
            std::make_shared<CLGeocoder>()->reverseGeocodeLocation(
                CLLocation(position),
                [weakCell](const std::vector<std::shared_ptr<CLPlacemark>>& placemarks, const std::optional<NSError>&) {
                    auto cell = weakCell.lock();
                    if (!cell || placemarks.empty() || !placemarks.front()) return;
                    const Value address = placemarks.front()->addressDictionary();
                    std::string name = NSLocalizedString("LocatingFaild");
                    // The first key with text wins: an empty Street and a filled Thoroughfare show
                    // the Thoroughfare. If none has text, the failure message stays; with no
                    // placemark at all, the label is left untouched.
                    for (const char* key : {"Street", "Thoroughfare", "Name"}) {
                        if (const Value part = address[key]; part.isString() && !part.stringValue().empty()) {
                            name = part.stringValue();
                            break;
                        }
                    }
                    cell->nameLabel()->setText(name);
                });
        }
        return locationCell_;
    }
    auto cell = std::dynamic_pointer_cast<TavioAddressTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kResultIdentifier));
    if (!cell) {
        cell = make<TavioAddressTableViewCell_iPhone>(&TavioAddressTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                      std::string(kResultIdentifier));
    }
    const auto row = static_cast<NSUInteger>(indexPath.row());
    // A row beyond the list gets an empty record instead of a read past its end.
    cell->setAddressInfo(searchList_ && row < searchList_.count() ? searchList_[row] : Value());
    return cell;
}

// Finds the picked record by mode and section, then reports it and closes the screen. Each early
// return leaves the screen open with no choice made.
void AddressSearchViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<NSUInteger>(indexPath.row());
    Value picked;
    if (isSearchMode_) {
        if (!searchList_ || indexPath.row() < 0 || row >= searchList_.count()) return;
        picked = searchList_[row];
    } else if (indexPath.section() == 1) {
        // Row 0 is the title and picks nothing.
        if (indexPath.row() < 1 || static_cast<NSUInteger>(indexPath.row() - 1) >= addressList_.count()) return;
        picked = addressList_[static_cast<NSUInteger>(indexPath.row() - 1)];
    } else {
        const Value nearby = nearByController_ ? nearByController_->addressList() : Value();
        // The location row stands for the first entry of the nearby list; it is empty while that
        // list has not loaded or holds nothing.
        const Value nearest = nearby.isArray() && nearby.count() > 0 ? nearby[0] : Value();
        // No entry, or one beyond kDeliveryDistance, brings the alert instead of a choice; one
        // exactly at the limit is accepted.
        if (!nearest.isDictionary() || nearest["distance"].doubleValue() > kDeliveryDistance) {
            auto alert = AlertView_iPhone::alertView();
            alert->setAlertViewType(0);
            alert->setMessage(NSLocalizedString("CanNotDeliveryTipsForTavioMode"));
            alert->addButtonWithTitle(NSLocalizedString("Confirm"));
            alert->setCancelButtonIndex(0);
            alert->show();
            return;
        }
        picked = nearest;
    }
    // Told before the pop, while this screen is still in place. The delegate is weak: if it is
    // gone, the screen closes all the same.
    if (const auto listener = delegate_.lock()) listener->didSelectCityWithInfo(*this, picked);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
