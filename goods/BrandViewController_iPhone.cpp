/*
 * Loads the list of streets and shows it as a table with one section per street. A reply passes
 * through handleReply(), which filters the records into brandCateList_, and ends in
 * finishLoading(), which reloads the table; the data source methods then read that list through
 * streetAt(). The fold state lives in each record as "is_expand", so a tap on a header flips that
 * entry and reloads. headerViews_ runs parallel to the list, one slot per street. Logo buttons
 * carry their place in their tag, which brandButtonAction() turns back into a brand.
 */
#include "goods/BrandViewController_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZButton.h"
#include "app/BrandGoodsScreen.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/BrandHeaderView_iPhone.h"
#include "goods/BrandListTableViewCell_iPhone.h"
#include "goods/GoodsListBanners.h"
#include "goods/GoodsListPaging.h"
#include "home/HomeApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<BrandViewController_iPhone>("BrandViewController_iPhone");

const std::string kBannerIdentifier = "brandBannerIdentifier";
const std::string kListIdentifier = "brandListIdentifier";
constexpr NSInteger kBannerViewTag = 4140;
constexpr CGFloat kInset = 8;
constexpr CGFloat kBannerRatio = 0.545;
constexpr CGFloat kBannerCaptionHeight = 38;
constexpr CGFloat kHeaderRatio = 0.28;
constexpr CGFloat kFooterHeight = 100;

// Builds a new array and leaves the given one as it is. Entries that are not dictionaries drop
// out, so a list of record, null, record becomes two records at 0 and 1, and rows and tags count
// without gaps.
Value recordsOf(const Value& list) {
    Value records = Value::mutableArray();
    for (const Value& item : list.allValues()) {
        if (item.isDictionary()) records.addObject(item);
    }
    return records;
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

std::shared_ptr<UITableViewCell> emptyCell() {
    auto cell = make<BaseTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string());
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return cell;
}

}  // namespace

BrandViewController_iPhone::~BrandViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void BrandViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<BrandViewController_iPhone>();

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setHidden(true);
    tableView_->registerClass<BrandListTableViewCell_iPhone>(kListIdentifier);

    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kFooterHeight));
    footer->setBackgroundColor(UIColor::colorWithHex(0xF9F9F9));
    auto logo = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("brand_bottom_logo"));
    logo->setCenter(CGPointMake(b.size.width / 2, kFooterHeight / 2));
    logo->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    footer->addSubview(logo);
    tableView_->setTableFooterView(footer);
    view()->addSubview(tableView_);
}

void BrandViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto item = navigationItem();
    item->setTitle(title().empty() ? NSLocalizedString("BrandStreet") : title());
    const std::weak_ptr<BrandViewController_iPhone> weakSelf = sharedAs<BrandViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        // The screen has no back way of its own: the back item goes back a screen.
        const auto screen = weakSelf.lock();
        if (!screen || screen->backButtonAction(&sender)) return;
        if (const auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    setViewForScrollingToTop(tableView_);
    showLoading();
    refreshData();
}

// Requests.

void BrandViewController_iPhone::refreshData() {
    // Both the first load and a pull come through here; without the check a second pull would send
    // a parallel request whose reply rebuilds the list again.
    if (isLoading_) return;
    loadData();
}

void BrandViewController_iPhone::loadData() {
    isLoading_ = true;
    const std::weak_ptr<BrandViewController_iPhone> weakSelf = sharedAs<BrandViewController_iPhone>();
    // The callbacks hold the request object, which keeps it alive after this method returns. The
    // screen is held weakly, so an answer that comes after it has gone is dropped.
    auto api = std::make_shared<HomeApi>();
    api->brandList(
        [weakSelf, api](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(reply);
        },
        [weakSelf, api](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->finishLoading();
        });
}

void BrandViewController_iPhone::handleReply(const Value& reply) {
    // Any other code goes straight to finishLoading(). With code 200 the old streets go even if
    // "streetlist" is missing; the table then has no sections, only its footer.
    if (reply["code"].integerValue() == 200) {
        brandCateList_.removeAllObjects();
        headerViews_.clear();
        const Value streets = reply["streetlist"];
        if (streets.isArray()) {
            // Only records can be folded and shown; the first of them opens.
            Value first;
            for (const Value& street : streets.allValues()) {
                if (!street.isDictionary()) continue;
                if (first.isNil()) first = street;
                // The record has to be mutable because the fold state is written into it, here and
                // again at a tap on the header.
                Value record = street.isMutable() ? street : street.mutableCopy();
                record.setObject(Value(street == first ? 1 : 0), "is_expand");
                // Only records can be shown as logos or banners and opened; their tags count records.
                for (const char* key : {"brandlist", "banners"}) {
                    if (record[key].isArray()) record.setObject(recordsOf(record[key]), key);
                }
                brandCateList_.addObject(record);
            }
        }
        // One empty slot per street; viewForHeaderInSection() fills it on first use. The size must
        // equal the list's count, since both are indexed by section.
        headerViews_.resize(brandCateList_.count());
        tableView_->setHidden(false);
    }
    finishLoading();
}

