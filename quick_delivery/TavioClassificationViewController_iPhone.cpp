/*
 * Runs a category screen with a main column on the left, a sectioned grid under a banner on the
 * right, and a search field in the navigation bar. loadView builds the views and fills the lists
 * they read, and viewDidLoad puts them to use. Picking another main row shows or hides the banner,
 * changes the grid's sections and reloads it. Editing the search field swaps the navigation items
 * and lays a prompt over the screen; ending the edit undoes both. Searches from the keyboard and
 * from the prompt meet in searchWithKeyword, which opens the goods list.
 */
#include "quick_delivery/TavioClassificationViewController_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "common/GoodsListScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/CategorySearchField.h"
#include "goods/GoodsSearchField.h"
#include "goods/MainClassificationTableViewCell_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/TavioClassificationCell_iPhone.h"
#include "quick_delivery/TavioReusableView_iPhone.h"

namespace {

// Registration happens while this constant is initialised, and its value is not read afterwards.
[[maybe_unused]] const bool registered =
    Class::registerClass<TavioClassificationViewController_iPhone>("TavioClassificationViewController_iPhone");

const std::string kMainCellIdentifier = "mainCellIdentifier";
const std::string kSubCellIdentifier = "subCollectionCellIdentifier";
const std::string kHeaderIdentifier = "subCollectionHeaderIdentifier";

// Numbers start at 1: the stem "Apples" with a count of 4 gives "Apples 1" to "Apples 4".
Value names(const std::string& stem, int count) {
    auto list = Value::mutableArray();
    for (int i = 1; i <= count; ++i) list.addObject(Value(stem + " " + std::to_string(i)));
    return list;
}

// These keys are the ones the grid reads: "section" for the header, "row" for the item names and
// "imageURL" for the picture the items share.
Value section(const std::string& title, int count) {
    return Value::dictionary({{"section", Value(title)}, {"row", names(title, count)}, {"imageURL", Value("")}});
}

}  // namespace

// The sample content.

Value TavioClassificationViewController_iPhone::sampleMainList() {
    return Value::array({Value("Fruit"), Value("Vegetables"), Value("Dairy"), Value("Snacks"), Value("Drinks")});
}

Value TavioClassificationViewController_iPhone::sampleSubList() {
    auto list = Value::mutableArray();
    const std::pair<const char*, int> sections[] = {{"Apples", 4}, {"Citrus", 6}, {"Berries", 2}, {"Melons", 5}, {"Exotic", 1}};
    for (const auto& [title, count] : sections) list.addObject(section(title, count));
    return list;
}

Value TavioClassificationViewController_iPhone::sampleExtraSection() { return section("Seasonal", 5); }

std::vector<std::shared_ptr<KZBannerInfo>> TavioClassificationViewController_iPhone::sampleBanners() {
    std::vector<std::shared_ptr<KZBannerInfo>> banners;
    // The base comes from the settings, so the banner pictures follow the configured server. Each
    // banner's id is the number in its picture's name.
    const std::string base = Settings::shared().string("asset_base_url");
    for (int i = 1; i <= 4; ++i) {
        auto info = std::make_shared<KZBannerInfo>();
        info->setIdString(std::to_string(i));
        info->setImageUrl(base + "/images/tavio/banner_" + std::to_string(i) + ".jpg");
        banners.push_back(std::move(info));
    }
    return banners;
}

