#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZCameraViewController.h"
#include "KZLibraries/KZCameraViewControllerDelegate.h"
#include "common/ScanningScreen.h"
#include "platform/uikit/UIImagePickerControllerDelegate.h"

class KZRequestOperation;
class UIButton;
class UIControl;
class UIImageView;
class UILabel;
class UIView;

// The camera screen that reads a bar code or QR code, from the live picture or from a photo of the
// library, and hands its text to the screen that opened it (detectDelegate). After a code it reads
// nothing more until isDetecting is set back to NO (the delegate's continueToScan) or it reappears.
// A second mode, picture recognition, sends a photographed goods to the recognition service; no
// control of the screen switches to it (functionButtonAction does, by the button's tag).
//
// Threads: frames arrive on the camera queue, which decides whether to scan; zbar reads each picture
// on a global queue; the session starts and stops on global queues; results, tips and the delegate
// call come on the main queue. isDetecting is read and written from all of them. Made with make().
class QRDetectViewController_iPhone : public KZCameraViewController,
                                      public KZCameraViewControllerDelegate,
                                      public UIImagePickerControllerDelegate,
                                      public ScanningScreen {
public:
    static constexpr int64_t kFunctionScanning = 0;
    static constexpr int64_t kFunctionRecognition = 1;
    // The scan window is the screen's height less this, and ends this far above the function bar.
    static constexpr CGFloat kScanWindowShortening = 271;
    static constexpr CGFloat kScanWindowGap = 10;
    static constexpr CGFloat kFunctionBarHeight = 40;
    static constexpr CGFloat kFunctionBarGap = 24;
    static constexpr CGFloat kCaptureCentreFromBottom = 54;
    static constexpr CGFloat kCornerInset = 25;
    static constexpr double kMaskAlpha = 0.6;
    static constexpr double kSweepDuration = 1.5;
    static constexpr double kModeChangeDuration = 0.3;
    // A picked photo is read this long after the picker starts to go.
    static constexpr double kPhotoDelay = 0.3;
    static constexpr double kHelpFadeDuration = 0.3;
    static constexpr CGFloat kBarButtonWidening = 6;
    static inline const std::string kSweepAnimationKey = "scanLineSweep";
    static inline const std::string kCameraHelpKey = "camera_help_v1.0.0";

    ~QRDetectViewController_iPhone() override;
    // The shopping mode of the application delegate.
    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ScanningScreen.
    std::shared_ptr<QRDetectViewController_iPhoneDelegate> detectDelegate() const override { return detectDelegate_.lock(); }
    void setDetectDelegate(const std::weak_ptr<QRDetectViewController_iPhoneDelegate>& delegate) override {
        detectDelegate_ = delegate;
    }
    int64_t goodsSourceType() const override { return goodsSourceType_; }
    void setGoodsSourceType(int64_t type) override { goodsSourceType_ = type; }
    std::string storeCode() const override { return storeCode_; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    int64_t scanType() const override { return functionType_; }
    std::shared_ptr<UIImage> previousControllerImage() const override { return previousControllerImage_; }
    void setPreviousControllerImage(std::shared_ptr<UIImage> image) { previousControllerImage_ = std::move(image); }
    const std::shared_ptr<UIImage>& currentControllerImage() const { return currentControllerImage_; }
    bool isDetecting() const override;
    void setIsDetecting(bool detecting) override;

    // The camera's frames (camera queue).
    std::optional<bool> cameraViewControllerShouldCaptureFrameOutput(KZCameraViewController& controller) override;
    void cameraViewControllerDidUpdateFrame(KZCameraViewController& controller) override;

    // The photo picker.
    void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

    // Reads the picture (any thread): in scanning mode only; tips (main thread only) show the wait box
    // and say when no code was found.
    void processResult(const std::shared_ptr<UIImage>& picture, bool allowedTips);

    // The controls.
    void backButtonAction(UIControl* sender);
    void photoButtonAction(UIControl& sender);
    void historyButtonAction(UIControl& sender);
    void captureButtonAction(UIControl& sender);
    void flipButtonAction(UIControl& sender);
    void helpButtonAction(UIControl& sender);
    // The mode of the button's tag (0 scanning, 1 recognition).
    void functionButtonAction(UIControl& sender);
    void functionViewLeftSwipeAction();
    void functionViewRightSwipeAction();
    void resetFunctionsUI(bool animated);

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // The text of a symbol's data: its bytes when they are UTF-8, else their GB18030 reading as UTF-8,
    // else nothing (such a picture counts as one without a code).
    static std::optional<std::string> symbolText(const char* data, size_t length);

    // The parts, for whoever checks them.
    const std::shared_ptr<UIView>& scanWindow() const { return scanWindow_; }
    const std::shared_ptr<UIImageView>& scanLineView() const { return scanLineView_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& albumsButton() const { return albumsButton_; }
    const std::shared_ptr<UIButton>& captureButton() const { return captureButton_; }
    const std::shared_ptr<UIButton>& helpView() const { return helpView_; }
    const std::vector<std::shared_ptr<UIView>>& maskViews() const { return maskViews_; }
    bool isPhotoPending() const { return photoPending_; }
    const std::shared_ptr<KZRequestOperation>& recognitionOperation() const { return recognitionOperation_; }

    struct ScanContext;

private:
    void layoutScanArea();
    // Frames from the view's size (it grows to the whole screen under the clear bar).
    void placeScanArea();
    void placeTipLabel();
    void startSweep();
    void stopSweep();
    void loadBarButtons();
    void setFunctionType(int64_t type);
    // NO after showing why the camera cannot be used.
    bool checkCamera();
    void showRefusal(const std::string& key);
    void recognize(const std::shared_ptr<UIImage>& picture);
    void dropRecognition();
    // The session again after a picked photo was read.
    void restartAfterPhoto();
    void deliver(const std::string& text);
    void showHelp();
    // Fades the help out and forgets it; whether it was read is the caller's.
    void hideHelp();
    std::weak_ptr<QRDetectViewController_iPhone> weakSelf() const { return self_; }

    std::weak_ptr<QRDetectViewController_iPhone> self_;
    std::weak_ptr<QRDetectViewController_iPhoneDelegate> detectDelegate_;
    std::shared_ptr<UIImage> previousControllerImage_;
    std::shared_ptr<UIImage> currentControllerImage_;
    int64_t goodsSourceType_ = 0;
    std::string storeCode_;
    std::atomic<int64_t> functionType_ = kFunctionScanning;
    // Shared with the scans on their way: the flag, the count of leavings and the zbar scanner.
    std::shared_ptr<ScanContext> context_;
    bool photoPending_ = false;
    std::shared_ptr<KZRequestOperation> recognitionOperation_;

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> scanWindow_;
    std::shared_ptr<UIImageView> cornerView_;
    std::shared_ptr<UIImageView> scanLineView_;
    std::vector<std::shared_ptr<UIView>> maskViews_;
    std::shared_ptr<UIView> functionView_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UIButton> albumsButton_;
    std::shared_ptr<UIButton> captureButton_;
    std::shared_ptr<UIButton> helpView_;
    std::vector<uint64_t> observations_;
};
