/*
 * Runs a capture session from the camera to two consumers: a preview layer on screen and, frame by
 * frame, the delegate. loadView builds the preview view that viewDidLoad then fills, after
 * setupSession has made the input, the output and the session. Each later change, such as another
 * output type, a camera swap or a device coming or going, edits that same session in place. Frames
 * come in on the camera queue, so the delegate, the latest image and the output type are the state
 * shared between threads, the first two behind frameMutex_ and the last as an atomic.
 */
#include "KZLibraries/KZCameraViewController.h"

#include "platform/device/AVCaptureConnection.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace {
const char* const kCameraQueueLabel = "com.cn.molvanecn.cameraQueue";
}

void KZCameraViewController::init() {
    KZViewController::init();
    // The observations end in the destructor, on the main thread, where the notifications come.
    auto& center = NSNotificationCenter::defaultCenter();
    observations_.push_back(center.addObserverForName(AVCaptureDeviceWasConnectedNotification, nullptr,
                                                      [this](const NSNotification& n) { deviceDidConnect(n); }));
    observations_.push_back(center.addObserverForName(AVCaptureDeviceWasDisconnectedNotification, nullptr,
                                                      [this](const NSNotification& n) { deviceDidDisconnect(n); }));
}

KZCameraViewController::~KZCameraViewController() {
    // The notification blocks hold a plain this, so their tokens have to be removed before the
    // members go; a later notification would otherwise call into a destroyed controller.
    for (uint64_t token : observations_) NSNotificationCenter::defaultCenter().removeObserverToken(token);
    if (session_ && session_->isRunning()) {
        // The task keeps the session until it has stopped, even though the screen is gone.
        DispatchQueue::global()->async([session = session_] { session->stopRunning(); });
    }
}

// The base call comes first because the root view must exist before viewIfLoaded can hand it out.
// The preview starts at the root's bounds and follows its width and height from then on.
void KZCameraViewController::loadView() {
    KZViewController::loadView();
    const auto& root = viewIfLoaded();
    videoPreviewView_ = make<UIView>(&UIView::initWithFrame, root->bounds());
    videoPreviewView_->setBackgroundColor(UIColor::blackColor());
    videoPreviewView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(videoPreviewView_);
}

void KZCameraViewController::viewDidLoad() {
    KZViewController::viewDidLoad();
    if (!setupSession()) return;

    captureVideoPreviewLayer_ = AVCaptureVideoPreviewLayer::layerWithSession(session_);
    const auto& previewLayer = videoPreviewView_->layer();
    previewLayer->setMasksToBounds(true);
    captureVideoPreviewLayer_->setFrame(videoPreviewView_->bounds());
    if (auto connection = captureVideoPreviewLayer_->connection(); connection && connection->isVideoOrientationSupported())
        connection->setVideoOrientation(AVCaptureVideoOrientationPortrait);
    captureVideoPreviewLayer_->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    // Index 0 puts the picture beneath any other sublayer of the preview view.
    previewLayer->insertSublayer(captureVideoPreviewLayer_, 0);

    // Starting a session takes a while on the phone; the main thread does not wait for it.
    DispatchQueue::global()->async([session = session_] { session->startRunning(); });

    // The recognizers belong to the preview view, which this controller owns, so a strong capture
    // in their blocks would be a cycle that keeps the screen and its session alive. sharedAs needs
    // the controller to be held by a shared_ptr already.
    std::weak_ptr<KZCameraViewController> weakSelf = sharedAs<KZCameraViewController>();
    auto singleTap = std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->tapToAutoFocus(recognizer);
    });
    singleTap->setNumberOfTouchesRequired(1);
    singleTap->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(sharedAs<KZCameraViewController>()));
    auto doubleTap = std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->tapToContinouslyAutoFocus(recognizer);
    });
    // This counts fingers, not taps: the second recognizer wants one tap with two fingers.
    doubleTap->setNumberOfTouchesRequired(2);
    doubleTap->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(sharedAs<KZCameraViewController>()));
    // The one-finger tap waits until the two-finger tap has failed, so one touch never sets both
    // focus modes.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    videoPreviewView_->addGestureRecognizer(singleTap);
    videoPreviewView_->addGestureRecognizer(doubleTap);
}

