/*
 * Fills the shared tile list screen with one theme's goods. loadView registers the row cell that
 * dequeueRowCell later asks for by the same identifier, requestPage asks for the pages of
 * themeId_, and takeReply settles what stands over the table. Taps come back from the cells
 * through their delegate and open the goods detail.
 */
#include "goods/ThemesViewController_iPhone.h"

#include "KZLibraries/KZBannerView.h"
#include "goods/GoodsTileActions.h"
#include "goods/ThemesInfoTableViewCell_iPhone.h"
#include "home/HomeApi.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UITableView.h"

namespace {

// Runs during static initialisation, so the class is known by its name before any link asks for
// it.
[[maybe_unused]] const bool registered = Class::registerClass<ThemesViewController_iPhone>("ThemesViewController_iPhone");

const std::string kCellIdentifier = "themesCellIdentifier";

}  // namespace

void ThemesViewController_iPhone::loadView() {
    GoodsTileListViewController_iPhone::loadView();
    tableView()->registerClass<ThemesInfoTableViewCell_iPhone>(kCellIdentifier);
    tableView()->setTableHeaderView(bannerView());
}

ThemesViewController_iPhone::RowCell ThemesViewController_iPhone::dequeueRowCell(UITableView& tableView) {
    return dequeueTileCell<ThemesInfoTableViewCell_iPhone>(tableView, kCellIdentifier, std::static_pointer_cast<ThemesInfoTableViewCell_iPhoneDelegate>(sharedAs<ThemesViewController_iPhone>()));
}

// Requests.

std::shared_ptr<KZRequestOperation> ThemesViewController_iPhone::requestPage(HomeApi& api, NSInteger page,
                                                                              const std::optional<std::string>& sort,
                                                                              BaseModel::ResponseBlock response,
                                                                              BaseModel::FailureBlock failure) {
    // The theme is read at the time of the request, so the id has to be set before the first page
    // is asked.
    return api.themesWithPageIndex(page, themeId_, sort, std::move(response), std::move(failure));
}

// The banners stand over the table, a hairline when there are none.
void ThemesViewController_iPhone::takeReply(const Value& /*reply*/) {
    // The cast gives both branches of the choice one type.
    tableView()->setTableHeaderView(bannerList().empty() ? emptyView(0.01) : std::static_pointer_cast<UIView>(bannerView()));
}

void ThemesViewController_iPhone::didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

// Table: the sort bar heads the goods once there are some, and stays while another sort is asked and
// after its first page failed, to choose by again.

std::optional<CGFloat> ThemesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) {
    // The same condition picks the view below; if the two differed, the sort bar would get a
    // hairline's height or an empty view the bar's.
    return hasGoods() || isKeyChosenWithoutRows() ? kSortBarHeight : 0.01;
}

std::shared_ptr<UIView> ThemesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() || isKeyChosenWithoutRows() ? sortBar() : emptyView(0.01);
}
