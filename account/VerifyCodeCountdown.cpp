/*
 * Asks for an SMS code and keeps a button disabled with a seconds title until it may be used
 * again. start disables the button at once, but the repeating timer begins only with a 200 reply;
 * each tick then lowers the count. Running out, a refusal and a failure all end in abandon, which
 * restores the idle state.
 */
#include "account/VerifyCodeCountdown.h"

#include "account/AuthApi.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIButton.h"

std::shared_ptr<VerifyCodeCountdown> VerifyCodeCountdown::countdownWithButton(const std::shared_ptr<UIButton>& button,
                                                                              NSInteger templateId) {
    return std::make_shared<VerifyCodeCountdown>(button, templateId);
}

VerifyCodeCountdown::~VerifyCodeCountdown() { invalidateTimer(); }

void VerifyCodeCountdown::start(const std::string& mobile, RefusalBlock refused) {
    invalidateTimer();
    countDownDuration_ = kCountDownDuration;
    showSecondsLeft();

    // weak_from_this works only on an object owned by a shared_ptr, as countdownWithButton creates
    // it.
    const std::weak_ptr<VerifyCodeCountdown> weakSelf = weak_from_this();
    std::make_shared<AuthApi>()->fetchVerify(
        mobile, templateId_,
        [weakSelf, refused = std::move(refused)](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() == 200) {
                // Another start may have had its reply already; stopping that timer keeps two from
                // ticking at once.
                self->invalidateTimer();
                // The timer holds only a weak reference: the screen and its countdown may go while it
                // runs, and their teardown stops it.
                self->timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickInterval, true, [weakSelf](NSTimer&) {
                    if (const auto counting = weakSelf.lock()) counting->tick();
                });
                return;
            }
            // The button is restored before the refusal block runs, so what the block does to it
            // stays.
            self->abandon();
            if (refused) {
                refused(reply);
            } else {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            }
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->abandon();
        });
}

// The first tick shows 59 and the sixtieth reaches 0, which goes to abandon without showing a 0.
void VerifyCodeCountdown::tick() {
    countDownDuration_ -= 1;
    if (countDownDuration_ > 0) {
        showSecondsLeft();
        return;
    }
    abandon();
}

void VerifyCodeCountdown::abandon() {
    invalidateTimer();
    countDownDuration_ = 0;
    setButtonTitle(NSLocalizedString("FetchVerifyCode"));
    if (const auto button = button_.lock()) button->setEnabled(true);
}

void VerifyCodeCountdown::showSecondsLeft() {
    setButtonTitle(NSString::stringWithFormat(NSLocalizedString("WaitingForSecondsAndResend"), countDownDuration_));
    if (const auto button = button_.lock()) button->setEnabled(false);
}

// Set for both states because the button is disabled while counting and enabled when idle.
void VerifyCodeCountdown::setButtonTitle(const std::string& title) {
    const auto button = button_.lock();
    if (!button) return;
    button->setTitle(title, UIControlStateNormal);
    button->setTitle(title, UIControlStateDisabled);
}

// A scheduled timer is also held by its run loop, so dropping the pointer alone would not stop it.
void VerifyCodeCountdown::invalidateTimer() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
}
