/*
 * Shows a category browser in two columns, top-level categories on the left and the chosen one's
 * groups on the right, three items to a row, with optional banners above them. Loading is a chain:
 * the main reply fills the left table and starts the sub request, whose reply fills the right
 * table and the banners. Both tables use this object as data source and delegate, so each callback
 * first checks which table is asking. Editing the search field swaps the navigation items and
 * shows a prompt; a search from either one ends in searchWithKeyword, which pushes the goods list.
 */
#include "goods/ClassificationViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZRequestOperation.h"
#include "common/GoodsListScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/CategorySearchField.h"
#include "goods/GoodsListBanners.h"
#include "goods/GoodsRecordReading.h"
#include "goods/GoodsSearchField.h"
#include "goods/MainClassificationTableViewCell_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "goods/SubClassificationTableViewCell_iPhone.h"
#include "home/HomeApi.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

using GoodsRecordReading::textOf;

namespace {

// Runs during static initialisation, so the class can be found by its name before any screen is
// made. The constant itself is not read, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<ClassificationViewController_iPhone>("ClassificationViewController_iPhone");

const std::string kMainCellIdentifier = "mainCellIdentifier";
const std::string kSubCellIdentifier = "subCellIdentifier";
// A height for headers and footers that should not be seen. UIKit's grouped tables take 0 as a
// wish for the default height, which would bring the gaps back.
constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kBannerInset = 8;

std::shared_ptr<UIView> emptyView(CGFloat width, CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// The table starts hidden so that no empty column shows before there is data; handleMainReply
// reveals the left one and handleSubReply the right one.
std::shared_ptr<UITableView> groupedTable(CGRect frame) {
    auto table = make<UITableView>(&UITableView::initWithFrameStyle, frame, UITableViewStyle::Grouped);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSectionHeaderHeight(kNothing);
    table->setSectionFooterHeight(kNothing);
    table->setHidden(true);
    return table;
}

}  // namespace

// The request goes first, so no answer can arrive during the teardown. The parts are made in
// loadView and are still null if the view was never loaded, which is why each is checked.
ClassificationViewController_iPhone::~ClassificationViewController_iPhone() {
    dropRequest();
    for (const auto& table : {mainTableView_, subTableView_}) {
        if (!table) continue;
        table->setDelegate({});
        table->setDataSource({});
    }
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

// Builds the parts without asking for data. The order matters: the banner sizes are read from the
// sub table, so that table must exist first. The prompt is made here but joins the view only when
// editing starts.
void ClassificationViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<ClassificationViewController_iPhone>();
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = self;

    mainTableView_ = groupedTable(CGRectMake(0, 0, kMainTableWidth, b.size.height));
    mainTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    mainTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    mainTableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    mainTableView_->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    mainTableView_->setRowHeight(kMainRowHeight);
    mainTableView_->setScrollsToTop(false);
    mainTableView_->registerClass<MainClassificationTableViewCell_iPhone>(kMainCellIdentifier);
    mainTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(mainTableView_);

    subTableView_ = groupedTable(CGRectMake(kMainTableWidth, 0, b.size.width - kMainTableWidth, b.size.height));
    subTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    subTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // Rows in the grid are not selectable; touches are taken by the three buttons inside each
    // cell.
    subTableView_->setAllowsSelection(false);
    subTableView_->setScrollsToTop(true);
    subTableView_->registerClass<SubClassificationTableViewCell_iPhone>(kSubCellIdentifier);
    subTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    subTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    // Without a header view a grouped table leaves its default gap at the top, so a nearly flat
    // view stands in until banners arrive.
    subTableView_->setTableHeaderView(emptyView(100, kNothing));
    view()->addSubview(subTableView_);

    const CGFloat bannerWidth = subTableView_->bounds().size.width - 2 * kBannerInset;
    // The banner is 0.4 times as high as wide, in whole points. For a sub table 240 wide: 240 - 16
    // = 224, 224 * 0.4 = 89.6, rounded to 90, in a container 98 high because the inset is added
    // above the banner and not below it.
    const CGFloat bannerHeight = std::round(bannerWidth * 0.4);
    bannerContainer_ = emptyView(subTableView_->bounds().size.width, bannerHeight + kBannerInset);
    bannerView_ = GoodsListBanners::makeBannerView(CGRectMake(kBannerInset, kBannerInset, bannerWidth, bannerHeight), std::weak_ptr<KZBannerViewDelegate>(self));
    bannerContainer_->addSubview(bannerView_);

    searchTitleView_ = CategorySearchField::makeTitleView(b.size.width, std::weak_ptr<UITextFieldDelegate>(self), searchTextField_);
    // The closure holds the screen weakly. A strong pointer would form a ring of screen, field and
    // closure, and the screen would never be freed.
    searchTextField_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->searchTextDidChanged(sender);
    }, UIControlEventEditingChanged);

    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(self));
}