// The views exist only once loadView has run, so each is tested first. They are shared pointers
// and may outlive this screen if something else still holds them, so their links back to it are
// cut and the banner's scrolling is stopped.
TavioClassificationViewController_iPhone::~TavioClassificationViewController_iPhone() {
    if (mainTableView_) {
        mainTableView_->setDelegate({});
        mainTableView_->setDataSource({});
    }
    if (collectionView_) {
        collectionView_->setDelegate({});
        collectionView_->setDataSource({});
    }
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

void TavioClassificationViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<TavioClassificationViewController_iPhone>();
    // The views and the closures get only weak references to the screen. The screen owns the
    // views, so a strong reference back would form a cycle and neither would be freed.
    const std::weak_ptr<TavioClassificationViewController_iPhone> weakSelf = self;
    mainDataSource_ = sampleMainList();
    subDataSource_ = sampleSubList();
    bannerList_ = sampleBanners();

    mainTableView_ = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 0, kMainTableWidth, b.size.height),
                                       UITableViewStyle::Plain);
    mainTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    mainTableView_->setBackgroundColor(StyleGuide_iPhone::disableBackgroundColor());
    mainTableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    mainTableView_->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    // In UIKit a tap on the status bar works only when a single scroll view on screen accepts it,
    // so the column leaves that to the grid.
    mainTableView_->setScrollsToTop(false);
    // An empty footer stops a plain table from drawing separators for empty rows below the last
    // one.
    mainTableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectZero));
    // The identifiers registered here and for the grid below must match those used when dequeuing,
    // and the classes must match the casts made there.
    mainTableView_->registerClass<MainClassificationTableViewCell_iPhone>(kMainCellIdentifier);
    mainTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(mainTableView_);

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setSectionInset(UIEdgeInsets{kSpacing, kSpacing, kSpacing, kSpacing});
    layout->setMinimumInteritemSpacing(kSpacing);
    layout->setMinimumLineSpacing(kSpacing);
    const CGRect gridFrame = CGRectMake(kMainTableWidth, 0, b.size.width - kMainTableWidth, b.size.height);
    collectionView_ = make<UICollectionView>(&UICollectionView::initWithFrameCollectionViewLayout, gridFrame, layout);
    collectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    collectionView_->setBackgroundColor(UIColor::whiteColor());
    // The grid can be pulled even when its sections do not fill the height.
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->registerClass<TavioClassificationCell_iPhone>(kSubCellIdentifier);
    collectionView_->registerClass<TavioReusableView_iPhone>(UICollectionElementKindSectionHeader, kHeaderIdentifier);
    collectionView_->setDataSource(std::weak_ptr<UICollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<UICollectionViewDelegate>(self));
    view()->addSubview(collectionView_);

    const CGFloat bannerWidth = gridFrame.size.width - 2 * kBannerMargin;
    // The height is fixed here from the width at load time, and showBanner reuses it for the
    // inset. A banner 220 wide becomes 88 high. The top inset is then 88 plus one margin, which
    // leaves half a margin above the banner and half below it.
    bannerHeight_ = std::round(bannerWidth * 0.4);
    // The banner lies in the room the top inset makes above the grid's content.
    bannerView_ = make<KZBannerView>(&UIView::initWithFrame,
                                     CGRectMake(kBannerMargin, -bannerHeight_ - kBannerMargin / 2, bannerWidth, bannerHeight_));
    bannerView_->setPageIndicatorImageName("icon_banner_default");
    bannerView_->setPageIndicatorHighlightedImageName("icon_banner_selected");
    bannerView_->setLoadFailedImageName("no_picture");
    bannerView_->setLoadFailedContentMode(UIViewContentMode::Center);
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(self));

    // searchTextField_ is filled in by this call, so it has to come before the handler is attached
    // to the field.
    searchTitleView_ = CategorySearchField::makeTitleView(b.size.width, std::weak_ptr<UITextFieldDelegate>(self), searchTextField_);
    // Edits reach the prompt through this handler, while the start and end of editing arrive
    // through the delegate.
    searchTextField_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->searchTextDidChanged(sender);
    }, UIControlEventEditingChanged);
    // The prompt is only prepared here. It joins the view when editing begins.
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(self));
}

void TavioClassificationViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitleView(searchTitleView_);
    showNavigationItems();
    setKeyboardEventListenersEnabled(true);
    showBanner(true);
    // The row is selected after the reload because reloading a UIKit table drops its selection.
    // Selecting from code does not call didSelectRowAtIndexPath there, so the grid's sections stay
    // as loadView set them.
    mainTableView_->reloadData();
    mainTableView_->selectRowAtIndexPath(NSIndexPath::indexPathForRow(selectedIndex_, 0), false, UITableViewScrollPosition::None);
}

// May be called again in the same state, as when the selection moves from row 0 to row 2: the
// banners are set anew and the inset gets the same value. Needs the height worked out in loadView.
void TavioClassificationViewController_iPhone::showBanner(bool shown) {
    UIEdgeInsets inset = collectionView_->contentInset();
    if (shown) {
        bannerView_->setDataSource(bannerList_);
        bannerView_->setAutoScroll(true);
        collectionView_->addSubview(bannerView_);
        inset.top = bannerHeight_ + kBannerMargin;
    } else {
        // Scrolling stops before the banners are taken away, so the timer does not turn pages of
        // an empty list.
        bannerView_->setAutoScroll(false);
        bannerView_->setDataSource({});
        bannerView_->removeFromSuperview();
        // Without this the grid would keep an empty strip where the banner was.
        inset.top = 0;
    }
    collectionView_->setContentInset(inset);
}

