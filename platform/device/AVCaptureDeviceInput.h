#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/device/AVCaptureDevice.h"
#include "platform/device/AVCaptureInputPort.h"
#include "platform/foundation/NSError.h"

// A camera as the input of a capture session.
class AVCaptureDeviceInput {
public:
    // nullptr, with the reason in *error when given, for a missing or disconnected camera
    // (AVErrorDeviceNotConnected) and while the user refuses the app the camera
    // (AVErrorApplicationIsNotAuthorizedToUseDevice).
    static std::shared_ptr<AVCaptureDeviceInput> deviceInputWithDevice(const std::shared_ptr<AVCaptureDevice>& device,
                                                                       std::optional<NSError>* error = nullptr);

    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : device_(std::move(device)) {}

    const std::shared_ptr<AVCaptureDevice>& device() const { return device_; }
    // One video port, its aperture the camera's frame size.
    std::vector<AVCaptureInputPort> ports() const;

private:
    std::shared_ptr<AVCaptureDevice> device_;
};
