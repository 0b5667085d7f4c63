/*
 * Shows the store chooser: a table with the located store, the hot stores and the cities in
 * groups, beside a strip of group titles that jumps to a group. refreshData fetches the stores,
 * groupStoreList fills dataSource_ and titleIndexList_, and the table methods read rows through
 * cellDataForIndexPath. Those two lists run in parallel: entry k of both belongs to section
 * kFirstCitySection + k, which is also the tag of its strip button. Whether a city is open is kept
 * in its own "is_expand". A picked store goes to the delegate.
 */
#include "stores/StoreListViewController_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "stores/CityIndex.h"
#include "stores/StoreApi.h"
#include "stores/StoreListView_iPhone.h"

namespace {

// The constant exists for its initializer, which registers the class under its name while static
// objects are set up. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<StoreListViewController_iPhone>("StoreListViewController_iPhone");

constexpr const char* kNearestCellIdentifier = "nearestCellIdentifier";
constexpr const char* kHotCellIdentifier = "hotCellIdentifier";
constexpr const char* kStoreListCellIdentifier = "storeListCellIdentifier";
constexpr const char* kStoreNameCellIdentifier = "storeNameCellIdentifier";
constexpr const char* kNearestStoreDomain = "nearest_store";

// Used for an index path that has no data behind it.
constexpr CGFloat kEmptyRowHeight = 0.01;
constexpr CGFloat kFooterHeight = 0.01;
constexpr CGFloat kHeaderInset = 8;
constexpr CGFloat kHairline = 0.5;
constexpr NSInteger kHeaderBackgroundColor = 0xFAFAFA;
constexpr NSInteger kSelectedIndexColor = 0x1EC0F5;
constexpr CGFloat kLocateButtonExtraHeight = 10;
constexpr CGFloat kTipCornerRadius = 8;
constexpr NSInteger kAccessoryTag = 0x5e1;

// A row holding a store grid.
class StoreGridCell : public BaseTableViewCell_iPhone {
public:
    // The grid starts at the content view's bounds and follows them through its resizing mask, so
    // it takes on the height that heightForRowAtIndexPath gives the row. Delegate, font colour and
    // stores are set by cellForRowAtIndexPath.
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override {
        BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
        setSelectionStyle(UITableViewCellSelectionStyle::None);
        storeListView = make<StoreListView_iPhone>(&UIView::initWithFrame, contentView()->bounds());
        storeListView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        contentView()->addSubview(storeListView);
    }
    std::shared_ptr<StoreListView_iPhone> storeListView;
};

}  // namespace

