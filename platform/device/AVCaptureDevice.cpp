/*
 * Keeps the process-wide list of cameras, the user's permission answers and, for each camera, the
 * pictures it delivers as frames. The list is made on first use, with the back camera's pictures
 * named by a setting, unless setDevices has put another in place. The mutex in Cameras guards the
 * list and the answers; each device's mutex_ guards its focus state and frames. Pictures become
 * pixels when they are set, so nextFrame and currentFrame just hand out stored frames. Focus
 * changes take effect only between lockForConfiguration and unlockForConfiguration.
 */
#include "platform/device/AVCaptureDevice.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"

const std::string AVMediaTypeVideo = "vide";
const std::string AVMediaTypeAudio = "soun";
const std::string AVCaptureDeviceWasConnectedNotification = "AVCaptureDeviceWasConnectedNotification";
const std::string AVCaptureDeviceWasDisconnectedNotification = "AVCaptureDeviceWasDisconnectedNotification";

namespace {

// The phone's cameras and the user's answers about them.
struct Cameras {
    std::mutex mutex;
    // Kept apart from an empty list: after setDevices with no devices the phone has no camera, and
    // the default pair must not come back.
    bool made = false;
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
    std::map<std::string, AVAuthorizationStatus> statuses;
    // The answer an undecided media type gets when access is requested.
    bool accessAnswer = true;

    static Cameras& shared() {
        // Never destroyed: the camera queue may still deliver a frame while the process exits.
        static Cameras& cameras = *new Cameras;
        return cameras;
    }

