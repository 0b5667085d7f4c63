/*
 * Builds a header of fixed height with one line of centred text near its bottom, and swaps that
 * text as the refresh callbacks arrive. The label is made in initWithFrame, which therefore has to
 * run before the callbacks.
 */
#include "goods/PullDownGoodsDetails_iPhone.h"

#include "KZLibraries/KZRefreshViewClass.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Nothing reads the variable; its initialiser is there to register the class when the program
// loads.
[[maybe_unused]] const bool registered =
    KZRefreshViewClass::registerClass<PullDownGoodsDetails_iPhone>("PullDownGoodsDetails_iPhone");

constexpr CGFloat kStripHeight = 20;
// From the strip's top to the header's bottom edge, which lies on the top of the content.
constexpr CGFloat kStripToBottom = 32;

}  // namespace

void PullDownGoodsDetails_iPhone::initWithFrame(CGRect frame) {
    // The height is replaced before the base class sees the frame, so bounds() below already has
    // it. The strip's top is then at 405 − 32 = 373, and 12 points stay free under it.
    frame.size.height = contentHeight();
    KZView::initWithFrame(frame);

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGRect b = bounds();
    auto strip = make<UIView>(&UIView::initWithFrame,
                              CGRectMake((b.size.width - screenWidth) / 2, b.size.height - kStripToBottom,
                                         screenWidth, kStripHeight));
    strip->setBackgroundColor(UIColor::clearColor());
    // The flexible top margin holds the strip at its distance from the bottom, and the two side
    // margins keep it in the middle when the width changes.
    strip->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin |
                               UIViewAutoresizingFlexibleRightMargin);
    addSubview(strip);

    statusLabel_ = make<UILabel>(&UILabel::initWithFrame, strip->bounds());
    statusLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    statusLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    statusLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    statusLabel_->setTextAlignment(NSTextAlignment::Center);
    strip->addSubview(statusLabel_);
    showPullText();
}

void PullDownGoodsDetails_iPhone::willRefresh() { statusLabel_->setText(NSLocalizedString("FreeReturnsGoodsDetails")); }

void PullDownGoodsDetails_iPhone::showPullText() { statusLabel_->setText(NSLocalizedString("PullDownReturnsGoodsDetails")); }
