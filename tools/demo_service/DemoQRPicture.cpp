/*
 * Maps a code to a picture path and back, drawing the picture from the path alone. pathFor writes
 * the bytes as hexadecimal; pngForPath reverses that, encodes the result as a QR symbol and paints
 * its modules. Nothing is kept between the two calls, and the checks on length and digits sit in
 * pngForPath.
 */
#include "tools/demo_service/DemoQRPicture.h"

#include <memory>

#include <qrencode.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

constexpr const char* kExtension = ".png";
constexpr int kQuietModules = 4;
constexpr int kModulePixels = 8;
constexpr size_t kLongestCode = 256;

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string DemoQRPicture::pathFor(const std::string& content) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string path = kFolder;
    for (const unsigned char c : content) {
        path += hex[c >> 4];
        path += hex[c & 0xF];
    }
    return path + kExtension;
}

std::optional<std::string> DemoQRPicture::pngForPath(const std::string& path) {
    const std::string folder = kFolder;
    const std::string extension = kExtension;
    if (!path.starts_with(folder) || !path.ends_with(extension)) return std::nullopt;
    // kFolder ends in "/" and the extension holds none, so the two cannot overlap in the path and
    // this length is never below zero.
    const std::string name = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    // Two digits make a byte, so an odd count cannot come from pathFor; 256 bytes make 512 digits.
    if (name.empty() || name.size() % 2 != 0 || name.size() > 2 * kLongestCode) return std::nullopt;
    std::string content;
    for (size_t i = 0; i < name.size(); i += 2) {
        const int high = hexDigit(name[i]);
        const int low = hexDigit(name[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        content += static_cast<char>(high * 16 + low);
    }
    // QRcode_encodeString reads a C string and would stop at the first zero byte, drawing a
    // shorter code than the path names.
    if (content.find('\0') != std::string::npos) return std::nullopt;

    // Version 0 lets the library pick the symbol size, and 8-bit mode keeps the bytes as they are,
    // with upper and lower case distinct.
    const std::unique_ptr<QRcode, QRcodeDeleter> code(QRcode_encodeString(content.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code || code->width <= 0) return std::nullopt;
    // A symbol of 21 modules becomes 21 + 8 = 29 with its margins, so 232 pixels a side.
    const int modules = code->width + 2 * kQuietModules;
    const CGFloat side = modules * kModulePixels;
    CGContext context(CGSizeMake(side, side), true, 1);
    context.setFillColor(UIColor::whiteColor());
    context.fillRect(CGRectMake(0, 0, side, side));
    context.setFillColor(UIColor::blackColor());
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            if (code->data[row * code->width + column] & 1)
                context.fillRect(CGRectMake((column + kQuietModules) * kModulePixels, (row + kQuietModules) * kModulePixels,
                                            kModulePixels, kModulePixels));
        }
    }
    const NSData png = UIImagePNGRepresentation(context.makeImage());
    if (png.empty()) return std::nullopt;
    return std::string(png.begin(), png.end());
}
