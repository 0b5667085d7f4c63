/*
 * Checks the camera classes from device and permission through session and outputs to the preview.
 * SetUp writes a red and a blue picture that serve as the back camera's frames; a session with
 * that camera as input shows the next one when the manual clock advances or deliverNextFrame is
 * called. Frames reach the video delegate on its own queue, and still pictures and permission
 * answers also come off the main thread. The tests therefore wait with runUntil or an empty sync
 * on the queue before they read results. Device state is shared through static AVCaptureDevice
 * calls, not held by a session.
 */
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/AVCaptureDevice.h"
#include "platform/device/AVCaptureDeviceInput.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/device/AVCaptureStillImageOutput.h"
#include "platform/device/AVCaptureVideoDataOutput.h"
#include "platform/device/AVCaptureVideoPreviewLayer.h"
#include "platform/device/AVError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/TestHome.h"

namespace {

// Holds one pixel in the byte order of the frames, blue first. Red is therefore 0, 0, 255, 255.
struct BGRA {
    int blue, green, red, alpha;
    friend bool operator==(const BGRA&, const BGRA&) = default;
};

// Reads the first four bytes, so the frame must have data and at least one pixel.
BGRA firstPixel(const CMSampleBuffer& frame) {
    const auto& p = *frame.data;
    return {p[0], p[1], p[2], p[3]};
}

// Keeps every frame, with whether it came on the main thread; a test may hold the delegate up.
struct FrameRecorder : AVCaptureVideoDataOutputSampleBufferDelegate {
    void didOutputSampleBuffer(AVCaptureOutput&, const CMSampleBuffer& sampleBuffer, AVCaptureConnection&) override {
        // The wait comes before the lock, so a test can call received() while the delegate is held
        // up. It applies as long as no frame has been counted.
        if (holdFirst && count == 0) release.wait();
        std::lock_guard lock(mutex);
        // One call on the main thread turns this false for good, so a single check at the end
        // covers every frame.
        offMain = offMain && !NSRunLoop::isMainThread();
        frames.push_back(sampleBuffer);
        // Counted after the frame is stored, so a test that sees count reach 1 finds that frame in
        // the vector.
        ++count;
    }
    // Returns a copy made under the lock, because the camera queue may still be adding frames.
    std::vector<CMSampleBuffer> received() {
        std::lock_guard lock(mutex);
        return frames;
    }

    std::mutex mutex;
    std::vector<CMSampleBuffer> frames;
    // Atomic because tests poll it from the main thread without the mutex while the delegate runs
    // on its queue.
    std::atomic<size_t> count = 0;
    bool offMain = true;
    bool holdFirst = false;
    // Has to be given a valid future before the first frame arrives when holdFirst is set; waiting
    // on an empty one is undefined.
    std::shared_future<void> release;
};

class CameraTest : public ::testing::Test {
protected:
    // The pictures differ in size as well as colour, 4 by 2 against 6 by 3, so a frame can be
    // recognised by either.
    void SetUp() override {
        redFile = writePicture("red.png", UIColor::redColor(), 4, 2);
        blueFile = writePicture("blue.png", UIColor::blueColor(), 6, 3);
    }
    std::string writePicture(const std::string& name, const std::shared_ptr<UIColor>& colour, int width, int height) {
        CGContext context(CGSizeMake(width, height), true, 1);
        context.setFillColor(colour);
        context.fillRect(CGRectMake(0, 0, width, height));
        const NSData png = UIImagePNGRepresentation(context.makeImage());
        const std::string path = home.path() + "/" + name;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path;
    }

    // Looks the device up on every call. Once the back camera is disconnected this gives the front
    // one, so a test that needs the same camera later has to keep the pointer.
    std::shared_ptr<AVCaptureDevice> back() { return AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo); }

