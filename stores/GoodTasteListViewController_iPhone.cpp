/*
 * Shows restaurants near a point or in a chosen city as a paged list with a search field in the
 * navigation bar, and opens the detail of the one touched. Loads go through
 * nearbyQueueRequestWithCity, which reads pageIndex_, so callers set the page before calling it.
 * Each request gets a number, and handleReply and handleFailure ignore an answer whose number is
 * no longer the latest; an accepted answer ends in finishRequest, which clears the waiting state.
 * The listed... fields describe the rows on screen, as opposed to what is being asked for, and
 * next pages are asked with them.
 */
#include "stores/GoodTasteListViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/CLLocation+Addition.h"
#include "common/ListStateView.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/GoodTasteCityListViewController_iPhone.h"
#include "stores/GoodTasteDetailViewController_iPhone.h"
#include "stores/GoodTasteListTableViewCell_iPhone.h"
#include "stores/QueueApi.h"
#include "stores/SearchContainerView.h"

namespace {

// Run for its effect during static initialization; nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodTasteListViewController_iPhone>("GoodTasteListViewController_iPhone");

// A height too small to see, for the blank table footer and for the section footer of a list that
// has rows.
constexpr CGFloat kNothing = 0.01;
// A list scrolled further than this goes back to its top when its first page arrives.
constexpr CGFloat kScrolledDown = 40;
// The next page is asked for once no more than this many visible heights are left below.
constexpr CGFloat kPagesAhead = 3.5;
// Counted in the button's width and again in both edge insets of setupRightItemWithTitle, so the
// three must keep using the same value.
constexpr CGFloat kCityButtonTextGap = 5;
constexpr CGFloat kEmptyTextHeight = 34;
constexpr CGFloat kEmptyTextInset = 15;

// Gives 0,0 when there is no app delegate; callers read that pair as "place not known yet".
CLLocationCoordinate2D applicationCoordinate() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{};
}

// Both parts have to be 0, so a point on the equator or on the prime meridian still counts as a
// place.
bool isZero(CLLocationCoordinate2D coordinate) { return coordinate.latitude == 0 && coordinate.longitude == 0; }

// std::remove only moves the kept characters to the front; erase then cuts the leftover tail.
// "a/b//c" becomes "abc".
std::string withoutSlashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

// The city as its button shows it: "上海市" as "上海", "大兴安岭地区" as "大兴安岭".
std::string shortCityName(const std::string& title) {
    // The longer suffix is tried first, and the cut is at its first occurrence, so anything after
    // it goes too. The offsets are bytes, but a match of whole UTF-8 characters never splits one.
    for (const char* suffix : {"地区", "市"}) {
        const size_t at = title.find(suffix);
        if (at != std::string::npos) return title.substr(0, at);
    }
    return title;
}

}  // namespace

// The defaults observer holds a plain this, so it has to be removed before the object goes. The
// view members are tested because the controller can be destroyed without its view having been
// loaded.
GoodTasteListViewController_iPhone::~GoodTasteListViewController_iPhone() {
    stopObservingDefaults();
    if (geocoder_) geocoder_->cancelGeocode();
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
    if (searchContainer_) searchContainer_->textField()->setDelegate({});
}

// Valid only after loadView, which makes the container; searchText and setupRightItemWithTitle
// depend on it too.
const std::shared_ptr<UITextField>& GoodTasteListViewController_iPhone::searchTextField() const {
    return searchContainer_->textField();
}

void GoodTasteListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodTasteListViewController_iPhone>();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setRowHeight(GoodTasteListTableViewCell_iPhone::kRowHeight);
    tableView_->registerClass<GoodTasteListTableViewCell_iPhone>(GoodTasteListTableViewCell_iPhone::kReuseIdentifier);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    // Stays hidden until finishRequest ends the first accepted request, whether that succeeded or
    // not.
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    searchContainer_ = make<SearchContainerView>(&SearchContainerView::initWithFrame,
                                                 CGRectMake(0, 0, b.size.width, SearchContainerView::kHeight));
    const auto& field = searchContainer_->textField();
    field->setPlaceholder(NSLocalizedString("WhichWantToEatRestaurantSearch"));
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));

    // Only made here. textFieldShouldBeginEditing puts it over the list and textFieldDidEndEditing
    // takes it away.
    searchPromptView_ = make<UIView>(&UIView::initWithFrame, b);
    searchPromptView_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    searchPromptView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void GoodTasteListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitleView(searchContainer_);
    setupUserLocation();
    setupNavigationItems();
}

// Where the restaurants are looked for.

void GoodTasteListViewController_iPhone::setupUserLocation() {
    // With a known place the city is named and the restaurants around it are loaded at once.
    // Otherwise a first list is asked for without waiting, and userDefaultsDidChanged replaces it
    // when the place becomes known.
    const CLLocationCoordinate2D coordinate = applicationCoordinate();
    if (coordinate.latitude != 0 || coordinate.longitude != 0) {
        currentCoordinate_ = coordinate;
        updateCityName();
        nearbyQueueRequestWithCity(std::nullopt, coordinate, true);
        return;
    }
    // The flag keeps a second call from registering a second observer, and tells
    // stopObservingDefaults whether there is one to remove.
    if (!observingDefaults_) {
        observingDefaults_ = true;
        NSNotificationCenter::defaultCenter().addObserver(
            shared_from_this(), NSUserDefaultsDidChangeNotification, nullptr,
            [this](const NSNotification& notification) { userDefaultsDidChanged(notification); });
    }
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        delegate->setLocationEnabled(false);
        delegate->setLocationEnabled(true);
    }
    if (!isLoading_) nearbyQueueRequestWithCity(cityString_, currentCoordinate_, true);
}

// The notification comes for a change to any default, so a call proves nothing about the place: it
// is ignored until both parts of the coordinate are set. Watching then stops, before the chosen
// city is looked at, so the location takes over the list at most once per registration.
void GoodTasteListViewController_iPhone::userDefaultsDidChanged(const NSNotification& /*notification*/) {
    const CLLocationCoordinate2D coordinate = applicationCoordinate();
    if (coordinate.latitude == 0 || coordinate.longitude == 0) return;
    stopObservingDefaults();
    // A city the member chose before the phone knew where it was stays, with its rows and its point.
    if (!chosenCity_.empty()) return;
    currentCoordinate_ = coordinate;
    // Holds back pull-to-refresh and show-more until finishRequest clears it.
    isLoading_ = true;
    updateCityName();
    // The restaurants near the member from the first, whatever page of those asked without a place is shown.
    pageIndex_ = 0;
    // A request still under way is overtaken here: this one gets a higher number, so the older
    // answer is dropped when it comes. With no city passed, the request falls back to cityString_.
    nearbyQueueRequestWithCity(std::nullopt, coordinate, true);
}

// Can be called repeatedly, as the flag makes later calls do nothing. It passes a plain pointer
// because the destructor calls it too, where shared_from_this would throw.
void GoodTasteListViewController_iPhone::stopObservingDefaults() {
    if (!observingDefaults_) return;
    observingDefaults_ = false;
    NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this), NSUserDefaultsDidChangeNotification);
}

// The application's coordinate is converted from BD-09 to WGS-84 for the geocoder only; the
// restaurant requests send it unconverted. The answer changes the city name and its button but
// loads nothing: the new name is sent with the next first page.
void GoodTasteListViewController_iPhone::updateCityName() {
    const CLLocationCoordinate2D wgs84 = Addition::transformBD09ToWGS84(applicationCoordinate());
    if (!geocoder_) geocoder_ = std::make_shared<CLGeocoder>();
    const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
    geocoder_->reverseGeocodeLocation(
        CLLocation(wgs84.latitude, wgs84.longitude),
        [weakSelf](const std::vector<std::shared_ptr<CLPlacemark>>& placemarks, const std::optional<NSError>&) {
            const auto self = weakSelf.lock();
            // Without a placemark the earlier name and button stay as they are.
            if (!self || placemarks.empty() || !placemarks.front()) return;
            // The member's own choice, made while the lookup was on its way, is not taken back.
            if (!self->chosenCity_.empty()) return;
            // A placemark whose city is missing or no string does clear the name, and the button
            // then shows blanks.
            const Value city = placemarks.front()->addressDictionary()["City"];
            self->cityString_ = city.isString() ? std::optional<std::string>(city.stringValue()) : std::nullopt;
            self->setupRightItemWithTitle(self->cityString_);
        });
}

