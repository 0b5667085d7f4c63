#include "tools/runner/TourRunner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/clients/ReturnToApplication.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationFrontEnd.h"
#include "platform/uikit/UIWebView.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/CALayer.h"
#include "tools/runner/Finger.h"
#include "tools/runner/PhoneScreen.h"

namespace {

constexpr double kFrame = 1.0 / 60;
// How long in real time a step may keep the network or the background busy before the tour gives up
// on it: far beyond a local service's answer, well below the requests' own time-outs.
constexpr double kLongestSettle = 20;
// A drag takes this long on the app's clock, in frames.
constexpr int kDragFrames = 18;
// Frames drawn at most before a shot, for what drawing the screen starts to come in.
constexpr int kMostFramesBeforeAShot = 8;

bool quiet() { return CurlMulti::main().transferCount() == 0 && DispatchQueue::backgroundWorkCount() == 0; }

std::string busyWith() {
    return std::to_string(CurlMulti::main().transferCount()) + " transfers and " +
           std::to_string(DispatchQueue::backgroundWorkCount()) + " background jobs still running";
}

// The demo flags the tour needs that PLUMORA_DEMO_FLAGS does not name, comma-separated as it takes
// them; empty when none is missing. scripts/run hands the app and the demo service one environment, so
// what the app is given is what the service was started with.
std::string demoFlagsMissing(const Tour& tour) {
    const char* given = std::getenv("PLUMORA_DEMO_FLAGS");
    const std::string set = "," + std::string(given ? given : "") + ",";
    std::string missing;
    for (const auto& flag : tour.demoFlags()) {
        if (set.find("," + flag + ",") == std::string::npos) missing += (missing.empty() ? "" : ",") + flag;
    }
    return missing;
}

}  // namespace

void TourRunner::openURLOnThePhone(const NSURL& url, const std::string& sourceApplication) {
    // As the phone hands an application the URL by which WeChat, QQ, Weibo or a payment client brings
    // the user back: to the running application's delegate.
    if (const auto application = UIApplication::sharedApplication()) application->deliverOpenURL(url, sourceApplication);
}

TourRunner::TourRunner(std::string shotsDirectory) : shotsDirectory_(std::move(shotsDirectory)) {}

bool TourRunner::run(UIApplication& application, const Tour& tour, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(shotsDirectory_, made);
    if (!std::filesystem::is_directory(shotsDirectory_)) {
        error = "the folder of shots " + shotsDirectory_ + " cannot be made";
        return false;
    }
    clock_ = ManualClock::installNew(SystemClock().now());
    ReturnToApplication::setOpener(openURLOnThePhone);
    application.launchWithOptions();
    std::string why;
    if (!settle(why)) {
        error = "the launch: " + why;
        return false;
    }
    for (const auto& command : tour.commands()) {
        if (UIApplicationFrontEnd::stopRequested()) {
            error = command.where() + ": the tour was stopped";
            return false;
        }
        if (!perform(command, why)) {
            error = command.where() + ": " + why;
            // A tour run against a demo without the flags it was written for stops at some step that
            // cannot say why; the tour can.
            if (const std::string missing = demoFlagsMissing(tour); !missing.empty() && !UIApplicationFrontEnd::stopRequested())
                error += "; this tour needs PLUMORA_DEMO_FLAGS=" + missing + ", which this run does not set";
            const auto picture = (std::filesystem::path(shotsDirectory_) / "failed.png").string();
            if (PhoneScreen::writePNG(picture)) error += " (the screen then: " + picture + ")";
            return false;
        }
    }
    return true;
}

bool TourRunner::perform(const TourCommand& command, std::string& why) {
    switch (command.kind) {
        case TourCommand::Kind::TapText: return tapText(command.text, why);
        case TourCommand::Kind::TapAt: return tapAt(command.point, why);
        case TourCommand::Kind::Type: return type(command.text, why);
        case TourCommand::Kind::Key: return pressReturn(why);
        case TourCommand::Kind::Drag: return drag(command.point, command.to, why);
        case TourCommand::Kind::Wait: return wait(command.seconds, why);
        case TourCommand::Kind::Shot: return shot(command.text, why);
        case TourCommand::Kind::Open: return open(command.text, why);
        case TourCommand::Kind::Push: return push(command.text, command.tapped, why);
    }
    why = "an unknown command";
    return false;
}

bool TourRunner::settle(std::string& why) {
    auto& loop = NSRunLoop::mainRunLoop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestSettle);
    for (;;) {
        loop.runUntilIdle();
        PhoneScreen::updateLayout();
        loop.runUntilIdle();
        // Quiet, and nothing came in meanwhile that starts more.
        if (quiet() && !loop.runOnce(0)) return true;
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            why = "the app is still busy after " + std::to_string(static_cast<int>(kLongestSettle)) + " s: " + busyWith();
            return false;
        }
        loop.runUntil(quiet, left);
    }
}

bool TourRunner::wait(double seconds, std::string& why) {
    if (!clock_) clock_ = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    if (!clock_) {
        why = "time moves only on a manual clock";
        return false;
    }
    const auto frames = static_cast<long>(std::ceil(seconds / kFrame - 1e-9));
    double left = seconds;
    for (long i = 0; i < frames; ++i) {
        if (UIApplicationFrontEnd::stopRequested()) {
            why = "the tour was stopped";
            return false;
        }
        const double step = i + 1 == frames ? left : kFrame;
        clock_->advance(step);
        left -= step;
        if (!settle(why)) return false;
    }
    return settle(why);
}