    // A session on the back camera, which shows red then blue.
    std::shared_ptr<AVCaptureSession> sessionOnTheBackCamera() {
        // The pictures are set on the shared device, not on the session, and each call sets them
        // again.
        EXPECT_TRUE(back()->setFrameFiles({redFile, blueFile}));
        auto session = std::make_shared<AVCaptureSession>();
        auto input = AVCaptureDeviceInput::deviceInputWithDevice(back());
        EXPECT_TRUE(session->canAddInput(input));
        session->addInput(input);
        return session;
    }

    // As the app does: from a global queue, waiting on the main loop until it is done.
    void onGlobalQueue(std::function<void()> work) {
        // The queued work refers to this local and to the argument, so the function must not
        // return before the flag is set.
        std::atomic<bool> done = false;
        DispatchQueue::global()->async([&] {
            work();
            done = true;
        });
        ASSERT_TRUE(loop.runUntil([&] { return done.load(); }));
    }

    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::string redFile, blueFile;
    const BGRA red{0, 0, 255, 255}, blue{255, 0, 0, 255};
};

TEST_F(CameraTest, ARunningSessionShowsThePicturesInOrderOnTheOutputQueueAndNothingAfterStopping) {
    auto session = sessionOnTheBackCamera();
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    // Late frames are kept here because the test counts every one of them.
    output->setAlwaysDiscardsLateVideoFrames(false);
    auto recorder = std::make_shared<FrameRecorder>();
    auto queue = DispatchQueue::serial("com.plumora.test.camera");
    output->setSampleBufferDelegate(recorder, queue);
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    onGlobalQueue([&] { session->startRunning(); });
    EXPECT_TRUE(session->isRunning());

    // Work already on the camera queue holds the first frame back: frames come through that queue.
    std::promise<void> unblock;
    queue->async([gate = unblock.get_future().share()] { gate.wait(); });
    clock->advance(AVCaptureSession::frameInterval);
    loop.runUntilIdle();
    // The frame is due and the main loop has nothing left to do, but the delegate is still waiting
    // behind the blocked queue.
    EXPECT_EQ(recorder->count, 0u);
    unblock.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return recorder->count == 1; }));

    clock->advance(AVCaptureSession::frameInterval);
    clock->advance(AVCaptureSession::frameInterval);   // the last picture stays in view
    ASSERT_TRUE(loop.runUntil([&] { return recorder->count == 3; }));

    const auto frames = recorder->received();
    EXPECT_TRUE(recorder->offMain);
    EXPECT_EQ(frames[0].formatType, kCVPixelFormatType_32BGRA);
    EXPECT_EQ(frames[0].width, 4u);
    EXPECT_EQ(frames[0].height, 2u);
    // A pixel takes four bytes, so a row of 4 is 16 bytes and the 2 rows together are 32.
    EXPECT_EQ(frames[0].bytesPerRow, 16u);
    EXPECT_EQ(frames[0].data->size(), 32u);
    EXPECT_EQ(firstPixel(frames[0]), red);
    EXPECT_EQ(frames[1].width, 6u);
    EXPECT_EQ(frames[1].height, 3u);
    EXPECT_EQ(firstPixel(frames[1]), blue);
    EXPECT_EQ(firstPixel(frames[2]), blue);
    EXPECT_LT(frames[0].presentationTime, frames[1].presentationTime);

    onGlobalQueue([&] { session->stopRunning(); });
    EXPECT_FALSE(session->isRunning());
    // Many frame intervals pass here; a session that still ran would show more pictures.
    clock->advance(1.0);
    EXPECT_FALSE(session->deliverNextFrame());
    // The queue is serial, so this empty block runs after any frame already queued. Without it a
    // stray frame could arrive after the count is checked.
    queue->sync([] {});
    EXPECT_EQ(recorder->count, 3u);
}

