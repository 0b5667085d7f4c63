#pragma once

#include <atomic>
#include <string>

#include "platform/device/AVCaptureDevice.h"
#include "platform/foundation/NSObjCRuntime.h"

enum AVCaptureVideoOrientation : NSInteger {
    AVCaptureVideoOrientationPortrait = 1,
    AVCaptureVideoOrientationPortraitUpsideDown = 2,
    AVCaptureVideoOrientationLandscapeRight = 3,
    AVCaptureVideoOrientationLandscapeLeft = 4,
};

// The link between a session's camera and one of its outputs or its preview. It exists while the
// session has a camera input (see AVCaptureOutput::connectionWithMediaType). Orientation and
// mirroring are kept for the app's reading; the frames themselves come as the pictures stand.
class AVCaptureConnection {
public:
    const std::string& mediaType() const { return AVMediaTypeVideo; }
    bool isVideoOrientationSupported() const { return true; }
    AVCaptureVideoOrientation videoOrientation() const { return orientation_; }
    void setVideoOrientation(AVCaptureVideoOrientation orientation) { orientation_ = orientation; }
    bool isVideoMirrored() const { return mirrored_; }
    void setVideoMirrored(bool mirrored) { mirrored_ = mirrored; }

private:
    std::atomic<AVCaptureVideoOrientation> orientation_ = AVCaptureVideoOrientationLandscapeRight;
    std::atomic<bool> mirrored_ = false;
};
