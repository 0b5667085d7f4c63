/*
 * Fetches one prize by logId_ and shows it in a three-row table. viewDidLoad() starts the request,
 * so logId_ must be set before the view loads. A good reply is stored in prizeInfo_, which then
 * decides the number of rows, which cell row 1 gets and how high it is, and what a tap opens. The
 * table stays hidden until the first good reply. Linked screens are made by registered name and
 * configured through types found by dynamic_cast.
 */
#include "coupons/PrizeDetailViewController_iPhone.h"

#include "account/SessionRecord.h"
#include "app/LinkedGoodsScreen.h"
#include "app/WheelScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/MyPrizesTableViewCell_iPhone.h"
#include "coupons/PrizeQRCodeTableViewCell_iPhone.h"
#include "coupons/PrizeReceiveInfoTableViewCell_iPhone.h"
#include "coupons/WheelApi.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Registering during static initialisation is what lets other screens make this one by name.
[[maybe_unused]] const bool registered =
    Class::registerClass<PrizeDetailViewController_iPhone>("PrizeDetailViewController_iPhone");

const std::string kSummaryIdentifier = "myPrizesCellIdentifier";
const std::string kQRCodeIdentifier = "prizeQRCodeCellIdentifier";
const std::string kReceiveIdentifier = "prizeReceiveCellIdentifier";
const std::string kActivityIdentifier = "viewActivityCellIdentifier";

// The cast gives null both for an empty queue and for a cell of another class, so either way a new
// cell is made under the same identifier.
template <class Cell>
std::shared_ptr<Cell> reusedCell(UITableView& tableView, const std::string& identifier) {
    auto cell = std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = make<Cell>(&Cell::initWithStyle, UITableViewCellStyle::Default, identifier);
    return cell;
}

// Null when no class is registered under the name; callers can cast the result without a check, as
// dynamic_cast of null gives null.
std::shared_ptr<UIViewController> screenNamed(const std::string& name) {
    const auto named = NSClassFromString(name);
    return named ? named->makeAs<UIViewController>() : nullptr;
}

}  // namespace

PrizeDetailViewController_iPhone::~PrizeDetailViewController_iPhone() {
    // loadView() may never have run, hence the test. The table may outlive the screen through
    // tableView(), so it must stop calling it.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void PrizeDetailViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setHidden(true);
    const auto self = sharedAs<PrizeDetailViewController_iPhone>();
    // The screen owns the table, so strong references back to it would form a cycle and neither
    // would be released.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void PrizeDetailViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("PrizeDetail"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<PrizeDetailViewController_iPhone>()));
    showLoading();
    refreshData();
}

bool PrizeDetailViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void PrizeDetailViewController_iPhone::refreshData() {
    // The handlers hold the screen weakly, so a late reply does not keep it alive, and hold api so
    // that it lives as long as they do.
    const std::weak_ptr<PrizeDetailViewController_iPhone> weakSelf = sharedAs<PrizeDetailViewController_iPhone>();
    auto api = std::make_shared<WheelApi>();
    requests_.add(api->prizeDetail(
        SessionRecord::userId(), SessionRecord::accessToken(), logId_,
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // Any code but 200 shows the message from the reply and leaves prizeInfo_ and the
            // table as they were.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Stored before reloadData(), because the row count depends on it. The whole reply is
            // kept, so fields such as "get" and "goods_id" are read from its top level.
            self->prizeInfo_ = reply.copy();
            self->tableView_->reloadData();
            self->tableView_->setHidden(false);
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        }));
}

NSInteger PrizeDetailViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 1; }

NSInteger PrizeDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return prizeInfo_.isDictionary() ? 3 : 0;
}

std::shared_ptr<UITableViewCell> PrizeDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                        const NSIndexPath& indexPath) {
    // heightForRowAtIndexPath() makes the same test on "get"; the two must agree, or row 1 gets
    // the other cell's height.
    const bool received = prizeInfo_["get"].integerValue() != 0;
    switch (indexPath.row()) {
    case 0: {
        auto cell = reusedCell<MyPrizesTableViewCell_iPhone>(tableView, kSummaryIdentifier);
        cell->setPrizeInfo(prizeInfo_);
        return cell;
    }
    case 1:
        if (!received) {
            auto cell = reusedCell<PrizeQRCodeTableViewCell_iPhone>(tableView, kQRCodeIdentifier);
            cell->setPrizeInfo(prizeInfo_);
            return cell;
        } else {
            auto cell = reusedCell<PrizeReceiveInfoTableViewCell_iPhone>(tableView, kReceiveIdentifier);
            cell->setPrizeInfo(prizeInfo_);
            return cell;
        }
    default: {
        auto cell = std::dynamic_pointer_cast<BaseTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kActivityIdentifier));
        // The text and icon do not depend on the prize, so they are set once, when the cell is
        // made, and a reused cell needs nothing.
        if (!cell) {
            cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Value1,
                                                  kActivityIdentifier);
            cell->setBackgroundColor(UIColor::whiteColor());
            cell->detailTextLabel()->setText(NSLocalizedString("ViewActivity"));
            cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
            cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
            cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
        }
        return cell;
    }
    }
}

