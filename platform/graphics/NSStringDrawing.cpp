/*
 * Measures text by taking a layout from TextLayout::shared and reading its size, with a plain
 * string first wrapped in an attributed one. The two sizeWithFont forms round that size up; the
 * others pass its fractions on.
 */
#include "platform/graphics/NSStringDrawing.h"

#include <cmath>

#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"

namespace {

// Rounding up rather than to the nearest point keeps the answer from being smaller than the text:
// 20.1 by 14 becomes 21 by 14.
CGSize roundedUp(CGSize size) { return CGSizeMake(std::ceil(size.width), std::ceil(size.height)); }

}  // namespace

CGSize sizeWithFont(const std::string& text, const std::shared_ptr<UIFont>& font) {
    NSTextAttributes attributes;
    attributes.font = font;
    return roundedUp(TextLayout::shared(NSAttributedString(text, attributes))->size());
}

CGSize sizeWithFont(const std::string& text, const std::shared_ptr<UIFont>& font, CGSize constrainedToSize,
                    NSLineBreakMode lineBreakMode) {
    NSTextAttributes attributes;
    attributes.font = font;
    // Only the line-break mode is set, so the default zero spacings and indent add nothing to the
    // measured size.
    NSParagraphStyle style;
    style.lineBreakMode = lineBreakMode;
    attributes.paragraphStyle = style;
    return roundedUp(TextLayout::shared(NSAttributedString(text, attributes), constrainedToSize)->size());
}

CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes) {
    return TextLayout::shared(NSAttributedString(text, attributes))->size();
}

CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size) {
    const CGSize used = TextLayout::shared(text, size)->size();
    return CGRectMake(0, 0, used.width, used.height);
}
