/*
 * Shows city names read from the bundled area.xml in a table grouped by letter, with a strip of
 * letters beside it and the located city in the table's header. refreshData() files the names into
 * dataSource_, which the table callbacks, the strip's buttons and the letter tip read by position:
 * group i is section i and the button tagged i + 1. It uses the table and the strip, so loadView()
 * has to run first. Two geocoders work independently, one naming the current position and one
 * finding the position of a chosen city. Their answers, the gestures and the tip timer reach the
 * picker through weak pointers, while the defaults observer holds a plain this and has to be
 * removed in time.
 */
#include "stores/GoodTasteCityListViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CLLocation+Addition.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "stores/CityIndex.h"
#include "stores/GoodTasteCityListViewController_iPhoneDelegate.h"

namespace {

// Initialising this constant runs the registration during static initialisation. Nothing reads the
// value afterwards, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodTasteCityListViewController_iPhone>("GoodTasteCityListViewController_iPhone");

constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kTextInset = 15;
constexpr CGFloat kHeaderInset = 8;
constexpr uint32_t kHeaderColor = 0xFAFAFA;
constexpr uint32_t kSelectedLetterColor = 0x1EC0F5;
constexpr double kTipOpacity = 0.7;
constexpr CGFloat kTipCornerRadius = 8;

// xmlGetProp hands back an allocated copy that the caller must release with xmlFree, so the text
// is copied out first. A missing attribute gives an empty string just as an empty one does, which
// lets the caller test for both at once.
std::string attributeText(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::string();
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The node type is tested as well as the name, because the children of an XML element also include
// whitespace text and comments.
bool isElementNamed(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

}  // namespace

// The observer's callback holds a plain this, so it must be removed before the members go. Pending
// lookups and the tip timer are stopped too, as their answers have nobody left to serve. The table
// may be held elsewhere and outlive the picker, so its links back are cleared; it is null if
// loadView() never ran.
GoodTasteCityListViewController_iPhone::~GoodTasteCityListViewController_iPhone() {
    stopObservingDefaults();
    cancelTipHiding();
    if (locationGeocoder_) locationGeocoder_->cancelGeocode();
    if (cityGeocoder_) cityGeocoder_->cancelGeocode();
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
}

void GoodTasteCityListViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    setTitle(NSLocalizedString("CityList"));
}

void GoodTasteCityListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodTasteCityListViewController_iPhone>();

    // The table leaves kIndexWidth free on the right for the strip: in a view 320 wide the table
    // is 292 wide and the strip starts at x = 292.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, b.size.width - kIndexWidth, b.size.height), UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setRowHeight(kRowHeight);
    tableView_->registerClass<BaseTableViewCell_iPhone>(kCellIdentifier);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    locationContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width - kIndexWidth, kLocationHeight));
    locationContainer_->setBackgroundColor(UIColor::whiteColor());
    const std::string caption = NSLocalizedString("CurrentLocatedCity");
    const auto captionFont = StyleGuide_iPhone::summaryFontStyle();
    // Rounded up to a whole point, so that a fraction lost in the frame doesn't cut the caption
    // short.
    const CGFloat captionWidth = std::ceil(sizeWithFont(caption, captionFont).width);
    auto captionLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kTextInset, 0, captionWidth, kLocationHeight));
    captionLabel->setBackgroundColor(UIColor::clearColor());
    captionLabel->setFont(captionFont);
    captionLabel->setTextColor(StyleGuide_iPhone::darkTextColor());
    captionLabel->setText(caption);
    locationContainer_->addSubview(captionLabel);
    const CGFloat cityLeft = kTextInset + captionWidth + 5;
    // The city takes what remains of the row. With a view 320 wide and a caption of 60, cityLeft
    // is 15 + 60 + 5 = 80 and the width 320 - 28 - 80 - 15 = 197. A long caption in a narrow view
    // would make this negative, so it stops at 0.
    locationLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(cityLeft, 0, std::max<CGFloat>(b.size.width - kIndexWidth - cityLeft - kTextInset, 0),
                                              kLocationHeight));
    locationLabel_->setBackgroundColor(UIColor::clearColor());
    locationLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    locationLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    locationContainer_->addSubview(locationLabel_);
    // As the table's header view this row scrolls with the cities, and a content offset of zero
    // brings it back into sight.
    tableView_->setTableHeaderView(locationContainer_);

    indexView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(b.size.width - kIndexWidth, 0, kIndexWidth, b.size.height));
    indexView_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    indexView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    // The picker owns the strip and the strip its recognizers, so a strong pointer in the handler
    // would close a cycle and keep the picker alive.
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = self;
    const auto jump = [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto picker = weakSelf.lock()) picker->indexGestureRecognizerAction(recognizer);
    };
    // Tap and pan share one handler: a tap jumps once, while a pan calls it again as the finger
    // moves, so the list follows a drag along the letters.
    indexView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(weakSelf, jump));
    indexView_->addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>(weakSelf, jump));
    view()->addSubview(indexView_);

    tipLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, kTipSide, kTipSide));
    tipLabel_->setCenter(CGPointMake(b.size.width / 2, b.size.height / 2));
    // With all four margins flexible the tip stays centred when the view changes size.
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    tipLabel_->setBackgroundColor(UIColor::colorWithWhite(0, kTipOpacity));
    tipLabel_->layer()->setCornerRadius(kTipCornerRadius);
    // Without clipping, the label's background could be drawn square past the rounded corners.
    tipLabel_->setClipsToBounds(true);
    tipLabel_->setFont(StyleGuide_iPhone::tableIndexBiggestFontStyle());
    tipLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    tipLabel_->setTextAlignment(NSTextAlignment::Center);
    tipLabel_->setHidden(true);
    view()->addSubview(tipLabel_);
}

void GoodTasteCityListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = sharedAs<GoodTasteCityListViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    // Without a back button the item gets an empty list, not a list holding a null pointer.
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    // Fills the list before the position is dealt with, so the cities don't depend on a position
    // being available.
    refreshData();

    const auto delegate = AppDelegate::sharedAppDelegate();
    const CLLocationCoordinate2D coordinate = delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{};
    // A coordinate of exactly 0, 0 stands for "no position yet". One non-zero part is enough to
    // count as known, so latitude 0 with longitude 100 is looked up at once.
    if (coordinate.latitude != 0 || coordinate.longitude != 0) {
        updateCityName();
        return;
    }
    // The flag is what stopObservingDefaults() goes by, so it must be set whenever the observer is
    // added; otherwise the callback with its plain this would never be removed.
    observingDefaults_ = true;
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), NSUserDefaultsDidChangeNotification, nullptr,
        [this](const NSNotification& notification) { userDefaultsDidChanged(notification); });
    if (delegate) {
        // The observer is already in place here, so a defaults change caused by this switch is not
        // missed. Switching off first means that the second call turns location on from an off
        // state, even if it was on before.
        delegate->setLocationEnabled(false);
        delegate->setLocationEnabled(true);
    }
}

void GoodTasteCityListViewController_iPhone::viewDidLayoutSubviews() {
    BaseViewController_iPhone::viewDidLayoutSubviews();
    // reloadIndexView() records the height it laid the letters out for. Layout passes that leave
    // the height alone therefore don't rebuild the buttons, and the layout that a rebuild itself
    // may trigger doesn't start another one.
    if (indexView_ && indexView_->bounds().size.height != stripHeight_) reloadIndexView();
}

// The cities.

std::vector<std::string> GoodTasteCityListViewController_iPhone::areaCityNames(const std::string& path) {
    // Our own resource, but read as any file: no network, no outside entities, no noise on stderr.
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A missing file and a malformed one both end here; there is no document to free yet.
    if (!document) return {};
    std::vector<std::string> names;
    if (xmlNodePtr root = xmlDocGetRootElement(document)) {
        // Only two levels are walked, the root's provinces and their direct cities. The root may
        // have any name, and a city nested deeper is not found.
        for (xmlNodePtr province = root->children; province; province = province->next) {
            if (!isElementNamed(province, "province")) continue;
            for (xmlNodePtr city = province->children; city; city = city->next) {
                if (!isElementNamed(city, "city")) continue;
                std::string name = attributeText(city, "name");
                if (!name.empty()) names.push_back(std::move(name));
            }
        }
    }
    // The names are copies of their own, so they outlive the document that is freed here.
    xmlFreeDoc(document);
    return names;
}

