#pragma once

#include <optional>
#include <string>

// The pictures the demo's asset server draws of coupon codes. Its "qrcode" request answers the path
// of a picture under kFolder that names the code in hexadecimal (so that no code, whatever its bytes,
// changes what the path means); that path serves the code's QR symbol as a PNG, black on white with
// a quiet zone of four modules, as a cashier's scanner reads it.
class DemoQRPicture {
public:
    static constexpr const char* kFolder = "/qrcode-pictures/";

    static std::string pathFor(const std::string& content);
    // The PNG bytes for a path made by pathFor; nothing for any other path or a code no QR symbol holds.
    static std::optional<std::string> pngForPath(const std::string& path);
};