void TavioClassificationViewController_iPhone::showNavigationItems() {
    const auto item = navigationItem();
    const std::weak_ptr<TavioClassificationViewController_iPhone> weakSelf = sharedAs<TavioClassificationViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        const auto screen = weakSelf.lock();
        // backButtonAction can take over the tap by returning true; otherwise the screen is
        // popped. The lock fails if the screen has already gone.
        if (!screen || screen->backButtonAction(&sender)) return;
        if (const auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    // Removes the Cancel button that showSearchItems put there.
    item->setRightBarButtonItems({}, false);
}

// Counterpart of showNavigationItems: the back button gives way to Cancel while the field is being
// edited.
void TavioClassificationViewController_iPhone::showSearchItems() {
    const auto item = navigationItem();
    const std::weak_ptr<TavioClassificationViewController_iPhone> weakSelf = sharedAs<TavioClassificationViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->cancelButtonAction(sender);
    });
    item->setLeftBarButtonItems({});
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                 false);
}

// The main column.

NSInteger TavioClassificationViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    // The section is ignored because the column has just one, which is why its index paths are
    // built with section 0.
    return static_cast<NSInteger>(mainDataSource_.count());
}

std::shared_ptr<UITableViewCell> TavioClassificationViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                                const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MainClassificationTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kMainCellIdentifier));
    if (cell) cell->contentLabel()->setText(mainDataSource_[static_cast<NSUInteger>(indexPath.row())].stringValue());
    return cell;
}

void TavioClassificationViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // A second tap on the current row must stop here, or it would add or remove the extra section
    // again.
    if (indexPath.row() == selectedIndex_) return;
    tableView.deselectRowAtIndexPath(NSIndexPath::indexPathForRow(selectedIndex_, 0), true);
    selectedIndex_ = indexPath.row();
    // Odd rows hide the banner and even rows show it: going from row 0 to row 1 hides it, and
    // going on to row 2 brings it back.
    if (selectedIndex_ % 2 == 1) {
        showBanner(false);
        // The inset is already 0 here, so offset zero is the very top of the grid.
        collectionView_->setContentOffset(CGPointZero, false);
    } else {
        showBanner(true);
        // UIKit rejects scrolling to an item that does not exist, so both counts are checked
        // first. They still describe the old sections, because the list changes further down.
        if (collectionView_->numberOfSections() > 0 && collectionView_->numberOfItemsInSection(0) > 0)
            collectionView_->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0), UICollectionViewScrollPositionTop, false);
    }
    // The extra section is added on one change of row and removed on the next, so the count goes
    // from 5 to 6 and back. It is built anew each time, so finding it at the end relies on Value
    // comparing contents.
    const Value extra = sampleExtraSection();
    const NSUInteger count = subDataSource_.count();
    if (count > 0 && subDataSource_[count - 1] == extra) subDataSource_.removeLastObject();
    else subDataSource_.addObject(extra);
    // The list has already changed, so the grid must reload before it asks for items by the old
    // section numbers.
    collectionView_->reloadData();
}

// The grid.

NSInteger TavioClassificationViewController_iPhone::numberOfSectionsInCollectionView(UICollectionView&) {
    return static_cast<NSInteger>(subDataSource_.count());
}

NSInteger TavioClassificationViewController_iPhone::numberOfItemsInSection(UICollectionView&, NSInteger section) {
    const Value items = subDataSource_[static_cast<NSUInteger>(section)]["row"];
    // A section without a proper "row" list counts as empty and still keeps its place, so section
    // numbers go on matching the list.
    return items.isArray() ? static_cast<NSInteger>(items.count()) : 0;
}

std::shared_ptr<UICollectionViewCell> TavioClassificationViewController_iPhone::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                                                      const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TavioClassificationCell_iPhone>(
        collectionView.dequeueReusableCellWithReuseIdentifier(kSubCellIdentifier, indexPath));
    // The section's record goes in whole, and the cell picks its own name from it by the item
    // number.
    if (cell) cell->setSectionInfo(subDataSource_[static_cast<NSUInteger>(indexPath.section())], indexPath.item());
    return cell;
}

std::shared_ptr<UICollectionReusableView> TavioClassificationViewController_iPhone::viewForSupplementaryElementOfKind(
    UICollectionView& collectionView, const std::string& kind, const NSIndexPath& indexPath) {
    // Only the header kind is registered under this identifier, so the grid must not ask for
    // footers.
    auto header = std::dynamic_pointer_cast<TavioReusableView_iPhone>(
        collectionView.dequeueReusableSupplementaryViewOfKind(kind, kHeaderIdentifier, indexPath));
    if (header) header->titleLabel()->setText(subDataSource_[static_cast<NSUInteger>(indexPath.section())]["section"].stringValue());
    return header;
}