    // With mutex held.
    void makeIfNeeded() {
        if (made) return;
        made = true;
        auto back = std::make_shared<AVCaptureDevice>(AVCaptureDevicePositionBack);
        std::vector<std::string> files;
        const Value listed = Settings::shared().value("camera_frames");
        for (NSUInteger i = 0; i < listed.count(); ++i) files.push_back(listed[i].stringValue());
        // Takes the device's mutex_ while Cameras::mutex is held, so code holding a device's
        // mutex_ must not call anything that locks Cameras. If one file doesn't load, the whole
        // list is refused and the camera has no frames.
        if (!files.empty()) back->setFrameFiles(files);
        devices = {back, std::make_shared<AVCaptureDevice>(AVCaptureDevicePositionFront)};
    }
};

std::string nameOf(AVCaptureDevicePosition position) {
    switch (position) {
    case AVCaptureDevicePositionBack: return "Back Camera";
    case AVCaptureDevicePositionFront: return "Front Camera";
    default: return "Camera";
    }
}

AVCaptureDevice::Frame frameOf(const std::shared_ptr<UIImage>& image) {
    // Points times scale gives pixels: 100 points at scale 2 make 200. Rounding keeps a product
    // such as 99.9999 from being cut to 99.
    const size_t width = size_t(std::lround(image->size().width * image->scale()));
    const size_t height = size_t(std::lround(image->size().height * image->scale()));
    // Drawn, so that the picture stands as it is shown; opaque, as the camera sees no transparency.
    CGContext context(CGSizeMake(CGFloat(width), CGFloat(height)), true, 1);
    context.drawImage(*image, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
    CMSampleBuffer buffer;
    buffer.width = context.pixelWidth();
    buffer.height = context.pixelHeight();
    // Four bytes for each BGRA pixel and no padding: a width of 1920 gives 7680.
    buffer.bytesPerRow = buffer.width * 4;
    // Copies of a frame share this one block of pixels, which is const because several readers may
    // hold it.
    buffer.data = std::make_shared<const NSData>(context.bgraPixels());
    return {image, std::move(buffer)};
}

void post(const std::string& name, const std::shared_ptr<AVCaptureDevice>& device) {
    // The block holds the device, which keeps the bare pointer in the notification valid until the
    // observers have run.
    DispatchQueue::main()->async([name, device] { NSNotificationCenter::defaultCenter().postNotificationName(name, device.get()); });
}

}  // namespace

AVCaptureDevice::AVCaptureDevice(AVCaptureDevicePosition position)
    : position_(position),
      uniqueID_("com.plumora.camera." + std::to_string(position)),
      localizedName_(nameOf(position)) {
    // Only the back camera starts with autofocus and a point of interest; other positions support
    // the locked mode alone.
    if (position == AVCaptureDevicePositionBack) {
        focusModes_ = {AVCaptureFocusModeLocked, AVCaptureFocusModeAutoFocus, AVCaptureFocusModeContinuousAutoFocus};
        focusMode_ = AVCaptureFocusModeContinuousAutoFocus;
        pointOfInterestSupported_ = true;
    } else {
        focusModes_ = {AVCaptureFocusModeLocked};
    }
}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devices() {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    cameras.makeIfNeeded();
    // Returns a copy, so callers can walk it without the lock while cameras come and go.
    return cameras.devices;
}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devicesWithMediaType(const std::string& mediaType) {
    return mediaType == AVMediaTypeVideo ? devices() : std::vector<std::shared_ptr<AVCaptureDevice>>{};
}

// Prefers a back camera wherever it stands in the list, then the first camera. Null when there is
// none or the type isn't video.
std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDeviceWithMediaType(const std::string& mediaType) {
    const auto cameras = devicesWithMediaType(mediaType);
    for (const auto& camera : cameras)
        if (camera->position() == AVCaptureDevicePositionBack) return camera;
    return cameras.empty() ? nullptr : cameras.front();
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType) {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    const auto it = cameras.statuses.find(mediaType);
    return it == cameras.statuses.end() ? AVAuthorizationStatusNotDetermined : it->second;
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler) {
    auto& cameras = Cameras::shared();
    bool granted = false;
    {
        std::lock_guard lock(cameras.mutex);
        // Adds an entry only when there is none. A type already granted or denied keeps its
        // answer, whatever accessAnswer says by now.
        auto& status = cameras.statuses.try_emplace(mediaType, AVAuthorizationStatusNotDetermined).first->second;
        if (status == AVAuthorizationStatusNotDetermined)
            status = cameras.accessAnswer ? AVAuthorizationStatusAuthorized : AVAuthorizationStatusDenied;
        granted = status == AVAuthorizationStatusAuthorized;
    }
    // Queued after the lock is released, on a global queue: a handler that touches the interface
    // must go to the main queue itself.
    if (handler) DispatchQueue::global()->async([handler = std::move(handler), granted] { handler(granted); });
}

bool AVCaptureDevice::hasMediaType(const std::string& mediaType) const { return mediaType == AVMediaTypeVideo; }

bool AVCaptureDevice::isFocusModeSupported(AVCaptureFocusMode mode) const {
    std::lock_guard lock(mutex_);
    return focusModes_.contains(mode);
}

AVCaptureFocusMode AVCaptureDevice::focusMode() const {
    std::lock_guard lock(mutex_);
    return focusMode_;
}

void AVCaptureDevice::setFocusMode(AVCaptureFocusMode mode) {
    std::lock_guard lock(mutex_);
    // Without the configuration lock, or for an unsupported mode, the call changes nothing and
    // reports nothing; read focusMode back to be sure.
    if (locked_ && focusModes_.contains(mode)) focusMode_ = mode;
}

bool AVCaptureDevice::isFocusPointOfInterestSupported() const {
    std::lock_guard lock(mutex_);
    return pointOfInterestSupported_;
}

CGPoint AVCaptureDevice::focusPointOfInterest() const {
    std::lock_guard lock(mutex_);
    return focusPointOfInterest_;
}

void AVCaptureDevice::setFocusPointOfInterest(CGPoint point) {
    std::lock_guard lock(mutex_);
    if (locked_ && pointOfInterestSupported_) focusPointOfInterest_ = point;
}

bool AVCaptureDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    if (!lockable_) return false;
    // A flag, not a count: a second call succeeds too, and one unlockForConfiguration ends both.
    // mutex_ itself is held only during each call.
    locked_ = true;
    return true;
}

void AVCaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locked_ = false;
}

std::optional<AVCaptureDevice::Frame> AVCaptureDevice::nextFrame() {
    std::lock_guard lock(mutex_);
    if (!connected_ || frames_.empty()) return std::nullopt;
    // started_ lets the first call give frame 0 instead of skipping it. Three frames come out as
    // 0, 1, 2, 2 and so on: the last one repeats for good.
    if (started_ && cursor_ + 1 < frames_.size()) ++cursor_;
    started_ = true;
    return frames_[cursor_];
}

std::optional<AVCaptureDevice::Frame> AVCaptureDevice::currentFrame() const {
    std::lock_guard lock(mutex_);
    if (!connected_ || frames_.empty()) return std::nullopt;
    // Leaves the cursor alone; before the first nextFrame this is frame 0.
    return frames_[cursor_];
}

