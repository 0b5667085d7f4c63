/*
 * Keeps one shared waiting box: a bordered white panel with a turning animation on the left and a
 * line of text beside it. showWithTips() stores the text and calls show(), which drops the
 * previous panel and label so that they are built again to the new text's width. contentView() and
 * tipsLabel() build their view when first asked and then return the same one until it is released.
 * The loading view is made once in initWithFrame() and moves from panel to panel, so it must exist
 * before any call to show() or dismiss().
 */
#include "common/ProgressHUD_iPhone.h"

#include <cmath>
#include <utility>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Main thread only, like the box, so a plain slot does; tests empty it between them.
std::shared_ptr<ProgressHUD_iPhone>& sharedSlot() {
    // Returned by reference, so that sharedHUD() can fill the slot and resetForTesting() can empty
    // it.
    static std::shared_ptr<ProgressHUD_iPhone> shared;
    return shared;
}

constexpr double kBoxHeight = 40;

}  // namespace

ProgressHUD_iPhone::~ProgressHUD_iPhone() {
    // The loading view is null if initWithFrame() has not run.
    if (loadingView_) loadingView_->stop();
}

void ProgressHUD_iPhone::initWithFrame(CGRect frame) {
    KZProgressHUD::initWithFrame(frame);
    loadingView_ = make<PointerLoadingView>(&PointerLoadingView::initWithFrame, CGRectMake(0, 0, 20, 20));
}

std::shared_ptr<ProgressHUD_iPhone> ProgressHUD_iPhone::sharedHUD() {
    auto& shared = sharedSlot();
    if (!shared) {
        shared = make<ProgressHUD_iPhone>(&ProgressHUD_iPhone::initWithFrame, UIScreen::mainScreen()->bounds());
        shared->setMaskType(kMaskTypeClear);
    }
    return shared;
}

void ProgressHUD_iPhone::resetForTesting() {
    // The slot is emptied first while the local pointer keeps the box alive for the steps below;
    // the next sharedHUD() makes a new one.
    const auto hud = std::exchange(sharedSlot(), nullptr);
    if (!hud) return;
    // Left as a finished dismissal leaves it: while shown, it and the overlay it sits on hold each other.
    hud->loadingView_->stop();
    hud->releaseContentViews();
    // Naming the class bypasses the overridden dismiss(), so this goes straight to the mask's own
    // dismissal.
    hud->KZMaskView::dismiss();
}

std::shared_ptr<ProgressHUD_iPhone> ProgressHUD_iPhone::showWithTips(const std::string& tips) {
    auto hud = sharedHUD();
    // The text has to be in place before show(), because contentView() measures it when it builds
    // the panel.
    hud->setTips(tips);
    hud->show();
    return hud;
}

void ProgressHUD_iPhone::dismissSharedHUD() { sharedHUD()->dismiss(); }

std::shared_ptr<UIView> ProgressHUD_iPhone::contentView() {
    if (contentView_) return contentView_;

    NSTextAttributes attributes;
    attributes.font = StyleGuide_iPhone::normalFontStyle();
    NSParagraphStyle paragraph;
    paragraph.lineBreakMode = NSLineBreakMode::ByTruncatingMiddle;
    attributes.paragraphStyle = paragraph;
    const double maxWidth = UIScreen::mainScreen()->bounds().size.width - 80;
    const double textWidth = TextLayout(NSAttributedString(tips_, attributes), CGSizeMake(maxWidth, 0), 1).size().width;
    // The 50 added is 40 on the left for the animation and 10 on the right. A text of 100.3 gives
    // 101 + 50 = 151, and one of 69 gets the least width, 120, which is also what 70 + 50 comes
    // to. On a screen 320 wide the text is held to 240, so the panel stays within 290.
    const double width = textWidth < 70 ? 120 : std::ceil(static_cast<float>(textWidth)) + 50;

    contentView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kBoxHeight));
    contentView_->setBackgroundColor(UIColor::whiteColor());
    contentView_->layer()->setCornerRadius(4);
    contentView_->layer()->setBorderWidth(0.5);
    contentView_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    contentView_->setClipsToBounds(true);
    contentView_->setAlpha(0);
    addSubview(contentView_);
    return contentView_;
}

std::shared_ptr<UILabel> ProgressHUD_iPhone::tipsLabel() {
    if (tipsLabel_) return tipsLabel_;
    const auto box = contentView();
    // Takes the same 50 off again, so the label is as wide as the rounded-up text. The panel must
    // exist first, which the call to contentView() sees to.
    tipsLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(40, 0, box->bounds().size.width - 50, kBoxHeight));
    tipsLabel_->setBackgroundColor(UIColor::clearColor());
    tipsLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    tipsLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    tipsLabel_->setTextAlignment(NSTextAlignment::Center);
    tipsLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
    tipsLabel_->setNumberOfLines(1);
    tipsLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    box->addSubview(tipsLabel_);
    return tipsLabel_;
}

std::shared_ptr<UIActivityIndicatorView> ProgressHUD_iPhone::activityIndicatorView() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                                                UIActivityIndicatorViewStyle::Gray);
    }
    // The stock indicator is returned without being added to the panel here; the pointer animation
    // is put there in its place.
    placeLoadingView();
    return activityIndicatorView_;
}

void ProgressHUD_iPhone::placeLoadingView() {
    const auto box = contentView();
    // After show() has replaced the panel, the loading view still belongs to the old one or to
    // none, and this moves it over.
    if (loadingView_->superview() != box) box->addSubview(loadingView_);
    // The middle of the 40 points left free beside the label, and of the panel's height of 40; the
    // 20-point view then spans 10 to 30 both ways.
    loadingView_->setCenter(CGPointMake(20, 20));
}

void ProgressHUD_iPhone::show() {
    // Both are made again for the new text: a box sized for the last text would cut or pad this one.
    removeAndRelease(tipsLabel_);
    removeAndRelease(contentView_);
    // Comes after the release above, since the accessors would otherwise hand back the old views.
    KZProgressHUD::show();
    placeLoadingView();
    // Does nothing when the animation is already running, so showing a new text over a visible box
    // does not make the pointers jump back.
    loadingView_->start();
}

void ProgressHUD_iPhone::dismiss() {
    // Ends the timer before the base class takes the box away; the pointers are kept, and the next
    // show() starts them from the beginning of the cycle.
    loadingView_->stop();
    KZProgressHUD::dismiss();
}
