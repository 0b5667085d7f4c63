#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UILabel.h"

class UIColor;

// A label that strokes one straight line, solid or dashed, against the block of its text: along its
// top, through its middle or along its bottom, upright at its left, centre or right, or across it
// diagonally (linyMode 0 to 7, in that order; any other mode draws no line). The text is drawn over
// the line. With no text the block is the whole frame, which makes the label a plain rule.
// Made with make(); main thread only.
//
// The settings take effect at the next drawing: setting them does not redraw, a new frame always does.
class KZLinyLabel : public UILabel {
public:
    int linyMode() const { return linyMode_; }
    void setLinyMode(int mode) { linyMode_ = mode; }
    // No colour: the text colour.
    const std::shared_ptr<UIColor>& lineColor() const { return lineColor_; }
    void setLineColor(std::shared_ptr<UIColor> color) { lineColor_ = std::move(color); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    bool isDashLine() const { return isDashLine_; }
    void setIsDashLine(bool dashed) { isDashLine_ = dashed; }
    // On and off lengths in turn; fewer than two entries give 1 on, 1 off.
    const std::vector<double>& dashLengths() const { return dashLengths_; }
    void setDashLengths(std::vector<double> lengths) { dashLengths_ = std::move(lengths); }
    // 0 or less: 0.
    NSInteger dashPhase() const { return dashPhase_; }
    void setDashPhase(NSInteger phase) { dashPhase_ = phase; }

    // The two end points of the line in the label's coordinates; none for a mode outside 0 to 7.
    std::vector<CGPoint> calculatePoints() const;

    void setFrame(CGRect frame) override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    int linyMode_ = 0;
    std::shared_ptr<UIColor> lineColor_;
    double lineWidth_ = 1;
    bool isDashLine_ = false;
    std::vector<double> dashLengths_;
    NSInteger dashPhase_ = 0;
};