TEST_F(CameraTest, LateFramesAreDroppedWhileTheDelegateIsStillBusy) {
    auto session = sessionOnTheBackCamera();
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    EXPECT_TRUE(output->alwaysDiscardsLateVideoFrames());
    auto recorder = std::make_shared<FrameRecorder>();
    std::promise<void> release;
    recorder->holdFirst = true;
    recorder->release = release.get_future().share();
    auto queue = DispatchQueue::serial("com.plumora.test.camera");
    output->setSampleBufferDelegate(recorder, queue);
    session->addOutput(output);
    session->startRunning();

    // The second and third frames count as shown by the session, hence true, although the delegate
    // is busy with the first and never receives them.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(session->deliverNextFrame());
    // The release must come before the sync, which would otherwise wait forever behind the held
    // delegate.
    release.set_value();
    queue->sync([] {});
    EXPECT_EQ(recorder->count, 1u);

    // With the delegate free again the next frame goes through. The count rises to 2, not 4, as
    // dropped frames are not made up for.
    EXPECT_TRUE(session->deliverNextFrame());
    queue->sync([] {});
    EXPECT_EQ(recorder->count, 2u);
    session->stopRunning();
}

TEST_F(CameraTest, AStillPictureIsAJPEGOfTheFrameInView) {
    auto session = sessionOnTheBackCamera();
    auto still = std::make_shared<AVCaptureStillImageOutput>();
    session->addOutput(still);
    session->startRunning();
    ASSERT_TRUE(session->deliverNextFrame());   // red in view

    std::atomic<bool> done = false;
    std::optional<CMSampleBuffer> picture;
    std::optional<NSError> error;
    // Starts true, so the check below passes only if the callback ran off the main thread.
    bool onMain = true;
    still->captureStillImageAsynchronouslyFromConnection(still->connectionWithMediaType(AVMediaTypeVideo),
                                                         [&](const std::optional<CMSampleBuffer>& b, const std::optional<NSError>& e) {
                                                             picture = b;
                                                             error = e;
                                                             onMain = NSRunLoop::isMainThread();
                                                             // Set last: the main thread reads the picture and
                                                             // the error once it sees this flag, and the atomic
                                                             // store makes the earlier writes visible to it.
                                                             done = true;
                                                         });
    ASSERT_TRUE(loop.runUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain);
    ASSERT_TRUE(picture) << error->code();
    const NSData jpeg = AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(*picture);
    auto image = UIImage::imageWithData(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4u);
    EXPECT_EQ(image->pixelHeight(), 2u);
    const NSData pixels = image->bgraPixels();
    EXPECT_GT(pixels[2], 200);   // red, within JPEG's loss
    EXPECT_LT(pixels[0], 60);
    session->stopRunning();
}

TEST_F(CameraTest, AStillPictureFailsWithoutARunningConnectionOrAPicture) {
    // Each case spoils one condition and leaves the others in order, so the error code can be
    // traced to it. A stopped session and a connection of another output share the same code; a
    // camera without pictures has its own.
    struct Case {
        const char* what;
        bool running;
        bool ownConnection;
        bool pictures;
        NSInteger code;
    };
    const Case cases[] = {
        {"stopped", false, true, true, AVErrorSessionNotRunning},
        {"another output's connection", true, false, true, AVErrorSessionNotRunning},
        {"no pictures", true, true, false, AVErrorNoDataCaptured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AVCaptureDevice::reset();
        auto session = sessionOnTheBackCamera();
        // Has to follow the helper, which has just given the back camera its two pictures.
        if (!c.pictures) back()->setFrames({});
        auto still = std::make_shared<AVCaptureStillImageOutput>();
        auto video = std::make_shared<AVCaptureVideoDataOutput>();
        session->addOutput(still);
        session->addOutput(video);
        if (c.running) session->startRunning();
        std::atomic<int> calls = 0;
        std::optional<NSError> error;
        // The cast gives both branches the common type AVCaptureOutput, so either output can
        // supply the connection.
        auto connection = (c.ownConnection ? static_cast<AVCaptureOutput&>(*still) : *video).connectionWithMediaType(AVMediaTypeVideo);
        still->captureStillImageAsynchronouslyFromConnection(connection, [&](const std::optional<CMSampleBuffer>& b, const std::optional<NSError>& e) {
            EXPECT_FALSE(b);
            error = e;
            ++calls;
        });
        ASSERT_TRUE(loop.runUntil([&] { return calls == 1; }));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), AVFoundationErrorDomain);
        EXPECT_EQ(error->code(), c.code);
        session->stopRunning();
    }
}

