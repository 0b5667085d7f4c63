/*
 * Builds colours from integers or text codes and writes them back as text. A text code goes
 * through RGBFromColorCode, whose dictionary holds the components as decimal strings that
 * colorWithCode reads back as numbers. Bad digits turn into zero components along the way instead
 * of stopping the conversion.
 */
#include "KZLibraries/Additions/UIColor+KZLibraries.h"

#include <algorithm>
#include <array>

#include "platform/foundation/NSString.h"

namespace KZLibraries {

namespace {

// Knows upper-case digits only, so the text must be upper-cased first. The NUL characters that pad
// a short text are not found either and give -1.
int hexDigit(char16_t c) {
    static constexpr std::u16string_view digits = u"0123456789ABCDEF";
    const size_t index = digits.find(c);
    return index == std::u16string_view::npos ? -1 : int(index);
}

// Two hexadecimal digits as a component; 0 when either is not one.
float component(char16_t high, char16_t low) {
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    if (h < 0 || l < 0) return 0;
    return float(16 * h + l) / 255.0f;
}

// Truncates, so 0.5 gives 127, and clamps so that components outside 0 to 1 still fit two hex
// digits.
int byteOf(CGFloat unit) {
    return std::clamp(static_cast<int>(unit * 255), 0, 255);
}

}  // namespace

std::shared_ptr<UIColor> colorWithHex(NSInteger hex, CGFloat alpha) {
    // Each channel is shifted down and masked, so bits above the lowest 24 are ignored: 0x336699
    // has red 0x33, which is 51 / 255 = 0.2.
    return UIColor::colorWithRed(CGFloat((hex >> 16) & 0xFF) / 255.0, CGFloat((hex >> 8) & 0xFF) / 255.0,
                                 CGFloat(hex & 0xFF) / 255.0, alpha);
}

Value RGBFromColorCode(std::string_view code) {
    std::array<std::string, 3> components{"0.0", "0.0", "0.0"};
    const NSUInteger length = NSString::length(code);
    if (length == 6 || length == 7) {
        std::u16string text = NSString::utf16(NSString::uppercaseString(code));
        if (length == 7) text.erase(0, 1);
        text.resize(6);   // upper-casing may have changed the length; a missing digit reads as none
        for (size_t i = 0; i < components.size(); ++i) {
            // Character pairs 0-1, 2-3 and 4-5 are red, green and blue; "FF" is stored as
            // "1.000000".
            components[i] = NSString::stringWithFormat("%f", double(component(text[2 * i], text[2 * i + 1])));
        }
    }
    return Value::dictionary({{"RED", components[0]}, {"GREEN", components[1]}, {"BLUE", components[2]}});
}

std::shared_ptr<UIColor> colorWithCode(std::string_view code, CGFloat alpha) {
    const Value rgb = RGBFromColorCode(code);
    return UIColor::colorWithRed(rgb["RED"].floatValue(), rgb["GREEN"].floatValue(), rgb["BLUE"].floatValue(),
                                 alpha);
}

std::string hexStringFromColor(const std::shared_ptr<UIColor>& color) {
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 0;
    // getRed answers a white level as equal components and refuses a pattern.
    if (!color || !color->getRed(&red, &green, &blue, &alpha)) return "#FFFFFF";
    return NSString::stringWithFormat("#%02x%02x%02x", byteOf(red), byteOf(green), byteOf(blue));
}

}  // namespace KZLibraries