// Focuses once on the touched spot and then holds it. The touch is converted from view coordinates
// first, because the device takes its focus point in the camera's own 0 to 1 space.
void KZCameraViewController::tapToAutoFocus(UIGestureRecognizer& recognizer) {
    if (!videoInput_) return;
    const auto& device = videoInput_->device();
    if (!device->isFocusPointOfInterestSupported()) return;
    const CGPoint point = convertToPointOfInterestFromViewCoordinates(recognizer.locationInView(videoPreviewView_));
    // The lock is asked for last, so it is taken only when the mode is supported and the unlock
    // below is sure to follow. The point is set before the mode because it is setting the mode
    // that starts focusing.
    if (device->isFocusModeSupported(AVCaptureFocusModeAutoFocus) && device->lockForConfiguration()) {
        device->setFocusPointOfInterest(point);
        device->setFocusMode(AVCaptureFocusModeAutoFocus);
        device->unlockForConfiguration();
    }
}

// Hands focus back to the camera: the point returns to the middle and the mode to continuous,
// which is why the place of the touch does not matter here.
void KZCameraViewController::tapToContinouslyAutoFocus(UIGestureRecognizer& /*recognizer*/) {
    if (!videoInput_) return;
    const auto& device = videoInput_->device();
    if (device->isFocusPointOfInterestSupported() && device->isFocusModeSupported(AVCaptureFocusModeContinuousAutoFocus) &&
        device->lockForConfiguration()) {
        device->setFocusPointOfInterest(CGPointMake(0.5, 0.5));
        device->setFocusMode(AVCaptureFocusModeContinuousAutoFocus);
        device->unlockForConfiguration();
    }
}

void KZCameraViewController::deviceDidConnect(const NSNotification& notification) {
    if (!session_) return;
    // A session that already has a video input keeps it; a newly connected camera only fills an
    // empty place.
    for (const auto& input : session_->inputs()) {
        if (input->device() && input->device()->hasMediaType(AVMediaTypeVideo)) return;
    }
    std::shared_ptr<AVCaptureDevice> device;
    for (const auto& candidate : AVCaptureDevice::devices()) {
        // The notification carries its sender as a bare pointer, so the device is found again by
        // identity to get a shared_ptr to it.
        if (candidate.get() == notification.object) device = candidate;
    }
    auto input = AVCaptureDeviceInput::deviceInputWithDevice(device);
    if (session_->canAddInput(input)) session_->addInput(input);
}

void KZCameraViewController::deviceDidDisconnect(const NSNotification& /*notification*/) {
    if (session_ && videoInput_) session_->removeInput(videoInput_);
    videoInput_.reset();
}

void KZCameraViewController::didOutputSampleBuffer(AVCaptureOutput& /*output*/, const CMSampleBuffer& sampleBuffer,
                                                   AVCaptureConnection& /*connection*/) {
    // The strong reference keeps the listener alive through both calls, even if the main thread
    // replaces the delegate meanwhile. The listener is asked before the pixels are converted, so a
    // frame it does not want costs no image.
    auto listener = delegate();
    if (!listener || listener->cameraViewControllerShouldCaptureFrameOutput(*this) != std::optional<bool>(true)) return;
    auto image = imageFromSampleBuffer(sampleBuffer);
    // The main thread may have switched to still pictures since this frame was queued; such a late
    // frame is dropped here.
    if (outputType_ != kOutputTypeVideo) return;
    {
        // The lock ends before the listener is called: the listener reads videoFrameImage, which
        // takes the same non-recursive mutex and would deadlock. The stored image is null when the
        // buffer could not be converted.
        std::lock_guard lock(frameMutex_);
        videoFrameImage_ = std::move(image);
    }
    listener->cameraViewControllerDidUpdateFrame(*this);
}

bool KZCameraViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

std::shared_ptr<AVCaptureVideoDataOutput> KZCameraViewController::makeVideoOutput() {
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    output->setSampleBufferDelegate(
        std::weak_ptr<AVCaptureVideoDataOutputSampleBufferDelegate>(sharedAs<KZCameraViewController>()),
        DispatchQueue::serial(kCameraQueueLabel));
    // The pixel format must stay the one imageFromSampleBuffer accepts; with another, each frame
    // would turn into a null image.
    output->setVideoSettings(
        Value::dictionary({{kCVPixelBufferPixelFormatTypeKey, Value(kCVPixelFormatType_32BGRA)}}));
    return output;
}

bool KZCameraViewController::setupSession() {
    captureDevice_ = cameraWithPosition(AVCaptureDevicePositionBack);
    // Without a usable camera there is no input, and the preview stays black.
    videoInput_ = AVCaptureDeviceInput::deviceInputWithDevice(captureDevice_);
    videoOutput_ = makeVideoOutput();
    session_ = std::make_shared<AVCaptureSession>();
    session_->setSessionPreset(AVCaptureSessionPresetHigh);
    // The session is asked first, so an input or output it cannot take is left out and the rest
    // still gets set up.
    if (session_->canAddInput(videoInput_)) session_->addInput(videoInput_);
    if (session_->canAddOutput(videoOutput_)) session_->addOutput(videoOutput_);
    return true;
}

