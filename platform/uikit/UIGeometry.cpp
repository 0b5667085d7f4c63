/*
 * Writes a size as text and reads it back, giving the zero size as soon as the text departs from
 * the form.
 */
#include "platform/uikit/UIGeometry.h"

#include <cstdlib>

#include "platform/foundation/NSString.h"

std::string NSStringFromCGSize(CGSize size) {
    return NSString::stringWithFormat("{%g, %g}", static_cast<double>(size.width), static_cast<double>(size.height));
}

CGSize CGSizeFromString(std::string_view text) {
    const std::string s(text);
    const char* p = s.c_str();
    while (*p == ' ') ++p;
    if (*p++ != '{') return CGSizeZero;
    char* end = nullptr;
    const double width = std::strtod(p, &end);
    // strtod leaves end at the start when it finds no number. It skips leading blanks itself, so
    // "{320, 568}" and "{320,568}" both give 320 by 568.
    if (end == p) return CGSizeZero;
    p = end;
    while (*p == ' ') ++p;
    if (*p++ != ',') return CGSizeZero;
    const double height = std::strtod(p, &end);
    if (end == p) return CGSizeZero;
    p = end;
    while (*p == ' ') ++p;
    if (*p != '}') return CGSizeZero;
    return CGSizeMake(width, height);
}
