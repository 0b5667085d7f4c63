#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZView.h"

class UIImage;
class UIImageView;
class UILabel;

// The application's refresh header for lists. While the list is pulled a mascot walks in from the
// left and grows with the pull over a strip that slides along the bottom; while the list reloads the
// mascot runs in place, and when the reload is done it runs off to the right.
//
// A list names it as its refresh class (kClassName), under which it is registered with the kit. The
// header is far taller than the pull that arms it, so that a long pull never shows an empty gap above
// it. Made with make(); main thread only.
class PullDownRefreshView_iPhone : public KZView, public KZRefreshViewDelegate {
public:
    static CGFloat dragDistance() { return 70; }
    static CGFloat contentHeight() { return 405; }
    // The name lists give as their refresh class.
    static constexpr const char* kClassName = "PullDownRefreshView_iPhone";

    // Whatever height the frame has, the header is contentHeight() high.
    void initWithFrame(CGRect frame) override;

    // Idle or pulling: the mascot follows the pull.
    void canRefresh() override;
    // Armed: the mascot stays where the full pull put it.
    void willRefresh() override;
    // Reloading: the mascot runs in place.
    void inRefresh() override;
    // Reloaded: the mascot runs off, the strip stops a little later.
    void endRefresh() override;
    // Released too early: the strip stops a little later.
    void cancelRefresh() override;

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UIView>& labelBox() const { return labelBox_; }
    const std::shared_ptr<UIView>& scrollBgView() const { return scrollBgView_; }
    const std::shared_ptr<UIImageView>& backdropView() const { return backdropView_; }
    const std::shared_ptr<UIImageView>& mascotView() const { return mascotView_; }
    // The mascot's frames, in walking order.
    const std::vector<std::shared_ptr<UIImage>>& mascotFrames() const { return mascotFrames_; }
    NSInteger currentFrameIndex() const { return currentFrameIndex_; }
    double changedFrameIndex() const { return changedFrameIndex_; }

private:
    void startSlidingIfNeeded();
    void stopSliding();
    void stepFrame();
    void setStatusText(const std::string& key);

    std::shared_ptr<UILabel> statusLabel_;
    std::shared_ptr<UIView> labelBox_;
    std::shared_ptr<UIView> scrollBgView_;
    std::shared_ptr<UIImageView> backdropView_;
    std::shared_ptr<UIImageView> mascotView_;
    std::vector<std::shared_ptr<UIImage>> mascotFrames_;
    NSInteger currentFrameIndex_ = 0;
    double changedFrameIndex_ = 0;
};
