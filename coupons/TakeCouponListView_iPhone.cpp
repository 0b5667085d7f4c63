/*
 * Slides a sheet of coupons up over a dimmed backdrop and lets the user take one. The caller sets
 * the records and calls show, which reloads the table and animates the panel in; the backdrop and
 * the close button both lead to dismiss. A row's button carries its row in the tag, so
 * takeCouponAction can find the record, send the request and hold touches until an answer or a
 * failure comes. A successful take updates the record, notifies the rest of the app and reloads
 * the rows. Callbacks hold the sheet weakly, as it may be gone before they run.
 */
#include "coupons/TakeCouponListView_iPhone.h"

#include "app/AppDelegate.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/TakeCouponTableViewCell_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<TakeCouponListView_iPhone>("TakeCouponListView_iPhone");

constexpr const char* kCellIdentifier = "TakeCouponTableViewCell_iPhone";
constexpr double kAnimationDuration = 0.3;

}  // namespace

TakeCouponListView_iPhone::~TakeCouponListView_iPhone() {
    // The table is missing if initWithFrame never ran; otherwise it is detached in case another
    // owner keeps it beyond the sheet.
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
}

void TakeCouponListView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    const CGSize size = bounds().size;
    const std::weak_ptr<TakeCouponListView_iPhone> weakSelf = sharedAs<TakeCouponListView_iPhone>();

    // Added before the panel and so behind it: a tap on the panel does not reach this button,
    // while a tap outside the panel closes the sheet.
    backgroundButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    backgroundButton_->setFrame(bounds());
    // The black is 30 percent opaque in the colour itself, so fading the button's alpha from 0 to
    // 1 ends in a light dimming and not in solid black.
    backgroundButton_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    backgroundButton_->setAlpha(0);
    backgroundButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backgroundButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->dismiss();
        },
        UIControlEventTouchUpInside);
    addSubview(backgroundButton_);

    // Starts just below the sheet's bottom edge, out of sight until show moves it up.
    panelView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, size.height, size.width, kPanelHeight));
    panelView_->setBackgroundColor(UIColor::whiteColor());
    panelView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(panelView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(16, 0, size.width - 32, kTitleHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setText(NSLocalizedString("TakeTheCoupons"));
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    panelView_->addSubview(titleLabel_);

    // The icon is small: the button reaches 10 points further each side and 14 above and below.
    const auto closeImage = UIImage::imageNamed("icon_searchbar_clean_red");
    // Without the image the size falls back to 20 by 20, which still leaves a button of 40 by 48
    // to press.
    const CGSize imageSize = closeImage ? closeImage->size() : CGSizeMake(20, 20);
    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton_->setImage(closeImage, UIControlStateNormal);
    closeButton_->setFrame(CGRectMake(0, 0, imageSize.width + 20, imageSize.height + 28));
    // In a sheet 320 wide the centre is at 290, so with the fallback size the button spans 270 to
    // 310. It overlaps the title label and is added after it, which puts it on top for touches.
    closeButton_->setCenter(CGPointMake(size.width - 30, kTitleHeight / 2));
    closeButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    closeButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->dismiss();
        },
        UIControlEventTouchUpInside);
    panelView_->addSubview(closeButton_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTitleHeight, size.width, kPanelHeight - kTitleHeight),
                                   UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // With the class registered, the table makes cells itself when none is free, which is why
    // cellForRowAtIndexPath does not build one.
    tableView_->registerClass<TakeCouponTableViewCell_iPhone>(kCellIdentifier);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(sharedAs<TakeCouponListView_iPhone>()));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(sharedAs<TakeCouponListView_iPhone>()));
    panelView_->addSubview(tableView_);

    setHidden(true);
}

void TakeCouponListView_iPhone::setDataSource(const Value& dataSource) {
    // Anything but an array becomes an empty one, so the row count and the empty footer can rely
    // on count(). The table is not reloaded here; show does that.
    dataSource_ = dataSource.isArray() ? dataSource.copy() : Value::array();
}

Value TakeCouponListView_iPhone::recordAt(NSInteger row) const {
    // Cast to unsigned, -1 would become a huge index. A record that is not a dictionary also comes
    // back as an empty Value, so callers have one case to test.
    if (row < 0) return Value();
    const Value record = dataSource_.objectAtIndex(static_cast<NSUInteger>(row));
    return record.isDictionary() ? record : Value();
}

void TakeCouponListView_iPhone::show() {
    // Marks this showing, so that the end of an earlier dismiss can tell that the sheet has been
    // opened again.
    ++showings_;
    tableView_->reloadData();
    const CGSize size = bounds().size;
    CGRect panel = panelView_->frame();
    // A dismiss leaves the panel 50 below the bottom edge; it is put back at the edge so that each
    // showing slides up the same way.
    panel.origin.y = size.height - 0.01;
    panelView_->setFrame(panel);
    // Must come before the animation, as a hidden view would show nothing of the slide.
    setHidden(false);
    ShownPanels::add(sharedAs<TakeCouponListView_iPhone>());
    const std::weak_ptr<TakeCouponListView_iPhone> weakSelf = sharedAs<TakeCouponListView_iPhone>();
    UIView::animateWithDuration(kAnimationDuration, [weakSelf, size] {
        auto self = weakSelf.lock();
        if (!self) return;
        CGRect up = self->panelView_->frame();
        up.origin.y = size.height - kPanelHeight;
        self->panelView_->setFrame(up);
        self->backgroundButton_->setAlpha(1);
    });
}