// The navigation bar.

void GoodTasteListViewController_iPhone::setupRightItemWithTitle(const std::optional<std::string>& title) {
    const std::string text = title ? shortCityName(*title) : std::string("  ");
    const auto image = UIImage::imageNamed("icon_arrow_down_selected");
    const CGFloat imageWidth = image ? image->size().width : 0;
    const auto font = StyleGuide_iPhone::normalFontStyle();
    const CGFloat textWidth = std::ceil(sizeWithFont(text, font).width);
    // Text 28 wide and an arrow 12 wide need 28 + 5 + 12 = 45, which is then kept between the two
    // limits. Past the upper limit the title is truncated.
    const CGFloat width = std::clamp(textWidth + kCityButtonTextGap + imageWidth, kCityButtonMinimumWidth, kCityButtonMaximumWidth);

    // Made once and changed afterwards, so the touch handler is added once; adding it for each new
    // title would open several city pickers with one touch.
    if (!cityButton_) {
        cityButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        cityButton_->setExclusiveTouch(true);
        const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
        cityButton_->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->cityButtonAction(sender);
            },
            UIControlEventTouchUpInside);
    }
    cityButton_->setFrame(CGRectMake(0, 0, width, kCityButtonHeight));
    cityButton_->titleLabel()->setFont(font);
    cityButton_->titleLabel()->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    cityButton_->titleLabel()->setNumberOfLines(1);
    cityButton_->setTitle(text, UIControlStateNormal);
    cityButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    cityButton_->setImage(image, UIControlStateNormal);
    // The arrow after the text: the title moves left by the arrow's width, the arrow right past the text.
    const CGFloat shownText = std::min(textWidth, width - kCityButtonTextGap - imageWidth);
    // For a text of 28 and an arrow of 12 the title's insets are -12 left and 17 right, and the
    // arrow's are 33 left and -33 right. When the width was limited, shownText is what remains for
    // the text, so the arrow stays inside the button.
    cityButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -imageWidth, 0, imageWidth + kCityButtonTextGap));
    cityButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, shownText + kCityButtonTextGap, 0, -(shownText + kCityButtonTextGap)));
    // During a search the right side belongs to Cancel. The button is still updated, and
    // setupNavigationItems puts it in the bar when editing ends.
    if (!searchTextField()->isFirstResponder())
        navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithCustomView(cityButton_));
}

// Also the way back from setupSearchItems: it restores both sides of the bar, reusing the city
// button if there is one.
void GoodTasteListViewController_iPhone::setupNavigationItems() {
    const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    if (!cityButton_) {
        setupRightItemWithTitle(cityString_);
    } else {
        navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithCustomView(cityButton_));
    }
}

// Takes the back button away and puts Cancel where the city button was, until setupNavigationItems
// undoes both.
void GoodTasteListViewController_iPhone::setupSearchItems() {
    navigationItem()->setLeftBarButtonItems({});
    const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->cancelButtonAction(sender);
    });
    if (cancel) {
        // The title colour can be set only if the item's custom view really is a button; otherwise
        // the item is used as it came.
        if (auto button = std::dynamic_pointer_cast<UIButton>(cancel->customView()))
            button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    }
    navigationItem()->setRightBarButtonItem(cancel);
}

