#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QRDetectViewController_iPhoneDelegate;
class UIImage;

// What the screens that open the scanning screen (QRDetectViewController_iPhone, found by that name)
// set on it and read from it: its properties as the scanner defines them. The scanner adopts this
// with its own accessors.
class ScanningScreen {
public:
    virtual ~ScanningScreen() = default;

    // Not owned: the screen that opened the scanner.
    virtual std::shared_ptr<QRDetectViewController_iPhoneDelegate> detectDelegate() const = 0;
    virtual void setDetectDelegate(const std::weak_ptr<QRDetectViewController_iPhoneDelegate>& delegate) = 0;
    // The shopping mode it scans in: 2 is the quick-delivery mode, in which storeCode names the store.
    virtual int64_t goodsSourceType() const = 0;
    virtual void setGoodsSourceType(int64_t type) = 0;
    virtual std::string storeCode() const = 0;
    virtual void setStoreCode(const std::string& storeCode) = 0;
    // 0 code scanning, 1 picture recognition; sent with the lookup.
    virtual int64_t scanType() const = 0;
    // The snapshot of the screen under the scanner, handed on to the goods screen that replaces it.
    virtual std::shared_ptr<UIImage> previousControllerImage() const = 0;
    // YES while a result is being handled: no frames are read. NO makes it read frames again.
    virtual bool isDetecting() const = 0;
    virtual void setIsDetecting(bool detecting) = 0;
};