// Gives null unless the buffer is 32-bit BGRA and holds all its rows. Rows are measured by
// bytesPerRow, which may include padding beyond width times 4: 1080 rows of 7680 bytes need
// 8294400 bytes.
std::shared_ptr<UIImage> KZCameraViewController::imageFromSampleBuffer(const CMSampleBuffer& sampleBuffer) {
    if (sampleBuffer.formatType != kCVPixelFormatType_32BGRA || !sampleBuffer.data ||
        sampleBuffer.data->size() < sampleBuffer.bytesPerRow * sampleBuffer.height)
        return nullptr;
    return UIImage::imageWithBGRAPixels(sampleBuffer.data->data(), sampleBuffer.width, sampleBuffer.height,
                                        sampleBuffer.bytesPerRow);
}

// The camera's picture lies on its side relative to the portrait view, so the focus x runs down
// the view and the focus y runs from its right edge to its left. A point that cannot be converted
// gives the middle, (0.5, 0.5).
CGPoint KZCameraViewController::convertToPointOfInterestFromViewCoordinates(CGPoint viewCoordinates) {
    CGPoint pointOfInterest = CGPointMake(0.5, 0.5);
    if (!videoPreviewView_ || !captureVideoPreviewLayer_) return pointOfInterest;
    const CGSize frameSize = videoPreviewView_->frame().size;
    const double w = frameSize.width;
    const double h = frameSize.height;
    double x = viewCoordinates.x;
    const double y = viewCoordinates.y;
    // A mirrored preview shows left as right, so x is flipped back before anything else uses it.
    if (auto connection = captureVideoPreviewLayer_->connection(); connection && connection->isVideoMirrored()) x = w - x;

    const std::string& gravity = captureVideoPreviewLayer_->videoGravity();
    // The picture is stretched to the view, so plain fractions do. In a 320 by 480 view, (80, 120)
    // becomes (0.25, 0.75).
    if (gravity == AVLayerVideoGravityResize) return CGPointMake(y / h, 1 - x / w);
    if (!videoInput_) return pointOfInterest;

    for (const auto& port : videoInput_->ports()) {
        if (port.mediaType != AVMediaTypeVideo) continue;
        const double apertureWidth = port.cleanAperture.size.width;
        const double apertureHeight = port.cleanAperture.size.height;
        // Height over width, because the sideways picture's height spans the view's width: 1080 /
        // 1920 is 0.5625, comparable with w / h.
        const double apertureRatio = apertureHeight / apertureWidth;
        const double viewRatio = w / h;
        if (gravity == AVLayerVideoGravityResizeAspect) {
            if (viewRatio > apertureRatio) {
                // The view is wider than the picture, which leaves bars left and right. In a 320
                // by 480 view a 1920 by 1080 aperture is 270 wide with bars of 25, so x from 25 to
                // 295 counts and a touch on a bar keeps the middle.
                const double pictureWidth = h * apertureHeight / apertureWidth;
                const double bar = (w - pictureWidth) / 2;
                if (x >= bar && x <= bar + pictureWidth) pointOfInterest = CGPointMake(y / h, 1 - (x - bar) / pictureWidth);
            } else {
                // The view is taller than the picture, so the bars are above and below. In a 360
                // by 720 view the picture is 640 high with bars of 40, and y = 200 gives 160 / 640
                // = 0.25.
                const double pictureHeight = w / apertureRatio;
                const double bar = (h - pictureHeight) / 2;
                if (y >= bar && y <= bar + pictureHeight) pointOfInterest = CGPointMake((y - bar) / pictureHeight, 1 - x / w);
            }
        } else if (gravity == AVLayerVideoGravityResizeAspectFill) {
            if (viewRatio > apertureRatio) {
                // The picture fills the width and is cut at top and bottom. In a 270 by 360 view
                // it is 480 high, 60 hidden at each end, so y = 0 is already 60 / 480 = 0.125 into
                // the picture.
                const double y2 = apertureWidth * (w / apertureHeight);
                pointOfInterest = CGPointMake((y + (y2 - h) / 2) / y2, (w - x) / w);
            } else {
                // The picture fills the height and is cut at the sides. In a 270 by 640 view it is
                // 360 wide, 45 hidden on each side, so x = 0 gives 1 - 45 / 360 = 0.875.
                const double x2 = apertureHeight * (h / apertureWidth);
                pointOfInterest = CGPointMake(y / h, 1 - (x + (x2 - w) / 2) / x2);
            }
        }
        // Only the first video port decides; ports of other media were skipped above.
        break;
    }
    return pointOfInterest;
}

