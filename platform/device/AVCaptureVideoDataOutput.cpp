/*
 * Passes a session's frames to a delegate on the delegate's own queue. deliver() decides on the
 * session's side whether to drop or queue a frame, and the queued block looks everything up again
 * before it calls the delegate. framesInFlight_ ties the two together.
 */
#include "platform/device/AVCaptureVideoDataOutput.h"

#include "platform/device/AVCaptureSession.h"
#include "platform/foundation/DispatchQueue.h"

const std::string kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";

void AVCaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                       std::shared_ptr<DispatchQueue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> AVCaptureVideoDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

std::shared_ptr<DispatchQueue> AVCaptureVideoDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

Value AVCaptureVideoDataOutput::videoSettings() const {
    std::lock_guard lock(mutex_);
    return videoSettings_;
}

void AVCaptureVideoDataOutput::setVideoSettings(Value settings) {
    std::lock_guard lock(mutex_);
    videoSettings_ = settings.copy();
}

void AVCaptureVideoDataOutput::deliver(const CMSampleBuffer& sampleBuffer) {
    std::shared_ptr<DispatchQueue> queue = sampleBufferCallbackQueue();
    if (!queue || !sampleBufferDelegate()) return;
    // While one frame is queued or with the delegate the count is 1, so this one is dropped; with
    // discarding off, frames line up on the queue.
    if (discardsLateFrames_ && framesInFlight_ > 0) return;
    ++framesInFlight_;
    auto self = std::static_pointer_cast<AVCaptureVideoDataOutput>(shared_from_this());
    queue->async([self, sampleBuffer] {
        auto session = self->session();
        auto connection = self->connectionWithMediaType(AVMediaTypeVideo);
        auto delegate = self->sampleBufferDelegate();
        if (session && session->isRunning() && connection && delegate)
            delegate->didOutputSampleBuffer(*self, sampleBuffer, *connection);
        // Lowered even when the delegate was not called: a count left at 1 would drop every later
        // frame while discarding is on.
        --self->framesInFlight_;
    });
}
