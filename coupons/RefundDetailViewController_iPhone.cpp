/*
 * Loads one coupon refund and shows it as a two-section table: amount and account first, then the
 * steps, with a track of line pieces drawn beside them. The reply in dataSource_ and the step
 * count taken from it feed the cells, the row heights and the track, so both are stored before the
 * table reloads and the track is drawn. The order id and coupon code have to be set before the
 * view loads, because the request needs them. Withdrawing goes from the row's button through a
 * confirming alert to a second request, which on success opens the result screen and announces the
 * changed order.
 */
#include "coupons/RefundDetailViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/CountSum.h"
#include "common/MoneyAmount.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/RefundResultScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/RefundDetailTableViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "service/BaseModel.h"
#include "platform/foundation/NSBundle.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<RefundDetailViewController_iPhone>("RefundDetailViewController_iPhone");

const std::string kScheduleCellIdentifier = "refundScheduleCellIdentifier";
constexpr CGFloat kSummaryRowHeight = 44;
constexpr CGFloat kCaptionWidth = 65;
// Placed 5 points down, a value of 34 leaves 5 below it in a row of 44.
constexpr CGFloat kValueHeight = 34;
constexpr CGFloat kValueWidth = 150;
// Equal to the step cell's left inset, so the separators start where the step's text does and
// leave the track's column free.
constexpr CGFloat kStepInset = 50;

// Line pieces stretch below their top; the circles keep their own size.
std::shared_ptr<UIImage> trackImage(const std::string& name) {
    const auto image = KZLibraries::resourceImageNamed(name);
    // Callers take a missing picture as one of zero size.
    if (!image || name.find("circle") != std::string::npos) return image;
    // The top 30 points keep their shape and the part below fills the rest, so one picture serves
    // rows of different heights.
    return image->stretchableImageWithLeftCapWidth(0, 30);
}

// Used for the three values in the summary rows. They take no touches, so a tap on them reaches
// the cell.
std::shared_ptr<KZLabel> valueLabel(CGRect frame, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto label = make<KZLabel>(&UIView::initWithFrame, frame);
    label->setNormalBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextVerticalAlignment(1);
    label->setUserInteractionEnabled(false);
    return label;
}

}  // namespace

RefundDetailViewController_iPhone::~RefundDetailViewController_iPhone() {
    // The table exists only if the view was loaded. Something else may still hold it after the
    // screen has gone, so it is cut off from its delegate and data source.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void RefundDetailViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Stays hidden until the first successful reply, so the user does not see rows without
    // contents.
    tableView_->setHidden(true);
    const auto self = sharedAs<RefundDetailViewController_iPhone>();
    // The screen owns the table, so the table refers back only weakly; strong references would
    // form a cycle.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void RefundDetailViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("DetailForRefunding"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<RefundDetailViewController_iPhone>()));
    // Comes before the request; either callback takes the loading view away again.
    showLoading();
    refreshData();
}

void RefundDetailViewController_iPhone::refreshData() {
    // A refund is identified by both values together, so nothing is sent while one is missing.
    if (orderId_.empty() || couponCode_.empty()) return;
    const std::weak_ptr<RefundDetailViewController_iPhone> weakSelf = sharedAs<RefundDetailViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    api->couponRefundDetail(
        SessionRecord::userId(), SessionRecord::accessToken(), orderId_, couponCode_,
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // A refusal shows the server's message and leaves the data as it was. On a first load
            // the table therefore stays hidden; after an earlier success the old contents remain.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                self->tableView_->reloadData();
                return;
            }
            self->dataSource_ = reply.copy();
            // The reply has no step count of its own that is read here; the count is the sum of
            // "achieve" over the nodes. Values of 1, 1 and 0 give 2, so rows 0 and 1 are done and
            // row 2 is the current one. An entry that is not a dictionary adds 0.
            int64_t steps = 0;
            const Value nodes = self->dataSource_["nodes"];
            if (nodes.isArray()) {
                for (const Value& node : nodes.allValues()) steps = CountSum::add(steps, node.isDictionary() ? node["achieve"].longLongValue() : 0);
            }
            // Set before the reload, since both the row heights and the cells read it.
            self->currentRefundStep_ = steps;
            self->tableView_->setHidden(false);
            self->tableView_->reloadData();
            // The pieces take their heights from the new data, and changeRefundScheduleStatus()
            // then colours the pieces just drawn, so these calls keep this order.
            self->drawRefundSchedule();
            // A reused amount row is not refilled by amountCell(), so a label built before this
            // reply gets its text here.
            self->showRefundAmount();
            self->changeRefundScheduleStatus();
        },
        [weakSelf, api](const NSError&) {
            // Only the loading view goes; data from an earlier reply stays on the table.
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->tableView_->reloadData();
        });
}

