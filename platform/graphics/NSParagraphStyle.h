#pragma once

#include "platform/graphics/CGGeometry.h"

// The phone's values for both enumerations.
enum class NSTextAlignment : int { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class NSLineBreakMode : int {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

// How the lines of a text are formed. A text takes its style from its first character.
struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
    CGFloat lineSpacing = 0;           // added between two lines
    CGFloat paragraphSpacing = 0;      // added after each paragraph but the last
    CGFloat firstLineHeadIndent = 0;   // added before the first line of each paragraph
    friend bool operator==(const NSParagraphStyle&, const NSParagraphStyle&) = default;
};