std::shared_ptr<AVCaptureDevice> KZCameraViewController::cameraWithPosition(int64_t position) {
    for (const auto& device : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)) {
        if (device->position() == position) return device;
    }
    return nullptr;
}

void KZCameraViewController::setOutputType(int64_t outputType) {
    if (outputType == outputType_) return;
    // Set before the session changes, so the camera queue stops publishing frames as soon as still
    // pictures are chosen.
    outputType_ = outputType;
    if (!session_) return;
    if (outputType != kOutputTypeVideo) {
        auto output = std::make_shared<AVCaptureStillImageOutput>();
        output->setOutputSettings(Value::dictionary({{AVVideoCodecKey, Value(AVVideoCodecJPEG)}}));
        // Between begin and commit the exchange reaches the session as one change. The old output
        // leaves first, so canAddOutput judges the new one without it.
        session_->beginConfiguration();
        if (videoOutput_) session_->removeOutput(videoOutput_);
        videoOutput_.reset();
        stillImageOutput_ = output;
        if (session_->canAddOutput(output)) session_->addOutput(output);
        session_->commitConfiguration();
    } else {
        auto output = makeVideoOutput();
        session_->beginConfiguration();
        if (stillImageOutput_) session_->removeOutput(stillImageOutput_);
        stillImageOutput_.reset();
        videoOutput_ = output;
        if (session_->canAddOutput(output)) session_->addOutput(output);
        session_->commitConfiguration();
    }
}

int64_t KZCameraViewController::currentCameraPosition() const {
    if (!captureDevice_) return AVCaptureDevicePositionUnspecified;
    if (captureDevice_->position() == AVCaptureDevicePositionBack) return AVCaptureDevicePositionBack;
    if (captureDevice_->position() == AVCaptureDevicePositionFront) return AVCaptureDevicePositionFront;
    return AVCaptureDevicePositionUnspecified;
}

bool KZCameraViewController::swapFrontAndBackCameras() {
    // Back goes to front; front or an unknown position goes to back.
    const int64_t target = currentCameraPosition() == AVCaptureDevicePositionBack ? AVCaptureDevicePositionFront
                                                                                   : AVCaptureDevicePositionBack;
    auto device = cameraWithPosition(target);
    // Checked before the session is touched, so a device without the other camera keeps its
    // current picture.
    if (!device) return false;
    if (session_) session_->beginConfiguration();
    // The old input has to leave before canAddInput is asked about the new one, as the two cameras
    // would otherwise compete for the session.
    if (session_ && videoInput_) session_->removeInput(videoInput_);
    videoInput_.reset();
    captureDevice_ = device;
    videoInput_ = AVCaptureDeviceInput::deviceInputWithDevice(device);
    if (session_) {
        if (session_->canAddInput(videoInput_)) session_->addInput(videoInput_);
        session_->commitConfiguration();
    }
    return true;
}

void KZCameraViewController::captureImage(CaptureCompletion completion) {
    if (!completion) return;
    std::shared_ptr<AVCaptureConnection> connection;
    if (outputType_ == kOutputTypeStill && stillImageOutput_)
        connection = stillImageOutput_->connectionWithMediaType(AVMediaTypeVideo);
    // No connection means the video output is on, there is no still output, or that output has no
    // video connection.
    if (!connection) {
        completion(nullptr);
        return;
    }
    stillImageOutput_->captureStillImageAsynchronouslyFromConnection(
        connection, [completion](const std::optional<CMSampleBuffer>& sample, const std::optional<NSError>&) {
            if (!sample) {
                completion(nullptr);
                return;
            }
            completion(UIImage::imageWithData(AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(*sample)));
        });
}

void KZCameraViewController::cancel() {
    if (session_) {
        DispatchQueue::global()->async([session = session_] {
            // Asked inside the task, since the session may have stopped by the time the task runs.
            if (session->isRunning()) session->stopRunning();
        });
    }
    if (auto listener = delegate()) listener->cameraViewControllerDidCancel(*this);
}

std::shared_ptr<KZCameraViewControllerDelegate> KZCameraViewController::delegate() const {
    std::lock_guard lock(frameMutex_);
    return delegate_.lock();
}

void KZCameraViewController::setDelegate(std::weak_ptr<KZCameraViewControllerDelegate> delegate) {
    std::lock_guard lock(frameMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<UIImage> KZCameraViewController::videoFrameImage() const {
    std::lock_guard lock(frameMutex_);
    // The copied pointer keeps this image alive for the caller after the next frame replaces it.
    return videoFrameImage_;
}