// The loading sign shown here stays up through both requests. It is hidden when the sub request
// ends, or earlier if the main one fails or brings no categories.
void ClassificationViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    navigationItem()->setTitleView(searchTitleView_);
    showNavigationItems();
    setKeyboardEventListenersEnabled(true);
    showLoading();
    loadMainClassificationData();
}

void ClassificationViewController_iPhone::showNavigationItems() {
    const auto item = navigationItem();
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = sharedAs<ClassificationViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        const auto screen = weakSelf.lock();
        // backButtonAction comes first and may take over the touch: when it returns true, the
        // screen is not popped here.
        if (!screen || screen->backButtonAction(&sender)) return;
        if (const auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    });
    // A missing button becomes an empty list, so a null item never reaches the navigation bar.
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    item->setRightBarButtonItems({}, false);
}

// The counterpart of showNavigationItems for the time of editing: the back button goes and Cancel
// takes the right side. Each of the two sets both sides, so they can be called in any order or
// repeatedly.
void ClassificationViewController_iPhone::showSearchItems() {
    const auto item = navigationItem();
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = sharedAs<ClassificationViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->cancelButtonAction(sender);
    });
    item->setLeftBarButtonItems({});
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                 false);
}

// Requests: the top list, then the sub list of the chosen category, one running at a time.

void ClassificationViewController_iPhone::dropRequest() {
    // Does nothing when no request is held. A reply does not clear requestOperation_, so the sub
    // load that follows the main reply also drops the finished main operation here.
    if (!requestOperation_) return;
    requestOperation_->setDelegate({});
    requestOperation_->cancel();   // still queued or running: no answer of it may land now
    requestOperation_.reset();
}

// Both closures capture api, which keeps the HomeApi object alive as long as the operation holds
// them, while the screen is captured weakly and may go away before the answer.
void ClassificationViewController_iPhone::loadMainClassificationData() {
    dropRequest();
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = sharedAs<ClassificationViewController_iPhone>();
    auto api = std::make_shared<HomeApi>();
    requestOperation_ = api->mainClassificationList(
        [weakSelf, api](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleMainReply(reply);
        },
        [weakSelf, api](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->hideLoading();
        });
}

// Any code but 200 shows the server's message and ends the chain, leaving the table as it was. On
// success the loading sign is left on, as loadSubClassificationData takes over from here.
void ClassificationViewController_iPhone::handleMainReply(const Value& reply) {
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        hideLoading();
        return;
    }
    mainDataSource_ = Value::mutableArray();
    const Value list = reply["catelist"];
    if (list.isArray()) {
        // Entries that are not dictionaries are skipped, so row numbers count the kept records and
        // not the server's list. Always look a row up in mainDataSource_.
        for (const Value& record : list.allValues())
            if (record.isDictionary()) mainDataSource_.addObject(record);
    }
    mainTableView_->reloadData();
    mainTableView_->setHidden(false);
    loadSubClassificationData();
}

void ClassificationViewController_iPhone::loadSubClassificationData() {
    const NSInteger count = mainDataSource_ ? static_cast<NSInteger>(mainDataSource_.count()) : 0;
    // The chosen index may not fit a new list: index 5 with 3 categories falls back to 0. With an
    // empty list the test is true as well, and the method then stops before anything is looked up
    // by that index.
    if (currentSelectedIndex_ < 0 || currentSelectedIndex_ >= count) {
        currentSelectedIndex_ = 0;
        mainTableView_->reloadData();
    }
    if (count == 0) {
        hideLoading();
        return;
    }
    // Reloading a table clears its selection, so the row is marked again after any reload. In
    // UIKit, selecting from code does not call didSelectRowAtIndexPath, so this cannot start a
    // second load.
    mainTableView_->selectRowAtIndexPath(NSIndexPath::indexPathForRow(currentSelectedIndex_, 0), false,
                                         UITableViewScrollPosition::None);
    // When two categories are touched quickly, the first request is dropped here, so its late
    // answer cannot fill the grid under the second category.
    dropRequest();
    const int64_t categoryId = mainDataSource_[static_cast<NSUInteger>(currentSelectedIndex_)]["cate_id"].longLongValue();
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = sharedAs<ClassificationViewController_iPhone>();
    auto api = std::make_shared<HomeApi>();
    requestOperation_ = api->subClassificationList(
        categoryId,
        [weakSelf, api](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleSubReply(reply);
        },
        [weakSelf, api](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleSubFailure();
        });
}