// The tip's timer may still be pending here, and the defaults observer is still registered if no
// nearest store ever arrived. Removing by object alone drops every registration made for this
// screen.
StoreListViewController_iPhone::~StoreListViewController_iPhone() {
    if (hideTipsTimer_) hideTipsTimer_->invalidate();
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// Loading.

void StoreListViewController_iPhone::loadView() {
    // The base call comes first because the view whose bounds are read next has to exist.
    BaseViewController_iPhone::loadView();
    const CGRect bounds = view()->bounds();
    const auto self = sharedAs<StoreListViewController_iPhone>();

    // The table leaves kIndexViewWidth free at the right for the strip. Both stay hidden until
    // refreshData gets a good reply, so no half-filled list shows while loading.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, bounds.size.width - kIndexViewWidth, bounds.size.height),
                                   UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    indexView_ = make<UIView>(&UIView::initWithFrame,
                              CGRectMake(bounds.size.width - kIndexViewWidth, 0, kIndexViewWidth, bounds.size.height));
    indexView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    indexView_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    indexView_->setHidden(true);
    // The screen owns the recognizers and they hold this action, so a strong pointer in it would
    // form a cycle and keep the screen alive.
    const std::weak_ptr<StoreListViewController_iPhone> weakSelf = self;
    const auto jump = [weakSelf](UIGestureRecognizer& recognizer) {
        if (const auto screen = weakSelf.lock()) screen->indexGestureRecognizerAction(recognizer);
    };
    // Tap and pan share one action, so a finger can touch a title or slide over several. The
    // screen is also their delegate, which lets gestureRecognizerShouldBegin hold them back.
    indexTapRecognizer_ = std::make_shared<UITapGestureRecognizer>(self, jump);
    indexTapRecognizer_->setDelegate(self);
    indexView_->addGestureRecognizer(indexTapRecognizer_);
    indexPanRecognizer_ = std::make_shared<UIPanGestureRecognizer>(self, jump);
    indexPanRecognizer_->setDelegate(self);
    indexView_->addGestureRecognizer(indexPanRecognizer_);
    view()->addSubview(indexView_);

    // Centred in the view, and the four flexible margins keep it there when the view changes size.
    // It shows the title of the group last jumped to.
    tipLabel_ = make<UILabel>(&UIView::initWithFrame, CGRectMake((bounds.size.width - kTipSide) / 2,
                                                                 (bounds.size.height - kTipSide) / 2, kTipSide, kTipSide));
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    tipLabel_->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    tipLabel_->layer()->setCornerRadius(kTipCornerRadius);
    tipLabel_->setClipsToBounds(true);
    tipLabel_->setFont(StyleGuide_iPhone::tableIndexBiggestFontStyle());
    tipLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    tipLabel_->setTextAlignment(NSTextAlignment::Center);
    tipLabel_->setHidden(true);
    view()->addSubview(tipLabel_);
}

void StoreListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("ChooseStores"));
    const auto self = sharedAs<StoreListViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, [weakSelf = std::weak_ptr(self)](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    }));
    showLoading();
    refreshData();

    // With a nearest store already saved, locatedStore can fill its row at once and nothing needs
    // starting. Otherwise location is turned on and the screen watches the user defaults until the
    // store appears there. observingDefaults_ records that there is a registration to remove.
    if (!NSUserDefaults::standardUserDefaults()->persistentDomainForName(kNearestStoreDomain).isDictionary()) {
        if (const auto appDelegate = AppDelegate::sharedAppDelegate()) appDelegate->setLocationEnabled(true);
        observingDefaults_ = true;
        NSNotificationCenter::defaultCenter().addObserver(
            self, NSUserDefaultsDidChangeNotification, nullptr, [weakSelf = std::weak_ptr(self)](const NSNotification&) {
                if (const auto screen = weakSelf.lock()) screen->userDefaultsDidChanged();
            });
    }
}

// Asks for the store list and rebuilds table and strip from the reply. The callbacks hold the
// screen weakly, so a reply that arrives after it is gone does nothing. Success and failure both
// end the loading display that viewDidLoad started.
void StoreListViewController_iPhone::refreshData() {
    const std::weak_ptr<StoreListViewController_iPhone> weakSelf = sharedAs<StoreListViewController_iPhone>();
    requests_.add(std::make_shared<StoreApi>()->storeList(
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // A refusal by the service returns before the lists are cleared, so whatever was shown
            // before stays; on a first load table and strip stay hidden.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // All three lists are emptied first, so a reply without "hotmalles" or "mallgroups"
            // leaves no old entries behind.
            self->hotStoresList_.removeAllObjects();
            const Value hot = reply["hotmalles"];
            if (hot.isArray() && hot.count() > 0) self->hotStoresList_.addObjectsFromArray(hot);
            self->dataSource_.removeAllObjects();
            self->titleIndexList_.clear();
            const Value groups = reply["mallgroups"];
            if (groups.isArray() && groups.count() > 0) self->groupStoreList(groups);
            // Has to follow the filling of the lists, because the table takes its section and row
            // counts from dataSource_ and the strip takes its buttons from titleIndexList_.
            self->tableView_->reloadData();
            self->reloadIndexView();
            self->tableView_->setHidden(false);
            self->indexView_->setHidden(false);
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        }));
}

