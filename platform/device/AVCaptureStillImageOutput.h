#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/device/AVCaptureOutput.h"
#include "platform/device/CMSampleBuffer.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

extern const std::string AVVideoCodecKey;    // "AVVideoCodecKey"
extern const std::string AVVideoCodecJPEG;   // "jpeg"

// Takes still pictures of what the session's camera shows: the frame it showed last (or its first,
// before any), as a JPEG file of the frame's size.
class AVCaptureStillImageOutput : public AVCaptureOutput {
public:
    using CompletionHandler = std::function<void(const std::optional<CMSampleBuffer>& imageDataSampleBuffer,
                                                 const std::optional<NSError>& error)>;

    AVCaptureStillImageOutput() = default;

    // Pictures are always JPEG, whatever the settings ask.
    Value outputSettings() const;
    void setOutputSettings(Value settings);

    // The handler runs once, on a global queue (as on the phone, not the caller's), with the picture or
    // with an error: AVErrorSessionNotRunning unless the connection is this output's and its session
    // runs, AVErrorNoDataCaptured when the camera shows nothing.
    void captureStillImageAsynchronouslyFromConnection(const std::shared_ptr<AVCaptureConnection>& connection,
                                                       CompletionHandler handler);
    // The JPEG file of a still picture; empty for anything else.
    static NSData jpegStillImageNSDataRepresentation(const CMSampleBuffer& jpegSampleBuffer);

private:
    mutable std::mutex settingsMutex_;
    Value outputSettings_ = Value::dictionary({{AVVideoCodecKey, Value(AVVideoCodecJPEG)}});
};