// The members of a group are indexes into the list that was passed to CityIndex::group(), so they
// must be resolved against that same list. For "Beijing", "Shanghai", "Baoding" the result is "B"
// with members 0 and 2, giving Beijing and Baoding, then "S" with member 1.
Value GoodTasteCityListViewController_iPhone::groupCityList(const std::vector<std::string>& cities) {
    Value groups = Value::mutableArray();
    for (const auto& group : CityIndex::group(cities)) {
        Value names = Value::mutableArray();
        for (const size_t member : group.members) names.addObject(Value(cities[member]));
        groups.addObject(Value::mutableDictionary({{"title", Value(group.key)}, {"city", names}}));
    }
    return groups;
}

// Starts from a new empty array, which stays in place when the resource is missing or no name
// could be filed. The strip is rebuilt along with the table, because its tags are section numbers
// plus one and would otherwise point into the old groups. The new buttons start unselected.
void GoodTasteCityListViewController_iPhone::refreshData() {
    dataSource_ = Value::mutableArray();
    const auto path = NSBundle::mainBundle()->pathForResource("area", "xml");
    const Value groups = groupCityList(path ? areaCityNames(*path) : std::vector<std::string>{});
    if (groups.count() > 0) dataSource_ = groups;
    tableView_->reloadData();
    reloadIndexView();
}

std::string GoodTasteCityListViewController_iPhone::cityAt(const NSIndexPath& indexPath) const {
    // A negative index would turn into a huge one in the casts below, so it is answered with an
    // empty name here.
    if (indexPath.section() < 0 || indexPath.row() < 0) return std::string();
    const Value cities = dataSource_[static_cast<NSUInteger>(indexPath.section())]["city"];
    return cities[static_cast<NSUInteger>(indexPath.row())].stringValue();
}

// The city of the member's position.

void GoodTasteCityListViewController_iPhone::userDefaultsDidChanged(const NSNotification& /*notification*/) {
    // The notification comes for any change of the defaults, not just for a position. Changes that
    // leave the coordinate at 0, 0 are passed over and the watch goes on; the first real
    // coordinate ends it, so the city is looked up once.
    const auto delegate = AppDelegate::sharedAppDelegate();
    const CLLocationCoordinate2D coordinate = delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{};
    if (coordinate.latitude == 0 && coordinate.longitude == 0) return;
    stopObservingDefaults();
    updateCityName();
}

void GoodTasteCityListViewController_iPhone::stopObservingDefaults() {
    // Called both when a position arrives and from the destructor; the flag makes the second call
    // do nothing.
    if (!observingDefaults_) return;
    observingDefaults_ = false;
    // A plain pointer is passed because shared_from_this() would throw in the destructor. The
    // class has several bases, and the cast settles which one's address identifies the observer.
    NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this), NSUserDefaultsDidChangeNotification);
}

void GoodTasteCityListViewController_iPhone::updateCityName() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // The application's coordinate is converted from BD-09 to WGS-84 before it goes to the
    // geocoder; passing it on unconverted would look up a shifted place.
    const CLLocationCoordinate2D wgs84 =
        Addition::transformBD09ToWGS84(delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{});
    // Made on first use and then kept, which lets the destructor cancel a lookup that is still
    // running.
    if (!locationGeocoder_) locationGeocoder_ = std::make_shared<CLGeocoder>();
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = sharedAs<GoodTasteCityListViewController_iPhone>();
    locationGeocoder_->reverseGeocodeLocation(
        CLLocation(wgs84), [weakSelf](const std::vector<std::shared_ptr<CLPlacemark>>& placemarks, const std::optional<NSError>&) {
            const auto self = weakSelf.lock();
            // The error itself is not looked at: without a first placemark the label simply keeps
            // the text it had.
            if (!self || placemarks.empty() || !placemarks.front()) return;
            self->locationLabel_->setText(placemarks.front()->addressDictionary()["City"].stringValue());
        });
}

// The alphabet strip and the letter tip.

