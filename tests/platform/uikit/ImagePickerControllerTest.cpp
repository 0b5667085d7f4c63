/*
 * Drives the image picker from presentation to result: a simulated pick or cancel, a choice
 * arranged beforehand, and the availability of sources. A screen acts both as the presenting
 * controller and as the delegate; the picker reports to it, and the screen dismisses the picker.
 * Transitions run on the test clock, so a test advances it by kTransitionDuration before it looks
 * at the state after an animated presentation or dismissal. The arranged pick and the source
 * availability are static state of the picker class, shared by all pickers.
 */
#include <memory>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ViewControllerTestSupport.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImagePickerControllerDelegate.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// Draws a small opaque orange image at scale 1. The image has to be taken before the context ends,
// and each begin needs its end, or later drawing would land in this context. Tests compare the
// returned pointer, so they check that the same object is handed on and not just equal pixels.
std::shared_ptr<UIImage> photo() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(8, 6), true, 1);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::orangeColor());
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 8, 6));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// The screens' way: keep what was picked and dismiss the picker.
class ProfileScreen : public UIViewController, public UIImagePickerControllerDelegate {
public:
    // Empty until a pick arrives, so a test can tell a missing callback from one that carried no
    // image.
    std::optional<UIImagePickerMediaInfo> picked;
    int cancels = 0;
    // Keeps a copy of the info, so tests can read it after the picker has been dismissed.
    void didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                       const UIImagePickerMediaInfo& info) override {
        picked = info;
        picker.dismissViewControllerAnimated(true);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        picker.dismissViewControllerAnimated(true);
    }
};

// Handles the pick only: a cancel gets the phone's default.
class PickOnlyScreen : public UIViewController, public UIImagePickerControllerDelegate {};

class ImagePickerTest : public ControllerTest {
protected:
    // Shows the screen, presents an editing photo library picker with animation and runs the
    // transition out, so the caller gets a picker that has fully appeared. The delegate is weak,
    // so the test itself has to keep the screen alive. A choice for this picker has to be arranged
    // before the call.
    std::shared_ptr<UIImagePickerController> presentPicker(const std::shared_ptr<UIViewController>& screen,
                                                           const std::weak_ptr<UIImagePickerControllerDelegate>& delegate) {
        show(screen);
        auto picker = make<UIImagePickerController>();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        picker->setAllowsEditing(true);
        picker->setDelegate(delegate);
        screen->presentViewController(picker, true);
        clock->advance(UIViewController::kTransitionDuration);
        return picker;
    }
};

TEST_F(ImagePickerTest, APickReachesTheDelegateWithTheImageUnderBothKeys) {
    auto screen = make<ProfileScreen>();
    auto picker = presentPicker(screen, screen);
    EXPECT_EQ(screen->presentedViewController(), picker);
    const auto image = photo();

    picker->simulatePick(image);
    ASSERT_TRUE(screen->picked.has_value());
    EXPECT_EQ(screen->picked->imageForKey(UIImagePickerControllerOriginalImage), image);
    // Editing is allowed but nothing is cropped in a simulated pick, so the edited image is the
    // same object as the original.
    EXPECT_EQ(screen->picked->imageForKey(UIImagePickerControllerEditedImage), image);
    EXPECT_EQ(screen->picked->imageForKey("UIImagePickerControllerMediaURL"), nullptr);
    EXPECT_EQ(screen->picked->mediaType, kUTTypeImage);
    // The delegate dismisses with animation, so the clock runs the transition out before the
    // presenter is checked.
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Without editing there is no edited picture.
    auto plain = make<UIImagePickerController>();
    plain->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(screen));
    screen->presentViewController(plain, false);
    plain->simulatePick(image);
    EXPECT_EQ(screen->picked->originalImage, image);
    // The first pick left an edited image in picked, so null here also shows that the second pick
    // replaced the whole info.
    EXPECT_EQ(screen->picked->editedImage, nullptr);
}

TEST_F(ImagePickerTest, ACancelReachesTheDelegateOrDismissesThePickerItself) {
    auto screen = make<ProfileScreen>();
    auto picker = presentPicker(screen, screen);
    picker->simulateCancel();
    EXPECT_EQ(screen->cancels, 1);
    EXPECT_FALSE(screen->picked.has_value());
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // This screen overrides neither callback, so only the default handling of a cancel can dismiss
    // the picker.
    auto other = make<PickOnlyScreen>();
    auto second = presentPicker(other, other);
    second->simulateCancel();
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(other->presentedViewController(), nullptr);
}

TEST_F(ImagePickerTest, AnArrangedChoiceIsMadeOnceThePickerHasAppeared) {
    auto screen = make<ProfileScreen>();
    show(screen);
    const auto image = photo();
    UIImagePickerController::setNextPick(image);
    auto picker = make<UIImagePickerController>();
    picker->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(screen));
    screen->presentViewController(picker, true);
    // Runs the queued work without moving the clock, which shows that the choice waits for the
    // transition and not just for the next turn.
    loop.runUntilIdle();
    EXPECT_FALSE(screen->picked.has_value());   // still sliding in
    clock->advance(UIViewController::kTransitionDuration);
    ASSERT_TRUE(screen->picked.has_value());
    EXPECT_EQ(screen->picked->originalImage, image);
    // The first advance ended the appearance and delivered the pick; this second one ends the
    // dismissal that the delegate started in answer.
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Used once: the next picker waits for the test; nullptr arranges a cancel.
    auto idle = presentPicker(screen, screen);
    loop.runUntilIdle();
    EXPECT_EQ(screen->cancels, 0);
    EXPECT_EQ(screen->presentedViewController(), idle);
    // Dismissed without animation, so the screen is free to present the next picker at once.
    idle->dismissViewControllerAnimated(false);
    // A null pick counts as an arranged choice, unlike having arranged nothing, which left the
    // idle picker waiting above.
    UIImagePickerController::setNextPick(nullptr);
    presentPicker(screen, screen);
    loop.runUntilIdle();
    EXPECT_EQ(screen->cancels, 1);
}

TEST_F(ImagePickerTest, SourcesAreAvailableUnlessATestSaysNoAndTheCameraHasNoBar) {
    using Source = UIImagePickerControllerSourceType;
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(Source::Camera));
    UIImagePickerController::setSourceTypeAvailable(Source::Camera, false);
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(Source::Camera));
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    // Availability is static, so without the reset the refused camera would carry over to whatever
    // uses the class next.
    UIImagePickerController::reset();
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(Source::Camera));

    auto picker = make<UIImagePickerController>();
    EXPECT_FALSE(picker->isNavigationBarHidden());
    EXPECT_EQ(picker->navigationBar()->topItem()->title(), "Photos");
    // The same picker starts with a bar titled Photos though no source was set; choosing the
    // camera afterwards has to hide that bar.
    picker->setSourceType(Source::Camera);
    EXPECT_TRUE(picker->isNavigationBarHidden());
    EXPECT_THAT(picker->mediaTypes(), ::testing::ElementsAre(kUTTypeImage));
}

}  // namespace
