#pragma once

#include <string>

class ScanningScreen;

// What the scanning screen tells the screen that opened it. Declared apart from the scanning screen
// so that every screen can answer it (the base screen does) whether or not the scanner is built.
class QRDetectViewController_iPhoneDelegate {
public:
    virtual ~QRDetectViewController_iPhoneDelegate() = default;

    // The text of a code read, or the goods id recognised in a picture; on the main thread. The
    // scanner reads no more frames until its isDetecting is set to NO.
    virtual void didDetectText(ScanningScreen& /*controller*/, const std::string& /*text*/) {}
};
