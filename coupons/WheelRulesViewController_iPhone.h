#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/foundation/NSRange.h"

class KZLabel;
class UIButton;
class UIColor;
class UIFont;
class UIScrollView;

// The lottery wheel's rules and prizes in a sheet at the bottom of the screen, over the wheel, which
// stays visible behind a dimmed backdrop. Presented over the current context without animation; it
// slides itself in and out, and the whole application takes no touches while it moves. Made with
// make(); main thread only.
class WheelRulesViewController_iPhone : public BaseViewController_iPhone {
public:
    // One stretch of the text drawn in its own font and colour.
    struct TextRange {
        NSRange range;
        std::shared_ptr<UIFont> font;
        std::shared_ptr<UIColor> color;
    };

    static constexpr double kMinimumSheetHeight = 40;
    // The sheet leaves this much of the screen above it.
    static constexpr double kScreenRoomAbove = 200;
    static constexpr double kBackdropDuration = 0.5;
    static constexpr double kSlideDuration = 0.3;

    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::string& activityRules() const { return activityRules_; }
    void setActivityRules(const std::string& rules) { activityRules_ = rules; }
    // "level:goods" lines, one a prize.
    const std::string& activityPrizes() const { return activityPrizes_; }
    void setActivityPrizes(const std::string& prizes) { activityPrizes_ = prizes; }

    void closeButtonAction(UIControl& sender);

    // The headings "ActivityRules" and "ActivityPrizes" over the two texts, with small gaps between
    // them; the styled stretches go into ranges.
    std::string contentString(std::vector<TextRange>* ranges) const;
    // The sheet for a label of that height: 30 more, at least 40 and at most the screen less 200.
    static double sheetHeightForLabelHeight(double labelHeight, double screenHeight);

    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<KZLabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    bool isBlockingTouches() const { return appearBlock_.isHeld() || closeBlock_.isHeld(); }

private:
    std::string activityRules_;
    std::string activityPrizes_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<KZLabel> contentLabel_;
    std::shared_ptr<UIButton> closeButton_;
    TouchBlock appearBlock_;
    TouchBlock closeBlock_;
};
