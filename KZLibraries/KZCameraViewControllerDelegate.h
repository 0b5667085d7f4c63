#pragma once

#include <optional>

class KZCameraViewController;

// Hears the camera screen. The two frame methods run on the camera's serial queue: read
// videoFrameImage inside cameraViewControllerDidUpdateFrame and hop to the main queue for anything
// visible.
class KZCameraViewControllerDelegate {
public:
    virtual ~KZCameraViewControllerDelegate() = default;
    // Asked for every video frame; only YES lets it through (no answer drops it).
    virtual std::optional<bool> cameraViewControllerShouldCaptureFrameOutput(KZCameraViewController& /*controller*/) {
        return std::nullopt;
    }
    // A new frame is in videoFrameImage.
    virtual void cameraViewControllerDidUpdateFrame(KZCameraViewController& /*controller*/) {}
    // cancel was called (before the session has stopped).
    virtual void cameraViewControllerDidCancel(KZCameraViewController& /*controller*/) {}
};
