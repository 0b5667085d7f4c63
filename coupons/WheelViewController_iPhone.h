#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/WheelScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"

class KZLabel;
class KZView;
class NSTimer;
class UIButton;
class UIColor;
class UIImage;
class UIImageView;

// The lottery wheel: a wheel face drawn from the activity's prize sectors, a start button in its
// middle, the draws left, recent winners turning over, the rules sheet and the member's prizes. Start
// spins the wheel and asks for the draw at once; the wheel slows down so that the drawn prize's sector
// stops under 12 o'clock and the result comes in an alert that can open the prize. Opened by name
// ("WheelViewController_iPhone") with the activity and the store. Its timers hold it weakly and stop
// when it leaves its navigation stack, whether by its own back action or by an opener popping past
// it. Made with make(); main thread only.
class WheelViewController_iPhone : public BaseViewController_iPhone, public WheelScreen {
public:
    static constexpr double kSpinInterval = 0.01;
    static constexpr double kFlashInterval = 0.8;
    static constexpr double kTweenDuration = 4;
    static constexpr int kAccelerateAngle = 3600;
    static constexpr int kCruiseStep = 15;
    // Cruising ticks with a known result before the wheel slows down.
    static constexpr int kCruiseTicks = 122;
    static constexpr int kNoMatchAngle = 1800;
    static constexpr double kResultPause = 1.0;

    ~WheelViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override;

    int64_t wheelId() const { return wheelId_; }
    void setWheelId(int64_t wheelId) override { wheelId_ = wheelId; }
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    const Value& prizesList() const { return prizesList_; }
    const Value& winnerList() const { return winnerList_; }
    const std::string& activityRules() const { return activityRules_; }
    int64_t leftTimes() const { return leftTimes_; }
    bool canShare() const { return canShare_; }
    int64_t logId() const { return logId_; }
    const std::string& logString() const { return logString_; }

    void switchButtonAction(UIControl& sender);
    void myPrizesButtonAction(UIControl& sender);
    void shareButtonAction(UIControl& sender);
    void rulesButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;

    void wheelTimerTick();
    void flashTimerTick();

    void refreshData();
    void createWheel();
    // One sector's wedge with its title written downwards, for the circle of that radius.
    static std::shared_ptr<UIImage> createSectorWithTitle(const std::string& title, CGFloat radius, CGFloat radian,
                                                          const std::shared_ptr<UIColor>& textColor,
                                                          const std::shared_ptr<UIColor>& backgroundColor);
    // The title laid out for the sector: one character a line up to three, else two a line. Counted
    // in characters, so a character outside the basic plane stays whole.
    static std::string verticalTitle(const std::string& title);
    void updateRecords();

    // Where the wheel stops for the drawn prize: the first sector of that id under 12 o'clock, j + 5
    // degrees into it, j drawn from random. A draw of no prize (an id of 0 or less) without a sector of
    // its very id stops on the first sector of no prize. 1800 when no sector fits.
    static int endAngle(const Value& prizes, int64_t pickResult, uint32_t random);

    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // What the spin is doing: 1 accelerating, 0 cruising, -1 decelerating.
    int acceleratingState() const { return acceleratingState_; }
    int currentAngle() const { return currentAngle_; }
    int64_t pickResult() const { return pickResult_; }
    // The draw has answered (or failed) since start was pressed.
    bool isResultKnown() const { return resultKnown_; }
    bool isSpinning() const { return wheelTimer_ != nullptr; }
    bool isFlashing() const { return flashTimer_ != nullptr; }
    const std::shared_ptr<NSTimer>& wheelTimer() const { return wheelTimer_; }
    const std::shared_ptr<NSTimer>& flashTimer() const { return flashTimer_; }
    bool isHoldingTouches() const { return resultBlock_.isHeld(); }

    const std::shared_ptr<KZView>& wheelContainer() const { return wheelContainer_; }
    const std::shared_ptr<UIImageView>& wheelView() const { return wheelView_; }
    const std::shared_ptr<UIImageView>& flashView() const { return flashView_; }
    const std::shared_ptr<UIButton>& switchButton() const { return switchButton_; }
    const std::shared_ptr<UIButton>& rulesButton() const { return rulesButton_; }
    const std::shared_ptr<KZLabel>& timesLabel() const { return timesLabel_; }
    const std::shared_ptr<KZLabel>& recordLabel() const { return recordLabel_; }

private:
    bool isInNavigationStack() const;
    void refreshTimesLabel();
    void setRightItems();
    void startTween(int fromAngle, int toAngle, int tweenType, std::function<void()> completed);
    void wheelDidStop();
    void showResult();
    void stopTimers();
    void stopWheelTimer();

    int64_t wheelId_ = 0;
    std::string storeCode_;
    Value prizesList_;
    Value winnerList_;
    std::string activityRules_;
    int64_t leftTimes_ = 0;
    bool canShare_ = false;
    int64_t logId_ = 0;
    std::string logString_;

    std::shared_ptr<NSTimer> wheelTimer_;
    std::shared_ptr<NSTimer> flashTimer_;
    int acceleratingState_ = 0;
    int currentAngle_ = 0;
    int64_t pickResult_ = 0;
    bool resultKnown_ = false;
    int wheelChangeCount_ = 0;
    int flashChangeCount_ = 0;
    // The pause between the wheel's stop and the result alert.
    TouchBlock resultBlock_;

    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> wheelBgView_;
    std::shared_ptr<UIImageView> flashView_;
    std::shared_ptr<KZView> wheelContainer_;
    std::shared_ptr<UIImageView> wheelView_;
    std::shared_ptr<UIButton> switchButton_;
    std::shared_ptr<UIButton> rulesButton_;
    std::shared_ptr<KZLabel> timesLabel_;
    std::shared_ptr<KZLabel> recordLabel_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
