/*
 * Supplies the application's colours and fonts as fixed values behind named functions. The colours
 * are plain constants; the named font styles each pick a size and one of two weights, and both
 * weights go through the same system version check, so a change of typeface is made in one place
 * and reaches the whole scale.
 */
#include "common/StyleGuide_iPhone.h"

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIDevice.h"

namespace {

// The text is read as a number from its start, so "9.3.5" gives 9.3 and passes, while "8.4.1"
// gives 8.4 and falls back to Helvetica.
bool hasPingFang() { return NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 9.0f; }

}  // namespace

// White levels run from 0 to 1: 0.964 is about 246 of 255. The highlight at 0.85, about 217, is
// the darkest of these three greys, so a pressed row stands out from the page.
std::shared_ptr<UIColor> StyleGuide_iPhone::themeBackgroundColor() { return UIColor::colorWithWhite(0.964, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::highlightBackgroundColor() { return UIColor::colorWithWhite(0.85, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::disableBackgroundColor() { return UIColor::colorWithWhite(0.95, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::darkTextColor() { return KZLibraries::colorWithHex(0x323232); }
// Highlighting moves a text colour toward the middle: dark text lightens from 50 to 153 per
// channel, while white text drops from 255 to 218.
std::shared_ptr<UIColor> StyleGuide_iPhone::highlightedDarkTextColor() { return KZLibraries::colorWithHex(0x999999); }
std::shared_ptr<UIColor> StyleGuide_iPhone::lightTextColor() { return UIColor::whiteColor(); }
std::shared_ptr<UIColor> StyleGuide_iPhone::highlightedLightTextColor() { return KZLibraries::colorWithHex(0xDADADA); }
std::shared_ptr<UIColor> StyleGuide_iPhone::redTextColor() { return UIColor::colorWithRed(0.996, 0.173, 0.133, 1); }
// The pressed red mainly lowers the red channel, from 0.996 to 0.576, so it darkens rather than
// fades.
std::shared_ptr<UIColor> StyleGuide_iPhone::highlightedRedTextColor() { return UIColor::colorWithRed(0.576, 0.153, 0.133, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::yellowTextColor() { return UIColor::colorWithRed(0.98, 0.65, 0.211, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::greenTextColor() { return UIColor::colorWithRed(0, 0.598, 0.199, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::orangeTextColor() { return UIColor::colorWithRed(1, 0.59, 0.1, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::themeColor() { return UIColor::colorWithRed(0.988, 0.504, 0.344, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::blueTextColor() { return UIColor::colorWithRed(0.2, 0.629, 0.977, 1); }
std::shared_ptr<UIColor> StyleGuide_iPhone::cyanTextColor() { return KZLibraries::colorWithHex(0x3ACCA4); }

std::shared_ptr<UIFont> StyleGuide_iPhone::lightFontOfSize(CGFloat size) {
    // Fonts are looked up by exact face name, and each family names its weights its own way:
    // Helvetica's regular face, used below, has no suffix.
    return UIFont::fontWithName(hasPingFang() ? "PingFangSC-Light" : "Helvetica-Light", size);
}

std::shared_ptr<UIFont> StyleGuide_iPhone::regularFontOfSize(CGFloat size) {
    return UIFont::fontWithName(hasPingFang() ? "PingFangSC-Regular" : "Helvetica", size);
}

// The three largest sizes, 50, 35 and 30, use the regular weight; from 22 down the light one is
// the rule.
std::shared_ptr<UIFont> StyleGuide_iPhone::couponValueBiggestFontStyle() { return regularFontOfSize(50); }
std::shared_ptr<UIFont> StyleGuide_iPhone::tableIndexBiggestFontStyle() { return regularFontOfSize(35); }
std::shared_ptr<UIFont> StyleGuide_iPhone::couponValueFontStyle() { return regularFontOfSize(30); }
std::shared_ptr<UIFont> StyleGuide_iPhone::bigTitleFontStyle() { return lightFontOfSize(22); }
// Same size as titleFontStyle, so swapping the two changes the weight but not the point size.
std::shared_ptr<UIFont> StyleGuide_iPhone::boldTitleFontStyle() { return regularFontOfSize(16); }
std::shared_ptr<UIFont> StyleGuide_iPhone::titleFontStyle() { return lightFontOfSize(16); }
std::shared_ptr<UIFont> StyleGuide_iPhone::normalFontStyle() { return lightFontOfSize(14); }
std::shared_ptr<UIFont> StyleGuide_iPhone::summaryFontStyle() { return lightFontOfSize(12); }
std::shared_ptr<UIFont> StyleGuide_iPhone::smallFontStyle() { return lightFontOfSize(10); }
