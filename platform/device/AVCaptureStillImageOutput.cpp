/*
 * Takes a still from the session's camera in two steps. The calling thread checks the connection
 * and picks the frame and the time; a block on a global queue then encodes the frame as JPEG and
 * calls the handler. The picture is therefore the one current at the call, however late the block
 * runs.
 */
#include "platform/device/AVCaptureStillImageOutput.h"

#include "platform/device/AVCaptureDeviceInput.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/device/AVError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/graphics/UIImage.h"

const std::string AVVideoCodecKey = "AVVideoCodecKey";
const std::string AVVideoCodecJPEG = "jpeg";

namespace {

// What the phone's still pictures come close to.
constexpr CGFloat kStillQuality = 0.9;

}  // namespace

Value AVCaptureStillImageOutput::outputSettings() const {
    std::lock_guard lock(settingsMutex_);
    return outputSettings_;
}

void AVCaptureStillImageOutput::setOutputSettings(Value settings) {
    std::lock_guard lock(settingsMutex_);
    outputSettings_ = settings.copy();
}

void AVCaptureStillImageOutput::captureStillImageAsynchronouslyFromConnection(
    const std::shared_ptr<AVCaptureConnection>& connection, CompletionHandler handler) {
    std::optional<AVCaptureDevice::Frame> frame;
    std::optional<NSError> error;
    auto session = this->session();
    // The null test comes first because connectionWithMediaType() answers nullptr without a
    // session or an input, and a null connection would match that.
    if (!connection || connection != connectionWithMediaType(AVMediaTypeVideo) || !session || !session->isRunning()) {
        error = NSError(AVFoundationErrorDomain, AVErrorSessionNotRunning);
    } else {
        const auto inputs = session->inputs();
        // currentFrame() does not move the camera on, so a still costs the video outputs no
        // picture. The list is tested again because the input may have been removed since the
        // check above.
        if (!inputs.empty()) frame = inputs.front()->device()->currentFrame();
        if (!frame) error = NSError(AVFoundationErrorDomain, AVErrorNoDataCaptured);
    }
    const double time = NSDate::date().timeIntervalSince1970;
    DispatchQueue::global()->async([handler = std::move(handler), frame = std::move(frame), error, time] {
        if (!handler) return;
        // Exactly one of frame and error is set by now.
        if (!frame) return handler(std::nullopt, error);
        CMSampleBuffer still;
        still.formatType = kCMVideoCodecType_JPEG;
        still.width = frame->sampleBuffer.width;
        still.height = frame->sampleBuffer.height;
        still.presentationTime = time;
        const auto& pixels = *frame->sampleBuffer.data;
        auto image = UIImage::imageWithBGRAPixels(pixels.data(), still.width, still.height, frame->sampleBuffer.bytesPerRow);
        still.data = std::make_shared<const NSData>(UIImageJPEGRepresentation(image, kStillQuality));
        handler(still, std::nullopt);
    });
}

NSData AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(const CMSampleBuffer& jpegSampleBuffer) {
    // A raw video frame may carry data too, so the type is tested before its bytes pass as a JPEG
    // file.
    if (jpegSampleBuffer.formatType != kCMVideoCodecType_JPEG || !jpegSampleBuffer.data) return {};
    return *jpegSampleBuffer.data;
}
