/*
 * Reads and changes a view's position and size through its frame, which is in the superview's
 * coordinates. The setters all go through changeFrame, so each costs one setFrame and the last
 * call wins. The file also empties a view, draws one into an image and finds a rectangle's middle.
 */
#include "KZLibraries/Additions/UIView+KZLibraries.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace KZLibraries {
namespace {

// The change works on a copy of the frame, which is set back once as a whole.
template <typename Change>
void changeFrame(UIView& view, Change&& change) {
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

}  // namespace

CGPoint origin(const UIView& view) { return view.frame().origin; }
void setOrigin(UIView& view, CGPoint origin) { changeFrame(view, [&](CGRect& f) { f.origin = origin; }); }
CGSize size(const UIView& view) { return view.frame().size; }
void setSize(UIView& view, CGSize size) { changeFrame(view, [&](CGRect& f) { f.size = size; }); }
CGFloat width(const UIView& view) { return view.frame().size.width; }
void setWidth(UIView& view, CGFloat width) { changeFrame(view, [&](CGRect& f) { f.size.width = width; }); }
CGFloat height(const UIView& view) { return view.frame().size.height; }
void setHeight(UIView& view, CGFloat height) { changeFrame(view, [&](CGRect& f) { f.size.height = height; }); }
CGFloat top(const UIView& view) { return CGRectGetMinY(view.frame()); }
void setTop(UIView& view, CGFloat top) { changeFrame(view, [&](CGRect& f) { f.origin.y = top; }); }
CGFloat left(const UIView& view) { return CGRectGetMinX(view.frame()); }
void setLeft(UIView& view, CGFloat left) { changeFrame(view, [&](CGRect& f) { f.origin.x = left; }); }
CGFloat bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
void setBottom(UIView& view, CGFloat bottom) {
    // With a height of 40, a bottom of 300 gives y 260. Set the height first, since a later
    // setHeight moves the bottom edge.
    changeFrame(view, [&](CGRect& f) { f.origin.y = bottom - f.size.height; });
}
CGFloat right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
void setRight(UIView& view, CGFloat right) {
    // With a width of 100, a right edge of 320 gives x 220; set the width first.
    changeFrame(view, [&](CGRect& f) { f.origin.x = right - f.size.width; });
}

void removeAllSubviews(UIView& view) {
    // A copy: every removal changes the view's list.
    auto subviews = view.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
}

std::shared_ptr<UIImage> captureImage(UIView& view) {
    const auto& screen = UIScreen::mainScreen();
    CGSize mode = screen->currentModeSize();
    // The mode is compared in pixels and in portrait order; other modes use the screen's own
    // scale.
    bool nonRetina = (mode.width == 320 && mode.height == 480) || (mode.width == 768 && mode.height == 1024);
    return UIGraphicsImageRenderer(view.bounds().size, false, nonRetina ? 1 : screen->scale())
        .imageWithActions([&view](CGContext& context) { view.renderInContext(context); });
}

}  // namespace KZLibraries

// A rectangle at (10, 20) of size 100 × 50 gives (60, 45).
CGPoint KZRectGetCenter(CGRect rect) { return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)); }