// The choice comes back through didSelectCity. The picker is given this controller as a weak
// delegate, and nothing is opened outside a navigation controller.
void GoodTasteListViewController_iPhone::cityButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto picker = make<GoodTasteCityListViewController_iPhone>();
    picker->setDelegate(std::weak_ptr<GoodTasteCityListViewController_iPhoneDelegate>(
        sharedAs<GoodTasteListViewController_iPhone>()));
    picker->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(picker, true);
}

// Leaves the whole tab section: what is popped is the navigation controller around the tab bar
// controller, not the one this list pushes onto. The pop is animated only when a sender is given.
// The result is true even when there was nothing to pop.
bool GoodTasteListViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    const auto section = tabBarController();
    const auto holder = section ? section->navigationController() : nullptr;
    if (!holder) return true;
    holder->popViewControllerAnimated(sender != nullptr);
    holder->setNavigationBarHidden(false, false);
    return true;
}

// Refuses every pan recognizer that asks this controller; other recognizers are left to the base
// class.
bool GoodTasteListViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return false;
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// Requests.

std::string GoodTasteListViewController_iPhone::searchText() const {
    // Trimmed again once the slashes are out: slashes and blanks alone are no search.
    return KZLibraries::trim(withoutSlashes(KZLibraries::trim(searchTextField()->text())));
}

void GoodTasteListViewController_iPhone::nearbyQueueRequestWithCity(const std::optional<std::string>& city,
                                                                    CLLocationCoordinate2D coordinate,
                                                                    bool showLoadingView) {
    // Copied, like the text, city and point below, and carried by value into the callbacks: the
    // members may change before the answer comes, and it must be judged by what was asked.
    const NSUInteger page = pageIndex_;
    // The next pages are asked in the city and where the rows' first page was, or they would add
    // another city's restaurants under these, or, ordered by the distance from two points, repeat
    // some restaurants and skip others.
    const std::string cname = page > 0 ? listedCity_ : city ? *city : cityString_.value_or("");
    const CLLocationCoordinate2D at = page > 0 ? listedCoordinate_ : isZero(coordinate) ? currentCoordinate_ : coordinate;
    // Show-more passes false here; the loads that start from the first page pass true.
    if (showLoadingView) showLoading();

    // A show-more overtaken by this request will never be answered: its footer stops now.
    if (awaitedPage_ && *awaitedPage_ > 0) KZLibraries::showMoreCompleted(*tableView_);
    // If request 4 is out when a city is picked, the pick becomes 5 and the answer to 4 returns at
    // its first test, without reaching finishRequest. That is why the footer had to be stopped
    // just above.
    const uint64_t request = ++latestRequest_;
    awaitedPage_ = page;
    // A next page uses the words its rows were found by, not what may since have been typed in the
    // field without searching.
    const std::string text = page == 0 ? searchText() : listedText_;
    if (page == 0 && listKey_.firstPageAsked(chosenCity_)) {
        // The rows were another city's: they go now, and no next page follows them.
        dataSource_.removeAllObjects();
        // If this request fails, handleFailure sets pageIndex_ back to listedPage_, which must not
        // name a page of the removed rows.
        listedPage_ = 0;
        tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
        // The table has to learn at once that the rows are gone, or it could ask for cells whose
        // records no longer exist.
        tableView_->reloadData();
    }

    const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
    requests_.add(std::make_shared<QueueApi>()->nearQueueInfoWithMaster(
        std::nullopt, at, static_cast<int32_t>(std::min<NSUInteger>(page, INT32_MAX)), kPageSize, cname, text,
        [weakSelf, request, page, text, cname, at](const Value& reply) {
            if (auto self = weakSelf.lock()) self->handleReply(request, page, text, cname, at, reply);
        },
        [weakSelf, request, page, text](const NSError&) {
            if (auto self = weakSelf.lock()) self->handleFailure(request, page, text);
        }));
}

