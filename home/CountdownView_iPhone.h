#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KZLibraries/KZView.h"
#include "platform/uikit/CAAnimationDelegate.h"

class CALayer;
class NSTimer;
class UIColor;
class UIFont;
class UIImage;
class UILabel;

// Counts a number of seconds down, one a second, showing hours, minutes and seconds left, and calls
// its completion once when the count is over. Three looks, fixed at creation: 0 one text label from a
// format such as "HH:mm:ss"; 1 six small digit boxes that turn like a cube when a digit changes; 2 six
// flip cards that fold down like a split-flap display.
//
// While it counts, the run loop's timer holds the view: an owner clears the completion and calls stop
// before letting it go. The subviews are made on the first layout and never again, so the type and the
// format must be set before then. Made with make(); main thread only.
class CountdownView_iPhone : public KZView, public CAAnimationDelegate {
public:
    using CompletedBlock = std::function<void()>;

    ~CountdownView_iPhone() override;
    // What callers use: clear, the type, dark text in the normal face, the format "HH:mm:ss".
    void initWithFrameType(CGRect frame, int32_t type);
    // Clear only: the text look without colour, face or format.
    void initWithFrame(CGRect frame) override;

    void layoutSubviews() override;
    // The second stage of a card's fold, and the end of it.
    void animationDidStop(CAAnimation& animation, bool finished) override;

    int32_t type() const { return type_; }
    uint64_t countdownSeconds() const { return countdownSeconds_; }
    // Starts the count anew (without touching a running timer) and shows the whole time left at once.
    void setCountdownSeconds(uint64_t seconds);
    uint64_t currentTimes() const { return currentTimes_; }
    bool inCounting() const { return inCounting_; }
    bool inCountDown() const;

    const CompletedBlock& completedBlock() const { return completedBlock_; }
    void setCompletedBlock(CompletedBlock block) { completedBlock_ = std::move(block); }
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color) { textColor_ = std::move(color); }
    const std::shared_ptr<UIFont>& textFont() const { return textFont_; }
    void setTextFont(std::shared_ptr<UIFont> font) { textFont_ = std::move(font); }
    const std::string& formatString() const { return formatString_; }
    void setFormatString(std::string format) { formatString_ = std::move(format); }

    // Nothing when there is nothing left to count; otherwise a fresh one-second rhythm that also runs
    // while the user scrolls, keeping the seconds already counted.
    void start();
    // Keeps the seconds counted, so that start goes on from there.
    void stop();

    // The labels showing the time: the text label of look 0, the six digits of looks 1 and 2 (tens of
    // hours first); null before the first layout.
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& tensHoursLabel() const { return tensHoursLabel_; }
    const std::shared_ptr<UILabel>& hoursLabel() const { return hoursLabel_; }
    const std::shared_ptr<UILabel>& tensMinutesLabel() const { return tensMinutesLabel_; }
    const std::shared_ptr<UILabel>& minutesLabel() const { return minutesLabel_; }
    const std::shared_ptr<UILabel>& tensSecondsLabel() const { return tensSecondsLabel_; }
    const std::shared_ptr<UILabel>& secondsLabel() const { return secondsLabel_; }

private:
    void buildUI();
    std::shared_ptr<UIView> countdownViewWithLeft(CGFloat left);
    void countdown();
    void refreshCountingViewsAnimated(bool animated);
    void cubeAnimationForView(UIView& view);
    void pageDownAnimationForView(UIView& face, const std::shared_ptr<UIImage>& previousStateImage);
    std::string formattedTime(uint64_t secondsLeft) const;

    int32_t type_ = 0;
    uint64_t countdownSeconds_ = 0;
    uint64_t currentTimes_ = 0;
    bool inCounting_ = false;
    std::weak_ptr<NSTimer> timer_;
    CompletedBlock completedBlock_;
    std::shared_ptr<UIColor> textColor_;
    std::shared_ptr<UIFont> textFont_;
    std::string formatString_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UILabel> tensHoursLabel_;
    std::shared_ptr<UILabel> hoursLabel_;
    std::shared_ptr<UILabel> tensMinutesLabel_;
    std::shared_ptr<UILabel> minutesLabel_;
    std::shared_ptr<UILabel> tensSecondsLabel_;
    std::shared_ptr<UILabel> secondsLabel_;
    bool isBuild_ = false;
};
