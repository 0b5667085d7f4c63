/*
 * Lets a person choose between home delivery and self delivery on two tabs, with a table below
 * that shows either three day options or a prompt text. The choice lives in deliveryWay_ and
 * deliveryDay_; taps change these fields and then reload the table, whose rows are built from
 * them. Row count, row height and cell content each branch on deliveryWay_, so the three have to
 * agree on what a row holds. Confirming hands the controller itself to the delegate and then pops
 * the screen.
 */
#include "orders/DeliveryWayViewController_iPhone.h"

#include <cmath>
#include <ctime>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "orders/DeliveryWayViewController_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

using namespace KZLibraries;

namespace {

// The initializer runs for its side effect, registering the class under its name while statics are
// set up; the bool only gives that call a place to stand.
[[maybe_unused]] const bool registered =
    Class::registerClass<DeliveryWayViewController_iPhone>("DeliveryWayViewController_iPhone");

constexpr double kRowHeight = 44;
constexpr double kNoSection = 0.01;
constexpr NSInteger kRadioTag = 300;

}  // namespace

// Keeps local midnight of the day the interval falls in, not the interval itself: 15:30 on a day
// is stored as 0:00 of that day in the device's zone. The early return therefore compares with a
// midnight already stored.
void DeliveryWayViewController_iPhone::setCurrentTimeInterval(double interval) {
    if (interval == currentTimeInterval_) return;
    // Floor rather than a bare cast, which would round times before 1970 towards zero and so into
    // the next second.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(interval));
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time holds at midnight. On a day when the clocks change,
    // the flag localtime_r set for the original hour could be wrong for 0:00.
    local.tm_isdst = -1;
    currentTimeInterval_ = static_cast<double>(std::mktime(&local));
}

// May be called before the view is loaded: with no buttons yet the value is just kept, and the
// showWay() that ends loadView() displays it.
void DeliveryWayViewController_iPhone::setDeliveryWay(NSInteger way) {
    deliveryWay_ = way;
    if (homeDeliveryButton_) showWay();
}

void DeliveryWayViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    // The buttons belong to views this controller owns, so their handlers hold it weakly. A strong
    // pointer would form a cycle and keep the controller alive after it is popped.
    const std::weak_ptr<DeliveryWayViewController_iPhone> weakSelf = sharedAs<DeliveryWayViewController_iPhone>();
    // Wraps a member function as a button handler that does nothing once the controller is gone.
    auto action = [weakSelf](void (DeliveryWayViewController_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };
    const double screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // A third of the width inside 16-point margins. Starting the first tab half a tab further in
    // centres the pair: on a 320-point screen each is 96 wide, and they run from 64 to 160 and
    // from 160 to 256.
    const double tabWidth = (screenWidth - 32) / 3;

    homeDeliveryButton_ = Addition::buttonWithTitle(NSLocalizedString("HomeDelivery"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                    action(&DeliveryWayViewController_iPhone::tabButtonAction));
    homeDeliveryButton_->setFrame(CGRectMake(16 + tabWidth / 2, 10, tabWidth, 30));
    // The tag is the delivery way itself: tabButtonAction() copies it into deliveryWay_, so 0 here
    // and 1 on the other tab must keep matching the tests against 0.
    homeDeliveryButton_->setTag(0);
    homeDeliveryButton_->setBackgroundImage(Addition::resizeableImageNamed("tab_red_left_default"), UIControlStateNormal);
    homeDeliveryButton_->setBackgroundImage(Addition::resizeableImageNamed("tab_red_left_selected"), UIControlStateSelected);
    homeDeliveryButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    selfDeliveryButton_ = Addition::buttonWithTitle(NSLocalizedString("SelfDelivery"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                    action(&DeliveryWayViewController_iPhone::tabButtonAction));
    selfDeliveryButton_->setFrame(CGRectMake(right(*homeDeliveryButton_), 10, tabWidth, 30));
    selfDeliveryButton_->setTag(1);
    selfDeliveryButton_->setBackgroundImage(Addition::resizeableImageNamed("tab_red_right_default"), UIControlStateNormal);
    selfDeliveryButton_->setBackgroundImage(Addition::resizeableImageNamed("tab_red_right_selected"), UIControlStateSelected);
    selfDeliveryButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    for (const auto& tab : {homeDeliveryButton_, selfDeliveryButton_}) {
        tab->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        tab->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateSelected);
        view()->addSubview(tab);
    }

    const double top = bottom(*homeDeliveryButton_) + 10;
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, top, view()->bounds().size.width, view()->bounds().size.height - top),
                                   UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);

    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView_->bounds().size.width, 90));
    footer->setBackgroundColor(UIColor::clearColor());
    confirmButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    confirmButton_->setFrame(CGRectMake((footer->bounds().size.width - 100) / 2, (90 - 32) / 2.0, 100, 32));
    confirmButton_->setTitle(NSLocalizedString("Confirm"), UIControlStateNormal);
    confirmButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    confirmButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    confirmButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    // Flexible margins on both sides keep the button centred when the footer's width changes.
    confirmButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    confirmButton_->addTarget(weakSelf, action(&DeliveryWayViewController_iPhone::confirmButtonAction),
                              UIControlEventTouchUpInside);
    footer->addSubview(confirmButton_);
    tableView_->setTableFooterView(footer);
    view()->addSubview(tableView_);
    // Has to come last, since showWay() uses both tabs and the table without checking them.
    showWay();
}

void DeliveryWayViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitle(NSLocalizedString("DeliveryWay"));
}

