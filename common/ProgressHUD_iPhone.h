#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZProgressHUD.h"
#include "common/PointerLoadingView.h"

// The application's wait box: the pointer animation and one line of text in a white box with a thin
// border, over a clear mask that takes every touch, so the screen underneath takes none until the box
// is dismissed. The blocking is the mask's own: dismissing lifts it and nothing else. Keeps the kit's
// show, dismissal and placement; one process-wide instance of its own, apart from the kit's. Main
// thread only.
class ProgressHUD_iPhone : public KZProgressHUD {
public:
    ~ProgressHUD_iPhone() override;
    void initWithFrame(CGRect frame) override;

    // Made on first use, with the main screen's bounds and the clear mask that swallows touches.
    static std::shared_ptr<ProgressHUD_iPhone> sharedHUD();
    // Between tests: the shared box goes; the next sharedHUD() makes one anew.
    static void resetForTesting();
    // Sets the text on the shared box and shows it.
    static std::shared_ptr<ProgressHUD_iPhone> showWithTips(const std::string& tips);
    // The class operation `dismiss` (it would collide with the instance's).
    static void dismissSharedHUD();

    // Made once per showing, sized to the text it is made for.
    std::shared_ptr<UIView> contentView() override;
    std::shared_ptr<UILabel> tipsLabel() override;
    // A spinner that is never shown: the pointer animation stands where it would, left of the text.
    std::shared_ptr<UIActivityIndicatorView> activityIndicatorView() override;

    // Builds the box anew for the current text, then starts the pointers in it.
    void show() override;
    void dismiss() override;

    const std::shared_ptr<PointerLoadingView>& loadingView() const { return loadingView_; }

private:
    void placeLoadingView();

    std::shared_ptr<PointerLoadingView> loadingView_;
};