TEST_F(CameraTest, ASessionTakesOneCameraAndOneOutputOfEachKind) {
    auto session = sessionOnTheBackCamera();
    auto front = AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devices()[1]);
    // The input itself is in order, as it is accepted further down once the back camera is
    // removed. Here it is refused because the session already has a camera.
    EXPECT_FALSE(session->canAddInput(front));

    auto video = std::make_shared<AVCaptureVideoDataOutput>();
    auto still = std::make_shared<AVCaptureStillImageOutput>();
    session->addOutput(video);
    // A second output of the same kind is refused, while the still output, being another kind, is
    // accepted beside the first.
    EXPECT_FALSE(session->canAddOutput(std::make_shared<AVCaptureVideoDataOutput>()));
    EXPECT_TRUE(session->canAddOutput(still));
    EXPECT_FALSE(std::make_shared<AVCaptureSession>()->canAddOutput(video)) << "already on a session";

    // Switching kinds as the camera screen does leaves one output.
    session->beginConfiguration();
    session->removeOutput(video);
    session->addOutput(still);
    session->commitConfiguration();
    EXPECT_EQ(session->outputs(), std::vector<std::shared_ptr<AVCaptureOutput>>{still});
    // An output taken off its session loses its connection with it.
    EXPECT_FALSE(video->connectionWithMediaType(AVMediaTypeVideo));

    // Connections exist while there is a camera input; the swap of cameras goes through none.
    ASSERT_TRUE(still->connectionWithMediaType(AVMediaTypeVideo));
    EXPECT_FALSE(still->connectionWithMediaType(AVMediaTypeAudio));
    session->removeInput(session->inputs()[0]);
    EXPECT_FALSE(still->connectionWithMediaType(AVMediaTypeVideo));
    EXPECT_TRUE(session->canAddInput(front));
    session->addInput(front);
    // The connection returns with the new camera, although the still output itself was not added
    // again.
    EXPECT_TRUE(still->connectionWithMediaType(AVMediaTypeVideo));
}

TEST_F(CameraTest, NoFrameIsShownWhileTheSessionIsBeingConfigured) {
    auto session = sessionOnTheBackCamera();
    session->startRunning();
    session->beginConfiguration();
    // Configurations nest: after two begins the first commit still leaves the session without
    // frames, and only the second lets them through again.
    session->beginConfiguration();
    EXPECT_FALSE(session->deliverNextFrame());
    session->commitConfiguration();
    EXPECT_FALSE(session->deliverNextFrame());
    session->commitConfiguration();
    EXPECT_TRUE(session->deliverNextFrame());
    session->stopRunning();
}

TEST_F(CameraTest, AccessIsAskedOnceAndAnsweredOffTheMainThread) {
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusNotDetermined);
    AVCaptureDevice::setAccessRequestAnswer(false);
    // Asks for access and waits for the reply. The callback writes to locals by reference, so the
    // wait has to finish before they go out of scope.
    auto ask = [&] {
        std::atomic<bool> done = false;
        bool granted = true, onMain = true;
        AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool g) {
            granted = g;
            onMain = NSRunLoop::isMainThread();
            done = true;
        });
        EXPECT_TRUE(loop.runUntil([&] { return done.load(); }));
        EXPECT_FALSE(onMain);
        return granted;
    };
    EXPECT_FALSE(ask());
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusDenied);
    AVCaptureDevice::setAccessRequestAnswer(true);
    // The answer would now be yes, but the status is already denied, so the earlier refusal is
    // returned. The callback still comes, and off the main thread.
    EXPECT_FALSE(ask()) << "the user is asked only once";

    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
    EXPECT_TRUE(ask());
}

