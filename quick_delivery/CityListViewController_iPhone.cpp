/*
 * Shows the city records from setDataSource() as a plain table and turns a tap into a delegate
 * call followed by closing the list. The title is read once, in viewDidLoad(), so setCityName()
 * has to come before the view loads. The records are read whenever the table asks, but nothing
 * here reloads it, so they too should be in place before it is shown. Both ways out, the close
 * button and a picked row, add a reveal to the navigation's layer and then pop without animation.
 */
#include "quick_delivery/CityListViewController_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

// The constant exists for its initializer, which registers the class under its name during static
// initialization. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<CityListViewController_iPhone>("CityListViewController_iPhone");

constexpr const char* kCellIdentifier = "cityListCellIdentifier";
// A grouped table takes a height of 0 as a request for its default spacing, so a tiny positive
// height is used to make headers and footers vanish.
constexpr CGFloat kNothing = 0.01;

}  // namespace

// Someone else may still hold the table when this object goes, so it is detached first. The table
// is null if the view was never loaded.
CityListViewController_iPhone::~CityListViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void CityListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // sharedAs() needs an object already owned by a shared_ptr, which is why the class must be
    // created with make(). The table gets weak pointers because this object owns the table.
    const auto self = sharedAs<CityListViewController_iPhone>();
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void CityListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(cityName_.empty() ? std::string(kDefaultCityName) : cityName_);
    // The button belongs to this controller's navigation item, so a strong capture in its handler
    // would keep the controller alive for good.
    const std::weak_ptr<CityListViewController_iPhone> weakSelf = sharedAs<CityListViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(
        Addition::barButtonItemWithImageNamed("icon_searchbar_clean_red", weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
        }));
}

bool CityListViewController_iPhone::backButtonAction(UIControl* sender) {
    if (sender) loadBackAnimation();
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(false);
    return true;
}

void CityListViewController_iPhone::loadBackAnimation() {
    // Outside a navigation stack there is no layer to animate, and the close goes on without the
    // effect.
    const auto navigation = navigationController();
    if (!navigation) return;
    auto reveal = CATransition::animation();
    reveal->setType(kCATransitionReveal);
    reveal->setSubtype(kCATransitionFromBottom);
    reveal->setDuration(kCloseDuration);
    reveal->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    // The transition goes on the navigation's layer because this controller's own view leaves with
    // the pop. It must be added before the pop, whose change it animates.
    navigation->view()->layer()->addAnimation(reveal, "");
}

NSUInteger CityListViewController_iPhone::rowCount() const { return dataSource_.isArray() ? dataSource_.count() : 0; }

NSInteger CityListViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    return static_cast<NSInteger>(rowCount());
}

std::optional<CGFloat> CityListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kNothing; }
std::optional<CGFloat> CityListViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return kNothing; }
std::optional<CGFloat> CityListViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

std::shared_ptr<UITableViewCell> CityListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string(kCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    }
    // A negative row becomes a huge unsigned number, so the one comparison below rejects it too:
    // row -1 gives an empty name, not a read outside the array.
    const auto row = static_cast<NSUInteger>(indexPath.row());
    const Value city = row < rowCount() ? dataSource_[row] : Value();
    const Value name = city.isDictionary() ? city["city"] : Value();
    cell->textLabel()->setText(name && !name.isNull() ? name.stringValue() : std::string());
    return cell;
}

void CityListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<NSUInteger>(indexPath.row());
    // With three cities, rows 0 to 2 pass and row 3 is dropped after the deselection, leaving the
    // list open.
    if (indexPath.row() < 0 || row >= rowCount()) return;
    if (const auto listener = delegate_.lock()) listener->didSelectCityWithInfo(*this, dataSource_[row]);
    loadBackAnimation();
    // Popping comes last because the navigation stack may hold the last strong reference to this
    // controller, so members should not be touched afterwards.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(false);
}
