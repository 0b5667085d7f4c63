/*
 * Answers two kinds of request about QR pictures and keeps no state between them. The first turns
 * a text into a picture path by writing its bytes in hexadecimal; the second decodes such a path
 * back to the text, encodes it as a QR symbol and paints it into a PNG. The path carries the whole
 * text, so a picture can be drawn without remembering who asked for it. Helpers report failure
 * with an empty result, which becomes a 404 for a picture path.
 */
#include "tools/demo_service/DemoQRCodes.h"

#include <memory>

#include <qrencode.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

constexpr const char* kPathAsked = "/qrcode";
constexpr const char* kPicturePrefix = "/qr/";
constexpr const char* kPictureSuffix = ".png";
// Pixels of a module, and of the white margin around the symbol that readers need.
constexpr double kModule = 8;
// Counted in modules, so the margin is 2 * 8 = 16 pixels on each side.
constexpr int kQuietModules = 2;
// A picture's text is a coupon or card code: anything longer is not drawn.
constexpr size_t kLongestText = 256;

// Reading the bytes as unsigned char keeps those above 0x7F from becoming negative indexes into
// digits. "A", byte 0x41, gives "41".
std::string hexOf(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// Accepts just what hexOf writes: pairs of lower-case digits, at most 512 digits for 256 bytes.
// "4a" gives 4 * 16 + 10 = 74, the letter J, while "4A" is refused.
std::optional<std::string> textOfHex(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * kLongestText) return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

struct QRinputDeleter {
    void operator()(QRinput* input) const { QRinput_free(input); }
};

// The text's bytes under the UTF-8 designator, so that a reader does not take them for another
// encoding.
std::unique_ptr<QRcode, QRcodeDeleter> encoded(const std::string& text) {
    constexpr unsigned int kUTF8Designator = 26;
    // Version 0 lets the library choose a symbol size that holds the text.
    const std::unique_ptr<QRinput, QRinputDeleter> input(QRinput_new2(0, QR_ECLEVEL_M));
    // The designator must be appended before the bytes it describes, since a reader applies it to
    // what follows.
    if (!input || QRinput_appendECIheader(input.get(), kUTF8Designator) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                       reinterpret_cast<const unsigned char*>(text.data())) != 0)
        return nullptr;
    return std::unique_ptr<QRcode, QRcodeDeleter>(QRcode_encodeInput(input.get()));
}

std::optional<StandInReply> picture(const std::string& text) {
    const auto code = encoded(text);
    if (!code || code->width <= 0) return std::nullopt;
    const int count = code->width;
    // The margin counts on both sides: a symbol of 21 modules gives (21 + 4) * 8 = 200 pixels.
    const double side = (count + 2 * kQuietModules) * kModule;
    CGContext paper(CGSizeMake(side, side), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, side, side));
    paper.setFillColor(UIColor::blackColor());
    // The library keeps one byte per module, row after row. Its lowest bit means black; the higher
    // bits say what the module is for and have to be masked off.
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
            if (code->data[row * count + column] & 1)
                paper.fillRect(CGRectMake((column + kQuietModules) * kModule, (row + kQuietModules) * kModule, kModule, kModule));
    const NSData png = UIImagePNGRepresentation(paper.makeImage());
    if (png.empty()) return std::nullopt;
    return StandInReply::bytes(std::string(png.begin(), png.end()), "image/png");
}

}  // namespace

std::optional<StandInReply> DemoQRCodes::reply(const StandInRequest& request) {
    const std::string& path = request.path;
    if (path == kPathAsked) {
        const std::string text = request.queryParameters["content"];
        // The limit matches the one in textOfHex, so a path handed out here can be decoded later.
        if (text.empty() || text.size() > kLongestText) return StandInReply::text("", "text/plain; charset=utf-8", 404);
        return StandInReply::text(kPicturePrefix + hexOf(text) + kPictureSuffix, "text/plain; charset=utf-8");
    }
    const std::string prefix = kPicturePrefix, suffix = kPictureSuffix;
    // The length test asks for at least one character between prefix and suffix, so the substr
    // below gets a positive length. "/qr/.png", with its 8 characters, is therefore left
    // unanswered rather than given a 404.
    if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    const auto text = textOfHex(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    const auto drawn = text ? picture(*text) : std::nullopt;
    return drawn ? *drawn : StandInReply::text("not found\n", "text/plain; charset=utf-8", 404);
}
