/*
 * Shows the goods of one category on top of the shared tile list and lets the user narrow them to
 * a sub-category. The base class asks for pages through requestPage and hands replies to
 * takeReply, which uses the stored sub-category list to decide whether the filter button stays.
 * Pressing that button opens a chooser laid over the window; its answer comes back through
 * didSelectWithSubCategoriesId, which changes subCategoryId_ and refreshes. That id feeds both the
 * request and the page key, so it has to be set before anything is loaded.
 */
#include "goods/CategoriesViewController_iPhone.h"

#include <cmath>
#include <string>

#include "KZLibraries/KZBannerView.h"
#include "app/AppDelegate.h"
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsTileActions.h"
#include "home/HomeApi.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Registration happens as a side effect of initialising this constant; its value is not read. The
// string is the name by which links open the screen.
[[maybe_unused]] const bool registered =
    Class::registerClass<CategoriesViewController_iPhone>("CategoriesViewController_iPhone");

const std::string kCellIdentifier = "categoryCellIdentifier";

}  // namespace

// The chooser is a subview of the window, not of this screen, so it would stay there after the
// screen has gone unless it is removed here.
CategoriesViewController_iPhone::~CategoriesViewController_iPhone() {
    if (filterView_) {
        filterView_->setDelegate({});
        filterView_->removeFromSuperview();
    }
}

void CategoriesViewController_iPhone::loadView() {
    GoodsTileListViewController_iPhone::loadView();
    tableView()->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    // Weak, because a strong capture could keep the screen alive through its own sort bar.
    const std::weak_ptr<CategoriesViewController_iPhone> weakSelf = sharedAs<CategoriesViewController_iPhone>();
    sortBarControl()->addFilterButton(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->filterButtonAction(sender);
    });
    // The bar stays hidden until takeReply has settled whether it carries a filter button.
    sortBarControl()->view()->setHidden(true);
}

void CategoriesViewController_iPhone::viewDidLoad() {
    // The whole category is asked until a sub-category is picked.
    subCategoryId_ = categoryId_;
    GoodsTileListViewController_iPhone::viewDidLoad();
}

CategoriesViewController_iPhone::RowCell CategoriesViewController_iPhone::dequeueRowCell(UITableView& tableView) {
    return dequeueTileCell<GoodsInfoTableViewCell_iPhone>(tableView, kCellIdentifier, std::static_pointer_cast<GoodsInfoTableViewCell_iPhoneDelegate>(sharedAs<CategoriesViewController_iPhone>()));
}

// Requests.

std::shared_ptr<KZRequestOperation> CategoriesViewController_iPhone::requestPage(HomeApi& api, NSInteger page,
                                                                                  const std::optional<std::string>& sort,
                                                                                  BaseModel::ResponseBlock response,
                                                                                  BaseModel::FailureBlock failure) {
    // With category 12 and nothing picked, 12 is sent with isIndexCate_; once 57 is picked, 57 is
    // sent with 0 instead.
    const bool sub = subCategoryId_ != categoryId_;
    return api.categoriesWithPageIndex(page, sub ? subCategoryId_ : categoryId_, sort, sub ? 0 : isIndexCate_, isClassificationType_,
                                       webParams_, std::move(response), std::move(failure));
}

void CategoriesViewController_iPhone::takeReply(const Value& reply) {
    const auto& sortBar = sortBarControl();
    // The list is taken once, so replies for a picked sub-category cannot replace the category's
    // own list.
    if (!subcatesList_) {
        const Value subcates = reply["subcates"];
        if (subcates.isArray() && subcates.count() > 0) {
            subcatesList_ = subcates;
            sortBar->filterButton()->setHidden(false);
        } else {
            // Without sub-categories the filter goes for the life of the screen.
            subcatesList_ = Value::mutableArray();
            sortBar->hideFilterButton();
        }
    }
    sortBar->view()->setHidden(false);
}

// Adding the sub-category on a line of its own gives pages of different sub-categories different
// keys.
std::string CategoriesViewController_iPhone::keyOfPages() const {
    return GoodsTileListViewController_iPhone::keyOfPages() + "\n" + std::to_string(subCategoryId_);
}

void CategoriesViewController_iPhone::pageDidFail() {
    tableView()->reloadData();
    GoodsTileListViewController_iPhone::pageDidFail();
}

void CategoriesViewController_iPhone::filterButtonAction(UIControl& sender) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    if (!window) return;
    // The button's bottom edge in window coordinates, rounded to whole points, since the chooser
    // fills the window.
    const CGFloat pointY = std::round(sender.convertPointToView(CGPointMake(0, CGRectGetMaxY(sender.bounds())), window).y);
    if (!filterView_) {
        filterView_ = make<CategoriesFilterView_iPhone>(&CategoriesFilterView_iPhone::initWithFrame, window->bounds());
        filterView_->setCategoryId(categoryId_);
        filterView_->setDelegate(std::weak_ptr<CategoriesFilterViewDelegate_iPhone>(sharedAs<CategoriesViewController_iPhone>()));
        filterView_->setSubCateList(subcatesList_);
        window->addSubview(filterView_);
    }
    filterView_->setTouchPointY(pointY);
    if (filterView_->isHidden()) {
        // Switched off while the sheet is open; both delegate callbacks switch it on again.
        tableView()->setScrollsToTop(false);
        filterView_->show();
    } else {
        filterView_->dismiss();
    }
}

void CategoriesViewController_iPhone::didSelectWithSubCategoriesId(CategoriesFilterView_iPhone& /*view*/, int64_t subCategoriesId) {
    tableView()->setScrollsToTop(true);
    // Set before refreshData, which leads to requests that read it.
    subCategoryId_ = subCategoriesId;
    refreshData();
}

void CategoriesViewController_iPhone::categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone& /*view*/) {
    tableView()->setScrollsToTop(true);
}

void CategoriesViewController_iPhone::dismissOverlays() {
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
}

void CategoriesViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

// Table.

NSInteger CategoriesViewController_iPhone::numberOfSectionsInTableView(UITableView&) { return 2; }

// Section 0 carries nothing but the banner header, so the banners can scroll away while section
// 1's sort bar stays pinned.
NSInteger CategoriesViewController_iPhone::numberOfRowsInSection(UITableView& tableView, NSInteger section) {
    if (section == 0) return 0;
    return GoodsTileListViewController_iPhone::numberOfRowsInSection(tableView, section);
}

std::optional<CGFloat> CategoriesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger section) {
    // The 0.01 matches the empty view handed out by viewForHeaderInSection; change both together.
    if (section == 0) return bannerList().empty() ? 0.01 : bannerView()->frame().size.height;
    return kSortBarHeight;
}

std::shared_ptr<UIView> CategoriesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger section) {
    if (section == 0) return bannerList().empty() ? emptyView(0.01) : std::static_pointer_cast<UIView>(bannerView());
    return sortBar();
}