// Whatever the answer, the old list stays as it was and a pull can try again.
void BrandViewController_iPhone::finishLoading() {
    hideLoading();
    tableView_->reloadData();
    KZLibraries::refreshCompleted(*tableView_);
    // Cleared last, so a refreshData() called from within the reload still does nothing.
    isLoading_ = false;
}

// Streets.

Value BrandViewController_iPhone::streetAt(NSInteger section) const {
    if (section < 0 || static_cast<NSUInteger>(section) >= brandCateList_.count()) return Value();
    return brandCateList_[static_cast<NSUInteger>(section)];
}

NSInteger BrandViewController_iPhone::brandCount(NSInteger section) const {
    const Value brands = streetAt(section)["brandlist"];
    return brands.isArray() ? static_cast<NSInteger>(brands.count()) : 0;
}

bool BrandViewController_iPhone::hasBanners(NSInteger section) const {
    const Value banners = streetAt(section)["banners"];
    return banners.isArray() && banners.count() > 0;
}

// Rounds up to whole rows: 6 brands give 8 / 3 = 2, 7 give 9 / 3 = 3, and none give 2 / 3 = 0.
NSInteger BrandViewController_iPhone::logoRowCount(NSInteger section) const { return (brandCount(section) + 2) / 3; }

// On a screen 320 points wide: 304 × 0.545 = 165.68, rounded to 166.
CGFloat BrandViewController_iPhone::bannerHeight() const { return std::round((screenWidth() - 2 * kInset) * kBannerRatio); }

std::shared_ptr<BrandHeaderView_iPhone> BrandViewController_iPhone::headerViewOfStreet(NSInteger section) const {
    if (section < 0 || static_cast<size_t>(section) >= headerViews_.size()) return nullptr;
    return headerViews_[static_cast<size_t>(section)];
}

// Table.

NSInteger BrandViewController_iPhone::numberOfSectionsInTableView(UITableView&) {
    return static_cast<NSInteger>(brandCateList_.count());
}

NSInteger BrandViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger section) {
    // A folded street has no rows but keeps its header, which is what opens it again.
    if (streetAt(section)["is_expand"].integerValue() == 0) return 0;
    // Row 0 holds the banners or a gap, logo rows count from 1, and a gap closes the street: 7
    // brands make 1 + 3 + 1 = 5 rows. The height and cell methods below rely on this numbering.
    return 1 + logoRowCount(section) + 1;
}

std::optional<CGFloat> BrandViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    const NSInteger row = indexPath.row();
    // With a banner 166 points high the row takes 204: 8 points above the picture and 30 below it.
    if (row == 0) return hasBanners(indexPath.section()) ? bannerHeight() + kBannerCaptionHeight : kInset;
    // A sixth of the inset width is half a logo's width, the same height the cell gives its
    // buttons: about 50.7 points on a 320-point screen.
    if (row <= logoRowCount(indexPath.section())) return (screenWidth() - 2 * kInset) / 6;
    return kInset;
}

std::optional<CGFloat> BrandViewController_iPhone::heightForHeaderInSection(UITableView& tableView, NSInteger) {
    return std::ceil(tableView.bounds().size.width * kHeaderRatio);
}

std::optional<CGFloat> BrandViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 0.01; }

std::shared_ptr<UIView> BrandViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, 0.01));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

std::shared_ptr<UIView> BrandViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    if (section < 0 || static_cast<size_t>(section) >= headerViews_.size()) return nullptr;
    // A reference into the vector, so the view made below stays in its slot. The tap recogniser is
    // added only at that moment; a reload reuses the view and adds no second one, which would flip
    // the street twice per tap.
    auto& header = headerViews_[static_cast<size_t>(section)];
    if (!header) {
        const CGFloat width = tableView.bounds().size.width;
        header = make<BrandHeaderView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, width, std::ceil(width * kHeaderRatio)));
        const std::weak_ptr<BrandViewController_iPhone> weakSelf = sharedAs<BrandViewController_iPhone>();
        header->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
            if (const auto screen = weakSelf.lock()) screen->tapGestureAction(recognizer);
        }));
    }
    const Value street = streetAt(section);
    header->setTag(section);
    header->setBrandCateInfo(street);
    const bool open = street["is_expand"].integerValue() != 0;
    header->arrowImageView()->setImage(UIImage::imageNamed(open ? "icon_extension_up" : "icon_extension_down"));
    return header;
}