std::optional<CGFloat> PrizeDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                 const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) return MyPrizesTableViewCell_iPhone::kRowHeight;
    if (indexPath.row() == 1) {
        return prizeInfo_["get"].integerValue() == 0 ? PrizeQRCodeTableViewCell_iPhone::kRowHeight
                                                     : PrizeReceiveInfoTableViewCell_iPhone::cellHeightForPrizeInfo(prizeInfo_);
    }
    return 44;
}

std::optional<CGFloat> PrizeDetailViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // A grouped table takes a height of 0 as a request for its default, so a tiny positive one
    // closes the gap.
    return 0.01;
}

std::optional<CGFloat> PrizeDetailViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return 0.01;
}

void PrizeDetailViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row() == 0) openPrize();
    if (indexPath.row() == 2) openActivity();
}

// Goods come before coupons: with a positive "goods_id" the coupon fields are not looked at, even
// if the goods screen cannot be made.
void PrizeDetailViewController_iPhone::openPrize() {
    if (const int64_t goodsId = prizeInfo_["goods_id"].longLongValue(); goodsId > 0) {
        const auto detail = screenNamed("GoodsDetailViewController_iPhone");
        if (auto* goods = dynamic_cast<LinkedGoodsScreen*>(detail.get())) {
            goods->setGoodsId(goodsId);
            CouponScreens::push(*this, detail);
        }
        return;
    }
    const int64_t couponId = prizeInfo_["cp_id"].longLongValue();
    if (couponId <= 0) return;
    const std::string source = CouponRecord::textOf(prizeInfo_["coupon_source"]);
    std::string name;
    // Each of the two sources has its own detail screen; with any other source the name stays
    // empty and the tap opens nothing.
    if (source == "offline") name = "CouponDetailViewController_iPhone";
    if (source == "shanghu") name = "NearbyCouponDetailViewController_iPhone";
    if (name.empty()) return;
    const auto detail = screenNamed(name);
    if (!detail) return;
    // Id and code are set before the push, since the nearby detail loads when it comes on screen.
    // The casts are separate because the id goes through the CouponDetailScreen interface and the
    // code through the base class.
    if (auto* coupon = dynamic_cast<CouponDetailScreen*>(detail.get())) coupon->setCouponId(std::to_string(couponId));
    if (auto* base = dynamic_cast<CouponDetailBaseViewController_iPhone*>(detail.get()))
        base->setCouponCode(CouponRecord::identifierTextOf(prizeInfo_["cp_code"]));
    CouponScreens::push(*this, detail);
}

void PrizeDetailViewController_iPhone::openActivity() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // The new wheel is made and checked before the stack is touched, so a failure leaves the user
    // on this screen.
    const auto wheel = screenNamed("WheelViewController_iPhone");
    auto* wheelScreen = dynamic_cast<WheelScreen*>(wheel.get());
    if (!wheelScreen) return;
    // The old wheel and everything above it go first, so the stack holds one wheel.
    const auto stack = navigation->viewControllers();
    // Starts at 1 because the pop needs a screen below the wheel to go to. With list, wheel,
    // prizes and this screen on the stack, it pops to list, and the push then gives list, wheel.
    // The pop is not animated, so only the push is seen.
    for (size_t p = 1; p < stack.size(); ++p) {
        if (dynamic_cast<WheelScreen*>(stack[p].get())) {
            navigation->popToViewController(stack[p - 1], false);
            break;
        }
    }
    // The pop may have taken this screen out of the navigation; the local stack still holds it, so
    // prizeInfo_ can be read here.
    wheelScreen->setWheelId(prizeInfo_["lottery_id"].longLongValue());
    wheelScreen->setStoreCode(CouponRecord::textOf(prizeInfo_["mall_id"]));
    wheel->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(wheel, true);
}
