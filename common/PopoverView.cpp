/*
 * Shows a menu over the whole window, places its box under a given rectangle and reports how it
 * was closed. showWithRect() stores the rectangle and has layoutItems() query the data source and
 * set the box, which drawRect() then paints from displayRect_ and offsetX_. A touch reaches
 * chooseRow() through a row's button or through the tap recognizer's begin check, and dismiss()
 * when it hits no row. Two fields carry state into the end of the fade-out: ignoreDismissAction_
 * says that a row was chosen, and showings_ tells whether the popover has been shown again since.
 */
#include "common/PopoverView.h"

#include <algorithm>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/PopoverViewDataSource.h"
#include "common/PopoverViewDelegate.h"
#include "common/ShownPanels.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The initializer is there for its effect, the registration; the constant itself is not read,
// hence the attribute.
[[maybe_unused]] const bool registered = Class::registerClass<PopoverView>("PopoverView");

// The application delegate's window; before there is one (or without a delegate), the key window.
std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

}  // namespace

PopoverView::~PopoverView() = default;

void PopoverView::initWithFrame(CGRect /*frame*/) {
    const auto window = applicationWindow();
    KZView::initWithFrame(window ? window->bounds() : UIScreen::mainScreen()->bounds());
    setBackgroundColor(UIColor::clearColor());
    // drawRect() paints just the box, so what lies behind the rest of the view has to show
    // through.
    setOpaque(false);
    bgColor_ = UIColor::colorWithRed(0.1, 0.1, 0.1, 0.7);
    borderColor_ = UIColor::clearColor();
    separatorColor_ = UIColor::blackColor();

    // The block captures a bare pointer: the popover owns the recognizer, and a shared pointer in
    // the block would make the two keep each other alive.
    tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>(
        weak_from_this(), [this](UIGestureRecognizer& recognizer) { tapGestureAction(recognizer); });
    // Being the delegate brings a tap to gestureRecognizerShouldBegin() before the action runs,
    // which is where a tap on a row is told from one outside. shared_from_this() needs the popover
    // to be owned by a shared pointer already.
    tapGestureRecognizer_->setDelegate(std::static_pointer_cast<PopoverView>(shared_from_this()));
    addGestureRecognizer(tapGestureRecognizer_);

    // This frame is a placeholder; layoutItems() sets the real one at each showing.
    contentView_ = make<UIScrollView>(&UIScrollView::initWithFrame,
                                      CGRectMake(0, 0, contentSize_.width, contentSize_.height));
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->setScrollsToTop(false);
    contentView_->setShowsHorizontalScrollIndicator(false);
    contentView_->setShowsVerticalScrollIndicator(false);
    contentView_->layer()->setCornerRadius(kCornerRadius);
    contentView_->setClipsToBounds(true);
    addSubview(contentView_);
}

void PopoverView::drawRect(CGContext& context, CGRect /*rect*/) {
    // displayRect_ includes the arrow, so the rounded body starts this far below its top edge, and
    // at the edge itself when there is no arrow.
    const CGFloat a = showArrow_ ? kArrowHeight : 0;
    const CGFloat r = kCornerRadius;
    const CGFloat x0 = CGRectGetMinX(displayRect_);
    const CGFloat x1 = CGRectGetMaxX(displayRect_);
    const CGFloat y0 = CGRectGetMinY(displayRect_);
    const CGFloat y1 = CGRectGetMaxY(displayRect_);
    // offsetX_ is how far layoutItems() moved the box to the left; adding it back puts the tip
    // over the middle of the reference rectangle.
    const CGFloat arrowX = CGRectGetMidX(displayRect_) + offsetX_;

    context.beginPath();
    // The outline runs clockwise from the left edge just under the top left corner, so the arrow
    // is met on the way along the top edge, tip at y0 and base 10 points wide.
    context.moveToPoint(x0, y0 + a + r);
    context.addArcToPoint(x0, y0 + a, x0 + r, y0 + a, r);
    if (showArrow_) {
        context.addLineToPoint(arrowX - 5, y0 + a);
        context.addLineToPoint(arrowX, y0);
        context.addLineToPoint(arrowX + 5, y0 + a);
    }
    context.addLineToPoint(x1 - r, y0 + a);
    context.addArcToPoint(x1, y0 + a, x1, y0 + a + r, r);
    context.addLineToPoint(x1, y1 - r);
    context.addArcToPoint(x1, y1, x1 - r, y1, r);
    context.addLineToPoint(x0 + r, y1);
    context.addArcToPoint(x0, y1, x0, y1 - r, r);
    context.closePath();
    context.setStrokeColor(borderColor_);
    context.setLineWidth(borderWidth_);
    context.setFillColor(bgColor_);
    context.drawPath(CGPathDrawingMode::FillStroke);
}

void PopoverView::itemButtonAction(UIControl& sender) { chooseRow(sender.tag()); }

void PopoverView::tapGestureAction(UIGestureRecognizer& /*recognizer*/) { dismiss(); }

bool PopoverView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer != tapGestureRecognizer_.get()) return true;
    if (!CGRectContainsPoint(contentView_->frame(), recognizer.locationInView(sharedAs<UIView>()))) return true;
    // Rows are placed in the scroll view's own coordinates, so the point has to be taken in those
    // as well, not in the popover's.
    const CGPoint point = recognizer.locationInView(contentView_);
    for (const auto& view : contentView_->subviews()) {
        if (CGRectContainsPoint(view->frame(), point)) {
            chooseRow(view->tag());
            // The choice has been made here, in the check itself, and chooseRow() has begun the
            // dismissal; refusing the tap keeps tapGestureAction() from dismissing a second time.
            return false;
        }
    }
    // Inside the box but on no row (a menu without rows): closes like a tap outside.
    return true;
}

