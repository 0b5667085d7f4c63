/*
 * Turns a connected camera that the user has not refused into a session input, and describes its
 * frames through a single video port that ports() builds afresh on each call.
 */
#include "platform/device/AVCaptureDeviceInput.h"

#include "platform/device/AVError.h"

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::deviceInputWithDevice(
    const std::shared_ptr<AVCaptureDevice>& device, std::optional<NSError>* error) {
    auto fail = [error](AVError code) -> std::shared_ptr<AVCaptureDeviceInput> {
        if (error) *error = NSError(AVFoundationErrorDomain, code);
        return nullptr;
    };
    if (!device || !device->isConnected()) return fail(AVErrorDeviceNotConnected);
    const AVAuthorizationStatus status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
    // A status of not determined passes, so an input can be made before the user has answered.
    if (status == AVAuthorizationStatusDenied || status == AVAuthorizationStatusRestricted)
        return fail(AVErrorApplicationIsNotAuthorizedToUseDevice);
    return std::make_shared<AVCaptureDeviceInput>(device);
}

std::vector<AVCaptureInputPort> AVCaptureDeviceInput::ports() const {
    const CGSize size = device_->frameSize();
    return {AVCaptureInputPort{AVMediaTypeVideo, CGRectMake(0, 0, size.width, size.height)}};
}