bool TourRunner::tapText(const std::string& text, std::string& why) {
    // Of the views showing the text that a finger can reach, the one highest on the screen, then the
    // leftmost: the first a person reading the screen meets, whatever the order of the views' trees.
    const auto found = PhoneScreen::matches(ViewQuery::text(text));
    std::optional<CGRect> topmost;
    CGPoint chosen{};
    for (const auto& view : found) {
        CGPoint point;
        if (!PhoneScreen::tapPoint(view, point)) continue;
        const CGRect visible = PhoneScreen::visibleRect(view);
        const bool higher = !topmost || CGRectGetMinY(visible) < CGRectGetMinY(*topmost) ||
                            (CGRectGetMinY(visible) == CGRectGetMinY(*topmost) && CGRectGetMinX(visible) < CGRectGetMinX(*topmost));
        if (!higher) continue;
        topmost = visible;
        chosen = point;
    }
    if (topmost) return tapAt(chosen, why);
    // A link of a page shown in a web view is tapped through its page.
    for (const auto& view : PhoneScreen::matches(ViewQuery())) {
        const auto webView = std::dynamic_pointer_cast<UIWebView>(view);
        if (webView && webView->clickLinkWithText(text)) return settle(why);
    }
    why = found.empty() ? "nothing on the screen shows this text"
                        : "what shows this text is covered, or takes no touch where it shows";
    return false;
}

bool TourRunner::tapAt(CGPoint point, std::string& why) {
    Finger finger(point);
    if (!finger.isDown()) {
        why = UIApplication::sharedApplication()->isIgnoringInteractionEvents()
                  ? "the app ignores touches at the moment"
                  : "nothing on the screen takes a touch there";
        return false;
    }
    if (!settle(why)) return false;
    finger.lift();
    return settle(why);
}

bool TourRunner::type(const std::string& text, std::string& why) {
    const auto input = PhoneScreen::textInput();
    if (!input) {
        why = "no text field is being edited";
        return false;
    }
    for (const auto& key : PhoneScreen::keystrokes(text)) {
        PhoneScreen::typeKeystroke(input, key);
        if (!settle(why)) return false;
    }
    return true;
}

bool TourRunner::pressReturn(std::string& why) {
    const auto input = PhoneScreen::textInput();
    if (!input) {
        why = "no text field is being edited";
        return false;
    }
    PhoneScreen::typeKeystroke(input, "\n");
    return settle(why);
}

bool TourRunner::drag(CGPoint from, CGPoint to, std::string& why) {
    if (!clock_) clock_ = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    if (!clock_) {
        why = "time moves only on a manual clock";
        return false;
    }
    Finger finger(from);
    if (!finger.isDown()) {
        why = UIApplication::sharedApplication()->isIgnoringInteractionEvents()
                  ? "the app ignores touches at the moment"
                  : "nothing on the screen takes a touch where the drag starts";
        return false;
    }
    if (!settle(why)) return false;
    for (int i = 1; i <= kDragFrames; ++i) {
        clock_->advance(kFrame);
        const double t = static_cast<double>(i) / kDragFrames;
        finger.moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        if (!settle(why)) return false;
    }
    finger.lift();
    return settle(why);
}

bool TourRunner::shot(const std::string& name, std::string& why) {
    // Drawing the screen starts what it shows and has not drawn before (a page's pictures are made as
    // its tiles ask for them): the shot is taken once a frame drawn again changes nothing more.
    for (int frame = 0; frame < kMostFramesBeforeAShot; ++frame) {
        const uint64_t changes = CALayer::changeCount();
        PhoneScreen::render();
        if (!settle(why)) return false;
        if (CALayer::changeCount() == changes) break;
    }
    const auto path = (std::filesystem::path(shotsDirectory_) / (name + ".png")).string();
    if (!PhoneScreen::writePNG(path)) {
        why = "the picture " + path + " cannot be written";
        return false;
    }
    shotsWritten_.push_back(path);
    return true;
}

bool TourRunner::open(const std::string& address, std::string& why) {
    const auto url = NSURL::URLWithString(address);
    if (!url) {
        why = "the address does not parse";
        return false;
    }
    // What the app does with it is its own business: an address it does not take is no failure.
    UIApplication::sharedApplication()->deliverOpenURL(*url, "tour");
    return settle(why);
}

bool TourRunner::push(const std::string& payload, bool tapped, std::string& why) {
    const Value userInfo = Value::JSONObjectWithData(payload);
    if (!userInfo.isDictionary()) {
        why = "the push is not a JSON object";
        return false;
    }
    const auto application = UIApplication::sharedApplication();
    if (!tapped) {
        application->deliverRemoteNotification(userInfo);
        return settle(why);
    }
    // Opened from the notification list: the app was in the background, the phone brings it back and
    // hands it the push before it is active again.
    application->setApplicationState(UIApplicationState::Background);
    if (!settle(why)) return false;
    application->setApplicationState(UIApplicationState::Inactive);
    application->deliverRemoteNotification(userInfo);
    if (!settle(why)) return false;
    application->setApplicationState(UIApplicationState::Active);
    return settle(why);
}