void StoreListViewController_iPhone::groupStoreList(const Value& cityGroups) {
    // cities and names grow together, so the member indexes that CityIndex::group returns for
    // names also fit cities. If the second of three records is skipped, the third sits at index 1
    // in both.
    std::vector<Value> cities;
    std::vector<std::string> names;
    for (const Value& city : cityGroups.allValues()) {
        // A record that is no dictionary cannot be shown as a city.
        if (!city.isDictionary()) continue;
        cities.push_back(city);
        names.push_back(city["city_name"].stringValue());
    }
    titleIndexList_.clear();
    dataSource_ = Value::mutableArray();
    for (const CityIndex::Group& group : CityIndex::group(names)) {
        Value members = Value::mutableArray();
        for (const size_t index : group.members) {
            // The copy is mutable because "is_expand" is written here and again by
            // didSelectRowAtIndexPath on each tap.
            Value city = cities[index].mutableCopy();
            // Every city starts folded, whatever the service says.
            city.setObject(Value(0), "is_expand");
            members.addObject(city);
        }
        // Key and members are appended in the same pass, which keeps the two lists parallel.
        titleIndexList_.push_back(group.key);
        dataSource_.addObject(members);
    }
}

// Gives the saved nearest store or, while there is none, a placeholder with a message as its name.
// The placeholder's empty "mall_id" makes didSelectItemWithInfo ignore a touch on it.
Value StoreListViewController_iPhone::locatedStore() {
    const Value nearest = NSUserDefaults::standardUserDefaults()->persistentDomainForName(kNearestStoreDomain);
    if (nearest.isDictionary()) return nearest;
    return Value::dictionary({{"name", Value(NSLocalizedString("LocatingFaild"))}, {"mall_id", Value("")}});
}

// The one place that maps a row to its data, and the type of the result tells the row's kind: an
// array is a store grid, a dictionary is a city's name row, and a null value means there is no
// such row. The located store is wrapped in an array so that it is drawn as a grid too.
Value StoreListViewController_iPhone::cellDataForIndexPath(const NSIndexPath& indexPath) const {
    if (indexPath.section() == kLocatedSection) return Value::array({locatedStore()});
    if (indexPath.section() == kHotSection) return hotStoresList_;
    const NSInteger group = indexPath.section() - kFirstCitySection;
    if (group < 0 || static_cast<NSUInteger>(group) >= dataSource_.count()) return Value();
    NSInteger row = 0;
    // An open city takes two rows, its name and then its stores, so rows are counted by walking
    // the group. With A folded, B open and C folded, A is row 0, B is row 1, B's stores are row 2
    // and C is row 3. An open city without a "malles" array yields an empty grid, which keeps the
    // count right.
    for (const Value& city : dataSource_[static_cast<NSUInteger>(group)].allValues()) {
        const bool expanded = city["is_expand"].integerValue() == 1;
        if (row == indexPath.row()) return city;
        if (expanded && row + 1 == indexPath.row()) return city["malles"].isArray() ? city["malles"] : Value::array();
        row += expanded ? 2 : 1;
    }
    return Value();
}

// The table.

NSInteger StoreListViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    return kFirstCitySection + static_cast<NSInteger>(dataSource_.count());
}

// Must count as cellDataForIndexPath walks: two rows for an open city, one for a folded one, so
// three cities with one open make four rows. The located and hot sections have one row each, even
// when there are no hot stores. A city section has to lie below numberOfSectionsInTableView, since
// the index is not checked here.
NSInteger StoreListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    if (section < kFirstCitySection) return 1;
    const Value cities = dataSource_[static_cast<NSUInteger>(section - kFirstCitySection)];
    NSInteger rows = 0;
    for (const Value& city : cities.allValues()) rows += city["is_expand"].integerValue() == 1 ? 2 : 1;
    return rows;
}

// Chooses by the type of the data, as cellForRowAtIndexPath does; the two must agree, or a grid
// would get the height of a name row.
std::optional<CGFloat> StoreListViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                               const NSIndexPath& indexPath) {
    const Value data = cellDataForIndexPath(indexPath);
    if (data.isArray()) return StoreListView_iPhone::cellHeightForStoreList(data);
    if (data.isDictionary()) return kCityRowHeight;
    return kEmptyRowHeight;
}