void PopoverView::layoutItems() {
    for (const auto& view : contentView_->subviews()) view->removeFromSuperview();

    auto& popover = *this;
    const auto source = dataSource();
    // A missing data source or a negative count gives no rows, so the loops below do not run and
    // do not touch a null source.
    const NSInteger rows = source ? std::max<NSInteger>(source->numberOfRowsInPopoverView(popover), 0) : 0;
    CGFloat totalHeight = 0;
    // Heights are asked for here and again when the rows are placed. The data source must give the
    // same answers both times, or the rows will not fit the box measured from these.
    for (NSInteger row = 0; row < rows; ++row) totalHeight += source->heightForRowAtIndex(popover, row);

    const CGFloat a = showArrow_ ? kArrowHeight : 0;
    direction_ = 1;
    CGRect box = CGRectMake(CGRectGetMidX(referenceRect_) - contentSize_.width / 2,
                            CGRectGetMaxY(referenceRect_) + kGapBelowButton, contentSize_.width, totalHeight + a);
    offsetX_ = 0;
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    if (CGRectGetMaxX(box) > screenWidth - kScreenMargin) {
        // With a screen 320 wide and a box 100 wide centred on x = 300, the right edge is 350
        // against a limit of 315: the box moves 35 to the left, to 215, and the arrow is drawn at
        // 265 + 35 = 300.
        offsetX_ = CGRectGetMaxX(box) - screenWidth + kScreenMargin;
        box.origin.x -= offsetX_;
    }
    // The minimum counts the arrow: an empty menu with an arrow comes to 10, is raised to 20 and
    // leaves 10 for the content.
    box.size.height = std::max(box.size.height, kMinimumHeight);
    displayRect_ = box;
    contentView_->setFrame(CGRectMake(box.origin.x, box.origin.y + a, box.size.width, box.size.height - a));

    CGFloat top = 0;
    for (NSInteger row = 0; row < rows; ++row) {
        const CGFloat height = source->heightForRowAtIndex(popover, row);
        if (const auto view = source->viewForRowAtIndex(popover, row)) {
            if (const auto button = std::dynamic_pointer_cast<UIButton>(view)) {
                button->addTarget(weak_from_this(), [this](UIControl& sender) { itemButtonAction(sender); },
                                  UIControlEventTouchUpInside);
            }
            view->setTag(row);
            CGRect frame = view->frame();
            // Only the origin is set; the view keeps the size its data source gave it. A row
            // without a view still takes up its height and gets a separator.
            frame.origin = CGPointMake(0, top);
            view->setFrame(frame);
            contentView_->addSubview(view);
        }
        top += height;
        auto separator = make<UIImageView>(
            &UIImageView::initWithImage,
            KZLibraries::imageWithSolidColor(separatorColor_, CGSizeMake(contentSize_.width, 0.5), 1));
        separator->setContentMode(UIViewContentMode::Top);
        // The separator adds nothing to the running height: rows of 40 and 40 put separators at 40
        // and 80, and the second row also starts at 40.
        separator->setFrame(CGRectMake(0, top, contentSize_.width, 0.5));
        separator->setTag(row);
        contentView_->addSubview(separator);
    }
    // A content width of 0 leaves nothing to scroll sideways.
    contentView_->setContentSize(CGSizeMake(0, totalHeight));
    setNeedsDisplay();
}

void PopoverView::showWithRect(CGRect rect) {
    referenceRect_ = rect;
    // Makes the end of a fade-out still under way see another number and leave the popover in the
    // window.
    ++showings_;
    // A choice made in the last showing may still be marked if its fade was cut short; left set,
    // it would make chooseRow() ignore the rows of this one.
    ignoreDismissAction_ = false;
    layoutItems();
    setAlpha(0);
    if (const auto window = applicationWindow()) {
        // The window's bounds are taken again, as they may differ from those at the time of
        // creation.
        setFrame(window->bounds());
        window->addSubview(sharedAs<UIView>());
        ShownPanels::add(sharedAs<PopoverView>());
    }
    UIView::animateWithDuration(kFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState, [this] { setAlpha(1); },
                                nullptr);
}

void PopoverView::dismiss() {
    // The window keeps a shown popover until the fade has ended; the animation on its own layer must
    // not keep it as well, or an animation that never ends would keep it for good.
    ShownPanels::remove(*this);
    const std::weak_ptr<PopoverView> weakSelf = sharedAs<PopoverView>();
    const uint64_t showing = showings_;
    UIView::animateWithDuration(kFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState, [this] { setAlpha(0); },
                                [weakSelf, showing](bool) {
                                    // The strong reference keeps the popover alive to the end of
                                    // this block, even when leaving the window drops the last
                                    // other owner.
                                    const auto self = weakSelf.lock();
                                    // Gone, or shown again while fading out: the new showing keeps it.
                                    if (!self || self->showings_ != showing) return;
                                    const bool chosen = self->ignoreDismissAction_;
                                    self->ignoreDismissAction_ = false;
                                    if (!chosen) {
                                        if (const auto delegate = self->delegate()) delegate->popoverViewDidDismiss(*self);
                                    }
                                    self->removeFromSuperview();
                                });
}

void PopoverView::chooseRow(NSInteger row) {
    // A touch on a button row reaches both the row's button and the popover's tap check; whichever
    // comes first chooses, and the other finds the choice made.
    if (ignoreDismissAction_) return;
    // Set before the delegate is called, so that a second touch arriving meanwhile is ignored. It
    // stays set through the fade, where it keeps popoverViewDidDismiss from being sent, and is
    // cleared at the fade's end or by the next showing.
    ignoreDismissAction_ = true;
    if (const auto delegate = this->delegate()) delegate->didSelectRowAtIndex(*this, row);
    dismiss();
}
