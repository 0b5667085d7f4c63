/*
 * Runs a KZCameraViewController in a window against a camera that plays pictures from a file, and
 * checks its session, frames, stills, camera swaps, cancelling and focus taps. SetUp grants access
 * and supplies the picture, showCamera returns once the session runs, and nextFrameAsked moves the
 * manual clock by one frame and waits until the delegate has been asked about it. Frames reach the
 * delegate on the camera queue while the test turns the main run loop, so what both sides touch is
 * atomic or locked. Authorisation and the device list are static state, changed before showCamera
 * when the controller must start with them.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZCameraViewController.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "tests/support/TestHome.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Answers the frame question as told and counts what it hears; frames come on the camera queue.
class RecordingCameraDelegate : public KZCameraViewControllerDelegate {
public:
    // Empty, false and true are three separate answers; the gate test expects the first two to
    // drop the frame alike.
    explicit RecordingCameraDelegate(std::optional<bool> answer) : answer_(answer) {}
    std::optional<bool> cameraViewControllerShouldCaptureFrameOutput(KZCameraViewController&) override {
        // Counted before the answer is given, so refused frames count too; nextFrameAsked relies
        // on that.
        ++asked;
        return answer_;
    }
    void cameraViewControllerDidUpdateFrame(KZCameraViewController& controller) override {
        // The picture is stored before the count rises, both under the lock, so a test that has
        // seen updates above 0 and then takes the mutex finds the picture in place.
        std::lock_guard lock(mutex);
        lastFrame = controller.videoFrameImage();
        ++updates;
    }
    void cameraViewControllerDidCancel(KZCameraViewController& controller) override {
        cancelled = true;
        sessionRunningAtCancel = controller.session()->isRunning();
    }

    std::atomic<int> asked = 0;
    std::atomic<int> updates = 0;
    std::mutex mutex;
    std::shared_ptr<UIImage> lastFrame;
    // Read straight after cancel() returns, with no run loop turn between, so it needs no atomic.
    bool cancelled = false;
    bool sessionRunningAtCancel = false;

private:
    std::optional<bool> answer_;
};

// The delegate and controller stay null until showCamera, which leaves each test room to change
// the authorisation or the camera's pictures first.
class CameraViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Granted again for every test, because the setting is static and the denied test leaves
        // it refused.
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
        // The back camera looks at a red picture, 40 × 30 points (80 × 60 pixels), from a file.
        auto scene = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 40, 30));
        scene->setBackgroundColor(UIColor::redColor());
        const std::string path = home.path() + "/scene.png";
        ASSERT_TRUE(scene->renderToPNG(path));
        ASSERT_TRUE(back()->setFrameFiles({path}));
    }
    void TearDown() override {
        // The window was given the controller too, so it has to let go before reset() can be the
        // last release. The loop then runs what this has queued while the clock and the home still
        // exist.
        window->setHidden(true);
        window->setRootViewController(nullptr);
        controller.reset();
        loop.runUntilIdle();
    }

    static std::shared_ptr<AVCaptureDevice> back() {
        return AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo);
    }
    void showCamera(std::optional<bool> answer = true) {
        // The delegate is set before the window appears, so it is in place for the first frame the
        // session can deliver.
        delegate = std::make_shared<RecordingCameraDelegate>(answer);
        controller = make<KZCameraViewController>();
        controller->setDelegate(delegate);
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        loop.runUntilIdle();
        // The session may start off the main thread, so an idle loop does not prove it runs. A
        // failure here ends only showCamera, not the calling test.
        ASSERT_TRUE(loop.runUntil([this] { return controller->session()->isRunning(); }));
    }
    // Moves the clock by one camera frame and waits for the camera queue to hear it.
    bool nextFrameAsked() {
        // Read before the clock moves: the frame may be heard at once on the other queue, and a
        // later reading could already include it and wait for one that never comes.
        const int before = delegate->asked;
        clock->advance(AVCaptureSession::frameInterval);
        if (!loop.runUntil([&] { return delegate->asked > before; }, 60.0)) return false;
        // Let the frame's block finish, or the next frame would find it still in flight and be dropped.
        controller->videoOutput()->sampleBufferCallbackQueue()->sync([] {});
        return true;
    }

    // Members are destroyed in reverse order, so the controller and delegate go before the window,
    // the clock and the home folder.
    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
    std::shared_ptr<RecordingCameraDelegate> delegate;
    std::shared_ptr<KZCameraViewController> controller;
};

TEST_F(CameraViewControllerTest, AnAuthorisedCameraRunsAndHandsItsFramesToTheDelegate) {
    showCamera();
    EXPECT_EQ(controller->captureDevice(), back());
    ASSERT_NE(controller->videoInput(), nullptr);
    EXPECT_EQ(controller->session()->inputs().size(), 1u);
    EXPECT_EQ(controller->session()->sessionPreset(), AVCaptureSessionPresetHigh);
    EXPECT_EQ(controller->videoOutput()->sampleBufferCallbackQueue()->label(), "com.cn.molvanecn.cameraQueue");

    // The live picture fills the preview view, first among its layers, portrait and aspect-filled.
    auto preview = controller->captureVideoPreviewLayer();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(controller->videoPreviewView()->layer()->sublayers().front(), preview);
    EXPECT_EQ(preview->videoGravity(), AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(preview->connection()->videoOrientation(), AVCaptureVideoOrientationPortrait);
    EXPECT_TRUE(CGRectEqualToRect(controller->videoPreviewView()->frame(), controller->view()->bounds()));

    ASSERT_TRUE(nextFrameAsked());
    // Being asked does not yet mean the picture was handed over, so the update is awaited
    // separately.
    ASSERT_TRUE(loop.runUntil([&] { return delegate->updates > 0; }));
    std::lock_guard lock(delegate->mutex);
    ASSERT_NE(delegate->lastFrame, nullptr);
    // The clock has stood still since that frame, so the controller's current image is still the
    // very object the delegate saw.
    EXPECT_EQ(delegate->lastFrame, controller->videoFrameImage());
    EXPECT_EQ(delegate->lastFrame->pixelWidth(), 80u);
    EXPECT_EQ(delegate->lastFrame->pixelHeight(), 60u);
    // Bytes run blue, green, red, alpha, so a red pixel has 255 at index 2 and 0 at index 1; with
    // red and blue exchanged, index 2 would read 0.
    const NSData pixels = delegate->lastFrame->bgraPixels();
    EXPECT_NEAR(pixels[2], 255, 2);   // red
    EXPECT_NEAR(pixels[1], 0, 2);
}

class CameraFrameGateTest : public CameraViewControllerTest, public ::testing::WithParamInterface<std::optional<bool>> {};

TEST_P(CameraFrameGateTest, FramesAreDroppedUnlessTheDelegateAnswersYes) {
    showCamera(GetParam());
    ASSERT_TRUE(nextFrameAsked());
    // The second frame shows that a refused one does not block its successor. Each call also waits
    // out the camera queue, so the zero below is read after both frames were handled.
    ASSERT_TRUE(nextFrameAsked());
    EXPECT_EQ(delegate->updates, 0);
    EXPECT_EQ(controller->videoFrameImage(), nullptr);
}

// A yes is left to the test above, since it must produce updates.
INSTANTIATE_TEST_SUITE_P(Answers, CameraFrameGateTest, ::testing::Values(std::optional<bool>{}, std::optional<bool>{false}));

TEST_F(CameraViewControllerTest, ADeniedCameraLeavesTheSessionWithoutInputAndFrames) {
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied);
    showCamera();
    // The session runs even without an input, which is why showCamera's wait succeeds here as
    // well.
    EXPECT_TRUE(controller->session()->isRunning());
    EXPECT_EQ(controller->videoInput(), nullptr);
    EXPECT_TRUE(controller->session()->inputs().empty());
    // Asked for directly, no frame comes; the clock is then moved as well, to cover frames driven
    // by time.
    EXPECT_FALSE(controller->session()->deliverNextFrame());
    clock->advance(0.5);
    loop.runUntilIdle();
    EXPECT_EQ(delegate->asked, 0);
}

TEST_F(CameraViewControllerTest, ACameraGoingAndComingBackRejoinsTheSessionWithoutBecomingTheVideoInput) {
    showCamera();
    auto camera = back();
    AVCaptureDevice::disconnectDevice(camera);
    loop.runUntilIdle();
    EXPECT_EQ(controller->videoInput(), nullptr);
    EXPECT_TRUE(controller->session()->inputs().empty());

    AVCaptureDevice::connectDevice(camera);
    loop.runUntilIdle();
    ASSERT_EQ(controller->session()->inputs().size(), 1u);
    EXPECT_EQ(controller->session()->inputs().front()->device(), camera);
    // The returning camera is found only among the session's inputs; videoInput() stays null
    // although frames flow again.
    EXPECT_EQ(controller->videoInput(), nullptr);
    EXPECT_TRUE(nextFrameAsked());

    // A second camera coming while one is in the session changes nothing.
    auto another = std::make_shared<AVCaptureDevice>(AVCaptureDevicePositionFront);
    AVCaptureDevice::connectDevice(another);
    loop.runUntilIdle();
    ASSERT_EQ(controller->session()->inputs().size(), 1u);
    EXPECT_EQ(controller->session()->inputs().front()->device(), camera);
}

TEST_F(CameraViewControllerTest, StillPicturesComeOnlyFromTheStillOutput) {
    showCamera();
    int calls = 0;
    bool answeredNil = false;
    // With the video output in place the block is called before captureImage returns, with null,
    // so plain locals are enough.
    controller->captureImage([&](std::shared_ptr<UIImage> image) {
        ++calls;
        answeredNil = image == nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(answeredNil);

    // Changing the type replaces the output: the session holds exactly one, and the getter of the
    // other kind returns null.
    controller->setOutputType(KZCameraViewController::kOutputTypeStill);
    EXPECT_EQ(controller->videoOutput(), nullptr);
    ASSERT_NE(controller->stillImageOutput(), nullptr);
    ASSERT_EQ(controller->session()->outputs().size(), 1u);
    EXPECT_EQ(controller->session()->outputs().front(), controller->stillImageOutput());

    std::atomic<int> stillCalls = 0;
    std::shared_ptr<UIImage> picture;
    controller->captureImage([&](std::shared_ptr<UIImage> image) {
        // Stored before the counter rises, so once the waiting test sees stillCalls above 0 the
        // picture is complete.
        picture = std::move(image);
        ++stillCalls;
    });
    ASSERT_TRUE(loop.runUntil([&] { return stillCalls > 0; }));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelWidth(), 80u);
    EXPECT_EQ(picture->pixelHeight(), 60u);

    controller->setOutputType(KZCameraViewController::kOutputTypeVideo);
    EXPECT_EQ(controller->stillImageOutput(), nullptr);
    ASSERT_EQ(controller->session()->outputs().size(), 1u);
    EXPECT_EQ(controller->session()->outputs().front(), controller->videoOutput());
    EXPECT_TRUE(nextFrameAsked());
    // Video frames after the switch back do not call the finished still block again.
    EXPECT_EQ(stillCalls, 1);
}

TEST_F(CameraViewControllerTest, SwappingNeedsAFrontCamera) {
    showCamera();
    EXPECT_EQ(controller->currentCameraPosition(), AVCaptureDevicePositionBack);
    ASSERT_TRUE(controller->swapFrontAndBackCameras());
    EXPECT_EQ(controller->currentCameraPosition(), AVCaptureDevicePositionFront);
    ASSERT_EQ(controller->session()->inputs().size(), 1u);
    EXPECT_EQ(controller->session()->inputs().front(), controller->videoInput());
    EXPECT_EQ(controller->videoInput()->device()->position(), AVCaptureDevicePositionFront);
    ASSERT_TRUE(controller->swapFrontAndBackCameras());
    EXPECT_EQ(controller->currentCameraPosition(), AVCaptureDevicePositionBack);

    // After two swaps the capture device is the back camera again, so the list now has no front
    // one.
    AVCaptureDevice::setDevices({controller->captureDevice()});
    EXPECT_FALSE(controller->isCameraPositionAvailable(AVCaptureDevicePositionFront));
    // Kept to show that a refused swap leaves the same input object, not an equal new one.
    const auto input = controller->videoInput();
    EXPECT_FALSE(controller->swapFrontAndBackCameras());
    EXPECT_EQ(controller->videoInput(), input);
    EXPECT_EQ(controller->currentCameraPosition(), AVCaptureDevicePositionBack);
}

TEST_F(CameraViewControllerTest, CancelTellsTheDelegateAtOnceAndStopsTheSessionInTheBackground) {
    showCamera();
    controller->cancel();
    EXPECT_TRUE(delegate->cancelled);   // before any queue has turned
    EXPECT_TRUE(loop.runUntil([&] { return !controller->session()->isRunning(); }));
}

TEST_F(CameraViewControllerTest, TapPointsBecomePointsOfInterestOfTheAspectFilledPicture) {
    // A camera without pictures has the high preset's 1920 × 1080 aperture.
    back()->setFrames({});
    showCamera();
    const CGSize size = controller->videoPreviewView()->frame().size;
    const CGPoint centre = controller->convertToPointOfInterestFromViewCoordinates(CGPointMake(size.width / 2, size.height / 2));
    EXPECT_NEAR(centre.x, 0.5, 1e-9);
    EXPECT_NEAR(centre.y, 0.5, 1e-9);
    // In portrait the picture lies on its side: x of the point of interest runs down the view and
    // y from right to left, so the top left corner is (0, 1). The tolerance leaves room for the
    // strip that aspect fill crops.
    const CGPoint corner = controller->convertToPointOfInterestFromViewCoordinates(CGPointMake(0, 0));
    EXPECT_NEAR(corner.x, 0, 0.01);
    EXPECT_NEAR(corner.y, 1, 0.01);

    // Mirrored, the left edge becomes the right one.
    controller->captureVideoPreviewLayer()->connection()->setVideoMirrored(true);
    const CGPoint mirrored = controller->convertToPointOfInterestFromViewCoordinates(CGPointMake(0, 0));
    EXPECT_NEAR(mirrored.y, 0, 0.01);

    controller->captureVideoPreviewLayer()->connection()->setVideoMirrored(false);
    // Plain resize crops nothing, so the result is exact: halfway down gives x = 0.5, a quarter
    // from the left gives y = 1 − 0.25 = 0.75. With mirroring still on, y would be 0.25.
    controller->captureVideoPreviewLayer()->setVideoGravity(AVLayerVideoGravityResize);
    const CGPoint stretched = controller->convertToPointOfInterestFromViewCoordinates(CGPointMake(size.width / 4, size.height / 2));
    EXPECT_NEAR(stretched.x, 0.5, 1e-9);
    EXPECT_NEAR(stretched.y, 0.75, 1e-9);
}

TEST_F(CameraViewControllerTest, ATapFocusesOnceAtThePointAndALockedCameraKeepsItsFocus) {
    showCamera();
    auto camera = back();
    const auto& recognizers = controller->videoPreviewView()->gestureRecognizers();
    ASSERT_EQ(recognizers.size(), 2u);
    auto& oneFinger = *recognizers.front();
    auto& twoFingers = *recognizers.back();
    // The cast gives the controller's address as a gesture delegate, which under multiple
    // inheritance can differ from its own address.
    EXPECT_EQ(oneFinger.delegate().get(), static_cast<UIGestureRecognizerDelegate*>(controller.get()));

    controller->tapToAutoFocus(oneFinger);
    EXPECT_EQ(camera->focusMode(), AVCaptureFocusModeAutoFocus);
    // The handler is called without a real touch, so the expected point is worked out from the
    // location the recognizer itself reports.
    const CGPoint expected = controller->convertToPointOfInterestFromViewCoordinates(
        oneFinger.locationInView(controller->videoPreviewView()));
    EXPECT_NEAR(camera->focusPointOfInterest().x, expected.x, 1e-9);
    EXPECT_NEAR(camera->focusPointOfInterest().y, expected.y, 1e-9);

    // A camera that cannot be locked keeps the mode of the earlier tap; the same call succeeds
    // once locking works, so the lock alone makes the difference.
    camera->setLockable(false);
    controller->tapToContinouslyAutoFocus(twoFingers);
    EXPECT_EQ(camera->focusMode(), AVCaptureFocusModeAutoFocus);
    camera->setLockable(true);
    controller->tapToContinouslyAutoFocus(twoFingers);
    EXPECT_EQ(camera->focusMode(), AVCaptureFocusModeContinuousAutoFocus);
    EXPECT_NEAR(camera->focusPointOfInterest().x, 0.5, 1e-9);
}

}  // namespace