// Gives an empty value for a missing list, a negative row or an entry that is not a dictionary, so
// callers test one thing. The sign is checked before the cast, which would turn -1 into a huge
// index.
Value RefundDetailViewController_iPhone::nodeAt(NSInteger row) const {
    const Value nodes = dataSource_["nodes"];
    const Value node = nodes.isArray() && row >= 0 ? nodes[static_cast<NSUInteger>(row)] : Value();
    return node.isDictionary() ? node : Value();
}

std::string RefundDetailViewController_iPhone::amountText(const Value& amount) {
    return KZLibraries::stringByTrimZeroDecimal(MoneyAmount::fromValue(amount).centsText());
}

void RefundDetailViewController_iPhone::showRefundAmount() {
    // The label is made together with its row, so a reply may come first; amountCell() calls this
    // again once the label exists.
    if (!refundAmountLabel_) return;
    const std::string amount = amountText(dataSource_["amount"]);
    const std::string unit = NSLocalizedString("Yuan");
    refundAmountLabel_->setText(amount + unit);
    // Only the amount is red and the unit keeps the label's dark colour: an amount of "30" gives
    // the range from 0, 2 long. The length is taken before the unit is appended.
    refundAmountLabel_->setOtherTextColorInRanges(
        {KZLabelColorInRange{StyleGuide_iPhone::redTextColor(), NSMakeRange(0, NSString::length(amount))}});
}

// Table.

NSInteger RefundDetailViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 2; }

NSInteger RefundDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    // The number of step rows is fixed and does not follow the reply; a row without a node gets an
    // empty record and the plain height of 44.
    return section == 0 ? 2 : kStepCount;
}

std::shared_ptr<UITableViewCell> RefundDetailViewController_iPhone::amountCell(UITableView& tableView, NSInteger row) {
    // The two rows hold different subviews, so each has its own identifier; with a shared one the
    // amount row could come back as the account row.
    const std::string identifier = row == 0 ? "refundAmountCellIdentifier" : "refundAccountCellIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        auto caption = make<UILabel>(&UILabel::initWithFrame, CGRectMake(16, 0, kCaptionWidth, kSummaryRowHeight));
        caption->setBackgroundColor(UIColor::clearColor());
        caption->setFont(StyleGuide_iPhone::normalFontStyle());
        caption->setTextColor(StyleGuide_iPhone::darkTextColor());
        caption->setText(NSLocalizedString(row == 0 ? "RefundAmount" : "RefundAccount") + ":");
        cell->contentView()->addSubview(caption);
        // The caption spans 16 to 81, so the values start at 86.
        const CGFloat left = CGRectGetMaxX(caption->frame()) + 5;
        if (row == 0) {
            refundAmountLabel_ = valueLabel(CGRectMake(left, 5, kValueWidth, kValueHeight), StyleGuide_iPhone::normalFontStyle(),
                                            StyleGuide_iPhone::darkTextColor());
            cell->contentView()->addSubview(refundAmountLabel_);
            // Covers the case where the reply came before the row was first built.
            showRefundAmount();
        } else {
            // The width stays 0 until the payment method is measured below.
            refundAcctountLabel_ = valueLabel(CGRectMake(left, 5, 0, kValueHeight), StyleGuide_iPhone::normalFontStyle(),
                                              StyleGuide_iPhone::darkTextColor());
            cell->contentView()->addSubview(refundAcctountLabel_);
            refundSpendTimeLaebl_ = valueLabel(CGRectMake(left, 5, kValueWidth, kValueHeight), StyleGuide_iPhone::summaryFontStyle(),
                                               StyleGuide_iPhone::highlightedDarkTextColor());
            cell->contentView()->addSubview(refundSpendTimeLaebl_);
        }
    }
    if (row == 1 && refundAcctountLabel_ && refundSpendTimeLaebl_) {
        // Set on every display: the row may first be built before the reply has come.
        const std::string payWay = CouponRecord::textOf(dataSource_["pay_way"]);
        CGRect frame = refundAcctountLabel_->frame();
        // The label is made just as wide as its text so that the time can follow it: a method 60
        // points wide ends at 146 and the time starts at 154.
        frame.size.width = sizeWithFont(payWay, StyleGuide_iPhone::normalFontStyle()).width;
        refundAcctountLabel_->setFrame(frame);
        refundAcctountLabel_->setText(payWay);
        CGRect time = refundSpendTimeLaebl_->frame();
        time.origin.x = CGRectGetMaxX(frame) + 8;
        refundSpendTimeLaebl_->setFrame(time);
        refundSpendTimeLaebl_->setText("(" + CouponRecord::textOf(dataSource_["take_time"]) + ")");
    }
    return cell;
}

