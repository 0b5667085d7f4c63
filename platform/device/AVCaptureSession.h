#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device/AVCaptureDeviceInput.h"
#include "platform/device/AVCaptureOutput.h"

class AVCaptureVideoPreviewLayer;
class NSTimer;

extern const std::string AVCaptureSessionPresetHigh;     // "AVCaptureSessionPresetHigh"
extern const std::string AVCaptureSessionPresetMedium;   // "AVCaptureSessionPresetMedium"
extern const std::string AVCaptureSessionPresetLow;      // "AVCaptureSessionPresetLow"
extern const std::string AVCaptureSessionPresetPhoto;    // "AVCaptureSessionPresetPhoto"

// Joins a camera input to its outputs and previews, and while it runs shows them the camera's
// picture: one frame every frameInterval seconds of the main run loop's clock (a repeating timer in
// the common modes, so a manual clock's advance() drives it), or one whenever deliverNextFrame() is
// called. Between beginConfiguration() and the matching commitConfiguration() no frame is shown.
//
// A session takes one camera input and one output of each kind; addInput and addOutput ignore what
// canAddInput and canAddOutput refuse (the phone raises). Made with std::make_shared; every call may
// come from any thread (the app starts and stops its session on global queues). startRunning and
// stopRunning take effect before they return: after stopRunning no output hears another frame.
class AVCaptureSession : public std::enable_shared_from_this<AVCaptureSession> {
public:
    static constexpr double frameInterval = 1.0 / 30;

    AVCaptureSession() = default;
    ~AVCaptureSession();
    AVCaptureSession(const AVCaptureSession&) = delete;
    AVCaptureSession& operator=(const AVCaptureSession&) = delete;

    std::string sessionPreset() const;
    bool canSetSessionPreset(const std::string& preset) const;
    void setSessionPreset(const std::string& preset);

    bool canAddInput(const std::shared_ptr<AVCaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<AVCaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<AVCaptureDeviceInput>& input);
    std::vector<std::shared_ptr<AVCaptureDeviceInput>> inputs() const;

    bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<AVCaptureOutput>& output);
    void removeOutput(const std::shared_ptr<AVCaptureOutput>& output);
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs() const;

    void beginConfiguration();
    void commitConfiguration();

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // Moves the camera to its next picture and hands it to the outputs (each on its own queue) and
    // to the previews (on the main thread). NO when nothing was shown: not running, configuring, no
    // camera input or a camera without pictures.
    bool deliverNextFrame();

private:
    friend class AVCaptureVideoPreviewLayer;
    void addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);
    bool canAddInputLocked(const std::shared_ptr<AVCaptureDeviceInput>& input) const;
    bool canAddOutputLocked(const std::shared_ptr<AVCaptureOutput>& output) const;

    mutable std::mutex mutex_;
    std::string preset_ = AVCaptureSessionPresetHigh;
    std::vector<std::shared_ptr<AVCaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs_;
    std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previewLayers_;
    int configuring_ = 0;
    bool running_ = false;
    std::shared_ptr<NSTimer> frameTimer_;
};