// Makes or reuses one of two kinds of cell: a name row for a dictionary, a StoreGridCell for
// everything else. What never changes is set when the cell is made; text, arrow and stores are set
// on every call, because a reused cell still carries those of its last row.
std::shared_ptr<UITableViewCell> StoreListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                       const NSIndexPath& indexPath) {
    const Value data = cellDataForIndexPath(indexPath);
    const auto self = sharedAs<StoreListViewController_iPhone>();
    if (data.isDictionary()) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(kStoreNameCellIdentifier);
        if (!cell) {
            cell = make<BaseTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                                  kStoreNameCellIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            cell->setBackgroundColor(UIColor::whiteColor());
            cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
            cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
            const auto turned = KZLibraries::rotate(UIImage::imageNamed("icon_extension"), UIImageOrientation::Right);
            // The second image is the same arrow in red; setHighlighted switches to it while the
            // city is open.
            auto accessory = make<UIImageView>(&UIImageView::initWithImageHighlightedImage, turned,
                                               KZLibraries::imageWithColor(turned, StyleGuide_iPhone::redTextColor()));
            accessory->setTag(kAccessoryTag);
            cell->setAccessoryView(accessory);
        }
        cell->textLabel()->setText(data["city_name"].stringValue());
        // Both states are written out, since a cell last used for an open city would otherwise
        // keep its red, turned arrow on a folded one.
        if (const auto& accessory = std::dynamic_pointer_cast<UIImageView>(cell->accessoryView())) {
            const bool expanded = data["is_expand"].integerValue() == 1;
            accessory->setTransform(expanded ? CGAffineTransformMakeRotation(-M_PI) : CGAffineTransformIdentity);
            accessory->setHighlighted(expanded);
        }
        return cell;
    }

    // Each kind of grid has its own identifier because the font colour is set only when a cell is
    // made. With a shared one, a red located cell could come back as a city's grid.
    const char* identifier = indexPath.section() == kLocatedSection ? kNearestCellIdentifier
                             : indexPath.section() == kHotSection   ? kHotCellIdentifier
                                                                    : kStoreListCellIdentifier;
    auto cell = std::dynamic_pointer_cast<StoreGridCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<StoreGridCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->storeListView->setDelegate(self);
        cell->storeListView->setFontColor(indexPath.section() == kLocatedSection ? StyleGuide_iPhone::redTextColor()
                                          : indexPath.section() == kHotSection ? StyleGuide_iPhone::highlightedDarkTextColor()
                                                                               : StyleGuide_iPhone::darkTextColor());
    }
    cell->storeListView->setStoreList(data.isArray() ? data : Value::array());
    return cell;
}

// Serves both the section headers and the tip over the table. A section beyond the known groups
// gives an empty string.
std::string StoreListViewController_iPhone::headerTitleForSection(NSInteger section) const {
    if (section == kLocatedSection) return NSLocalizedString("StoreLocated");
    if (section == kHotSection) return NSLocalizedString("HotStores");
    const NSInteger group = section - kFirstCitySection;
    return group >= 0 && static_cast<size_t>(group) < titleIndexList_.size() ? titleIndexList_[static_cast<size_t>(group)]
                                                                           : std::string();
}

std::optional<CGFloat> StoreListViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                NSInteger /*section*/) {
    return kHeaderHeight;
}

std::optional<CGFloat> StoreListViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                NSInteger /*section*/) {
    return kFooterHeight;
}

// Builds a new header on each call. The title is inset by kHeaderInset on both sides, so a table
// 300 wide gives a title 284 wide.
std::shared_ptr<UIView> StoreListViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    const CGFloat width = tableView.bounds().size.width;
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(KZLibraries::colorWithHex(kHeaderBackgroundColor));
    const auto hairline = [&](CGFloat y) {
        auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, y, width, kHairline));
        line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        header->addSubview(line);
    };
    hairline(0);
    // The located and hot headers get a second line along their bottom edge; city headers have
    // only the top one.
    if (section < kFirstCitySection) hairline(kHeaderHeight - kHairline);
    auto title = make<UILabel>(&UIView::initWithFrame,
                               CGRectMake(kHeaderInset, 0, width - 2 * kHeaderInset, kHeaderHeight));
    title->setText(headerTitleForSection(section));
    title->setFont(StyleGuide_iPhone::normalFontStyle());
    title->setTextColor(StyleGuide_iPhone::darkTextColor());
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    header->addSubview(title);
    return header;
}

