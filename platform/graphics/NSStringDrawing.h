#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"

class UIFont;

// The phone's text measuring, each one a TextLayout of the text: what they answer is what a
// TextLayout with the same settings draws.

// One line, each side rounded up to a whole point.
CGSize sizeWithFont(const std::string& text, const std::shared_ptr<UIFont>& font);
// Wrapped or cut within the size with the line-break mode, only whole lines that fit; rounded up.
CGSize sizeWithFont(const std::string& text, const std::shared_ptr<UIFont>& font, CGSize constrainedToSize,
                    NSLineBreakMode lineBreakMode);
// One line, not rounded.
CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes);
// The lines within the size, from the origin, not rounded.
CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size);