TEST_F(CameraTest, ACameraInputNeedsTheUsersConsentAndAConnectedCamera) {
    // An undecided status still yields an input; only a restriction or a refusal stops it.
    const std::pair<AVAuthorizationStatus, bool> cases[] = {{AVAuthorizationStatusNotDetermined, true},
                                                            {AVAuthorizationStatusRestricted, false},
                                                            {AVAuthorizationStatusDenied, false},
                                                            {AVAuthorizationStatusAuthorized, true}};
    for (const auto& [status, allowed] : cases) {
        SCOPED_TRACE(status);
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, status);
        std::optional<NSError> error;
        auto input = AVCaptureDeviceInput::deviceInputWithDevice(back(), &error);
        EXPECT_EQ(bool(input), allowed);
        // No error counts as 0, so a single comparison covers both outcomes. The casts give the
        // two branches one type.
        EXPECT_EQ(error ? error->code() : NSInteger(0), allowed ? NSInteger(0) : NSInteger(AVErrorApplicationIsNotAuthorizedToUseDevice));
    }
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);

    std::optional<NSError> error;
    // Consent is given at this point, so the missing device is the sole reason left for the
    // failure.
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(nullptr, &error));
    EXPECT_EQ(error->code(), AVErrorDeviceNotConnected);
}

TEST_F(CameraTest, CamerasComeAndGoWithNotificationsAndAGoneCameraShowsNothing) {
    auto devices = AVCaptureDevice::devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->position(), AVCaptureDevicePositionBack);
    EXPECT_EQ(devices[1]->position(), AVCaptureDevicePositionFront);
    EXPECT_TRUE(AVCaptureDevice::devicesWithMediaType(AVMediaTypeAudio).empty());

    // Stores the object's address beside the name, to show which camera each notification was
    // about.
    std::vector<std::pair<std::string, const void*>> heard;
    std::vector<uint64_t> observations;
    for (const auto& name : {AVCaptureDeviceWasConnectedNotification, AVCaptureDeviceWasDisconnectedNotification})
        observations.push_back(NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, [&](const NSNotification& n) {
            heard.emplace_back(n.name, n.object);
        }));

    auto session = sessionOnTheBackCamera();
    session->startRunning();
    // Kept before the disconnection, because back() would then return the front camera.
    auto camera = back();
    AVCaptureDevice::disconnectDevice(camera);
    // The session is still running and still has its input, but a disconnected camera gives it
    // nothing to show.
    EXPECT_FALSE(session->deliverNextFrame());
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo)->position(), AVCaptureDevicePositionFront);
    std::optional<NSError> error;
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(camera, &error));
    EXPECT_EQ(error->code(), AVErrorDeviceNotConnected);
    EXPECT_TRUE(heard.empty()) << "posted on the main queue";
    loop.runUntilIdle();

    AVCaptureDevice::connectDevice(camera);
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, const void*>>{
                         {AVCaptureDeviceWasDisconnectedNotification, camera.get()},
                         {AVCaptureDeviceWasConnectedNotification, camera.get()}}));
    // The running session picks up the reconnected camera without being started or configured
    // again.
    EXPECT_TRUE(session->deliverNextFrame());
    session->stopRunning();

    AVCaptureDevice::setDevices({camera});
    EXPECT_EQ(AVCaptureDevice::devices().size(), 1u);
    // The observers refer to the local vector heard, so they have to be removed before it is
    // destroyed.
    for (uint64_t observation : observations) NSNotificationCenter::defaultCenter().removeObserverToken(observation);
}