std::shared_ptr<UITableViewCell> RefundDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    if (indexPath.section() == 0) return amountCell(tableView, indexPath.row());
    auto cell = std::dynamic_pointer_cast<RefundDetailTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kScheduleCellIdentifier));
    if (!cell) {
        cell = make<RefundDetailTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Subtitle,
                                                      kScheduleCellIdentifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setLeftSeparatorInsert(kStepInset);
        const std::weak_ptr<RefundDetailViewController_iPhone> weakSelf = sharedAs<RefundDetailViewController_iPhone>();
        // Asked for once, when the cell is built, so reuse does not add a second target. The
        // button then exists in every step row, and the cell shows it only on a current step that
        // can be withdrawn.
        cell->cancelRefundButton()->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->cancleButtonAction(sender);
        }, UIControlEventTouchUpInside);
    }
    // Set even when the record is the same as before, because setDataSource() returns early then
    // and would not notice a changed step or row.
    cell->setCurrentStep(currentRefundStep_);
    cell->setCurrentRow(indexPath.row());
    cell->setDataSource(nodeAt(indexPath.row()));
    return cell;
}

std::optional<CGFloat> RefundDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                   const NSIndexPath& indexPath) {
    if (indexPath.section() == 0) return kSummaryRowHeight;
    const Value node = nodeAt(indexPath.row());
    // Before a reply, or when the reply lists fewer nodes than there are rows, a step takes the
    // height of a summary row.
    if (!node) return kSummaryRowHeight;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - kStepInset;
    const CGSize text = sizeWithFont(CouponRecord::textOf(node["desc"]), StyleGuide_iPhone::summaryFontStyle(),
                                     CGSizeMake(width, 100000), NSLineBreakMode::ByCharWrapping);
    // The 68 points are the 50 above the explanation in the cell and 18 below it. A text height of
    // 35.2 counts as 36 and gives a row of 104; with the withdraw button's 36 it becomes 140.
    CGFloat height = std::floor(std::ceil(text.height) + 68);
    // The same test the cell uses to show its button, so the room and the button appear together.
    if (RefundDetailTableViewCell_iPhone::showsCancelButton(indexPath.row(), currentRefundStep_))
        height += RefundDetailTableViewCell_iPhone::kCancelButtonRoom;
    return height;
}

std::optional<CGFloat> RefundDetailViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger section) {
    // These heights match the views built in viewForHeaderInSection(), so change them in both
    // places; the footers below are paired in the same way.
    return section == 0 ? 8 : 36;
}

std::optional<CGFloat> RefundDetailViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger section) {
    return section == 0 ? 8 : 30;
}

std::shared_ptr<UIView> RefundDetailViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    if (section == 0) return CouponScreens::emptyView(8);
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, 36));
    header->setBackgroundColor(UIColor::whiteColor());
    // A 20 point line with 8 above and 8 below fills the header's 36.
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(16, 8, tableView.bounds().size.width - 32, 20));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setText(NSLocalizedString("RefundProcess"));
    header->addSubview(label);
    return header;
}

