#pragma once

#include <optional>
#include <string>

#include "tools/service_stand_in/StandInReply.h"
#include "tools/service_stand_in/StandInRequest.h"

// The asset server's QR pictures, as the demo serves them: "/qrcode?content=TEXT" answers the path of
// the picture of TEXT ("/qr/HEX.png", the text's bytes in hexadecimal, so that no text can shape the
// path), and that path answers the picture, drawn when asked. Nothing for any other path.
namespace DemoQRCodes {

std::optional<StandInReply> reply(const StandInRequest& request);

}  // namespace DemoQRCodes
