#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device/CMSampleBuffer.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;

extern const std::string AVMediaTypeVideo;   // "vide"
extern const std::string AVMediaTypeAudio;   // "soun"

// Posted on the main queue when a camera comes or goes; the object is the AVCaptureDevice (find it
// among devices() by address when it came).
extern const std::string AVCaptureDeviceWasConnectedNotification;      // "AVCaptureDeviceWasConnectedNotification"
extern const std::string AVCaptureDeviceWasDisconnectedNotification;   // "AVCaptureDeviceWasDisconnectedNotification"

enum AVCaptureDevicePosition : NSInteger {
    AVCaptureDevicePositionUnspecified = 0,
    AVCaptureDevicePositionBack = 1,
    AVCaptureDevicePositionFront = 2,
};

enum AVCaptureFocusMode : NSInteger {
    AVCaptureFocusModeLocked = 0,
    AVCaptureFocusModeAutoFocus = 1,              // focus once, then lock
    AVCaptureFocusModeContinuousAutoFocus = 2,
};

enum AVAuthorizationStatus : NSInteger {
    AVAuthorizationStatusNotDetermined = 0,
    AVAuthorizationStatusRestricted = 1,
    AVAuthorizationStatusDenied = 2,
    AVAuthorizationStatusAuthorized = 3,
};

// A camera of the phone.
//
// A Linux machine has none, so each camera's picture comes from pictures given to it (image files
// or images, each turned into an opaque BGRA frame of its pixel size): a running session shows them
// in order, one per frame, and then keeps showing the last, as a camera keeps looking at the last
// scene. A camera without pictures shows nothing: no frames come. By default the phone has a back
// camera, whose pictures a deployment may list as image files in the setting "camera_frames", and a
// front camera; tests set other cameras, pictures, permission and what the user answers.
//
// Focus settings change only between lockForConfiguration() and unlockForConfiguration(); a change
// without the lock is ignored (the phone raises). Safe from any thread.
class AVCaptureDevice : public std::enable_shared_from_this<AVCaptureDevice> {
public:
    struct Frame {
        std::shared_ptr<UIImage> image;
        CMSampleBuffer sampleBuffer;
    };

    // Every camera's media type is video.
    static std::vector<std::shared_ptr<AVCaptureDevice>> devices();
    static std::vector<std::shared_ptr<AVCaptureDevice>> devicesWithMediaType(const std::string& mediaType);
    // The back camera when there is one, else the first camera; nullptr for another media type.
    static std::shared_ptr<AVCaptureDevice> defaultDeviceWithMediaType(const std::string& mediaType);

    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    // Asks the user when nobody has yet (the answer becomes the status) and tells the handler whether
    // access is granted. As on the phone, the handler runs on some queue of the system's (a global
    // queue here), never on the caller's: hop to the main queue for anything visible.
    static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);

    explicit AVCaptureDevice(AVCaptureDevicePosition position);
    AVCaptureDevice(const AVCaptureDevice&) = delete;
    AVCaptureDevice& operator=(const AVCaptureDevice&) = delete;

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& localizedName() const { return localizedName_; }
    AVCaptureDevicePosition position() const { return position_; }
    bool hasMediaType(const std::string& mediaType) const;
    bool isConnected() const { return connected_; }

    bool isFocusModeSupported(AVCaptureFocusMode mode) const;
    AVCaptureFocusMode focusMode() const;
    void setFocusMode(AVCaptureFocusMode mode);   // an unsupported mode is ignored
    bool isFocusPointOfInterestSupported() const;
    CGPoint focusPointOfInterest() const;         // (0, 0) top left to (1, 1) bottom right, landscape
    void setFocusPointOfInterest(CGPoint point);

    // NO while the camera cannot be locked (another app holds it, see setLockable).
    bool lockForConfiguration();
    void unlockForConfiguration();

    // The camera's picture, as sessions read it. nextFrame() moves on to the next picture (staying on
    // the last); currentFrame() is the one last moved to, or the first before any. Nothing while the
    // camera is disconnected or has no pictures.
    std::optional<Frame> nextFrame();
    std::optional<Frame> currentFrame() const;
    // The pixel size of the frames: the first picture's, or the 1920 × 1080 of the high preset.
    CGSize frameSize() const;

    // The stand-in camera (tests, the runner).
    void setFrames(const std::vector<std::shared_ptr<UIImage>>& images);
    // Every file must read as an image; otherwise nothing changes and the answer is NO.
    bool setFrameFiles(const std::vector<std::string>& paths);
    // By default the back camera focuses once or continuously at a point, the front one not at all.
    void setSupportedFocusModes(std::set<AVCaptureFocusMode> modes, bool pointOfInterestSupported);
    void setLockable(bool lockable);

    // The cameras the phone has; a connection or disconnection tells the app.
    static void setDevices(std::vector<std::shared_ptr<AVCaptureDevice>> devices);
    static void connectDevice(const std::shared_ptr<AVCaptureDevice>& device);
    static void disconnectDevice(const std::shared_ptr<AVCaptureDevice>& device);
    static void setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status);
    // What the user answers when asked; granting by default.
    static void setAccessRequestAnswer(bool grant);
    // The default back and front cameras, not determined, granting.
    static void reset();

private:
    const AVCaptureDevicePosition position_;
    const std::string uniqueID_;
    const std::string localizedName_;
    std::atomic<bool> connected_ = true;

    mutable std::mutex mutex_;
    std::set<AVCaptureFocusMode> focusModes_;
    bool pointOfInterestSupported_ = false;
    AVCaptureFocusMode focusMode_ = AVCaptureFocusModeLocked;
    CGPoint focusPointOfInterest_{0.5, 0.5};
    bool lockable_ = true;
    bool locked_ = false;
    std::vector<Frame> frames_;
    size_t cursor_ = 0;
    bool started_ = false;   // nextFrame() has been called since the pictures were set
};