TEST_F(CameraTest, FocusChangesOnlyUnderTheLockAndOnlyAsTheCameraSupports) {
    auto camera = back();
    ASSERT_TRUE(camera->isFocusPointOfInterestSupported());
    ASSERT_TRUE(camera->isFocusModeSupported(AVCaptureFocusModeAutoFocus));
    // Without the lock both setters are ignored without an error, and the camera keeps its centre
    // point of 0.5, 0.5 and continuous focus.
    camera->setFocusPointOfInterest(CGPointMake(0.2, 0.3));
    camera->setFocusMode(AVCaptureFocusModeAutoFocus);
    EXPECT_EQ(camera->focusPointOfInterest(), CGPointMake(0.5, 0.5)) << "unlocked";
    EXPECT_EQ(camera->focusMode(), AVCaptureFocusModeContinuousAutoFocus);

    ASSERT_TRUE(camera->lockForConfiguration());
    camera->setFocusPointOfInterest(CGPointMake(0.2, 0.3));
    camera->setFocusMode(AVCaptureFocusModeAutoFocus);
    camera->unlockForConfiguration();
    EXPECT_EQ(camera->focusPointOfInterest(), CGPointMake(0.2, 0.3));
    EXPECT_EQ(camera->focusMode(), AVCaptureFocusModeAutoFocus);

    camera->setLockable(false);
    EXPECT_FALSE(camera->lockForConfiguration());

    auto front = AVCaptureDevice::devices()[1];
    EXPECT_FALSE(front->isFocusPointOfInterestSupported());
    ASSERT_TRUE(front->lockForConfiguration());
    // The lock is held, but the front camera does not support this mode, so the call changes
    // nothing and the focus stays locked.
    front->setFocusMode(AVCaptureFocusModeContinuousAutoFocus);
    EXPECT_EQ(front->focusMode(), AVCaptureFocusModeLocked);
}

TEST_F(CameraTest, ThePreviewShowsTheFrameInViewAsItsGravitySays) {
    auto session = sessionOnTheBackCamera();
    auto preview = AVCaptureVideoPreviewLayer::layerWithSession(session);
    EXPECT_EQ(preview->videoGravity(), AVLayerVideoGravityResizeAspect);
    preview->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(preview->contentsGravity(), kCAGravityResizeAspectFill);
    // An unknown gravity is ignored and the last valid one stays.
    preview->setVideoGravity("sideways");
    EXPECT_EQ(preview->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    ASSERT_TRUE(preview->connection());

    session->startRunning();
    ASSERT_TRUE(session->deliverNextFrame());
    ASSERT_TRUE(preview->contents());
    EXPECT_EQ(preview->contents()->pixelWidth(), 4u);
    ASSERT_TRUE(session->deliverNextFrame());
    // The layer follows the session: its width goes from 4 to 6 pixels as blue replaces red,
    // without the test touching the layer.
    EXPECT_EQ(preview->contents()->pixelWidth(), 6u);
    session->stopRunning();

    // Detaching the session removes the picture as well as the connection, so no old frame stays
    // in view.
    preview->setSession(nullptr);
    EXPECT_FALSE(preview->contents());
    EXPECT_FALSE(preview->connection());
}

TEST_F(CameraTest, TheBackCameraMayShowPicturesNamedInTheSettings) {
    // A scene that comes back to a picture shows it again from the pixels it already holds.
    Settings::shared().set("camera_frames", Value::array({blueFile, redFile, blueFile, blueFile}));
    // The reset follows the setting, so that the back camera comes up with the named pictures.
    AVCaptureDevice::reset();
    std::vector<AVCaptureDevice::Frame> frames;
    // Five frames are taken from four names; the fifth repeats the last picture, as the list does
    // not start over.
    for (int i = 0; i < 5; ++i) {
        auto frame = back()->nextFrame();
        ASSERT_TRUE(frame);
        frames.push_back(*frame);
    }
    const BGRA expected[] = {blue, red, blue, blue, blue};
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(firstPixel(frames[i].sampleBuffer), expected[i]) << i;
    // These compare pointers, not pixels: frames 0, 2 and 3 come from the same file and share what
    // was loaded for it.
    EXPECT_EQ(frames[0].sampleBuffer.data, frames[2].sampleBuffer.data);
    EXPECT_EQ(frames[0].image, frames[3].image);
    EXPECT_NE(frames[0].sampleBuffer.data, frames[1].sampleBuffer.data);
    EXPECT_EQ(back()->frameSize(), CGSizeMake(6, 3));
    // The setting applies to the back camera alone, so the front one has no frame to give.
    EXPECT_FALSE(AVCaptureDevice::devices()[1]->nextFrame());
}

}  // namespace