void TakeCouponListView_iPhone::dismiss() {
    // Taken off the list at once, not when the slide ends, so during the animation the sheet no
    // longer counts as shown.
    ShownPanels::remove(*this);
    const CGSize size = bounds().size;
    const uint64_t showing = showings_;
    const std::weak_ptr<TakeCouponListView_iPhone> weakSelf = sharedAs<TakeCouponListView_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [weakSelf, size] {
            auto self = weakSelf.lock();
            if (!self) return;
            CGRect down = self->panelView_->frame();
            down.origin.y = size.height + 50;
            self->panelView_->setFrame(down);
            self->backgroundButton_->setAlpha(0);
        },
        [weakSelf, showing](bool) {
            auto self = weakSelf.lock();
            // Hides the sheet only if it was not shown again meanwhile. Say the first show made
            // the count 1 and dismiss kept 1: a second show within the 0.3 seconds makes it 2, the
            // numbers differ, and the reopened sheet stays visible.
            if (self && self->showings_ == showing) self->setHidden(true);
        });
}

void TakeCouponListView_iPhone::takeCouponAction(UIControl& sender) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // When the login check fails, the sheet closes and no request is sent; the user has to open it
    // again to take the coupon.
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) {
        dismiss();
        return;
    }
    Value record = recordAt(sender.tag());
    if (!record.isDictionary()) return;

    // Read at each press and not kept in the sheet, so the request carries the account stored at
    // that moment.
    const Value session = NSUserDefaults::standardUserDefaults()->persistentDomainForName("user");
    const int64_t userId = session["user_id"].longLongValue();
    const std::string accessToken = session["access_token"].stringValue();
    const int64_t templateId = record["templateId"].longLongValue();

    // Holds touches while the request runs, which keeps a second press from sending another. Each
    // begin needs its end, so both callbacks below call it.
    takeBlock_.begin();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<TakeCouponListView_iPhone> weakSelf = sharedAs<TakeCouponListView_iPhone>();
    auto api = std::make_shared<CouponApi>();
    api->fetchOnlineCoupon(
        userId, accessToken, merchantId_, templateId,
        [weakSelf, record](const Value& reply) mutable {
            auto self = weakSelf.lock();
            // Released before the code is looked at, because a refused take returns early and
            // would otherwise leave touches held.
            if (self) self->takeBlock_.end();
            // The progress display is shared and not the sheet's own, so it is taken down even
            // when the sheet is gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            // Any other code is a refusal: its message is shown, and the record, the notification
            // and the rows are left alone.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // The coupon is taken whether or not the sheet is still there: the record the opening
            // screen holds changes, and every coupon list hears of it.
            const Value status = reply["getstatus"];
            // A reply without a status string leaves the record's old status in place; the
            // notification still goes out, as the take itself succeeded.
            if (status.isString()) record.setObject(status, "getstatus");
            NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
            AnalyticsClient::event("EVENT_GET_COUPONS");
            // Fills the visible cells again through recordAt, so that the row can show its new
            // status.
            if (self) self->tableView_->reloadData();
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
        },
        [weakSelf](const NSError&) {
            if (auto self = weakSelf.lock()) self->takeBlock_.end();
            ProgressHUD_iPhone::dismissSharedHUD();
        });
}

NSInteger TakeCouponListView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

std::shared_ptr<UITableViewCell> TakeCouponListView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TakeCouponTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return nullptr;
    const auto& button = cell->operateButton();
    // Renewed on each pass, since a reused cell may come from another row and takeCouponAction
    // picks the record by this tag.
    button->setTag(indexPath.row());
    const auto self = sharedAs<TakeCouponListView_iPhone>();
    bool targeted = false;
    // Cells come ready made from the table, so there is no moment of creation at which to add the
    // target. The button is searched for this sheet instead; a second target would send two
    // requests for one press. Both sides are addresses of the same class, since a pointer to one
    // of several bases could differ.
    for (const auto& target : button->allTargets()) targeted = targeted || target.get() == static_cast<void*>(self.get());
    if (!targeted) {
        const std::weak_ptr<TakeCouponListView_iPhone> weakSelf = self;
        button->addTarget(
            std::weak_ptr<void>(self), [weakSelf](UIControl& sender) {
                if (auto sheet = weakSelf.lock()) sheet->takeCouponAction(sender);
            },
            UIControlEventTouchUpInside);
    }
    cell->setCouponInfo(recordAt(indexPath.row()));
    return cell;
}

std::optional<CGFloat> TakeCouponListView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                          const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::optional<CGFloat> TakeCouponListView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                           NSInteger /*section*/) {
    return 0.01;
}

std::shared_ptr<UIView> TakeCouponListView_iPhone::viewForHeaderInSection(UITableView& /*tableView*/,
                                                                         NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, bounds().size.width, 0.01));
    header->setBackgroundColor(UIColor::whiteColor());
    return header;
}

std::optional<CGFloat> TakeCouponListView_iPhone::heightForFooterInSection(UITableView& tableView,
                                                                           NSInteger /*section*/) {
    // With no coupons the footer fills the table to make room for the message from
    // viewForFooterInSection. Both methods must test the same condition, or the message would be
    // squeezed into 0.01 or a blank footer would follow the rows.
    return dataSource_.count() == 0 ? tableView.bounds().size.height : 0.01;
}

std::shared_ptr<UIView> TakeCouponListView_iPhone::viewForFooterInSection(UITableView& tableView,
                                                                         NSInteger /*section*/) {
    if (dataSource_.count() != 0) return nullptr;
    auto footer = make<UILabel>(&UILabel::initWithFrame, tableView.bounds());
    footer->setBackgroundColor(UIColor::clearColor());
    footer->setFont(StyleGuide_iPhone::normalFontStyle());
    footer->setTextColor(StyleGuide_iPhone::darkTextColor());
    footer->setTextAlignment(NSTextAlignment::Center);
    footer->setText(NSLocalizedString("HaveNoCoupons"));
    return footer;
}

void TakeCouponListView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}