// Three outcomes: a result replaces the rows (page 0) or adds to them, a refusal empties the list
// on page 0, and a reply that is no dictionary is treated as a failure, which keeps the rows.
void GoodTasteListViewController_iPhone::handleReply(uint64_t request, NSUInteger page, const std::string& text,
                                                     const std::string& city, CLLocationCoordinate2D at,
                                                     const Value& reply) {
    if (request != latestRequest_) return;
    // A reply that does not decode is no refusal: the list shown stays, as when nothing came.
    if (!reply.isDictionary()) {
        handleFailure(request, page, text);
        return;
    }
    if (reply["errno"].stringValue() == "0") {
        hideLoading();
        if (page == 0) {
            // Only a first page sets the city and point. Later pages were asked with these same
            // values, so they need not store them again.
            dataSource_.removeAllObjects();
            listedCity_ = city;
            listedCoordinate_ = at;
            listKey_.firstPageLanded();
        }
        listedText_ = text;
        listedPage_ = page;
        const Value shops = reply["result"]["shops"];
        NSUInteger arrived = 0;
        if (shops.isArray() && shops.count() > 0) {
            arrived = shops.count();
            for (NSUInteger i = 0; i < shops.count(); ++i) {
                // Entries that are no dictionary are left out of the rows but still counted in
                // arrived.
                if (shops[i].isDictionary()) dataSource_.addObject(shops[i]);
            }
        }
        tableView_->reloadData();
        tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));
        const NSUInteger rows = dataSource_.count();
        // More is offered only after a full page. If kPageSize were 20, 20 arriving to make 40
        // rows turns it on, while 12 arriving to make 32, or none arriving at 40, turns it off. An
        // entry left out above also breaks the multiple and ends the paging.
        if (rows % kPageSize == 0 && arrived == static_cast<NSUInteger>(kPageSize)) {
            KZLibraries::setPullUpShowMoreEnabled(*tableView_, true);
        } else {
            KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
            // The closing footer appears only when the rows are taller than the view. The height
            // is read after reloadData so that it belongs to the new rows.
            if (tableView_->contentSize().height > tableView_->bounds().size.height)
                tableView_->setTableFooterView(noMoreView());
        }
    } else {
        // A refusal ends the wait as well: the spinner would otherwise turn over the emptied list for good.
        hideLoading();
        if (page == 0) {
            listKey_.firstPageFailed();
            dataSource_.removeAllObjects();
            tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));
            KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
        } else {
            // The same page is asked again by the next show-more.
            pageIndex_ = page - 1;
        }
        tableView_->reloadData();
    }
    finishRequest(page);
}

// Reached from the failure callback and from handleReply for an undecodable reply. Unlike a
// refusal, it leaves the rows in place and puts the search text and page number back in line with
// them.
void GoodTasteListViewController_iPhone::handleFailure(uint64_t request, NSUInteger page, const std::string& text) {
    if (request != latestRequest_) return;
    hideLoading();
    if (page == 0) {
        listKey_.firstPageFailed();
        // The rows of the last search stay: the field shows what they were found by, unless the member
        // is typing another word meanwhile.
        if (dataSource_.count() > 0 && text != listedText_ && !searchTextField()->isFirstResponder() && searchText() == text)
            searchTextField()->setText(listedText_);
    }
    // If page 3 fails, pageIndex_ returns to 2 and the next show-more asks for 3 again. If a
    // refresh fails with pages 0 to 2 listed, it goes from 0 back to 2, so show-more continues at
    // 3 instead of repeating page 1.
    pageIndex_ = page > 0 ? page - 1 : listedPage_;
    finishRequest(page);
}

// Called only for the latest request. It has to clear both awaitedPage_ and isLoading_, since
// either one alone keeps scrollViewDidScroll from asking for another page.
void GoodTasteListViewController_iPhone::finishRequest(NSUInteger page) {
    awaitedPage_.reset();
    if (page == 0) {
        KZLibraries::refreshCompleted(*tableView_);
        if (tableView_->contentOffset().y > kScrolledDown) tableView_->setContentOffset(CGPointZero, false);
    } else {
        KZLibraries::showMoreCompleted(*tableView_);
    }
    isLoading_ = false;
    tableView_->setHidden(false);
    // handleFailure does not reload by itself, so after a failure this is what makes the table ask
    // for its section footer again.
    tableView_->reloadData();
}

