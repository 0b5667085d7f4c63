#pragma once

#include <cstdint>
#include <memory>

#include "KZLibraries/KZView.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"

class PopoverViewDataSource;
class PopoverViewDelegate;
class UIColor;
class UIControl;
class UIGestureRecognizer;
class UIScrollView;
class UITapGestureRecognizer;

// The small dark drop-down menu with an arrow that opens under a button: it covers the application's
// window, draws a rounded box whose arrow points at the button, lists the rows its data source gives
// and closes on any tap, reporting the chosen row or the dismissal to its delegate. The box always
// opens below the button; it is kept 5 points inside the screen's right edge, the arrow still
// pointing at the button. Made with make(); main thread only.
class PopoverView : public KZView, public UIGestureRecognizerDelegate {
public:
    static constexpr CGFloat kArrowHeight = 10;
    static constexpr CGFloat kCornerRadius = 3;
    static constexpr CGFloat kGapBelowButton = 5;
    static constexpr CGFloat kScreenMargin = 5;
    static constexpr CGFloat kMinimumHeight = 20;
    static constexpr double kFadeDuration = 0.3;

    ~PopoverView() override;
    // The frame is ignored: the popover takes the bounds of the application's window.
    void initWithFrame(CGRect frame) override;

    // The box, filled with bgColor and outlined with borderColor, arrow included.
    void drawRect(CGContext& context, CGRect rect) override;

    // A button row was touched: its tag is the row.
    void itemButtonAction(UIControl& sender);
    void tapGestureAction(UIGestureRecognizer& recognizer);
    // For the popover's tap: a tap outside the rows starts it (and so closes the popover); a tap on a
    // row or on the separator under it chooses that row instead. Any other recognizer may begin.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // Reads the rows again, lays them out under the button's rectangle (in window coordinates) and
    // fades the popover in on top of the application's window.
    void showWithRect(CGRect rect);
    // Fades out and leaves the window; the delegate hears popoverViewDidDismiss unless the dismissal
    // follows a chosen row. A link that opens a screen dismisses a shown popover so.
    void dismiss();

    std::shared_ptr<PopoverViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<PopoverViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<PopoverViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<PopoverViewDataSource>& dataSource) { dataSource_ = dataSource; }

    bool showArrow() const { return showArrow_; }
    void setShowArrow(bool showArrow) { showArrow_ = showArrow; }
    const std::shared_ptr<UIColor>& bgColor() const { return bgColor_; }
    void setBgColor(std::shared_ptr<UIColor> color) { bgColor_ = std::move(color); }
    const std::shared_ptr<UIColor>& borderColor() const { return borderColor_; }
    void setBorderColor(std::shared_ptr<UIColor> color) { borderColor_ = std::move(color); }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width) { borderWidth_ = width; }
    const std::shared_ptr<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::shared_ptr<UIColor> color) { separatorColor_ = std::move(color); }
    // The width is the menu's width.
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size) { contentSize_ = size; }
    // Always 1 (below the button) once shown.
    NSInteger direction() const { return direction_; }
    void setDirection(NSInteger direction) { direction_ = direction; }

    // The box as last laid out, arrow included, and how far its arrow sits right of its centre.
    CGRect displayRect() const { return displayRect_; }
    CGFloat offsetX() const { return offsetX_; }
    // The scroll view holding the rows and their separators.
    const std::shared_ptr<UIScrollView>& contentView() const { return contentView_; }

private:
    void layoutItems();
    // A row was chosen: reported once, then the popover closes without popoverViewDidDismiss.
    void chooseRow(NSInteger row);

    std::weak_ptr<PopoverViewDelegate> delegate_;
    std::weak_ptr<PopoverViewDataSource> dataSource_;
    bool showArrow_ = true;
    std::shared_ptr<UIColor> bgColor_;
    std::shared_ptr<UIColor> borderColor_;
    CGFloat borderWidth_ = 0.5;
    std::shared_ptr<UIColor> separatorColor_;
    CGSize contentSize_{100, 200};
    NSInteger direction_ = 1;

    CGRect referenceRect_{};
    CGRect displayRect_{};
    CGFloat offsetX_ = 0;
    std::shared_ptr<UIScrollView> contentView_;
    std::shared_ptr<UITapGestureRecognizer> tapGestureRecognizer_;
    bool ignoreDismissAction_ = false;
    uint64_t showings_ = 0;
};