// Replaces the groups and the banners together, so the right column never mixes two categories
// after a good reply. A code other than 200 shows the message and empties the grid through
// handleSubFailure.
void ClassificationViewController_iPhone::handleSubReply(const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        handleSubFailure();
        return;
    }
    subDataSource_ = Value::mutableArray();
    const Value list = reply["catelist"];
    // The first record alone decides the shape of the whole list. Seven plain items become one
    // group of seven, shown in three rows; if the first record has "subcates", each dictionary
    // becomes a group of its own. An empty list leaves no groups.
    if (list.isArray() && list.count() > 0) {
        // Records without "subcates" are the items themselves, in one group without a name.
        if (!list[0].isDictionary() || !list[0]["subcates"]) {
            subDataSource_.addObject(Value::dictionary({{"catename", ""}, {"cate_id", "1"}, {"subcates", list}}));
        } else {
            for (const Value& group : list.allValues())
                if (group.isDictionary()) subDataSource_.addObject(group);
        }
    }
    subTableView_->reloadData();
    // The top of the content lies at minus the inset, not at 0: with a top inset of 64 the offset
    // must be -64, or the first 64 points would start out of sight. Without this the new category
    // would keep the old scroll position.
    subTableView_->setContentOffset(CGPointMake(0, -subTableView_->contentInset().top), false);

    bannerDataSource_.clear();
    const Value banners = reply["banners"];
    if (banners.isArray()) {
        for (const Value& banner : banners.allValues()) {
            if (!banner.isDictionary()) continue;
            auto info = std::make_shared<KZBannerInfo>();
            if (banner["title"]) info->setTitleString(textOf(banner, "title"));
            if (banner["cover_url"]) info->setImageUrl(textOf(banner, "cover_url"));
            info->setIdString(std::to_string(banner["banner_id"].longLongValue()));
            // The whole record travels with the banner, because didSelectBannerAtIndex later reads
            // content_type, content and title from it.
            info->setUserInfo(banner);
            bannerDataSource_.push_back(std::move(info));
        }
    }
    bannerView_->setDataSource(bannerDataSource_);
    // Without banners the flat view replaces the container, so the space of an earlier category's
    // banners is given back.
    subTableView_->setTableHeaderView(bannerDataSource_.empty() ? emptyView(100, kNothing) : bannerContainer_);
    subTableView_->setHidden(false);
}

// Emptying the groups takes the previous category's items off the screen; otherwise they would
// stand beside a newly selected category they do not belong to.
void ClassificationViewController_iPhone::handleSubFailure() {
    hideLoading();
    subDataSource_ = Value::mutableArray();
    subTableView_->reloadData();
}

// Tables: the top-level column and the grid of groups.

NSInteger ClassificationViewController_iPhone::numberOfSectionsInTableView(UITableView& tableView) {
    if (&tableView == mainTableView_.get()) return 1;
    return subDataSource_ ? static_cast<NSInteger>(subDataSource_.count()) : 0;
}

// Gives a null Value for a section out of range or a group whose "subcates" is not an array.
// Callers test the result before counting or indexing.
Value ClassificationViewController_iPhone::itemsOfGroup(NSInteger section) const {
    if (!subDataSource_ || section < 0 || static_cast<NSUInteger>(section) >= subDataSource_.count()) return Value();
    const Value items = subDataSource_[static_cast<NSUInteger>(section)]["subcates"];
    return items.isArray() ? items : Value();
}

NSInteger ClassificationViewController_iPhone::numberOfRowsInSection(UITableView& tableView, NSInteger section) {
    if (&tableView == mainTableView_.get()) return mainDataSource_ ? static_cast<NSInteger>(mainDataSource_.count()) : 0;
    const Value items = itemsOfGroup(section);
    // Rounds up to whole rows of three: 7 items give (7 + 2) / 3 = 3 rows, 6 give 8 / 3 = 2, and
    // none give 0.
    return items ? static_cast<NSInteger>((items.count() + 2) / 3) : 0;
}