void GoodTasteCityListViewController_iPhone::reloadIndexView() {
    // Loops over a copy, since removing a button changes the strip's own list of subviews.
    // Subviews that are not buttons stay.
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(indexView_->subviews())) {
        if (std::dynamic_pointer_cast<UIButton>(subview)) subview->removeFromSuperview();
    }
    const CGFloat width = indexView_->bounds().size.width;
    // Recorded before the early return below, so a strip without letters isn't rebuilt on every
    // layout pass either.
    stripHeight_ = indexView_->bounds().size.height;
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = sharedAs<GoodTasteCityListViewController_iPhone>();

    auto locate = UIButton::buttonWithType(UIButtonType::Custom);
    locate->setFrame(CGRectMake(0, 0, width, width + 10));
    locate->setTitle(NSLocalizedString("LocateCity"), UIControlStateNormal);
    locate->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    locate->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    locate->titleLabel()->setNumberOfLines(2);
    locate->titleLabel()->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    // Tag 0 marks the button that belongs to no letter; titleButtonAction() answers it by
    // scrolling to the top.
    locate->setTag(0);
    locate->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->titleButtonAction(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    indexView_->addSubview(locate);

    const NSUInteger groups = dataSource_.count();
    // With no groups the locate button stands alone, and the division below is never reached with
    // 0.
    if (groups == 0) return;
    const CGFloat top = CGRectGetMaxY(locate->frame());
    // Whole points only; the remainder stays empty at the bottom. A strip 28 wide and 568 high has
    // its letters start at 38, and 20 groups share 530: 26.5 each, rounded down to 26, with 10
    // points left over.
    const CGFloat step = std::floor((indexView_->bounds().size.height - top) / static_cast<CGFloat>(groups));
    for (NSUInteger i = 0; i < groups; ++i) {
        auto letter = UIButton::buttonWithType(UIButtonType::Custom);
        letter->setFrame(CGRectMake(0, top + step * static_cast<CGFloat>(i), width, step));
        letter->setTitle(dataSource_[i]["title"].stringValue(), UIControlStateNormal);
        letter->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
        letter->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
        letter->setTitleColor(UIColor::colorWithHex(kSelectedLetterColor), UIControlStateHighlighted);
        letter->setTitleColor(UIColor::colorWithHex(kSelectedLetterColor), UIControlStateSelected);
        // Shifted by one because 0 is taken by the locate button: section 0 has tag 1.
        letter->setTag(static_cast<NSInteger>(i) + 1);
        // The letters take no touches themselves, so a tap or drag over them goes to the strip's
        // recognizers, which find the letter by its frame.
        letter->setUserInteractionEnabled(false);
        indexView_->addSubview(letter);
    }
}

void GoodTasteCityListViewController_iPhone::indexGestureRecognizerAction(UIGestureRecognizer& recognizer) {
    // Taken in the strip's coordinates, the same ones the buttons' frames are in. A point beside
    // the strip or below the last letter matches no button, and the list stays where it is.
    const CGPoint point = recognizer.locationInView(indexView_);
    for (const auto& subview : indexView_->subviews()) {
        auto button = std::dynamic_pointer_cast<UIButton>(subview);
        if (button && CGRectContainsPoint(button->frame(), point)) {
            titleButtonAction(*button);
            return;
        }
    }
}

void GoodTasteCityListViewController_iPhone::titleButtonAction(UIButton& sender) {
    const NSInteger tag = sender.tag();
    // Tag 3 scrolls to section 2. Row 0 exists there, since a letter without cities gets no group.
    // The jump is not animated, so during a drag each letter takes effect at once.
    if (tag > 0 && static_cast<NSUInteger>(tag) <= dataSource_.count()) {
        tableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, tag - 1), UITableViewScrollPosition::Top, false);
    } else {
        tableView_->setContentOffset(CGPointZero, false);
    }
    // The previous countdown has to end before a new one starts, or it would hide the new tip too
    // early. With letters chosen at 0 and 1.5 seconds, the tip goes at 3.5 seconds and not at 2.
    cancelTipHiding();
    if (tag > 0 && static_cast<NSUInteger>(tag) <= dataSource_.count()) {
        tipLabel_->setText(dataSource_[static_cast<NSUInteger>(tag - 1)]["title"].stringValue());
        showTips();
    }
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = sharedAs<GoodTasteCityListViewController_iPhone>();
    // Started for the locate button as well: a tip from an earlier letter may still be showing,
    // and its own timer has just been cancelled.
    hideTipsTimer_ = NSTimer::scheduledTimerWithTimeInterval(kTipDuration, false, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock()) self->hideTips();
    });
    for (const auto& subview : indexView_->subviews()) {
        // Compared by identity, so choosing one button also clears the selection of the one
        // before.
        if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) button->setSelected(button.get() == &sender);
    }
}

void GoodTasteCityListViewController_iPhone::showTips() {
    tipLabel_->setHidden(false);
    view()->bringSubviewToFront(tipLabel_);
}

