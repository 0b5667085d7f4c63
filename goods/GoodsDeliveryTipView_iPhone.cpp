/*
 * Builds the dimmed panel with its sheet, feeds the table from the copied list of ways, and runs
 * the opening and closing animations. The ways have to be set before show, which does nothing for
 * an empty list. Opening fades the panel in and then slides the sheet up; closing slides the sheet
 * down, fades the panel out and then removes it from its superview. Each second step starts in the
 * completion of the first, and a flag shared by show and dismiss stops a pending slide-in once
 * closing has begun.
 */
#include "goods/GoodsDeliveryTipView_iPhone.h"

#include "KZLibraries/KZLabel.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsDeliveryTipViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<GoodsDeliveryTipView_iPhone>("GoodsDeliveryTipView_iPhone");

const std::string kCellIdentifier = "deliveryTipCellIdentifier";
constexpr double kSheetShare = 0.6;
// What the sheet's height loses to everything but the table: the title's 36 above it, then a gap
// of 6, the button's 36 and 6 left under the button.
constexpr double kRoomBelowTable = 84;
constexpr double kCloseSide = 16;
constexpr double kCloseGap = 6;
constexpr double kCloseHeight = 36;

}  // namespace

GoodsDeliveryTipView_iPhone::~GoodsDeliveryTipView_iPhone() = default;

void GoodsDeliveryTipView_iPhone::initWithFrame(CGRect /*frame*/) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    KZView::initWithFrame(screen);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    // Both buttons belong to this view, so their handler holds it weakly; a strong capture would
    // form a cycle and keep the panel alive.
    std::weak_ptr<GoodsDeliveryTipView_iPhone> weakSelf = sharedAs<GoodsDeliveryTipView_iPhone>();
    const auto close = [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->closeButtonAction(sender);
    };

    // Added before the sheet and therefore beneath it: it covers the whole panel, but only the
    // part the sheet leaves free reaches it with a tap.
    backgroundButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    backgroundButton_->setFrame(bounds());
    backgroundButton_->setBackgroundColor(UIColor::clearColor());
    backgroundButton_->addTarget(weakSelf, close, UIControlEventTouchUpInside);
    addSubview(backgroundButton_);

    const double width = screen.size.width;
    // On a screen 568 high the sheet is 340.8 high and rests with its top at 227.2.
    const double sheetHeight = kSheetShare * screen.size.height;
    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, screen.size.height - sheetHeight, width, sheetHeight));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(containerView_);
    // Off the bottom of the screen until show.
    CGRect sheet = containerView_->frame();
    // Moving down by its own height puts the sheet's top exactly at the screen's bottom edge, 568
    // in the example above, which is also where dismiss leaves it.
    sheet.origin.y += sheet.size.height;
    containerView_->setFrame(sheet);

    titleLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(0, 0, width, kTitleHeight));
    titleLabel_->setNormalBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setTextVerticalAlignment(1);
    titleLabel_->setFont(StyleGuide_iPhone::boldTitleFontStyle()->fontWithSize(14));
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setText(NSBundle::mainBundle()->localizedStringForKey("TheShippingService", std::string()));
    containerView_->addSubview(titleLabel_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTitleHeight, width, sheetHeight - kRoomBelowTable), UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(sharedAs<GoodsDeliveryTipView_iPhone>()));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(sharedAs<GoodsDeliveryTipView_iPhone>()));
    containerView_->addSubview(tableView_);

    closeButton_ = Addition::buttonWithTitle(NSBundle::mainBundle()->localizedStringForKey("Close", std::string()),
                                             StyleGuide_iPhone::normalFontStyle(), weakSelf, close);
    // In the same example the table runs from 36 to 292.8 within the sheet, and the button from
    // 298.8 to 334.8.
    closeButton_->setFrame(CGRectMake(kCloseSide, CGRectGetMaxY(tableView_->frame()) + kCloseGap, width - 2 * kCloseSide,
                                      kCloseHeight));
    closeButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    closeButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    containerView_->addSubview(closeButton_);
}

