#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/device/AVCaptureOutput.h"
#include "platform/device/AVCaptureVideoDataOutputSampleBufferDelegate.h"
#include "platform/device/CMSampleBuffer.h"
#include "platform/foundation/Value.h"

class DispatchQueue;

extern const std::string kCVPixelBufferPixelFormatTypeKey;   // "PixelFormatType"

// Hands every frame of a running session to its delegate, on the serial queue given with it.
//
// Frames are always 32-bit BGRA (the only format offered), whatever the settings ask. While
// alwaysDiscardsLateVideoFrames is on (the default), a frame that comes while the delegate is still
// busy with the previous one is dropped, so a slow delegate sees the newest picture, not a backlog.
// A frame still on its way when the session stops, or the output leaves it, is dropped too.
class AVCaptureVideoDataOutput : public AVCaptureOutput {
public:
    AVCaptureVideoDataOutput() = default;

    // The delegate is not owned; the queue is, and must run one block at a time.
    void setSampleBufferDelegate(std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate,
                                 std::shared_ptr<DispatchQueue> queue);
    std::shared_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> sampleBufferDelegate() const;
    std::shared_ptr<DispatchQueue> sampleBufferCallbackQueue() const;

    bool alwaysDiscardsLateVideoFrames() const { return discardsLateFrames_; }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLateFrames_ = discards; }
    Value videoSettings() const;
    void setVideoSettings(Value settings);
    std::vector<FourCharCode> availableVideoCVPixelFormatTypes() const { return {kCVPixelFormatType_32BGRA}; }

private:
    friend class AVCaptureSession;
    void deliver(const CMSampleBuffer& sampleBuffer);

    mutable std::mutex mutex_;
    std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate> delegate_;
    std::shared_ptr<DispatchQueue> queue_;
    Value videoSettings_ = Value::dictionary({{kCVPixelBufferPixelFormatTypeKey, Value(kCVPixelFormatType_32BGRA)}});
    std::atomic<bool> discardsLateFrames_ = true;
    std::atomic<int> framesInFlight_ = 0;
};
