#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class NSTimer;
class UIButton;

// The 60-second wait of a "get code" button before another SMS code may be asked for: the request
// for a number with a screen's template (1009 login, 1005 mobile binding, 1001 sign-up, 1002
// forgotten password), then a title counting down once a second, disabled, until the button offers the
// code again. A refused or failed request gives the button back at once. The screen that owns it
// decides when the button is enabled otherwise. Main thread only.
class VerifyCodeCountdown : public std::enable_shared_from_this<VerifyCodeCountdown> {
public:
    static constexpr double kCountDownDuration = 60;
    static constexpr double kTickInterval = 1.0;

    // What a screen does with a reply other than 200 once the countdown is given up; without one the
    // reply's "message" is shown as an error tip.
    using RefusalBlock = std::function<void(const Value& reply)>;

    // The button is not owned: it belongs to the screen that owns this.
    static std::shared_ptr<VerifyCodeCountdown> countdownWithButton(const std::shared_ptr<UIButton>& button,
                                                                    NSInteger templateId);
    VerifyCodeCountdown(std::weak_ptr<UIButton> button, NSInteger templateId)
        : button_(std::move(button)), templateId_(templateId) {}
    ~VerifyCodeCountdown();
    VerifyCodeCountdown(const VerifyCodeCountdown&) = delete;
    VerifyCodeCountdown& operator=(const VerifyCodeCountdown&) = delete;

    // Asks for a code for the number and starts counting once the service has sent it.
    void start(const std::string& mobile, RefusalBlock refused = nullptr);
    // One second less; at 0 the button offers the code again, whatever the number field holds.
    void tick();
    // Back to idle: no timer, 0 left, the button's own title, enabled.
    void abandon();

    // The seconds left; 0 while idle.
    double countDownDuration() const { return countDownDuration_; }
    bool isCounting() const { return countDownDuration_ > 0; }
    NSInteger templateId() const { return templateId_; }
    const std::shared_ptr<NSTimer>& timer() const { return timer_; }

private:
    void showSecondsLeft();
    void setButtonTitle(const std::string& title);
    void invalidateTimer();

    std::weak_ptr<UIButton> button_;
    NSInteger templateId_;
    double countDownDuration_ = 0;
    std::shared_ptr<NSTimer> timer_;
};
