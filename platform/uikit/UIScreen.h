#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

// The device's screen: 320 × 568 points at scale 2 unless set otherwise. Setting the scale also sets
// the scale of image contexts that ask for the screen's.
class UIScreen {
public:
    static const std::shared_ptr<UIScreen>& mainScreen();

    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds) { bounds_ = bounds; }
    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale);
    // The bounds less the status bar while it shows.
    CGRect applicationFrame() const;
    // The display mode's size in pixels.
    CGSize currentModeSize() const;

    // Between tests: the default screen.
    void reset();

private:
    CGRect bounds_ = CGRectMake(0, 0, 320, 568);
    CGFloat scale_ = 2;
};