std::shared_ptr<UITableViewCell> ClassificationViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                           const NSIndexPath& indexPath) {
    if (&tableView == mainTableView_.get()) {
        auto cell = std::dynamic_pointer_cast<MainClassificationTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kMainCellIdentifier));
        if (cell) cell->contentLabel()->setText(textOf(mainDataSource_[static_cast<NSUInteger>(indexPath.row())], "catename"));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SubClassificationTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kSubCellIdentifier));
    if (!cell) return cell;
    const Value items = itemsOfGroup(indexPath.section());
    auto row = Value::mutableArray();
    // Takes this row's share of the group, which may be fewer than three: with 7 items, row 2
    // looks at 6, 7 and 8 and adds just item 6.
    for (NSInteger i = indexPath.row() * 3; i < indexPath.row() * 3 + 3; ++i)
        if (items && static_cast<NSUInteger>(i) < items.count()) row.addObject(items[static_cast<NSUInteger>(i)]);
    cell->setClassificationList(row);
    const std::weak_ptr<ClassificationViewController_iPhone> weakSelf = sharedAs<ClassificationViewController_iPhone>();
    for (NSInteger position = 0; position < 3; ++position) {
        const auto& button = cell->itemButtons()[static_cast<size_t>(position)];
        // One number carries both section and item, and classificationButtonAction splits it
        // again. Were the factor 1000, position 1 of row 2 in section 3 would get 3007, read back
        // as section 3, item 7. A group must hold fewer items than the factor, or its tags run
        // into the next section. Reused cells need fresh tags each time.
        button->setTag(indexPath.section() * kSectionTagFactor + indexPath.row() * 3 + position);
        // Cells are reused, so the action is added just once per button; adding it on every pass
        // would open the category several times for one touch. The closure reads the tag when
        // touched, so it stays right after reuse.
        if (button->allTargets().empty()) {
            button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto screen = weakSelf.lock()) screen->classificationButtonAction(sender);
            }, UIControlEventTouchUpInside);
        }
    }
    return cell;
}

// Follows the width of the sub table, in whole points: at 240 wide, (240 - 32) / 3 + 30 is about
// 99.3 and becomes 100.
CGFloat ClassificationViewController_iPhone::gridRowHeight() const {
    return std::ceil((subTableView_->bounds().size.width - 32) / 3 + 30);
}

std::optional<CGFloat> ClassificationViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return &tableView == mainTableView_.get() ? kMainRowHeight : gridRowHeight();
}

std::optional<CGFloat> ClassificationViewController_iPhone::heightForHeaderInSection(UITableView& tableView, NSInteger) {
    return &tableView == mainTableView_.get() ? kNothing : kGroupHeaderHeight;
}

std::optional<CGFloat> ClassificationViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return kNothing; }

// The group name is looked up by section without a range check, which relies on
// numberOfSectionsInTableView giving the count of the same subDataSource_. Reload the table
// whenever that array is replaced.
std::shared_ptr<UIView> ClassificationViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    if (&tableView == mainTableView_.get()) return emptyView(tableView.bounds().size.width, kNothing);
    auto header = emptyView(tableView.bounds().size.width, kGroupHeaderHeight);
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(8, 0, header->bounds().size.width - 16, kGroupHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    label->setText(textOf(subDataSource_[static_cast<NSUInteger>(section)], "catename"));
    header->addSubview(label);
    return header;
}

std::shared_ptr<UIView> ClassificationViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger) {
    return emptyView(tableView.bounds().size.width, kNothing);
}

void ClassificationViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Touching the category already chosen is ignored, which spares a request and keeps the grid's
    // scroll position.
    if (&tableView != mainTableView_.get() || indexPath.row() == currentSelectedIndex_) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    tableView.selectRowAtIndexPath(indexPath, true, UITableViewScrollPosition::None);
    tableView.scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::Top, true);
    // Must be set before the load, which reads the index to find the category id and to select the
    // row.
    currentSelectedIndex_ = indexPath.row();
    loadSubClassificationData();
}

// Opening what was touched.

void ClassificationViewController_iPhone::classificationButtonAction(UIControl& sender) {
    const NSInteger section = sender.tag() / kSectionTagFactor;
    const NSInteger item = sender.tag() % kSectionTagFactor;
    const Value items = itemsOfGroup(section);
    // Tags are set on all three buttons even in a short last row, so a tag can point past the end
    // of the group; such a touch opens nothing.
    if (!items || item < 0 || static_cast<NSUInteger>(item) >= items.count()) return;
    const Value record = items[static_cast<NSUInteger>(item)];
    openCategory(record["cate_id"].longLongValue(), textOf(record, "catename"), true);
}