// Needs the table made by initWithFrame. The reload makes the table ask again for the row count,
// heights and cells, which all read the new copy.
void GoodsDeliveryTipView_iPhone::setDataSource(const Value& dataSource) {
    dataSource_ = dataSource.copy();
    tableView_->reloadData();
}

// The one place that turns a value that is no array into an empty one, so show, the row count and
// the cells agree on what counts as no ways.
Value GoodsDeliveryTipView_iPhone::ways() const { return dataSource_.isArray() ? dataSource_ : Value(); }

void GoodsDeliveryTipView_iPhone::show() {
    // Leaves before the panel is registered in ShownPanels or its alpha is touched.
    if (ways().count() == 0) return;
    // Cleared so that a panel dismissed earlier can slide in again.
    dismissing_ = false;
    setAlpha(0);
    ShownPanels::add(sharedAs<GoodsDeliveryTipView_iPhone>());
    std::weak_ptr<GoodsDeliveryTipView_iPhone> weakSelf = sharedAs<GoodsDeliveryTipView_iPhone>();
    UIView::animateWithDuration(kFadeDuration, [weakSelf] {
        if (auto self = weakSelf.lock()) self->setAlpha(1);
    }, [weakSelf](bool) {
        auto self = weakSelf.lock();
        // A tap on the dimmed part can dismiss the panel during the 0.1 second fade. Without this
        // check the sheet would then be sent up again while the panel is closing.
        if (!self || self->dismissing_) return;
        UIView::animateWithDuration(kSlideDuration, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            CGRect sheet = self->containerView_->frame();
            // Sets the resting position outright instead of moving by an offset, so the result
            // does not depend on where the sheet was.
            sheet.origin.y = self->bounds().size.height - sheet.size.height;
            self->containerView_->setFrame(sheet);
        });
    });
}

void GoodsDeliveryTipView_iPhone::dismiss() {
    // Set before any animation starts, so a fade-in that completes later finds it and skips its
    // slide.
    dismissing_ = true;
    ShownPanels::remove(*this);
    std::weak_ptr<GoodsDeliveryTipView_iPhone> weakSelf = sharedAs<GoodsDeliveryTipView_iPhone>();
    UIView::animateWithDuration(kSlideDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        CGRect sheet = self->containerView_->frame();
        // Back below the bottom edge, ready for another show.
        sheet.origin.y = self->bounds().size.height;
        self->containerView_->setFrame(sheet);
    }, [weakSelf](bool) {
        UIView::animateWithDuration(kFadeDuration, [weakSelf] {
            if (auto self = weakSelf.lock()) self->setAlpha(0);
        }, [weakSelf](bool) {
            // Removal waits for the end of the fade; done earlier, it would cut the closing
            // animation short.
            if (auto self = weakSelf.lock()) self->removeFromSuperview();
        });
    });
}

void GoodsDeliveryTipView_iPhone::closeButtonAction(UIControl& /*sender*/) { dismiss(); }

NSInteger GoodsDeliveryTipView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(ways().count());
}

std::shared_ptr<UITableViewCell> GoodsDeliveryTipView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& indexPath) {
    // Nothing to reuse gives a null pointer, and so would a cell of another class; either way a
    // new cell is made.
    auto cell = std::dynamic_pointer_cast<GoodsDeliveryTipViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<GoodsDeliveryTipViewCell_iPhone>(&GoodsDeliveryTipViewCell_iPhone::initWithStyle,
                                                     UITableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    const Value list = ways();
    if (list.count() > 0) {
        // The position goes first because setDeliveryData uses it to find the entry. The cell gets
        // the whole list, not just its entry, since it needs the count to leave out the last
        // separator.
        cell->setIndexPath(indexPath);
        cell->setDeliveryData(list);
    }
    return cell;
}

std::optional<CGFloat> GoodsDeliveryTipView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                          const NSIndexPath& indexPath) {
    // Measures the entry from the list without needing its cell; an entry with an empty
    // description gets the fixed 72.
    return GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(
        ways().objectAtIndex(static_cast<NSUInteger>(indexPath.row())));
}