std::shared_ptr<UIView> RefundDetailViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    if (section == 0) return CouponScreens::emptyView(8);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, 30));
    footer->setBackgroundColor(UIColor::clearColor());
    auto help = UIButton::buttonWithType(UIButtonType::Custom);
    // Ends 20 points before the right edge: from 200 to 300 on a table 320 wide.
    help->setFrame(CGRectMake(tableView.bounds().size.width - 120, 0, 100, 30));
    help->setTitle(NSLocalizedString("RefundHelp"), UIControlStateNormal);
    help->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    help->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    const auto arrow = UIImage::imageNamed("icon_extension");
    help->setImage(arrow, UIControlStateNormal);
    // The arrow after the words.
    const CGFloat arrowWidth = arrow ? arrow->size().width : 0;
    const CGFloat titleWidth = sizeWithFont(NSLocalizedString("RefundHelp"), StyleGuide_iPhone::summaryFontStyle()).width;
    // A button puts its picture before its title, so the title moves left by the picture's width
    // and the picture right by the title's, 2 points more each. With an arrow of 6 and a title of
    // 50 they move 8 and 52 points, which leaves a gap of 4. Opposite insets cancel out, so
    // neither part is squeezed.
    help->setTitleEdgeInsets(UIEdgeInsets{0, -arrowWidth - 2, 0, arrowWidth + 2});
    help->setImageEdgeInsets(UIEdgeInsets{0, titleWidth + 2, 0, -titleWidth - 2});
    const std::weak_ptr<RefundDetailViewController_iPhone> weakSelf = sharedAs<RefundDetailViewController_iPhone>();
    help->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->helpButtonAction(sender);
    }, UIControlEventTouchUpInside);
    footer->addSubview(help);
    return footer;
}

// The track beside the steps: one line piece per step row, then the end circle.

void RefundDetailViewController_iPhone::drawRefundSchedule() {
    // Each successful reply draws the track anew, since the row heights may have changed; without
    // this the old pieces would stay underneath.
    if (refundScheduleContainer_) refundScheduleContainer_->removeFromSuperview();
    refundScheduleContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kTrackTop, kTrackSize.width, kTrackSize.height));
    refundScheduleContainer_->setBackgroundColor(UIColor::clearColor());
    refundScheduleContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleBottomMargin);
    // The track lies over the table's rows and must not take their touches.
    refundScheduleContainer_->setUserInteractionEnabled(false);
    // A subview of the table itself, so the track scrolls with the rows.
    tableView_->addSubview(refundScheduleContainer_);

    CGFloat top = 5;
    for (NSInteger piece = 0; piece < 2; ++piece) {
        const auto image = trackImage("refund_detail_gray");
        const CGFloat width = image ? image->size().width : 0;
        // Asks the same method the table uses, so each piece is as tall as its row. Rows of 104
        // and 140 put the pieces at 5 and 109 and the circle at 249. A change to the row height
        // thus moves the track as well.
        const CGFloat height = heightForRowAtIndexPath(*tableView_, NSIndexPath::indexPathForRow(piece, 1)).value_or(0);
        auto line = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake((kTrackSize.width - width) / 2, top, width, height));
        line->setImage(image);
        // changeRefundScheduleStatus() subtracts the base tag again to learn which step a piece
        // stands for.
        line->setTag(kTrackPieceTag + piece);
        refundScheduleContainer_->addSubview(line);
        top += height;
    }
    const auto circleImage = trackImage("refund_detail_gray_circle");
    const CGSize circle = circleImage ? circleImage->size() : CGSizeZero;
    auto end = make<UIImageView>(&UIImageView::initWithFrame,
                                 CGRectMake((kTrackSize.width - circle.width) / 2, top, circle.width, circle.height));
    // Everything is drawn grey first; the colours for the steps reached are set afterwards.
    end->setImage(circleImage);
    end->setTag(kTrackCircleTag);
    refundScheduleContainer_->addSubview(end);
}

void RefundDetailViewController_iPhone::changeRefundScheduleStatus() {
    // There is no track before the first successful reply.
    if (!refundScheduleContainer_) return;
    for (const auto& piece : refundScheduleContainer_->subviews()) {
        const auto imageView = std::dynamic_pointer_cast<UIImageView>(piece);
        if (!imageView) continue;
        const int64_t k = piece->tag() - kTrackPieceTag;
        const bool circle = piece->tag() == kTrackCircleTag;
        std::string name;
        // Follows the colours of the step rows, with yellow in place of orange. With no step
        // reached, piece 0 is yellow and piece 1 grey; with one, piece 0 is red and piece 1
        // yellow.
        if (currentRefundStep_ > k) {
            name = "refund_detail_red";
        } else if (currentRefundStep_ == k) {
            name = circle ? "refund_detail_red_circle" : "refund_detail_yellow";
        } else {
            name = circle ? "refund_detail_gray_circle" : "refund_detail_gray";
        }
        // Only the picture changes and the frame stays as drawn. It goes through trackImage()
        // again so that a line still stretches to its row's height.
        imageView->setImage(trackImage(name));
    }
}

// Actions.

void RefundDetailViewController_iPhone::helpButtonAction(UIControl& /*sender*/) {
    auto web = make<WebViewController_iPhone>();
    // Set before the push, so the page knows its address by the time its view loads.
    web->setLinkUrl(BaseModel::baseUrlWithPath("plumora/coupon_order/refund_help"));
    CouponScreens::push(*this, web);
}

void RefundDetailViewController_iPhone::cancleButtonAction(UIControl& /*sender*/) {
    // Nothing is sent from here: the request waits for the answer in didDismissWithButtonIndex().
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString("ConfirmToCancelRefund"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Index 0 is the button added first, so the order of the two calls above decides which answer
    // leaves the refund alone.
    alert->setCancelButtonIndex(0);
    // Tells this alert from those the base class answers.
    alert->setTag(kCancelAlertTag);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<RefundDetailViewController_iPhone>()));
    alert->show();
}

void RefundDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // Alerts without this screen's tag belong to the base class and have to be passed on, or their
    // answers would be lost.
    if (alertView.tag() != kCancelAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    cancelRefund();
}

namespace {

// The changed order as the order screens read it, a number, when the order's number is one that fits;
// any other ("CO1001") goes as the text it is, never as a 0 that names no order.
Value changedOrder(const std::string& orderId) {
    // Eighteen digits always fit a signed 64-bit number, whose largest value has nineteen. So
    // "1001" becomes the number 1001, while an empty id, a sign, a blank or a longer run of digits
    // stays text.
    const bool digits = !orderId.empty() && orderId.size() <= 18 &&
                        std::all_of(orderId.begin(), orderId.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? Value(NSString::longLongValue(orderId)) : Value(orderId);
}

}  // namespace

void RefundDetailViewController_iPhone::cancelRefund() {
    // Stays up until one of the callbacks dismisses it.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<RefundDetailViewController_iPhone> weakSelf = sharedAs<RefundDetailViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    api->cancelCouponRefund(
        SessionRecord::userId(), SessionRecord::accessToken(), orderId_, couponCode_,
        [weakSelf, api](const Value& reply) {
            // Done before the screen is looked up: the progress view is shared, and it would stay
            // up if the user had left in the meantime.
            ProgressHUD_iPhone::dismissSharedHUD();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // The failure message above needs no screen, but opening the result does.
            const auto self = weakSelf.lock();
            if (!self) return;
            // The result screen is made by its name and reached through the RefundResultScreen
            // interface, so this code does not depend on its class. The cast gives null for a
            // missing or different screen, and the two settings are then skipped.
            const auto result = makeScreenNamed("RefundApplySuccessViewController_iPhone");
            if (auto* screen = dynamic_cast<RefundResultScreen*>(result.get())) {
                screen->setOrderId(self->orderId_);
                // The same result screen is told that this was a withdrawal; both values are set
                // before the push so that they are there when its view loads.
                screen->setIsCancelRefund(true);
            }
            CouponScreens::push(*self, result);
            // Tells the order screens which order changed; changedOrder() gives the id in the form
            // they read.
            NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName, nullptr,
                                                                       changedOrder(self->orderId_));
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}