CGSize AVCaptureDevice::frameSize() const {
    std::lock_guard lock(mutex_);
    // A usable size for layout while there are no pictures. Otherwise the first frame speaks for
    // all, even when later ones differ in size or the camera is disconnected.
    if (frames_.empty()) return CGSizeMake(1920, 1080);
    return CGSizeMake(CGFloat(frames_.front().sampleBuffer.width), CGFloat(frames_.front().sampleBuffer.height));
}

void AVCaptureDevice::setFrames(const std::vector<std::shared_ptr<UIImage>>& images) {
    // A picture listed again is the same frame again, its pixels held once: a long scene that comes
    // back to the same few pictures costs no more than those pictures.
    std::vector<Frame> frames;
    std::map<const UIImage*, Frame> made;
    for (const auto& image : images) {
        if (!image) continue;
        auto [found, isNew] = made.try_emplace(image.get());
        if (isNew) found->second = frameOf(image);
        frames.push_back(found->second);
    }
    // Taken only now, so that the slow drawing above doesn't hold up a thread asking for frames.
    std::lock_guard lock(mutex_);
    frames_ = std::move(frames);
    cursor_ = 0;
    started_ = false;
}

bool AVCaptureDevice::setFrameFiles(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<UIImage>> images;
    // setFrames knows a repeated picture by its pointer, so each path must give one UIImage. Paths
    // a, b, a load two files and make three frames, the first and last sharing pixels.
    std::map<std::string, std::shared_ptr<UIImage>> loaded;
    for (const auto& path : paths) {
        auto& image = loaded[path];
        if (!image) image = UIImage::imageWithContentsOfFile(path);
        // Nothing has been set yet, so the earlier frames and the cursor stay as they were.
        if (!image) return false;
        images.push_back(image);
    }
    setFrames(images);
    return true;
}

void AVCaptureDevice::setSupportedFocusModes(std::set<AVCaptureFocusMode> modes, bool pointOfInterestSupported) {
    std::lock_guard lock(mutex_);
    focusModes_ = std::move(modes);
    pointOfInterestSupported_ = pointOfInterestSupported;
    // When the current mode is no longer supported, the lowest value in the set takes over,
    // without needing the configuration lock. An empty set leaves the mode alone.
    if (!focusModes_.contains(focusMode_) && !focusModes_.empty()) focusMode_ = *focusModes_.begin();
}

void AVCaptureDevice::setLockable(bool lockable) {
    std::lock_guard lock(mutex_);
    // Counts for later lockForConfiguration calls; a lock already taken stays in force.
    lockable_ = lockable;
}

void AVCaptureDevice::setDevices(std::vector<std::shared_ptr<AVCaptureDevice>> devices) {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    // Stops makeIfNeeded from replacing this list with the default pair. No connection
    // notifications are posted for the change.
    cameras.made = true;
    cameras.devices = std::move(devices);
}

void AVCaptureDevice::connectDevice(const std::shared_ptr<AVCaptureDevice>& device) {
    auto& cameras = Cameras::shared();
    {
        std::lock_guard lock(cameras.mutex);
        cameras.makeIfNeeded();
        // A camera already listed is left as it is, and no second notification goes out.
        if (std::find(cameras.devices.begin(), cameras.devices.end(), device) != cameras.devices.end()) return;
        cameras.devices.push_back(device);
    }
    device->connected_ = true;
    post(AVCaptureDeviceWasConnectedNotification, device);
}

void AVCaptureDevice::disconnectDevice(const std::shared_ptr<AVCaptureDevice>& device) {
    auto& cameras = Cameras::shared();
    {
        std::lock_guard lock(cameras.mutex);
        cameras.makeIfNeeded();
        auto it = std::find(cameras.devices.begin(), cameras.devices.end(), device);
        if (it == cameras.devices.end()) return;
        cameras.devices.erase(it);
    }
    // The frames and cursor are kept, so after a reconnection nextFrame carries on where it
    // stopped.
    device->connected_ = false;
    post(AVCaptureDeviceWasDisconnectedNotification, device);
}

void AVCaptureDevice::setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status) {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    // Replaces an earlier answer. Setting it back to not determined lets the next request consult
    // accessAnswer again.
    cameras.statuses[mediaType] = status;
}

void AVCaptureDevice::setAccessRequestAnswer(bool grant) {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    cameras.accessAnswer = grant;
}

void AVCaptureDevice::reset() {
    auto& cameras = Cameras::shared();
    std::lock_guard lock(cameras.mutex);
    // The next use makes a new default pair from the setting. Devices that callers still hold live
    // on but are no longer listed.
    cameras.made = false;
    cameras.devices.clear();
    cameras.statuses.clear();
    cameras.accessAnswer = true;
}

