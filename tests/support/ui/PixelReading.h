#pragma once

#include <cstddef>
#include <cstdlib>
#include <optional>

#include "platform/graphics/CGContext.h"

// Reading pixels back in tests (a context, or the bytes of a rendered picture): premultiplied bytes,
// compared with a tolerance.
struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};

inline Pixel pixelAt(const NSData& bgra, size_t width, size_t x, size_t y) {
    const size_t i = (y * width + x) * 4;
    return {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
}

inline Pixel pixelAt(const CGContext& context, size_t x, size_t y) {
    return pixelAt(context.bgraPixels(), context.pixelWidth(), x, y);
}

inline bool near(const Pixel& actual, const Pixel& expected, int tolerance = 3) {
    return std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance &&
           std::abs(actual.blue - expected.blue) <= tolerance && std::abs(actual.alpha - expected.alpha) <= tolerance;
}

// Rows and columns (in pixels) that hold any ink, first to last; nullopt for an untouched bitmap.
struct InkBounds {
    size_t top = 0, bottom = 0, left = 0, right = 0;   // bottom and right inclusive
};

inline std::optional<InkBounds> inkBounds(const CGContext& context) {
    const NSData bgra = context.bgraPixels();
    std::optional<InkBounds> bounds;
    for (size_t y = 0; y < context.pixelHeight(); ++y) {
        for (size_t x = 0; x < context.pixelWidth(); ++x) {
            if (pixelAt(bgra, context.pixelWidth(), x, y).alpha < 40) continue;
            if (!bounds) bounds = InkBounds{y, y, x, x};
            bounds->bottom = y;
            if (x < bounds->left) bounds->left = x;
            if (x > bounds->right) bounds->right = x;
        }
    }
    return bounds;
}

// The yellow of a colour emoji's face, which no text colour of a test gives.
inline bool isEmojiYellow(const Pixel& p) { return p.alpha > 200 && p.red > 200 && p.green > 150 && p.blue < 100; }

inline size_t countPixels(const CGContext& context, bool (*kind)(const Pixel&)) {
    const NSData bgra = context.bgraPixels();
    size_t count = 0;
    for (size_t y = 0; y < context.pixelHeight(); ++y)
        for (size_t x = 0; x < context.pixelWidth(); ++x) count += kind(pixelAt(bgra, context.pixelWidth(), x, y));
    return count;
}

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgba(" << p.red << ", " << p.green << ", " << p.blue << ", " << p.alpha << ")";
}