std::shared_ptr<UIView> StoreListViewController_iPhone::viewForFooterInSection(UITableView& tableView,
                                                                               NSInteger /*section*/) {
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kFooterHeight));
}

// Opens or folds the touched city and leaves the others as they are, so several can be open at
// once. Touches on a row of stores end at the dictionary check, as that row's data is an array.
void StoreListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    if (indexPath.section() < kFirstCitySection) return;
    Value city = cellDataForIndexPath(indexPath);
    if (!city.isDictionary()) return;
    // The new state shows only if this Value refers to the very dictionary dataSource_ holds, so
    // cellDataForIndexPath must not hand out copies. The whole table is reloaded because opening a
    // city shifts the rows below it.
    city.setObject(Value(city["is_expand"].integerValue() == 1 ? 0 : 1), "is_expand");
    tableView.reloadData();
}

// Picking.

void StoreListViewController_iPhone::didSelectItemWithInfo(StoreListView_iPhone& /*view*/, const Value& storeInfo) {
    // Stops the placeholder from locatedStore, and any other entry without an id, from reaching
    // the delegate.
    if (storeInfo["mall_id"].stringValue().empty()) return;
    if (const auto listener = delegate()) listener->didSelectStoreWithInfo(*this, storeInfo);
}

// The index strip.

void StoreListViewController_iPhone::reloadIndexView() {
    // Rebuilds the strip from titleIndexList_. The loop runs over a copy of the subviews because
    // removing one changes the list it came from.
    for (const auto& subview : std::vector(indexView_->subviews())) subview->removeFromSuperview();
    const auto self = sharedAs<StoreListViewController_iPhone>();
    const auto action = [weakSelf = std::weak_ptr(self)](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->titleButtonAction(sender);
    };

    auto locate = UIButton::buttonWithType(UIButtonType::Custom);
    locate->setFrame(CGRectMake(0, 0, kIndexViewWidth, kIndexViewWidth + kLocateButtonExtraHeight));
    locate->setTitle(NSLocalizedString("LocateCity"), UIControlStateNormal);
    locate->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    locate->titleLabel()->setNumberOfLines(2);
    locate->titleLabel()->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    locate->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    locate->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateHighlighted);
    // The tag is the section to jump to, so titleButtonAction handles this button and the group
    // titles alike.
    locate->setTag(kLocatedSection);
    locate->addTarget(self, action, UIControlEventTouchUpInside);
    indexView_->addSubview(locate);

    // The titles start below the locate button and follow one another without gaps: title k begins
    // at top + k * kIndexTitleHeight.
    const CGFloat top = kIndexViewWidth + kLocateButtonExtraHeight;
    for (size_t k = 0; k < titleIndexList_.size(); ++k) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, top + static_cast<CGFloat>(k) * kIndexTitleHeight, kIndexViewWidth, kIndexTitleHeight));
        button->setTitle(titleIndexList_[k], UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
        button->setTitleColor(KZLibraries::colorWithHex(kSelectedIndexColor), UIControlStateHighlighted);
        button->setTitleColor(KZLibraries::colorWithHex(kSelectedIndexColor), UIControlStateSelected);
        // The titles take no touches themselves; these fall through to the strip, whose
        // recognizers find the title by position. That is what lets one pan run across several
        // titles.
        button->setUserInteractionEnabled(false);
        button->setTag(static_cast<NSInteger>(k) + kFirstCitySection);
        indexView_->addSubview(button);
    }
}

// Finds the button under the finger and treats it as pressed. The point is taken in the strip's
// coordinates, the same ones the buttons' frames use. Between or below the buttons nothing
// happens.
void StoreListViewController_iPhone::indexGestureRecognizerAction(UIGestureRecognizer& recognizer) {
    const CGPoint point = recognizer.locationInView(indexView_);
    for (const auto& subview : std::vector(indexView_->subviews())) {
        const auto button = std::dynamic_pointer_cast<UIButton>(subview);
        if (button && CGRectContainsPoint(button->frame(), point)) {
            titleButtonAction(*button);
            return;
        }
    }
}