// Brings the tabs and the table in line with deliveryWay_. Any value but 0 counts as self
// delivery, as it does in the row methods. The full reload is needed because the number of rows
// changes with the way.
void DeliveryWayViewController_iPhone::showWay() {
    homeDeliveryButton_->setSelected(deliveryWay_ == 0);
    selfDeliveryButton_->setSelected(deliveryWay_ != 0);
    tableView_->reloadData();
}

void DeliveryWayViewController_iPhone::tabButtonAction(UIControl& sender) {
    if (sender.tag() == deliveryWay_) return;
    // The flag is consulted on a tap; setDeliveryWay() stores what it is given without looking at
    // it.
    if (enableSelfDelivery_) {
        deliveryWay_ = sender.tag();
        showWay();
        return;
    }
    const auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("YouOrderContainsDisableSelfDeliveryGoods"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);
    alert->show();
    // Home delivery stands after the alert, and showWay() redraws the tabs to say so.
    deliveryWay_ = 0;
    showWay();
}

// Finds the tapped row by position. The button's centre is in its superview's coordinates, so it
// is converted to the table's before the lookup: row 2 starts at about 88 and its button's centre
// lies 22 below, at about 110. A point on no row leaves the choice as it was.
void DeliveryWayViewController_iPhone::radioButtonAction(UIControl& sender) {
    const CGPoint centre = sender.superview() ? sender.superview()->convertPointToView(sender.center(), tableView_)
                                              : sender.center();
    const auto indexPath = tableView_->indexPathForRowAtPoint(centre);
    if (!indexPath) return;
    // The row number is the stored value: 1 for "Weekday", 2 for "Weekend", 3 for "AllRight". Row
    // 0 is the heading and has no button.
    deliveryDay_ = indexPath->row();
    tableView_->reloadData();
}

void DeliveryWayViewController_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    // The delegate is told before the pop, while this controller is still on the navigation stack,
    // and reads the choice from the controller it is passed.
    if (const auto listener = delegate()) listener->deliveryWayViewControllerDidConfirm(*this);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

NSInteger DeliveryWayViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Home delivery has a heading and three day options; self delivery has a heading and the
    // prompt text.
    return deliveryWay_ == 0 ? 4 : 2;
}

std::optional<CGFloat> DeliveryWayViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& indexPath) {
    if (deliveryWay_ != 0 && indexPath.row() == 1) {
        // The prompt on as many lines as it needs.
        const double width = tableView.bounds().size.width - 30;
        // Measured with the font and wrapping that cellForRowAtIndexPath() gives this label; if
        // the two differ, the text may be cut off or leave a gap. The height of 10000 is just a
        // generous limit.
        const CGSize size = sizeWithFont(NSLocalizedString("WarmPromptContent"), StyleGuide_iPhone::summaryFontStyle(),
                                         CGSizeMake(width, 10000), NSLineBreakMode::ByWordWrapping);
        // Twenty points of padding, and never lower than an ordinary row: a text 60.3 high gives
        // 61 + 20 = 81, while one 20 high gives 40 and is raised to 44.
        return std::max(kRowHeight, std::ceil(size.height) + 20);
    }
    return kRowHeight;
}

std::optional<CGFloat> DeliveryWayViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return kNoSection;
}

std::optional<CGFloat> DeliveryWayViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return kNoSection;
}

std::shared_ptr<UITableViewCell> DeliveryWayViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    // Few rows of changing kinds: each is made afresh.
    auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                               std::string("deliveryWayCell"));
    // The radio button takes the tap, so the row itself shows no highlight.
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    const NSInteger row = indexPath.row();
    if (deliveryWay_ != 0) {
        if (row == 0) {
            cell->textLabel()->setText(NSString::stringWithFormat("%@:", NSLocalizedString("WarmPrompt")));
        } else {
            cell->textLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
            // Zero lifts the one-line limit, so the prompt can fill the height measured for it.
            cell->textLabel()->setNumberOfLines(0);
            cell->textLabel()->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
            cell->textLabel()->setText(NSLocalizedString("WarmPromptContent"));
        }
        return cell;
    }
    if (row == 0) {
        cell->textLabel()->setText(NSLocalizedString("TimeForHomeDelivery"));
        return cell;
    }
    // In row order, starting at row 1. Reordering the keys would change what a stored deliveryDay_
    // means.
    static const char* const kDayKeys[] = {"Weekday", "Weekend", "AllRight"};
    const std::weak_ptr<DeliveryWayViewController_iPhone> weakSelf = sharedAs<DeliveryWayViewController_iPhone>();
    auto radio = UIButton::buttonWithType(UIButtonType::Custom);
    radio->setFrame(CGRectMake(15, (kRowHeight - 40) / 2, tableView.bounds().size.width - 30, 40));
    radio->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
    radio->setImage(UIImage::imageNamed("radiobox_selected"), UIControlStateSelected);
    radio->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    radio->setTitleEdgeInsets(UIEdgeInsetsMake(0, 12, 0, 0));
    radio->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    radio->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    radio->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    // Row 1 takes key 0 and row 3 takes key 2; the cap keeps a higher row from reading past the
    // array.
    radio->setTitle(NSLocalizedString(kDayKeys[std::min<NSInteger>(row, 3) - 1]), UIControlStateNormal);
    // Selection is derived from deliveryDay_ on each build, so the reload after a tap clears the
    // old button and marks the new one. A value outside 1 to 3 leaves all three unmarked.
    radio->setSelected(row == deliveryDay_);
    radio->setTag(kRadioTag + row);
    radio->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->radioButtonAction(sender);
    }, UIControlEventTouchUpInside);
    cell->contentView()->addSubview(radio);
    return cell;
}
