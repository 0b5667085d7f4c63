#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "KZLibraries/KZCameraViewControllerDelegate.h"
#include "KZLibraries/KZViewController.h"
#include "platform/device/AVCaptureDeviceInput.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/device/AVCaptureStillImageOutput.h"
#include "platform/device/AVCaptureVideoDataOutput.h"
#include "platform/device/AVCaptureVideoDataOutputSampleBufferDelegate.h"
#include "platform/device/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"

class UIGestureRecognizer;

// The kit's camera screen: the live picture of the back camera over its whole view, every video frame
// handed as an image to the delegate while it asks for frames, still JPEG pictures on request, front
// and back camera swapping, tap to focus, and cameras coming and going. It draws no controls.
//
// Threads: frames arrive on the serial camera queue, where videoFrameImage is written and the delegate's
// frame methods run; the session starts and stops on global queues; everything else runs on the main
// thread. Made with make().
class KZCameraViewController : public KZViewController,
                               public AVCaptureVideoDataOutputSampleBufferDelegate,
                               public UIGestureRecognizerDelegate {
public:
    static constexpr int64_t kOutputTypeVideo = 0;
    static constexpr int64_t kOutputTypeStill = 1;

    using CaptureCompletion = std::function<void(std::shared_ptr<UIImage> image)>;

    // Stops a running session on a global queue that holds it until the stop is done.
    ~KZCameraViewController() override;
    // Listens to cameras being connected and disconnected, from any sender.
    void init() override;

    void didReceiveMemoryWarning() override { KZViewController::didReceiveMemoryWarning(); }
    void loadView() override;
    void viewDidLoad() override;

    void tapToAutoFocus(UIGestureRecognizer& recognizer);
    void tapToContinouslyAutoFocus(UIGestureRecognizer& recognizer);
    void deviceDidConnect(const NSNotification& notification);
    void deviceDidDisconnect(const NSNotification& notification);
    // The video data output's frame callback, on the camera queue.
    void didOutputSampleBuffer(AVCaptureOutput& output, const CMSampleBuffer& sampleBuffer,
                               AVCaptureConnection& connection) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // Always YES: a missing camera only leaves the session without an input.
    bool setupSession();
    std::shared_ptr<UIImage> imageFromSampleBuffer(const CMSampleBuffer& sampleBuffer);
    // A point of the preview view as a focus point (0 to 1 each way) of the camera's picture.
    CGPoint convertToPointOfInterestFromViewCoordinates(CGPoint viewCoordinates);
    std::shared_ptr<AVCaptureDevice> cameraWithPosition(int64_t position);
    void setOutputType(int64_t outputType);
    bool isCameraPositionAvailable(int64_t position) { return cameraWithPosition(position) != nullptr; }
    // 1 back, 2 front, 0 neither.
    int64_t currentCameraPosition() const;
    bool swapFrontAndBackCameras();
    // The completion runs exactly once, with nil at once unless the still output is on; otherwise on the
    // queue on which the platform reports the capture.
    void captureImage(CaptureCompletion completion);
    void cancel();

    std::shared_ptr<KZCameraViewControllerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<KZCameraViewControllerDelegate> delegate);
    const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<AVCaptureSession> session) { session_ = std::move(session); }
    const std::shared_ptr<AVCaptureDeviceInput>& videoInput() const { return videoInput_; }
    void setVideoInput(std::shared_ptr<AVCaptureDeviceInput> input) { videoInput_ = std::move(input); }
    int64_t outputType() const { return outputType_; }
    const std::shared_ptr<AVCaptureVideoDataOutput>& videoOutput() const { return videoOutput_; }
    void setVideoOutput(std::shared_ptr<AVCaptureVideoDataOutput> output) { videoOutput_ = std::move(output); }
    std::shared_ptr<UIImage> videoFrameImage() const;
    const std::shared_ptr<AVCaptureStillImageOutput>& stillImageOutput() const { return stillImageOutput_; }
    void setStillImageOutput(std::shared_ptr<AVCaptureStillImageOutput> output) { stillImageOutput_ = std::move(output); }
    const std::shared_ptr<AVCaptureDevice>& captureDevice() const { return captureDevice_; }
    void setCaptureDevice(std::shared_ptr<AVCaptureDevice> device) { captureDevice_ = std::move(device); }
    const std::shared_ptr<UIView>& videoPreviewView() const { return videoPreviewView_; }
    void setVideoPreviewView(std::shared_ptr<UIView> view) { videoPreviewView_ = std::move(view); }
    const std::shared_ptr<AVCaptureVideoPreviewLayer>& captureVideoPreviewLayer() const { return captureVideoPreviewLayer_; }
    void setCaptureVideoPreviewLayer(std::shared_ptr<AVCaptureVideoPreviewLayer> layer) {
        captureVideoPreviewLayer_ = std::move(layer);
    }

private:
    std::shared_ptr<AVCaptureVideoDataOutput> makeVideoOutput();

    // The delegate and the latest frame are read on the camera queue while the main thread may set
    // them; the mutex keeps those two reads whole.
    mutable std::mutex frameMutex_;
    std::weak_ptr<KZCameraViewControllerDelegate> delegate_;
    std::shared_ptr<UIImage> videoFrameImage_;
    std::atomic<int64_t> outputType_ = kOutputTypeVideo;

    std::shared_ptr<AVCaptureSession> session_;
    std::shared_ptr<AVCaptureDeviceInput> videoInput_;
    std::shared_ptr<AVCaptureDevice> captureDevice_;
    std::shared_ptr<AVCaptureVideoDataOutput> videoOutput_;
    std::shared_ptr<AVCaptureStillImageOutput> stillImageOutput_;
    std::shared_ptr<UIView> videoPreviewView_;
    std::shared_ptr<AVCaptureVideoPreviewLayer> captureVideoPreviewLayer_;
    std::vector<uint64_t> observations_;
};
