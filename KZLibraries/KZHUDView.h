#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KZLibraries/KZMaskView.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/uikit/UILabel.h"

// What the wait box and the tip have in common over the mask view: a text in a black box that pops in
// and fades out on the clock, follows the keyboard and the orientation, and is rebuilt for every
// showing. The two HUDs keep their own label layout, extra views and animations' feel; subclasses
// replace the views through the getters. Main thread only.
class KZHUDView : public KZMaskView {
public:
    ~KZHUDView() override = default;

    // Made on first use, released when a dismissal completes. The label lives in the content view.
    virtual std::shared_ptr<UIView> contentView();
    virtual std::shared_ptr<UILabel> tipsLabel() = 0;

    void onPositionChanged(CGPoint point, double rotateAngle) override;

    const std::string& tips() const { return tips_; }
    void setTips(std::string tips) { tips_ = std::move(tips); }
    void setTipsLabel(std::shared_ptr<UILabel> label) { tipsLabel_ = std::move(label); }
    void setContentView(std::shared_ptr<UIView> view) { contentView_ = std::move(view); }

protected:
    // How an animation moves the box's transform on from the one it has when the animation starts.
    using TransformStep = std::function<CGAffineTransform(const CGAffineTransform&)>;

    // The white, centred, tail-truncated text both boxes use, already in the content view.
    std::shared_ptr<UILabel> makeTipsLabel(CGRect frame, int numberOfLines);

    // Every show starts a new showing, so that the completions made for an earlier one stand down.
    void beginShowing() { ++showing_; }
    // Wraps `then` into an animation completion that runs only while this HUD is alive and has not
    // been shown again since the wrap was made.
    template <class Self>
    std::function<void(bool)> ifStillShowing(std::function<void(const std::shared_ptr<Self>&)> then);

    // The box's appearance: over 0.15 s it settles to `settle` of its transform and full opacity.
    static void popIn(const std::shared_ptr<UIView>& content, UIViewAnimationOptions options, const TransformStep& settle,
                      std::function<void(bool)> completion);
    // The dismissal both HUDs share: the box goes to `shrink` of its transform and transparent over
    // 0.2 s; unless a show overtook it, the views are then released and the overlay comes down.
    void fadeOut(UIViewAnimationOptions options, const TransformStep& shrink);
    // Removes and releases the views made on first use; a HUD with views of its own drops them too.
    virtual void releaseContentViews();

    template <class View>
    static void removeAndRelease(std::shared_ptr<View>& view) {
        if (view) view->removeFromSuperview();
        view.reset();
    }

    uint64_t showing_ = 0;
    std::string tips_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> tipsLabel_;

private:
    // Both ways of the box: from the transform it has when the animation starts to `step` of it, and
    // to `alpha`.
    static void animateContent(const std::shared_ptr<UIView>& content, double duration, UIViewAnimationOptions options,
                               const TransformStep& step, double alpha, std::function<void(bool)> completion);
};

template <class Self>
std::function<void(bool)> KZHUDView::ifStillShowing(std::function<void(const std::shared_ptr<Self>&)> then) {
    // Weak: a HUD that is gone has nothing left to finish.
    std::weak_ptr<Self> weakSelf = sharedAs<Self>();
    return [weakSelf, showing = showing_, then = std::move(then)](bool) {
        auto self = weakSelf.lock();
        if (!self || static_cast<const KZHUDView&>(*self).showing_ != showing) return;
        then(self);
    };
}