void GoodTasteCityListViewController_iPhone::hideTips() {
    // The timer fires once and has done so when it calls this, so letting go of it is enough.
    hideTipsTimer_.reset();
    tipLabel_->setHidden(true);
}

void GoodTasteCityListViewController_iPhone::cancelTipHiding() {
    if (hideTipsTimer_) hideTipsTimer_->invalidate();
    hideTipsTimer_.reset();
}

bool GoodTasteCityListViewController_iPhone::backButtonAction(UIControl* sender) {
    // The delegate hears of it before the pop, while the picker is still on the navigation stack.
    if (const auto d = delegate()) d->goodTasteCityListViewControllerDidCancel(*this);
    // The pop is animated only when a control sent the action; a call with a null sender leaves
    // without animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The list.

NSInteger GoodTasteCityListViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

NSInteger GoodTasteCityListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    if (section < 0) return 0;
    return static_cast<NSInteger>(dataSource_[static_cast<NSUInteger>(section)]["city"].count());
}

std::shared_ptr<UITableViewCell> GoodTasteCityListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                              const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Without a cell to reuse or create, the null is passed on before anything is set on it.
    if (!cell) return cell;
    cell->setBackgroundColor(UIColor::whiteColor());
    auto selected = make<UIView>(&UIView::initWithFrame, cell->bounds());
    selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    cell->setSelectedBackgroundView(selected);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Default);
    cell->textLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    // Cells are reused, so the text is set on every call and replaces that of the row shown
    // before.
    cell->textLabel()->setText(cityAt(indexPath));
    return cell;
}

std::optional<CGFloat> GoodTasteCityListViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                      const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::optional<CGFloat> GoodTasteCityListViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                       NSInteger /*section*/) {
    return kHeaderHeight;
}

std::optional<CGFloat> GoodTasteCityListViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                       NSInteger /*section*/) {
    return kNothing;
}

std::shared_ptr<UIView> GoodTasteCityListViewController_iPhone::viewForHeaderInSection(UITableView& tableView,
                                                                                      NSInteger section) {
    const CGFloat width = tableView.bounds().size.width;
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(UIColor::colorWithHex(kHeaderColor));
    auto label = make<UILabel>(&UILabel::initWithFrame,
                               CGRectMake(kHeaderInset, 0, std::max<CGFloat>(width - 2 * kHeaderInset, 0), kHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setText(section >= 0 ? dataSource_[static_cast<NSUInteger>(section)]["title"].stringValue() : std::string());
    header->addSubview(label);
    return header;
}

std::shared_ptr<UIView> GoodTasteCityListViewController_iPhone::viewForFooterInSection(UITableView& /*tableView*/,
                                                                                      NSInteger /*section*/) {
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing));
}

void GoodTasteCityListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Done ahead of every check, so the row doesn't stay highlighted when the choice leads
    // nowhere.
    tableView.deselectRowAtIndexPath(indexPath, true);
    const std::string city = cityAt(indexPath);
    const auto d = delegate();
    // These checks come before touches are blocked: nothing may return between begin() and the
    // lookup whose answer ends the block.
    if (!d || !d->answersDidSelectCity() || city.empty()) return;
    // One lookup at a time: a second choice waits for the touches the first one holds.
    if (touchBlock_.isHeld()) return;
    touchBlock_.begin();
    if (!cityGeocoder_) cityGeocoder_ = std::make_shared<CLGeocoder>();
    const std::weak_ptr<GoodTasteCityListViewController_iPhone> weakSelf = sharedAs<GoodTasteCityListViewController_iPhone>();
    // The name is copied into the callback, because the answer comes later and has to report the
    // city that was chosen then.
    cityGeocoder_->geocodeAddressString(
        city, [weakSelf, city](const std::vector<std::shared_ptr<CLPlacemark>>& placemarks, const std::optional<NSError>& error) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Released ahead of every check on the answer; after a failed lookup the application
            // would otherwise go on ignoring touches.
            self->touchBlock_.endAll();
            // A failed lookup, or a placemark without a location, ends quietly: the delegate is
            // not called and the picker stays open for another choice.
            if (error || placemarks.empty() || !placemarks.front() || !placemarks.front()->location()) return;
            // Asked for again, since the delegate is held weakly and may have gone during the
            // lookup.
            if (const auto d = self->delegate())
                d->didSelectCity(*self, city, placemarks.front()->location()->coordinate());
        });
}
