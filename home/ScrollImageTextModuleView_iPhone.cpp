#include "home/ScrollImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

namespace {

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
    return ImageTextModuleView_iPhone::roundedUp((ImageTextModuleView_iPhone::screenWidth() - 48) / kCardsPerScreen);
}

}  // namespace

ScrollImageTextModuleView_iPhone::~ScrollImageTextModuleView_iPhone() {
    if (scrollView_) scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>());
}

void ScrollImageTextModuleView_iPhone::initWithFrame(CGRect frame) {
    ImageTextModuleView_iPhone::initWithFrame(frame);
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>(sharedAs<ScrollImageTextModuleView_iPhone>()));
}

void ScrollImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    loadModuleTextData();
    const CGFloat card = cardWidth();
    const CGFloat height = bounds().size.height;
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        const CGFloat labels = titleLabelList()[i]->frame().size.height + descLabelList()[i]->frame().size.height;
        buttons[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i) * (card + kGap), 0, card, height - kGap - labels));
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
    scrollView_->setContentSize(CGSizeMake((card + kGap) * static_cast<CGFloat>(count) + kGap, 0));
}

void ScrollImageTextModuleView_iPhone::scrollViewDidScroll(UIScrollView& /*scrollView*/) { loadModuleImageData(); }

void ScrollImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    setItemCount(0);
    const Value pictures = pictureListForData(moduleInfo);
    if (pictures && pictures.count() > 0) {
        setItemCount(static_cast<NSInteger>(pictures.count()));
        Value(dataSource()).addObjectsFromArray(pictures);
    }
    clearRow(scrollView_.get());
    if (!scrollView_->superview()) addSubview(scrollView_);
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    const CGFloat card = cardWidth();
    const CGFloat height = bounds().size.height;
    for (NSUInteger i = 0; i < count; ++i) {
        addPictureViews(i, CGRectMake(0, 0, card, height), *scrollView_);
        imageButtonList()[i]->setBeforeContentMode(UIViewContentMode::Center);
        imageButtonList()[i]->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    }
    const CGSize down = CGSizeMake(0.5, height);
    for (NSUInteger j = 1; j < count; ++j) {
        scrollView_->addSubview(hairlineView(CGRectMake((card + kGap) * static_cast<CGFloat>(j) + 4, 0, down.width, down.height),
                                             down, UIViewContentMode::Left));
    }
}

void ScrollImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const double labelWidth = captionWidth();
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
        const bool inView = CGRectIntersectsRect(buttons[i]->frame(), visible);
        loadPictureAtIndex(i, inView ? textOf(pictureAtIndex(i), "cover") : std::string());
    }
}

NSUInteger ScrollImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    const Value pictures = pictureListForData(moduleInfo);
    return pictures && pictures.count() > 0 ? 1 : 0;
}

double ScrollImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    bool hasTitle = false;
    bool hasDesc = false;
    const Value pictures = pictureListForData(moduleInfo);
    for (NSUInteger i = 0; pictures && i < pictures.count() && !(hasTitle && hasDesc); ++i) {
        hasTitle = hasTitle || !textOf(pictures[i], "title").empty();
        hasDesc = hasDesc || !textOf(pictures[i], "desc").empty();
    }
    const double ratio = imageRatioForModuleInfo(moduleInfo, rowIndex);
    return roundedUp((ratio == 0 ? kDefaultRatio : ratio) * (screenWidth() - 32) / kCardsPerScreen) +
           (hasTitle ? kTitleRoom : 0) + (hasDesc ? kDescRoom : 0) + kGap;
}

double ScrollImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger /*rowIndex*/) {
    const Value pictures = pictureListForData(moduleInfo);
    for (NSUInteger i = 0; pictures && i < pictures.count(); ++i) {
        if (const auto ratio = pictureRatio(pictures[i])) return *ratio;
    }
    return kDefaultRatio;
}
