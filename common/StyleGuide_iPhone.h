#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIColor;
class UIFont;

// The application's palette and type scale. Every screen, cell and shared view asks here for its
// colours and fonts so that the whole application keeps one look. Nothing is kept: each call makes its
// value anew, so the faces follow the device's system version as it stands at the call.
class StyleGuide_iPhone {
public:
    StyleGuide_iPhone() = delete;

    // Palette, all opaque.
    static std::shared_ptr<UIColor> themeBackgroundColor();
    static std::shared_ptr<UIColor> highlightBackgroundColor();
    static std::shared_ptr<UIColor> disableBackgroundColor();
    static std::shared_ptr<UIColor> darkTextColor();
    static std::shared_ptr<UIColor> highlightedDarkTextColor();
    static std::shared_ptr<UIColor> lightTextColor();
    static std::shared_ptr<UIColor> highlightedLightTextColor();
    static std::shared_ptr<UIColor> redTextColor();
    static std::shared_ptr<UIColor> highlightedRedTextColor();
    static std::shared_ptr<UIColor> yellowTextColor();
    static std::shared_ptr<UIColor> greenTextColor();
    static std::shared_ptr<UIColor> orangeTextColor();
    static std::shared_ptr<UIColor> themeColor();
    static std::shared_ptr<UIColor> blueTextColor();
    static std::shared_ptr<UIColor> cyanTextColor();

    // Type scale.
    static std::shared_ptr<UIFont> couponValueBiggestFontStyle();
    static std::shared_ptr<UIFont> tableIndexBiggestFontStyle();
    static std::shared_ptr<UIFont> couponValueFontStyle();
    static std::shared_ptr<UIFont> bigTitleFontStyle();
    // The regular face: on these faces the "bold" title is simply not the light one.
    static std::shared_ptr<UIFont> boldTitleFontStyle();
    static std::shared_ptr<UIFont> titleFontStyle();
    static std::shared_ptr<UIFont> normalFontStyle();
    static std::shared_ptr<UIFont> summaryFontStyle();
    static std::shared_ptr<UIFont> smallFontStyle();

    // The two faces behind the scale: PingFang SC from system 9.0 on (the version read as a number,
    // so "10.0" counts as later than "9.3"), Helvetica before it, where PingFang is not installed.
    static std::shared_ptr<UIFont> lightFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> regularFontOfSize(CGFloat size);
};