// Shared by the grid, which passes true for asTreeItem, and by the banners, which pass false.
// Without a navigation controller nothing is made.
void ClassificationViewController_iPhone::openCategory(int64_t categoryId, const std::string& title, bool asTreeItem) {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto list = make<CategoriesViewController_iPhone>();
    list->setCategoryId(categoryId);
    list->setIsClassificationType(asTreeItem);
    list->setTitle(title);
    list->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(list, true);
}

void ClassificationViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    // The index belongs to the list the banner view holds, so the record is taken from there and
    // the index checked against it.
    const auto& banners = bannerView.dataSource();
    if (index < 0 || static_cast<size_t>(index) >= banners.size() || !banners[static_cast<size_t>(index)]) return;
    const Value record = banners[static_cast<size_t>(index)]->userInfo();
    // The type decides how "content" is read: as a category id for "goods_category", as an address
    // for "link" and "image". Any other type is ignored.
    const std::string type = textOf(record, "content_type");
    if (type == "goods_category") {
        openCategory(record["content"].longLongValue(), textOf(record, "title"), false);
    } else if (type == "link" || type == "image") {
        const auto navigation = navigationController();
        if (!navigation) return;
        auto web = make<WebViewController_iPhone>();
        web->setLinkUrl(textOf(record, "content"));
        web->setTitleString(textOf(record, "title"));
        web->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(web, true);
    }
}

// The search field and its prompt.

bool ClassificationViewController_iPhone::textFieldShouldBeginEditing(UITextField&) {
    showSearchItems();
    // The prompt got its frame in loadView, and the view may have changed size since, so it is
    // fitted again before each showing.
    searchPromptView_->setFrame(view()->bounds());
    GoodsSearchField::showPrompt(*view(), searchPromptView_, KZLibraries::trim(searchTextField_->text()));
    return true;
}

void ClassificationViewController_iPhone::searchTextDidChanged(UIControl&) {
    // Marked text is still being composed with an input method, as when typing Chinese by sound.
    // The prompt waits until the characters are settled rather than follow half-typed input.
    if (searchTextField_->markedTextRange()) return;
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(KZLibraries::trim(searchTextField_->text()));
}

// This is asked before the field is emptied, so its text still holds the old words; the prompt is
// given the empty keyword directly.
bool ClassificationViewController_iPhone::textFieldShouldClear(UITextField&) {
    searchPromptView_->setKeyword("");
    return true;
}

// Returns false on both paths, as the key's work is done here. Text with nothing to search, such
// as " / ", leaves the keyboard and the prompt open. Otherwise editing ends first, so the bar and
// prompt are put back before the list is pushed.
bool ClassificationViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    const std::string keyword = CategorySearchField::keywordOf(textField.text());
    if (keyword.empty()) return false;
    searchTextField_->resignFirstResponder();
    AnalyticsClient::event("EVENT_SEARCH_GOODS");
    searchWithKeyword(keyword);
    return false;
}

// Runs however editing ends, by a search, Cancel or a choice in the prompt, so the bar and the
// prompt are restored in one place.
void ClassificationViewController_iPhone::textFieldDidEndEditing(UITextField&) {
    showNavigationItems();
    removeSearchPrompt();
}

void ClassificationViewController_iPhone::cancelButtonAction(UIControl&) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    // Ending the editing already restores the items through textFieldDidEndEditing; this call
    // covers a touch on Cancel when the field was no longer being edited.
    showNavigationItems();
}

void ClassificationViewController_iPhone::removeSearchPrompt() { GoodsSearchField::dismissPrompt(searchPromptView_); }

// The choice is cleaned just like typed text. If nothing is left of it, no search starts, but
// editing still ends and the prompt closes.
void ClassificationViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    const std::string keyword = CategorySearchField::keywordOf(searchPromptView.keyword());
    if (!keyword.empty()) searchWithKeyword(keyword);
    searchTextField_->resignFirstResponder();
}

// The keyword is stored before the list is made, so it enters the history even if no list can be
// pushed. The field is emptied at the end, so it is blank when the user comes back.
void ClassificationViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    CategorySearchField::remember(keyword);
    if (const auto navigation = navigationController()) {
        // The list is made by its class name and reached through GoodsListScreen, so this screen
        // does not depend on the concrete class. An unknown name gives null and nothing is pushed.
        if (const auto list = makeScreenNamed("GoodsListViewController_iPhone")) {
            if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) screen->setKeyword(keyword);
            list->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(list, true);
        }
    }
    searchTextField_->setText("");
}

// Pans are refused while the search field is being edited and allowed otherwise, without asking
// the base class; other kinds of gesture are left to it.
bool ClassificationViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}
