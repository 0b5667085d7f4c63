/*
 * Shows picture cards with captions in a scroll view, loading covers only for cards that touch the
 * visible part. Setting a record picks the pictures and creates buttons and hairlines, but the
 * buttons get their real places at layout. Layout runs in a fixed order: texts first, since their
 * heights decide the picture heights, then frames, then pictures, since visibility is judged by
 * frames. Each scroll repeats just the picture step.
 */
#include "home/ScrollImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// The initialiser's call registers the class by name; the flag itself is never read.
[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<ScrollImageTextModuleView_iPhone>("ScrollImageTextModuleView_iPhone");

constexpr CGFloat kGap = 8;
constexpr CGFloat kTitleRoom = 20;
constexpr CGFloat kDescRoom = 15;
constexpr CGFloat kLabelCap = 20;
// 3.2 cards to a screen width, so that the next card shows it can be scrolled to.
constexpr double kCardsPerScreen = 3.2;
constexpr double kDefaultRatio = 0.8333333333333334;

CGFloat cardWidth() {
    return ImageTextModuleView_iPhone::roundedUp((ImageTextModuleView_iPhone::screenWidth() - 32) / kCardsPerScreen);
}

// Captions are measured a little inside their card, so that a caption never runs to the card's edges.
CGFloat captionWidth() {
    // Taking off 48 instead of 32 makes captions 16 / 3.2 = 5 points narrower than the card,
    // before rounding.
    return ImageTextModuleView_iPhone::roundedUp((ImageTextModuleView_iPhone::screenWidth() - 48) / kCardsPerScreen);
}

}  // namespace

ScrollImageTextModuleView_iPhone::~ScrollImageTextModuleView_iPhone() {
    // Detaches the delegate, as others may still hold the shared scroll view. The test covers a
    // view that was never initialised.
    if (scrollView_) scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>());
}

void ScrollImageTextModuleView_iPhone::initWithFrame(CGRect frame) {
    ImageTextModuleView_iPhone::initWithFrame(frame);
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    // The scroll view is not added as a subview here; setModuleInfo does that.
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>(sharedAs<ScrollImageTextModuleView_iPhone>()));
}

void ScrollImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    // Must come before the loop, which reads the label heights this call settles.
    loadModuleTextData();
    const CGFloat card = cardWidth();
    const CGFloat height = bounds().size.height;
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        // Both label lists are indexed by button, so they must hold at least as many entries as
        // there are buttons.
        const CGFloat labels = titleLabelList()[i]->frame().size.height + descLabelList()[i]->frame().size.height;
        // The picture takes what its own captions leave: with a height of 180 and labels of 20 and
        // 15, it gets 180 - 8 - 35 = 137. A card with shorter captions therefore has a taller
        // picture.
        buttons[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i) * (card + kGap), 0, card, height - kGap - labels));
        placeLabelsBelowButton(i);
    }
    // Needs the frames set above; with older frames the wrong cards would count as visible.
    loadModuleImageData();
    scrollView_->setContentSize(CGSizeMake((card + kGap) * static_cast<CGFloat>(count) + kGap, 0));
}

void ScrollImageTextModuleView_iPhone::scrollViewDidScroll(UIScrollView& /*scrollView*/) { loadModuleImageData(); }

void ScrollImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    const NSUInteger count = PictureGrid::pickAll(*this, scrollView_.get());
    // Added only while it has no superview, so later records reuse the same scroll view in place.
    // This comes before the empty check, so even a strip without pictures has it.
    if (!scrollView_->superview()) addSubview(scrollView_);
    if (count == 0) return;
    const CGFloat card = cardWidth();
    const CGFloat height = bounds().size.height;
    // Every button starts with the same frame at the left edge; layoutSubviews spreads them out.
    PictureGrid::addButtons(*this, *scrollView_, CGRectMake(0, 0, card, height), UIViewContentMode::Center,
                            UIViewContentMode::ScaleAspectFill);
    const CGSize down = CGSizeMake(0.5, height);
    // Starting at 1 gives one line fewer than there are cards. Each stands 4 points into the
    // 8-point gap before card j.
    for (NSUInteger j = 1; j < count; ++j) {
        scrollView_->addSubview(hairlineView(CGRectMake((card + kGap) * static_cast<CGFloat>(j) + 4, 0, down.width, down.height),
                                             down, UIViewContentMode::Left));
    }
}

void ScrollImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const double labelWidth = captionWidth();
    // The second limit covers a call made when there are fewer labels than pictures. The
    // description list is taken to match the title list.
    for (NSUInteger i = 0; i < pictureCount() && i < titleLabelList().size(); ++i) {
        loadLabel(*titleLabelList()[i], textOf(pictureAtIndex(i), "title"), labelWidth, kLabelCap, kTitleRoom);
        loadLabel(*descLabelList()[i], textOf(pictureAtIndex(i), "desc"), labelWidth, kLabelCap, kDescRoom);
    }
}

void ScrollImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    // Only the cards in view hold their pictures; the others go back to the placeholder.
    const CGRect visible = scrollView_->bounds();
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < pictureCount() && i < buttons.size(); ++i) {
        // The window moves with the content offset. A card that is only partly inside it counts as
        // in view.
        const bool inView = CGRectIntersectsRect(buttons[i]->frame(), visible);
        loadPictureAtIndex(i, inView ? textOf(pictureAtIndex(i), "cover") : std::string());
    }
}

NSUInteger ScrollImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::oneRowCount(moduleInfo);
}

double ScrollImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    // The caption band covers every picture, because all cards share one row height. A null list
    // gives an empty range.
    const Value pictures = pictureListForData(moduleInfo);
    const PictureGrid::Band captions = PictureGrid::band(pictures, 0, pictures ? pictures.count() : 0, "title", "desc");
    const double ratio = imageRatioForModuleInfo(moduleInfo, rowIndex);
    // The ratio is height to width and is applied before rounding: at 375 the default gives 0.8333
    // * 343 / 3.2 = 89.32. A ratio of 0 would leave no picture height, so the default replaces it.
    // The added gap is the one layoutSubviews takes off again.
    return roundedUp((ratio == 0 ? kDefaultRatio : ratio) * (screenWidth() - 32) / kCardsPerScreen) +
           captions.captionsHeight() + kGap;
}

// One ratio serves the whole strip, so the row index plays no part.
double ScrollImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger /*rowIndex*/) {
    return PictureGrid::moduleRatio(moduleInfo, kDefaultRatio);
}