// Does not look at isLoading_: a search, a cancel or a touch on "Reload" overtakes whatever is
// under way. The application's place is preferred, and currentCoordinate_ serves while that is
// 0,0.
void GoodTasteListViewController_iPhone::refreshData() {
    pageIndex_ = 0;
    const CLLocationCoordinate2D coordinate = applicationCoordinate();
    nearbyQueueRequestWithCity(cityString_, isZero(coordinate) ? currentCoordinate_ : coordinate, true);
}

// The city picker.

void GoodTasteListViewController_iPhone::goodTasteCityListViewControllerDidCancel(
    GoodTasteCityListViewController_iPhone& /*controller*/) {}

// Everything the request reads is set before it is sent. chosenCity_ is what makes a later
// geocoder answer or location change leave the member's choice alone.
void GoodTasteListViewController_iPhone::didSelectCity(GoodTasteCityListViewController_iPhone& /*controller*/,
                                                       const std::string& city, CLLocationCoordinate2D coordinate) {
    cityString_ = city;
    chosenCity_ = city;
    currentCoordinate_ = coordinate;
    setupRightItemWithTitle(cityString_);
    pageIndex_ = 0;
    // The load that set this is overtaken by the request below and will not clear it itself.
    isLoading_ = false;
    tableView_->setContentOffset(CGPointZero, false);
    nearbyQueueRequestWithCity(cityString_, coordinate, true);
    if (const auto navigation = navigationController())
        navigation->popToViewController(sharedAs<GoodTasteListViewController_iPhone>(), true);
}

// The list.

NSInteger GoodTasteListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

std::shared_ptr<UITableViewCell> GoodTasteListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                          const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodTasteListTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(GoodTasteListTableViewCell_iPhone::kReuseIdentifier));
    // Dequeued cells may still show another row's restaurant, so each one is filled again here.
    if (cell) cell->cellContentWithDataSource(dataSource_, indexPath);
    return cell;
}

std::optional<CGFloat> GoodTasteListViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                  const NSIndexPath& /*indexPath*/) {
    // The same constant as the table's rowHeight in loadView; the two should change together.
    return GoodTasteListTableViewCell_iPhone::kRowHeight;
}

std::optional<CGFloat> GoodTasteListViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                   NSInteger /*section*/) {
    // An empty list's footer covers the view, so that its "Reload" can be touched; one emptied for
    // another city waits for that city's page before saying anything.
    return dataSource_.count() > 0 || listKey_.isChanging() ? kNothing : view()->bounds().size.height;
}

std::shared_ptr<UIView> GoodTasteListViewController_iPhone::viewForFooterInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    // The condition must match the one in heightForFooterInSection, or the empty view would get
    // almost no height, or a tall footer would have nothing in it.
    if (dataSource_.count() > 0 || listKey_.isChanging()) return nullptr;
    return emptyStateView();
}

// Built anew at each call. A network status of 0 gives the view with "Reload", which starts
// refreshData; any other status gives a plain centred text.
std::shared_ptr<UIView> GoodTasteListViewController_iPhone::emptyStateView() {
    const CGRect b = view()->bounds();
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (delegate && delegate->networkStatus() == 0) {
        const std::weak_ptr<GoodTasteListViewController_iPhone> weakSelf = sharedAs<GoodTasteListViewController_iPhone>();
        return ListStateView::noNetworkView(b.size, weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->refreshData();
        });
    }
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, b.size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    auto tip = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kEmptyTextInset, 0, b.size.width - 2 * kEmptyTextInset,
                                                                 kEmptyTextHeight));
    tip->setBackgroundColor(UIColor::clearColor());
    tip->setFont(StyleGuide_iPhone::normalFontStyle());
    tip->setTextColor(StyleGuide_iPhone::darkTextColor());
    tip->setTextAlignment(NSTextAlignment::Center);
    tip->setNumberOfLines(2);
    tip->setText(NSLocalizedString("NoQueueAreaTips"));
    // Replaces the y of 0 given above. In a view of 320 by 480 the label is 290 wide and 34 high,
    // centred at 160,240, so it spans y 223 to 257.
    tip->setCenter(CGPointMake(b.size.width / 2, b.size.height / 2));
    footer->addSubview(tip);
    return footer;
}

void GoodTasteListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // A negative row becomes an empty value before the cast to unsigned could turn it into a huge
    // index; the dictionary test below then stops.
    const Value record = indexPath.row() >= 0 ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value();
    const auto navigation = navigationController();
    if (!record.isDictionary() || !navigation) return;
    auto detail = make<GoodTasteDetailViewController_iPhone>();
    detail->setShopQueueInfo(record);
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}

void GoodTasteListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // A pull during a load that set isLoading_ sends no second request.
    if (isLoading_) return;
    pageIndex_ = 0;
    isLoading_ = true;
    nearbyQueueRequestWithCity(cityString_, currentCoordinate_, true);
}

void GoodTasteListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    // Not while any request is awaited, so a page never lands on the rows of another city or search.
    if (&scrollView != tableView_.get() || isLoading_ || awaitedPage_ || !KZLibraries::pullUpShowMoreEnabled(scrollView))
        return;
    const CGFloat offset = scrollView.contentOffset().y;
    const CGFloat visible = scrollView.bounds().size.height;
    // With 80 point rows in a view 480 high, the distance kept is 3.5 * 480 = 1680. Forty rows are
    // 3200 high, so the next page is asked for from offset 1520. Twenty rows are 1600 high and the
    // limit is negative: the test for an offset above 0 makes the member scroll first.
    if (offset > 0 && offset >= scrollView.contentSize().height - kPagesAhead * visible) {
        // Raised before the call, which reads it; a failed or refused page lowers it again. The
        // city and point passed below are not used for a page above 0.
        ++pageIndex_;
        isLoading_ = true;
        nearbyQueueRequestWithCity(cityString_, currentCoordinate_, false);
    }
}

void GoodTasteListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// Search.

bool GoodTasteListViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    setupSearchItems();
    const auto cover = searchPromptView_;
    // The cover is outside the view hierarchy between searches and does not follow size changes
    // there, so it gets its frame anew each time.
    cover->setFrame(view()->bounds());
    cover->setAlpha(0);
    view()->addSubview(cover);
    UIView::animateWithDuration(kSearchCoverFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [cover] { cover->setAlpha(1); },
                                nullptr);
    return true;
}

bool GoodTasteListViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // With nothing to search for, the keyboard stays and the list is left alone.
    if (searchText().empty()) return false;
    // Ends editing before the request, which brings the usual bar items back through
    // textFieldDidEndEditing.
    textField.resignFirstResponder();
    refreshData();
    return false;
}

void GoodTasteListViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    setupNavigationItems();
    const auto cover = searchPromptView_;
    // The completion holds the cover weakly, so waiting for the fade does not by itself keep the
    // view alive.
    const std::weak_ptr<UIView> weakCover = cover;
    UIView::animateWithDuration(
        kSearchCoverFadeDuration, 0, UIViewAnimationOptionCurveEaseIn, [cover] { cover->setAlpha(0); },
        [weakCover](bool) {
            // Unless editing began again meanwhile and brought it back.
            if (auto fading = weakCover.lock(); fading && fading->alpha() == 0) fading->removeFromSuperview();
        });
}

void GoodTasteListViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    searchTextField()->resignFirstResponder();
    // Must come before refreshData, because the request takes its words from the field. If that
    // request fails while rows found by "noodles" are still listed, handleFailure writes "noodles"
    // back into the field.
    searchTextField()->setText("");
    refreshData();
    setupNavigationItems();
}