// Jumps to the section in the sender's tag, shows its title as a tip for kTipDuration and marks
// the button as selected. It runs for the locate button as well as for each title a tap or pan
// meets.
void StoreListViewController_iPhone::titleButtonAction(UIControl& sender) {
    const NSInteger section = sender.tag();
    // Scrolling to a row that does not exist is an error in UIKit, so the section and its first
    // row are checked first. The jump is not animated, which lets the table keep up with a sliding
    // finger.
    if (section < tableView_->numberOfSections() && tableView_->numberOfRowsInSection(section) > 0)
        tableView_->scrollToRowAtIndexPath(NSIndexPath(0, section), UITableViewScrollPosition::Top, false);

    // The earlier timer has to go first; otherwise it would hide the new tip too soon.
    cancelTipsHiding();
    if (section >= kFirstCitySection) {
        tipLabel_->setText(headerTitleForSection(section));
        tipLabel_->setHidden(false);
        view()->bringSubviewToFront(tipLabel_);
    }
    // Started even when no tip was set above: moving from a title to the locate button leaves the
    // previous tip on screen, and its own timer has just been cancelled.
    hideTipsTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        kTipDuration, false, [weakSelf = std::weak_ptr(sharedAs<StoreListViewController_iPhone>())](NSTimer&) {
            if (const auto screen = weakSelf.lock()) screen->hideTips();
        });

    // Comes after the scroll so that the touched button ends up selected, even where a short
    // section near the end cannot reach the top and scrollViewDidScroll would mark another one.
    for (const auto& subview : indexView_->subviews()) {
        if (const auto button = std::dynamic_pointer_cast<UIButton>(subview)) button->setSelected(button.get() == &sender);
    }
}

// Called by the timer when it fires. Dropping the pointer tells cancelTipsHiding that nothing is
// pending.
void StoreListViewController_iPhone::hideTips() {
    hideTipsTimer_.reset();
    tipLabel_->setHidden(true);
}

// Stops a pending timer without hiding the tip, so the label does not flicker while titles change
// under a sliding finger.
void StoreListViewController_iPhone::cancelTipsHiding() {
    if (!hideTipsTimer_) return;
    hideTipsTimer_->invalidate();
    hideTipsTimer_.reset();
}

// Keeps the strip in step with the table by selecting the button whose tag is the section of the
// first visible row. While the hot stores are at the top no button matches, and none is selected.
void StoreListViewController_iPhone::scrollViewDidScroll(UIScrollView& /*scrollView*/) {
    if (titleIndexList_.empty() || !tableView_) return;
    const auto visible = tableView_->indexPathsForVisibleRows();
    if (visible.empty()) return;
    const NSInteger section = visible.front().section();
    for (const auto& subview : indexView_->subviews()) {
        if (const auto button = std::dynamic_pointer_cast<UIButton>(subview)) button->setSelected(button->tag() == section);
    }
}

// Without group titles the strip's two recognizers do not start. Every other recognizer is left to
// the base class.
bool StoreListViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer == indexTapRecognizer_.get() || &recognizer == indexPanRecognizer_.get())
        return !titleIndexList_.empty();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// The located store.

void StoreListViewController_iPhone::userDefaultsDidChanged() {
    // The notification comes for any change of the defaults, so the handler returns until the
    // nearest store is there. It then stops observing, and the located row is reloaded just once.
    if (!NSUserDefaults::standardUserDefaults()->persistentDomainForName(kNearestStoreDomain).isDictionary()) return;
    stopObservingDefaults();
    tableView_->reloadRowsAtIndexPaths({NSIndexPath(0, kLocatedSection)}, UITableViewRowAnimation::None);
}

// The flag makes a repeated call harmless. Only the defaults notification is removed; other
// registrations of this screen stay.
void StoreListViewController_iPhone::stopObservingDefaults() {
    if (!observingDefaults_) return;
    observingDefaults_ = false;
    NSNotificationCenter::defaultCenter().removeObserver(this, NSUserDefaultsDidChangeNotification);
}

// Leaving.

bool StoreListViewController_iPhone::backButtonAction(UIControl* sender) {
    // The back button passes itself as sender and gets an animated pop; a call with null pops
    // without animation. The session call comes before the pop and is made even when there is no
    // navigation controller.
    SessionRecord::discardSessionWithoutStore();
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
