/*
 * Plays the user's part in choosing a photo, with the arranged choice and the unavailable sources
 * held in one record shared by all pickers. When a picker appears it takes the arranged choice and
 * queues it on the main run loop, where it goes through the same simulatePick or simulateCancel as
 * a direct call and so reaches the delegate. The record outlives each picker until reset clears
 * it.
 */
#include "platform/uikit/UIImagePickerController.h"

#include <optional>
#include <set>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIImagePickerControllerDelegate.h"
#include "platform/uikit/UINavigationControllerDelegate.h"

namespace {

struct Arrangements {
    std::set<UIImagePickerControllerSourceType> unavailable;
    // Set: the next picker to appear picks this picture (nullptr: cancels).
    std::optional<std::shared_ptr<UIImage>> nextPick;
};

Arrangements& arrangements() {
    static Arrangements shared;
    return shared;
}

}  // namespace

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

void UIImagePickerController::init() {
    UINavigationController::initWithRootViewController(make<UIViewController>());
    // Applied again now that there is a root screen to title; a source type set before this point
    // could only be stored and have its bar setting applied.
    setSourceType(sourceType_);
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) {
    return !arrangements().unavailable.contains(sourceType);
}

void UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType sourceType, bool available) {
    if (available) {
        arrangements().unavailable.erase(sourceType);
    } else {
        arrangements().unavailable.insert(sourceType);
    }
}

// The library shows a titled list; the camera fills the screen without a bar.
void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType sourceType) {
    sourceType_ = sourceType;
    const bool camera = sourceType == UIImagePickerControllerSourceType::Camera;
    if (auto root = topViewController()) root->setTitle(camera ? "" : "Photos");
    setNavigationBarHidden(camera, false);
}

void UIImagePickerController::setDelegate(const std::weak_ptr<UIImagePickerControllerDelegate>& delegate) {
    pickerDelegate_ = delegate;
    // The cast gives null for a delegate that is not also a navigation delegate, and the
    // navigation delegate set earlier then stays.
    if (auto navigationDelegate = std::dynamic_pointer_cast<UINavigationControllerDelegate>(delegate.lock())) {
        UINavigationController::setDelegate(navigationDelegate);
    }
}

void UIImagePickerController::simulatePick(std::shared_ptr<UIImage> image) {
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    if (allowsEditing_) info.editedImage = std::move(image);
    // The delegate may dismiss the picker during the call and so release its last owner.
    const auto keep = self();
    if (auto delegate = this->delegate()) delegate->didFinishPickingMediaWithInfo(*this, info);
}

void UIImagePickerController::simulateCancel() {
    const auto keep = self();
    if (auto delegate = this->delegate()) {
        delegate->imagePickerControllerDidCancel(*this);
    } else {
        dismissViewControllerAnimated(true);
    }
}

void UIImagePickerController::setNextPick(std::shared_ptr<UIImage> image) { arrangements().nextPick = std::move(image); }

void UIImagePickerController::clearNextPick() { arrangements().nextPick.reset(); }

void UIImagePickerController::reset() { arrangements() = {}; }

void UIImagePickerController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    auto& pending = arrangements().nextPick;
    // Tests the optional, not the picture: an arranged null picture is still a choice, namely to
    // cancel.
    if (!pending) return;
    auto image = std::move(*pending);
    // Cleared before the choice is queued, so that it is used once, even if this picker appears
    // again or another one follows.
    pending.reset();
    // Held weakly: if the picker is gone before the queue runs, the choice is dropped with it.
    std::weak_ptr<UIImagePickerController> weakSelf = sharedAs<UIImagePickerController>();
    NSRunLoop::mainRunLoop().enqueue([weakSelf, image] {
        auto picker = weakSelf.lock();
        if (!picker) return;
        if (image) {
            picker->simulatePick(image);
        } else {
            picker->simulateCancel();
        }
    });
}
