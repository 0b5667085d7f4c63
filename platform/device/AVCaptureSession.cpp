/*
 * Carries a camera's frames to the outputs and previews joined to it. A repeating timer on the
 * main run loop, or a direct call, enters deliverNextFrame, which copies the camera, outputs and
 * previews under mutex_ and then delivers without the lock. The timer block and the outputs refer
 * back to the session weakly, so neither keeps it alive. That needs a session owned by a
 * shared_ptr: without one there is no timer, no output can be added and previews get nothing.
 */
#include "platform/device/AVCaptureSession.h"

#include <algorithm>
#include <typeinfo>

#include "platform/device/AVCaptureVideoDataOutput.h"
#include "platform/device/AVCaptureVideoPreviewLayer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

const std::string AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
const std::string AVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
const std::string AVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
const std::string AVCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";

AVCaptureSession::~AVCaptureSession() {
    // The run loop keeps a repeating timer until it is invalidated, and would go on firing it for
    // a session that is gone.
    if (frameTimer_) frameTimer_->invalidate();
}

std::string AVCaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

bool AVCaptureSession::canSetSessionPreset(const std::string& preset) const {
    return preset == AVCaptureSessionPresetHigh || preset == AVCaptureSessionPresetMedium ||
           preset == AVCaptureSessionPresetLow || preset == AVCaptureSessionPresetPhoto;
}

void AVCaptureSession::setSessionPreset(const std::string& preset) {
    if (!canSetSessionPreset(preset)) return;
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

// Expects the caller to hold mutex_. The lock is not recursive, so addInput would deadlock if it
// went through canAddInput instead.
bool AVCaptureSession::canAddInputLocked(const std::shared_ptr<AVCaptureDeviceInput>& input) const {
    // Every input is a camera, and a session shows one camera at a time.
    return input && input->device()->isConnected() && inputs_.empty();
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureDeviceInput>& input) const {
    std::lock_guard lock(mutex_);
    return canAddInputLocked(input);
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureDeviceInput>& input) {
    std::lock_guard lock(mutex_);
    if (canAddInputLocked(input)) inputs_.push_back(input);
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureDeviceInput>& input) {
    std::lock_guard lock(mutex_);
    // Compares pointers, so passing another input made for the same camera removes nothing.
    std::erase(inputs_, input);
}

std::vector<std::shared_ptr<AVCaptureDeviceInput>> AVCaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

bool AVCaptureSession::canAddOutputLocked(const std::shared_ptr<AVCaptureOutput>& output) const {
    // A live session here means the output is taken, by this session or another. The link is weak,
    // so an output whose session has been destroyed can be added again.
    if (!output || output->session()) return false;
    // typeid of the dereferenced pointer gives the object's own class: a video data output and a
    // still image output fit together, a second video data output does not.
    const auto& kind = typeid(*output);
    return std::none_of(outputs_.begin(), outputs_.end(), [&kind](const auto& other) { return typeid(*other) == kind; });
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
    std::lock_guard lock(mutex_);
    return canAddOutputLocked(output);
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    // Null when no shared_ptr owns the session; the output could not refer back to it, so nothing
    // is added.
    auto self = weak_from_this().lock();
    std::lock_guard lock(mutex_);
    if (!self || !canAddOutputLocked(output)) return;
    outputs_.push_back(output);
    output->setSession(self);
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    std::lock_guard lock(mutex_);
    auto it = std::find(outputs_.begin(), outputs_.end(), output);
    // Leaving here keeps an output that belongs to another session from being detached from it.
    if (it == outputs_.end()) return;
    outputs_.erase(it);
    output->setSession(nullptr);
}

std::vector<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

void AVCaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configuring_;
}

void AVCaptureSession::commitConfiguration() {
    std::lock_guard lock(mutex_);
    // An unmatched commit is ignored: from -1 the next begin would only reach 0, and frames would
    // go on during that configuration.
    if (configuring_ > 0) --configuring_;
}

void AVCaptureSession::startRunning() {
    std::weak_ptr<AVCaptureSession> weak = weak_from_this();
    std::shared_ptr<NSTimer> timer;
    {
        std::lock_guard lock(mutex_);
        // A second timer would double the frame rate and overwrite the pointer stopRunning needs
        // to invalidate the first.
        if (running_) return;
        running_ = true;
        if (weak.expired()) return;   // not made with make_shared: frames come only when asked for
        // A strong capture would close a circle from session to timer to block to session, and a
        // running session would never be destroyed.
        timer = frameTimer_ = NSTimer::timerWithTimeInterval(frameInterval, true, [weak](NSTimer&) {
            if (auto self = weak.lock()) self->deliverNextFrame();
        });
    }
    NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
}

void AVCaptureSession::stopRunning() {
    std::shared_ptr<NSTimer> timer;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        // Leaves frameTimer_ null, so a second stop, or the destructor, finds nothing to
        // invalidate.
        timer = std::move(frameTimer_);
    }
    if (timer) timer->invalidate();
}

bool AVCaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void AVCaptureSession::addPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    std::lock_guard lock(mutex_);
    std::erase_if(previewLayers_, [](const auto& weak) { return weak.expired(); });
    previewLayers_.push_back(layer);
}

bool AVCaptureSession::deliverNextFrame() {
    std::shared_ptr<AVCaptureDevice> camera;
    std::vector<std::shared_ptr<AVCaptureVideoDataOutput>> videoOutputs;
    std::vector<std::shared_ptr<AVCaptureVideoPreviewLayer>> previews;
    {
        // Copies what the frame needs, then lets go: outputs and layers may call back into the
        // session, and would block on mutex_ if it were still held.
        std::lock_guard lock(mutex_);
        if (!running_ || configuring_ > 0 || inputs_.empty()) return false;
        camera = inputs_.front()->device();
        for (const auto& output : outputs_)
            if (auto video = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) videoOutputs.push_back(video);
        for (const auto& weak : previewLayers_)
            if (auto layer = weak.lock()) previews.push_back(layer);
    }
    auto frame = camera->nextFrame();
    if (!frame) return false;
    // nextFrame() returned a copy, so the time is not written into the camera's stored picture,
    // and every video output gets the same one.
    frame->sampleBuffer.presentationTime = NSDate::date().timeIntervalSince1970;
    for (const auto& output : videoOutputs) output->deliver(frame->sampleBuffer);

    // The camera has already moved on, so the answer is YES even when there is no preview to show
    // the frame.
    auto self = weak_from_this().lock();
    if (!self || previews.empty()) return true;
    // Holds the session and the layers strongly, so they last until the block has run on the main
    // queue.
    auto show = [self, previews, image = frame->image] {
        // A layer may have moved to another session since.
        for (const auto& layer : previews)
            if (layer->session() == self) layer->setContents(image);
    };
    // Layers belong to the main thread.
    if (NSRunLoop::isMainThread()) show();
    else DispatchQueue::main()->async(show);
    return true;
}