std::optional<CGSize> TavioClassificationViewController_iPhone::sizeForItemAtIndexPath(UICollectionView& collectionView,
                                                                                      UICollectionViewLayout&, const NSIndexPath&) {
    // Three columns need four spacings: two at the edges and two between the items. Rounding down
    // keeps the third item from wrapping onto the next line. With a spacing of 10, a grid 245 wide
    // gives 68, and 3 * 68 + 40 = 244 still fits.
    const CGFloat width = std::floor((collectionView.bounds().size.width - 4 * kSpacing) / 3);
    // The extra height is the cell's name strip, which leaves the picture an exact square.
    return CGSizeMake(width, width + TavioClassificationCell_iPhone::kNameHeight);
}

std::optional<CGSize> TavioClassificationViewController_iPhone::referenceSizeForHeaderInSection(UICollectionView& collectionView,
                                                                                               UICollectionViewLayout&,
                                                                                               NSInteger section) {
    // A section with no title gets no header space at all.
    if (subDataSource_[static_cast<NSUInteger>(section)]["section"].stringValue().empty()) return CGSizeZero;
    return CGSizeMake(collectionView.bounds().size.width, kHeaderHeight);
}

// The search field and its prompt.

bool TavioClassificationViewController_iPhone::textFieldShouldBeginEditing(UITextField&) {
    showSearchItems();
    // The view may have changed size since the prompt was made, and the prompt does not follow it
    // while it is out of the view.
    searchPromptView_->setFrame(view()->bounds());
    // The prompt opens with whatever the field already holds, so returning to a half-typed word
    // picks up where it was.
    GoodsSearchField::showPrompt(*view(), searchPromptView_, KZLibraries::trim(searchTextField_->text()));
    return true;
}

void TavioClassificationViewController_iPhone::searchTextDidChanged(UIControl&) {
    // Marked text is still being composed by an input method, for example pinyin not yet turned
    // into characters. The prompt waits until it is confirmed.
    if (searchTextField_->markedTextRange()) return;
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(KZLibraries::trim(searchTextField_->text()));
}

bool TavioClassificationViewController_iPhone::textFieldShouldClear(UITextField&) {
    // UIKit asks this before the field is emptied, so the text could not be read from it here and
    // the empty keyword is passed directly.
    searchPromptView_->setKeyword("");
    return true;
}

bool TavioClassificationViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    const std::string keyword = CategorySearchField::keywordOf(textField.text());
    // With nothing to search for, the keyboard and the prompt stay open.
    if (keyword.empty()) return false;
    // Giving up focus leads to textFieldDidEndEditing, which restores the navigation items and
    // takes the prompt away before the goods list is pushed.
    searchTextField_->resignFirstResponder();
    searchWithKeyword(keyword);
    return false;
}

// The common end of an edit, whether it came from Return, Cancel or a pick in the prompt, so the
// prompt is removed here and not in each of them.
void TavioClassificationViewController_iPhone::textFieldDidEndEditing(UITextField&) {
    showNavigationItems();
    removeSearchPrompt();
}

void TavioClassificationViewController_iPhone::cancelButtonAction(UIControl&) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    // Ending the edit has normally done this already. Repeating it brings the back button back
    // even if the field had no focus to give up.
    showNavigationItems();
}

void TavioClassificationViewController_iPhone::removeSearchPrompt() { GoodsSearchField::dismissPrompt(searchPromptView_); }

void TavioClassificationViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    // The keyword is copied before focus is given up, because that dismisses the prompt it is read
    // from. An empty one just closes the search.
    const std::string keyword = CategorySearchField::keywordOf(searchPromptView.keyword());
    searchTextField_->resignFirstResponder();
    if (!keyword.empty()) searchWithKeyword(keyword);
}

// Expects a keyword that is not empty; both callers check this. The keyword is remembered, the
// event sent and the field cleared even when no list could be opened.
void TavioClassificationViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    CategorySearchField::remember(keyword);
    if (const auto navigation = navigationController()) {
        if (const auto list = makeScreenNamed("GoodsListViewController_iPhone")) {
            // The keyword and the bottom bar setting must be in place before the push, since
            // pushing may load the list's view at once. A screen that is not a GoodsListScreen is
            // still pushed, but without the keyword.
            if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) screen->setKeyword(keyword);
            list->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(list, true);
        }
    }
    AnalyticsClient::event("EVENT_SEARCH_GOODS");
    searchTextField_->setText("");
}

bool TavioClassificationViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Pans are refused while the field has focus, so a drag cannot start one of them during a
    // search. Other recognizers are left to the base class.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}