std::shared_ptr<UITableViewCell> BrandViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    const Value street = streetAt(section);
    const auto self = sharedAs<BrandViewController_iPhone>();
    const std::weak_ptr<BrandViewController_iPhone> weakSelf = self;

    if (row == 0) {
        if (!hasBanners(section)) return emptyCell();
        // A recycled banner cell is found by its identifier and its banner by the tag; if either
        // is absent, both are built anew. The street's banners are set below in both cases, as a
        // recycled cell may come from another street.
        auto cell = tableView.dequeueReusableCellWithIdentifier(kBannerIdentifier);
        std::shared_ptr<KZBannerView> banner;
        if (cell) banner = std::dynamic_pointer_cast<KZBannerView>(cell->contentView()->viewWithTag(kBannerViewTag));
        if (!cell || !banner) {
            cell = make<BaseTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kBannerIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            banner = make<KZBannerView>(&UIView::initWithFrame, CGRectMake(kInset, kInset, screenWidth() - 2 * kInset, bannerHeight()));
            banner->setTag(kBannerViewTag);
            banner->setBackgroundColor(UIColor::clearColor());
            banner->setPageControlEnabled(false);
            banner->setPageIndicatorImageName("icon_banner_default");
            banner->setPageIndicatorHighlightedImageName("icon_banner_selected");
            banner->setLoadFailedImageName("no_picture");
            banner->setLoadFailedContentMode(UIViewContentMode::Center);
            CGRect dots = banner->pageControlRect();
            dots.origin.y += 35;
            banner->setPageControlRect(dots);
            banner->setAutoScroll(false);
            banner->setDelegate(std::weak_ptr<KZBannerViewDelegate>(self));
            cell->contentView()->addSubview(banner);
        }
        banner->setDataSource(GoodsListBanners::bannersWithRecords(street["banners"]));
        return cell;
    }

    const NSInteger rows = logoRowCount(section);
    if (row > rows) return emptyCell();
    auto cell = std::dynamic_pointer_cast<BrandListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kListIdentifier));
    if (!cell) return emptyCell();
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    const std::shared_ptr<KZButton> buttons[] = {cell->firstBrandButton(), cell->secondBrandButton(), cell->thirdBrandButton()};
    for (NSInteger c = 0; c < 3; ++c) {
        const auto& button = buttons[c];
        // Packs street, logo row and column into one number: street 2, table row 3, middle logo
        // gives 20000 + 20 + 1 = 20021. Row and column together must stay under 10000, which holds
        // up to 1000 logo rows in a street. The tag is set each time, as a recycled cell may come
        // from another place.
        button->setTag(section * 10000 + (row - 1) * 10 + c);
        // A recycled cell still has its action; adding another would open the goods page twice for
        // one tap.
        if (button->allTargets().empty()) {
            button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto screen = weakSelf.lock()) screen->brandButtonAction(sender);
            }, UIControlEventTouchUpInside);
        }
    }
    const Value brands = street["brandlist"];
    Value rowBrands = Value::mutableArray();
    // Row 3 of a street with 7 brands starts at index 6 and stops at the count, so it gets one
    // record and the cell hides its other two buttons.
    for (NSInteger i = 3 * (row - 1); i < 3 * row && i < brandCount(section); ++i) rowBrands.addObject(brands[static_cast<NSUInteger>(i)]);
    cell->setBrandList(rowBrands);
    cell->setIsLastRow(row == rows);
    return cell;
}

// Actions.

void BrandViewController_iPhone::tapGestureAction(UIGestureRecognizer& recognizer) {
    const auto header = std::dynamic_pointer_cast<BrandHeaderView_iPhone>(recognizer.view());
    if (!header) {
        BaseViewController_iPhone::tapGestureAction(recognizer);
        return;
    }
    Value street = streetAt(header->tag());
    if (!street.isDictionary()) return;
    // Relies on the record being shared with brandCateList_, so that the reload sees the new
    // state: 0 becomes 1, and 1 becomes 2 % 2 = 0.
    street.setObject(Value((street["is_expand"].integerValue() + 1) % 2), "is_expand");
    tableView_->reloadData();
}

void BrandViewController_iPhone::brandButtonAction(UIControl& sender) {
    const NSInteger tag = sender.tag();
    const NSInteger section = tag / 10000;
    const NSInteger k = tag % 10000;
    // Undoes the tag: the rest is 10 × row + column, and taking off 7 × row leaves 3 × row +
    // column. For 20021 the rest is 21 and the index 21 − 14 = 7, the eighth brand.
    const NSInteger index = k - 7 * (k / 10);
    // The list may have been replaced since the tag was set, so the index is checked against the
    // present one.
    if (index < 0 || index >= brandCount(section)) return;
    const Value brand = streetAt(section)["brandlist"][static_cast<NSUInteger>(index)];
    const auto navigation = navigationController();
    const auto page = makeScreenNamed("BrandGoodsListViewController_iPhone");
    if (!navigation || !page) return;
    // The page is made by name, so its ids go in through an interface it may implement; a page
    // without it is still pushed, with no ids set.
    if (auto* goods = dynamic_cast<BrandGoodsScreen*>(page.get())) {
        goods->setBrandId(brand["brand_id"].longLongValue());
        goods->setStoreId(brand["store_id"].longLongValue());
    }
    // Has to be set before the push, when the navigation controller reads it.
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

void BrandViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    GoodsListBanners::openBannerAtIndex(bannerView, index);
}

// Scrolling.

void BrandViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void BrandViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

// While a load is already running, refreshData() turns the pull away, and the running load ends
// the refresh through finishLoading().
void BrandViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }
