/*
 * Reads codes from camera frames or a picked photo, and in its second mode sends a picture to the
 * server to have the goods recognised; either way the text found goes to the detect delegate.
 * Scans run on a background queue and share a ScanContext with the screen, which outlives the
 * screen if need be. Its detecting flag holds back new frames, and its counters let late work
 * notice that the screen has left or that a newer scan has begun. Views, the picker and delivery
 * belong to the main queue. A picked photo keeps the camera stopped until its result is settled.
 */
#include "goods/QRDetectViewController_iPhone.h"

#include <cmath>
#include <mutex>

#include <iconv.h>
#include <zbar.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/QRDetectViewController_iPhoneDelegate.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/SystemVersion.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImagePickerMediaInfo.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "service/SystemApi.h"

namespace {

// Run when the program loads, so that the screen can be found by its name; historyButtonAction
// looks up its own target in the same way.
[[maybe_unused]] const bool registered =
    Class::registerClass<QRDetectViewController_iPhone>("QRDetectViewController_iPhone");

void setStatusBarStyle(UIStatusBarStyle style) {
    if (isSystem7OrLater()) UIApplication::sharedApplication()->setStatusBarStyle(style);
}

void widen(UIView& view, CGFloat by) {
    CGRect frame = view.frame();
    frame.size.width += by;
    view.setFrame(frame);
}

// Touches of the whole application are ignored from the making of one of these to its end; whatever
// path a picked photo takes, its block ends exactly once.
class PhotoTouchBlock {
public:
    PhotoTouchBlock() { UIApplication::sharedApplication()->beginIgnoringInteractionEvents(); }
    ~PhotoTouchBlock() { UIApplication::sharedApplication()->endIgnoringInteractionEvents(); }
    // A copy would end the ignoring a second time, so the block is shared through a shared_ptr
    // instead.
    PhotoTouchBlock(const PhotoTouchBlock&) = delete;
    PhotoTouchBlock& operator=(const PhotoTouchBlock&) = delete;
};

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool isUTF8(const std::string& text) {
    // The first byte of each character says how many bytes follow and gives the top bits of the
    // code; each following byte adds six bits. E4 B8 AD starts with 4 and two bytes to come, grows
    // to 0x138, and ends as 0x4E2D.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last byte needed is at i + more, which must still lie inside the text; this also
        // keeps the loop below within bounds.
        if (i + more >= n) return false;   // cut short
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // The smallest code that needs 0, 1, 2 or 3 following bytes, indexed by more. C0 80
        // decodes to 0, which is below 0x80 and so an overlong form.
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// GB18030 bytes (GBK and GB2312 are parts of it) as UTF-8 text; nothing unless every byte belongs to
// a GB18030 character.
std::optional<std::string> utf8FromGB18030(const std::string& bytes) {
    const iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string text(bytes.size() * 2, '\0');   // UTF-8 takes at most twice the bytes of GB18030
    // iconv wants a pointer to non-const input but does not write through it. It moves in and out
    // forward and counts both remainders down.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = text.data();
    size_t outLeft = text.size();
    const size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // iconv returns −1 for an invalid or cut-off sequence, and the part converted up to there is
    // thrown away with it.
    if (converted == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    // Cuts off the unused end: the two bytes D6 D0 get a buffer of four, become the three bytes E4
    // B8 AD, and leave one over.
    text.resize(text.size() - outLeft);
    return text;
}

// The picture as zbar reads it: one byte of luminance a pixel, the picture laid on white paper (a
// photo's transparent parts read as white, as printed codes do).
std::vector<uint8_t> greyPixels(const UIImage& picture) {
    const NSData bgra = picture.bgraPixels();
    const size_t count = picture.pixelWidth() * picture.pixelHeight();
    std::vector<uint8_t> grey(count);
    // Fewer bytes than four a pixel would be read past their end below; the empty result makes
    // scan report no code.
    if (bgra.size() < count * 4) return {};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bgra.data() + 4 * i;
        const int luma = (114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000;   // premultiplied B, G, R
        // The colours are already multiplied by alpha, so the white behind adds just what alpha
        // lacks. A fully transparent pixel gives 0 + 255, white; black at alpha 128 gives 0 + 127.
        // The minimum catches colour values larger than their alpha, which would overflow the
        // byte.
        grey[i] = static_cast<uint8_t>(std::min(255, luma + (255 - p[3])));
    }
    return grey;
}

}  // namespace

// What a scan on its way shares with the screen, so that it needs the screen itself only on the main
// queue: whether the screen waits for a result, how often it has started to leave, and the scanner
// (zbar's is not safe from two threads at once).
struct QRDetectViewController_iPhone::ScanContext {
    // True while a scan or a recognition is under way and while the screen is leaving; no camera
    // frame is asked for then. After a delivery it stays true until something clears it.
    std::atomic<bool> detecting = false;
    // A scan notes this number at its start and is dropped when the number has changed by the time
    // its text reaches the main queue.
    std::atomic<uint64_t> leavings = 0;
    std::atomic<uint64_t> readings = 0;   // scans started, so a late camera start or stop spares a newer one

    // The camera was started or stopped for the screen, or a frame was read without a code: reading
    // may go on, unless a scan began meanwhile (a photo picked while the stop or the frame was still on
    // its way would otherwise lose its code).
    void cameraSettled(uint64_t readingsBefore) {
        // The lock makes comparing and clearing one step against processResult, which raises
        // readings and sets detecting under the same lock. If a stop was begun at reading 4 and a
        // photo has since made it 5, the flag stays set for the photo.
        std::lock_guard lock(settleMutex);
        if (readings == readingsBefore) detecting = false;
    }
    std::mutex settleMutex;
    // Held for the whole of a scan. It is separate from settleMutex so that starting a reading,
    // perhaps on the main thread, need not wait for a scan to end.
    std::mutex mutex;
    zbar::zbar_image_scanner_t* scanner = nullptr;

    // Runs when the last holder lets go. Queued blocks hold the context as well, so a scan still
    // running keeps its scanner after the screen is gone.
    ~ScanContext() {
        if (scanner) zbar::zbar_image_scanner_destroy(scanner);
    }
    void makeScanner() {
        std::lock_guard lock(mutex);
        if (scanner) return;
        scanner = zbar::zbar_image_scanner_create();
        // QR text as its bytes: zbar would otherwise guess a character set and turn UTF-8 Chinese
        // into something else; the bytes are read as UTF-8, or else as GB18030 (symbolText).
        zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    }
    // The first symbol's text, or nothing.
    std::optional<std::string> scan(const UIImage& picture) {
        // Converted before the lock is taken, so that another scan does not have to wait for it.
        std::vector<uint8_t> grey = greyPixels(picture);
        if (grey.empty()) return std::nullopt;
        std::lock_guard lock(mutex);
        if (!scanner) return std::nullopt;
        zbar::zbar_image_t* image = zbar::zbar_image_create();
        zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image, unsigned(picture.pixelWidth()), unsigned(picture.pixelHeight()));
        // zbar reads the bytes in place and, with no cleanup handler, does not free them. grey
        // therefore has to live until the image is destroyed below.
        zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
        std::optional<std::string> text;
        if (zbar::zbar_scan_image(scanner, image) > 0) {
            // The symbol's bytes belong to the image, so symbolText copies them into a string
            // before the image goes. Bytes it cannot read as text leave the result empty, as if no
            // code had been found.
            if (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image))
                text = symbolText(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
        }
        zbar::zbar_image_destroy(image);
        return text;
    }
};

QRDetectViewController_iPhone::~QRDetectViewController_iPhone() {
    // The observer blocks hold the screen weakly, so they would stay registered after it; the
    // tokens are what takes them out again.
    for (uint64_t token : observations_) NSNotificationCenter::defaultCenter().removeObserverToken(token);
    if (scanLineView_) scanLineView_->layer()->removeAnimationForKey(kSweepAnimationKey);
    dropRecognition();
}

void QRDetectViewController_iPhone::init() {
    KZCameraViewController::init();
    // Made before the view loads, because isDetecting, the scans and the camera callbacks all go
    // through it without a null check.
    context_ = std::make_shared<ScanContext>();
    // Stored here so that processResult, which may run on the camera queue, has a weak pointer to
    // copy.
    self_ = sharedAs<QRDetectViewController_iPhone>();
    if (const auto delegate = AppDelegate::sharedAppDelegate()) goodsSourceType_ = delegate->goodsSourceType();
}

bool QRDetectViewController_iPhone::isDetecting() const { return context_->detecting; }

void QRDetectViewController_iPhone::setIsDetecting(bool detecting) { context_->detecting = detecting; }

// UTF-8 is tried first because its rules are strict enough to turn most other text away: in D6 D0
// the second byte is no continuation byte, so the pair goes on to GB18030. Nothing comes back when
// neither fits.
std::optional<std::string> QRDetectViewController_iPhone::symbolText(const char* data, size_t length) {
    if (!data) return std::nullopt;
    std::string text(data, length);
    if (isUTF8(text)) return text;
    // Printed labels often carry their text in GBK, which GB18030 holds.
    return utf8FromGB18030(text);
}

// Building the screen.

void QRDetectViewController_iPhone::viewDidLoad() {
    KZCameraViewController::viewDidLoad();
    const auto self = weakSelf();

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width / 2, 30));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    navigationItem()->setTitleView(titleLabel_);
    navigationItem()->setHidesBackButton(true);
    // The handlers on this screen's buttons hold it weakly; a strong pointer in a button that the
    // screen itself owns would keep both alive for good.
    if (auto back = Addition::backButtonWithTarget(self, [self](UIControl& sender) {
            if (const auto screen = self.lock()) screen->backButtonAction(&sender);
        })) {
        // Swaps the standard back picture for the light one and fits the button to its size. If
        // the item has no button inside or the picture is missing, the standard look stays.
        if (auto button = std::dynamic_pointer_cast<UIButton>(back->customView())) {
            if (const auto light = UIImage::imageNamed("icon_nav_back_light")) {
                button->setImage(light, UIControlStateNormal);
                button->setFrame(CGRectMake(0, 0, light->size().width, light->size().height));
            }
        }
        navigationItem()->setLeftBarButtonItems({back});
    }

    // The scanner comes before the delegate, since frames may arrive once the delegate is set and
    // scan finds nothing without a scanner.
    context_->makeScanner();
    setDelegate(std::weak_ptr<KZCameraViewControllerDelegate>(sharedAs<QRDetectViewController_iPhone>()));
    layoutScanArea();
    startSweep();

    auto& center = NSNotificationCenter::defaultCenter();
    observations_.push_back(center.addObserverForName(UIApplicationDidEnterBackgroundNotification, nullptr,
                                                      [self](const NSNotification&) {
                                                          if (const auto screen = self.lock()) screen->applicationDidEnterBackground();
                                                      }));
    observations_.push_back(center.addObserverForName(UIApplicationWillEnterForegroundNotification, nullptr,
                                                      [self](const NSNotification&) {
                                                          if (const auto screen = self.lock()) screen->applicationWillEnterForeground();
                                                      }));
    // Comes last because it fills the labels and buttons made above, and without animation because
    // no earlier mode is on show.
    resetFunctionsUI(false);
}

// Makes the views with empty frames and leaves their places to placeScanArea, which can then run
// again on each layout. The order of adding is the order of stacking: the masks lie lowest, the
// buttons on top.
void QRDetectViewController_iPhone::layoutScanArea() {
    const auto& root = view();
    const auto self = weakSelf();
    for (int i = 0; i < 2; ++i) {
        auto mask = make<UIView>(&UIView::initWithFrame, CGRectZero);
        mask->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, kMaskAlpha));
        mask->setUserInteractionEnabled(false);
        root->addSubview(mask);
        maskViews_.push_back(mask);
    }
    scanWindow_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    scanWindow_->setBackgroundColor(UIColor::clearColor());
    scanWindow_->setUserInteractionEnabled(false);
    root->addSubview(scanWindow_);
    const auto corner = UIImage::imageNamed("qrcode_scan_corner");
    // With the caps at half the picture's size, its corners keep their shape and just the middle
    // stretches to the window.
    cornerView_ = make<UIImageView>(&UIImageView::initWithImage,
                                    corner ? corner->stretchableImageWithLeftCapWidth(NSInteger(corner->size().width / 2),
                                                                                      NSInteger(corner->size().height / 2))
                                           : nullptr);
    // The scan line rests above this view and sweeps out below it; clipping hides it in both
    // places.
    cornerView_->setClipsToBounds(true);
    scanWindow_->addSubview(cornerView_);
    scanLineView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("qrcode_scan_line"));
    cornerView_->addSubview(scanLineView_);

    tipLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    tipLabel_->setBackgroundColor(UIColor::clearColor());
    tipLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    tipLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    tipLabel_->setTextAlignment(NSTextAlignment::Center);
    tipLabel_->setNumberOfLines(0);
    root->addSubview(tipLabel_);

    functionView_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    functionView_->setBackgroundColor(UIColor::clearColor());
    root->addSubview(functionView_);

    albumsButton_ = make<UIButton>(&UIButton::initWithFrame, CGRectZero);
    albumsButton_->setImage(UIImage::imageNamed("icon_photo"), UIControlStateNormal);
    albumsButton_->setTitle(NSLocalizedString("Albums"), UIControlStateNormal);
    albumsButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    albumsButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    albumsButton_->addTarget(
        self, [self](UIControl& sender) { if (const auto screen = self.lock()) screen->photoButtonAction(sender); },
        UIControlEventTouchUpInside);
    root->addSubview(albumsButton_);

    captureButton_ = make<UIButton>(&UIButton::initWithFrame, CGRectZero);
    captureButton_->setImage(UIImage::imageNamed("icon_camera"), UIControlStateNormal);
    captureButton_->addTarget(
        self, [self](UIControl& sender) { if (const auto screen = self.lock()) screen->captureButtonAction(sender); },
        UIControlEventTouchUpInside);
    root->addSubview(captureButton_);
    placeScanArea();
}

void QRDetectViewController_iPhone::viewDidLayoutSubviews() {
    KZCameraViewController::viewDidLayoutSubviews();
    // The camera's picture follows the view as it grows under the clear bar.
    if (captureVideoPreviewLayer() && videoPreviewView()) captureVideoPreviewLayer()->setFrame(videoPreviewView()->bounds());
    placeScanArea();
}

void QRDetectViewController_iPhone::placeScanArea() {
    // A layout pass may come before layoutScanArea has made the views.
    if (!scanWindow_) return;
    const CGRect b = view()->bounds();
    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
    // From the bottom up: the capture button, the function bar, the scan window.
    const auto cameraImage = captureButton_->imageForState(UIControlStateNormal);
    const CGSize captureSize = cameraImage ? cameraImage->size() : CGSizeMake(64, 64);
    const CGFloat captureCentreY = b.size.height - kCaptureCentreFromBottom;
    const CGFloat functionBottom = captureCentreY - captureSize.height / 2 - kFunctionBarGap;
    const CGFloat windowHeight = screenHeight - kScanWindowShortening;
    const CGFloat windowBottom = functionBottom - kFunctionBarHeight - kScanWindowGap;
    const CGRect window = CGRectMake(0, windowBottom - windowHeight, b.size.width, windowHeight);

    // The window takes the full width, so one mask above it and one below cover the rest of the
    // screen.
    maskViews_[0]->setFrame(CGRectMake(0, 0, b.size.width, CGRectGetMinY(window)));
    maskViews_[1]->setFrame(CGRectMake(0, CGRectGetMaxY(window), b.size.width, b.size.height - CGRectGetMaxY(window)));
    // The corners and the line depend on the window's size alone. When it merely moves they move
    // along, and the line is not put back to its start.
    const bool resized = !CGSizeEqualToSize(scanWindow_->frame().size, window.size);
    scanWindow_->setFrame(window);
    if (resized) {
        cornerView_->setFrame(CGRectInset(scanWindow_->bounds(), kCornerInset, kCornerInset));
        const CGRect frameBounds = cornerView_->bounds();
        const CGFloat lineHeight = scanLineView_->image() ? scanLineView_->image()->size().height : 2;
        scanLineView_->setFrame(CGRectMake(0, -frameBounds.size.height, frameBounds.size.width, lineHeight));
    }
    functionView_->setFrame(CGRectMake(0, functionBottom - kFunctionBarHeight, b.size.width, kFunctionBarHeight));
    albumsButton_->setFrame(CGRectMake(36, b.size.height - 84, 50, 60));
    captureButton_->setFrame(CGRectMake((b.size.width - captureSize.width) / 2, captureCentreY - captureSize.height / 2,
                                        captureSize.width, captureSize.height));
    placeTipLabel();
}

// Measures the text at the available width and sets the label's bottom a fixed gap above the scan
// window, so longer text grows upwards. It has to run again when the text or the window changes.
void QRDetectViewController_iPhone::placeTipLabel() {
    const CGFloat width = view()->bounds().size.width - 40;
    const CGSize size = tipLabel_->sizeThatFits(CGSizeMake(width, 1000));
    tipLabel_->setFrame(CGRectMake(20, CGRectGetMinY(scanWindow_->frame()) - kScanWindowGap - size.height, width, size.height));
}

void QRDetectViewController_iPhone::startSweep() {
    if (!scanLineView_ || !cornerView_) return;
    const CGFloat height = cornerView_->bounds().size.height;
    auto sweep = CABasicAnimation::animationWithKeyPath("transform.translation.y");
    sweep->setFromValue(CAAnimationValue(0.0));
    // The line rests one height above the view, so two heights take it to the lower edge: in a
    // view 300 high it goes from −300 to 300, out of sight at both ends.
    sweep->setToValue(CAAnimationValue(2 * height));
    sweep->setDuration(kSweepDuration);
    // An infinite count: the sweep runs until stopSweep removes it by its key.
    sweep->setRepeatCount(HUGE_VALF);
    sweep->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn));
    scanLineView_->layer()->addAnimation(sweep, kSweepAnimationKey);
}

void QRDetectViewController_iPhone::stopSweep() {
    if (!scanLineView_) return;
    scanLineView_->layer()->removeAnimationForKey(kSweepAnimationKey);
    // Back above the window, where the next sweep starts.
    CGRect frame = scanLineView_->frame();
    frame.origin.y = -cornerView_->bounds().size.height;
    scanLineView_->setFrame(frame);
}

void QRDetectViewController_iPhone::applicationDidEnterBackground() { stopSweep(); }

// Core Animation drops running animations when the application goes to the background, so the
// sweep is made anew. Stopping first puts the line back at its start.
void QRDetectViewController_iPhone::applicationWillEnterForeground() {
    stopSweep();
    startSweep();
}

// Builds the right-hand buttons for the current mode. UIKit sets these items from the right edge
// inwards, so the first one added stands outermost.
void QRDetectViewController_iPhone::loadBarButtons() {
    const auto self = weakSelf();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    const auto add = [&](const std::string& name, void (QRDetectViewController_iPhone::*action)(UIControl&)) {
        auto button = Addition::buttonWithImageNamed(name, self, [self, action](UIControl& sender) {
            if (const auto screen = self.lock()) (screen.get()->*action)(sender);
        });
        // A button that could not be made is left out, and the others close up.
        if (!button) return;
        widen(*button, kBarButtonWidening);
        items.push_back(Addition::barButtonItemWithCustomView(button));
    };
    if (functionType_ == kFunctionScanning) {
        add("icon_nav_picture", &QRDetectViewController_iPhone::photoButtonAction);
        add("icon_nav_record", &QRDetectViewController_iPhone::historyButtonAction);
    } else {
        add("icon_help", &QRDetectViewController_iPhone::helpButtonAction);
        if (isCameraPositionAvailable(AVCaptureDevicePositionFront))
            add("icon_camera_flip", &QRDetectViewController_iPhone::flipButtonAction);
        add("icon_nav_record", &QRDetectViewController_iPhone::historyButtonAction);
    }
    navigationItem()->setRightBarButtonItems(items);
}

// Brings title, buttons, camera, tip and capture controls in line with functionType_, so the mode
// has to be set before the call. Before the view is loaded it does nothing; viewDidLoad makes up
// for that.
void QRDetectViewController_iPhone::resetFunctionsUI(bool animated) {
    if (!isViewLoaded()) return;
    const bool recognition = functionType_ == kFunctionRecognition;
    titleLabel_->setText(NSLocalizedString(recognition ? "ImageRecognition" : "QRAndBarCodes"));
    loadBarButtons();
    // Scanning has no flip button, so a front camera left over from recognition would have no way
    // back.
    if (!recognition && currentCameraPosition() == AVCaptureDevicePositionFront) swapFrontAndBackCameras();
    // Recognition takes single pictures, scanning needs the running video frames.
    setOutputType(recognition ? kOutputTypeStill : kOutputTypeVideo);

    tipLabel_->setText(NSLocalizedString(recognition ? "CaptureAndPurchaseTips" : "ScanQRCodeTips"));
    // The new text may need another height, and no layout pass is certain to follow.
    placeTipLabel();

    const auto apply = [self = weakSelf(), recognition] {
        const auto screen = self.lock();
        if (!screen) return;
        screen->albumsButton_->setAlpha(recognition ? 1 : 0);
        screen->captureButton_->setAlpha(recognition ? 1 : 0);
    };
    // Shown before the fade in both directions, since a hidden view would not be seen fading; done
    // then hides the buttons again when the new mode has no use for them.
    albumsButton_->setHidden(false);
    captureButton_->setHidden(false);
    const auto done = [self = weakSelf(), recognition](bool) {
        // The mode may change again while the fade runs. Going to recognition and straight back,
        // the first fade ends with functionType_ at 0 instead of 1 and leaves the buttons to the
        // second.
        if (const auto screen = self.lock(); screen && screen->functionType_ == (recognition ? 1 : 0)) {
            screen->albumsButton_->setHidden(!recognition);
            screen->captureButton_->setHidden(!recognition);
        }
    };
    if (animated) {
        UIView::animateWithDuration(kModeChangeDuration, apply, done);
    } else {
        apply();
        done(true);
    }
}

// Appearing and leaving.

void QRDetectViewController_iPhone::viewWillAppear(bool animated) {
    KZCameraViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(className());
    if (const auto navigation = navigationController()) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        const auto& bar = navigation->navigationBar();
        if (isSystem7OrLater()) {
            // The clear picture lets the camera show through the bar; viewWillDisappear puts the
            // white one back for the next screen.
            bar->setBackgroundImage(KZLibraries::imageWithSolidColor(UIColor::clearColor(), CGSizeMake(width, 64), 1),
                                    UIBarMetrics::Default);
            bar->setShadowImage(KZLibraries::imageWithSolidColor(UIColor::clearColor(), CGSizeMake(1, 1), 1));
        } else {
            bar->setBackgroundImage(KZLibraries::imageWithSolidColor(UIColor::clearColor(), CGSizeMake(width, 44), 1),
                                    UIBarMetrics::Default);
        }
    }
    setStatusBarStyle(UIStatusBarStyle::LightContent);
    // The picker's closing also leads here. With a photo waiting, the camera stays off until
    // restartAfterPhoto or the end of the recognition starts it.
    if (!photoPending_ && session()) {
        // startRunning blocks until the camera runs, so it is kept off the main queue. The number
        // of readings is taken now, so that cameraSettled can tell whether a scan began in the
        // meantime.
        DispatchQueue::global()->async([session = session(), context = context_, readings = context_->readings.load()] {
            session->startRunning();
            context->cameraSettled(readings);
        });
    }
}

void QRDetectViewController_iPhone::viewDidAppear(bool animated) {
    KZCameraViewController::viewDidAppear(animated);
    // Without a usable camera the user has been told by now, and no picture of the screen is
    // taken.
    if (!checkCamera()) return;
    // Captures the outermost view at hand, tab bar first, then navigation, then the screen's own
    // view, and does so just when no picture is held yet.
    if (!currentControllerImage_) {
        const auto tabs = tabBarController();
        const auto& shown = tabs ? tabs->view() : (navigationController() ? navigationController()->view() : view());
        currentControllerImage_ = KZLibraries::captureImage(*shown);
    }
}

void QRDetectViewController_iPhone::viewWillDisappear(bool animated) {
    AlertView_iPhone::screenWillGoOutOfSight(*this);
    KZCameraViewController::viewWillDisappear(animated);
    // A scan on its way when the screen starts to leave is dropped.
    ++context_->leavings;
    // Holds back new frames until the camera has stopped; cameraSettled then clears the flag. A
    // late result can therefore not rely on the flag alone, which is why leavings is raised as
    // well.
    context_->detecting = true;
    if (session()) {
        DispatchQueue::global()->async([session = session(), context = context_, readings = context_->readings.load()] {
            if (session->isRunning()) session->stopRunning();
            context->cameraSettled(readings);
        });
    }
    AnalyticsClient::endLogPageView(className());
    if (const auto navigation = navigationController()) {
        const auto white = UIImage::imageNamed("nav_bg_white");
        navigation->navigationBar()->setBackgroundImage(white ? white->stretchableImageWithLeftCapWidth(0, 0) : nullptr,
                                                        UIBarMetrics::Default);
        navigation->navigationBar()->setShadowImage(nullptr);
    }
    setStatusBarStyle(UIStatusBarStyle::Default);
}

// Answers whether the camera can be used and shows the reason when it cannot. An authorization not
// yet decided counts as usable, and before iOS 7 the status is not looked at.
bool QRDetectViewController_iPhone::checkCamera() {
    if (!AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo)) {
        showRefusal("SorryYouDeviceNotSupportThisFunc");
        return false;
    }
    const auto status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
    if (isSystem7OrLater() && (status == AVAuthorizationStatusRestricted || status == AVAuthorizationStatusDenied)) {
        showRefusal("SorryCameraAuthorizationDenied");
        return false;
    }
    return true;
}

void QRDetectViewController_iPhone::showRefusal(const std::string& key) {
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString(key));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->show();
}

// Frames and scans.

std::optional<bool> QRDetectViewController_iPhone::cameraViewControllerShouldCaptureFrameOutput(KZCameraViewController&) {
    // With a reading under way the next frames are skipped instead of queued, so at most the
    // newest picture is waiting to be read.
    return functionType_ == kFunctionScanning && !context_->detecting;
}

void QRDetectViewController_iPhone::cameraViewControllerDidUpdateFrame(KZCameraViewController& controller) {
    if (functionType_ != kFunctionScanning) return;
    if (auto frame = controller.videoFrameImage()) processResult(frame, false);
}

// Starts one scan in the background; allowedTips is true for a picked photo, which shows progress
// and a notice when nothing is found, and false for camera frames, which fail silently. The caller
// may be on the camera queue, so the screen itself is locked just inside blocks on the main queue.
void QRDetectViewController_iPhone::processResult(const std::shared_ptr<UIImage>& picture, bool allowedTips) {
    if (functionType_ != kFunctionScanning || !picture) return;
    uint64_t reading = 0;
    {
        // Raising the number and setting the flag must be one step for cameraSettled, or it could
        // clear the flag of the reading that starts here.
        std::lock_guard lock(context_->settleMutex);
        reading = ++context_->readings;
        context_->detecting = true;
    }
    if (allowedTips) ProgressHUD_iPhone::showWithTips(NSLocalizedString("ProcessingPleaseWait"));
    // Taken at the start, so that any leaving between here and the delivery shows as a difference.
    const uint64_t leavings = context_->leavings;
    // Copied, not locked: this may run on the camera queue.
    const std::weak_ptr<QRDetectViewController_iPhone> self = self_;
    DispatchQueue::global()->async([context = context_, picture, allowedTips, leavings, reading, self] {
        const std::optional<std::string> text = context->scan(*picture);
        if (!text) {
            if (!allowedTips) {
                // The next frame is read, unless a reading began meanwhile: a picked photo read after
                // this frame would otherwise see the screen as left and drop its code.
                context->cameraSettled(reading);
                return;
            }
            // The progress display belongs to the whole application and is taken down even when
            // the screen is gone. The flag is cleared after the restart, and frames can be read
            // again from then on.
            DispatchQueue::main()->async([self, context] {
                ProgressHUD_iPhone::dismissSharedHUD();
                const auto screen = self.lock();
                if (!screen) return;
                TipsHUD_iPhone::showWithTips(NSLocalizedString("NoQRInfoFound"), TipsHUD_iPhone::kTipsTypeNotice);
                screen->restartAfterPhoto();
                context->detecting = false;
            });
            return;
        }
        if (!context->detecting) {
            if (allowedTips) DispatchQueue::main()->async([] { ProgressHUD_iPhone::dismissSharedHUD(); });
            return;
        }
        DispatchQueue::main()->async([self, context, text = *text, allowedTips, leavings] {
            if (allowedTips) ProgressHUD_iPhone::dismissSharedHUD();
            const auto screen = self.lock();
            if (!screen) return;
            // Asked here on the main queue, where viewWillDisappear and backButtonAction raise the
            // number, so the screen cannot begin to leave between this test and the delivery.
            if (context->leavings != leavings || !context->detecting) {
                // Left (or resumed elsewhere) while reading: the code goes nowhere.
                screen->restartAfterPhoto();
                return;
            }
            // The flag stays set after this, so the same code is not read again from the next
            // frame. Calling setIsDetecting(false) or appearing again lets reading go on.
            screen->deliver(text);
            screen->restartAfterPhoto();
        });
    });
}

void QRDetectViewController_iPhone::deliver(const std::string& text) {
    if (const auto delegate = detectDelegate()) delegate->didDetectText(*this, text);
}

// Does nothing after a camera frame, when no photo is pending. The mark is cleared even if the
// view is in no window; the camera is then left to the next viewWillAppear, which finds the mark
// gone and starts it.
void QRDetectViewController_iPhone::restartAfterPhoto() {
    if (!photoPending_) return;
    photoPending_ = false;
    if (const auto& running = session(); running && isViewLoaded() && view()->window())
        DispatchQueue::global()->async([session = running] { session->startRunning(); });
}

// The controls.

void QRDetectViewController_iPhone::backButtonAction(UIControl* sender) {
    // Dropped first, so that a text arriving during the pop finds nobody to go to. Raising
    // leavings and setting the flag also stop the scan on its way and any new frame.
    detectDelegate_.reset();
    ++context_->leavings;
    context_->detecting = true;
    cancel();
    // A call without a sender pops the screen without animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
}

// Just a refused or restricted library stops here. While the user has not decided yet the picker
// is opened all the same.
void QRDetectViewController_iPhone::photoButtonAction(UIControl&) {
    const auto status = ALAssetsLibrary::authorizationStatus();
    if (status == ALAuthorizationStatusRestricted || status == ALAuthorizationStatusDenied) {
        showRefusal("SorryAlbumsAuthorizationDenied");
        return;
    }
    const auto navigation = navigationController();
    if (!navigation) return;
    auto picker = make<UIImagePickerController>();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    picker->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(sharedAs<QRDetectViewController_iPhone>()));
    navigation->presentViewController(picker, true);
}

void QRDetectViewController_iPhone::didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                  const UIImagePickerMediaInfo& info) {
    // Set before the picker is dismissed, because the dismissal leads to viewWillAppear, which
    // would otherwise start the camera while the photo is still to be read.
    photoPending_ = true;
    const auto photo = KZLibraries::imageFitInSize(info.originalImage, CGSizeMake(320, 480));
    // Both the method and the delayed block hold it; when the method returns, the delayed block
    // alone keeps touches ignored.
    auto block = std::make_shared<PhotoTouchBlock>();
    picker.dismissViewControllerAnimated(true);
    setStatusBarStyle(UIStatusBarStyle::LightContent);
    DispatchQueue::main()->after(kPhotoDelay, [self = weakSelf(), photo, block]() mutable {
        const auto screen = self.lock();
        if (screen) {
            // The mode is looked up after the delay, so the photo is handled by the mode in force
            // then.
            if (screen->functionType_ == kFunctionRecognition) {
                screen->recognize(photo);
            } else if (photo) {
                screen->processResult(photo, true);
            } else {
                // Without a photo no scan will follow that could restart the camera or clear the
                // flag, so both are done here.
                screen->restartAfterPhoto();
                screen->context_->detecting = false;
            }
        }
        block.reset();   // touches come back here, whether or not the screen is still there
    });
}

// photoPending_ is left alone here, so viewWillAppear starts the camera again by itself.
void QRDetectViewController_iPhone::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
    setStatusBarStyle(UIStatusBarStyle::LightContent);
}

void QRDetectViewController_iPhone::historyButtonAction(UIControl&) {
    const auto navigation = navigationController();
    // Found by its registered name, so this file needs no include of that screen. If no such class
    // is registered, the button does nothing.
    const auto history = Class::classNamed("ScanHistoryViewController_iPhone");
    const auto screen = history ? history->makeAs<UIViewController>() : nullptr;
    if (!navigation || !screen) return;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

// Picture recognition.

void QRDetectViewController_iPhone::functionButtonAction(UIControl& sender) { setFunctionType(sender.tag()); }

// The modes are neighbouring numbers, and the test keeps a swipe at the last one from going past
// it; the right swipe does the same at the first.
void QRDetectViewController_iPhone::functionViewLeftSwipeAction() {
    if (functionType_ < kFunctionRecognition) setFunctionType(functionType_ + 1);
}

void QRDetectViewController_iPhone::functionViewRightSwipeAction() {
    if (functionType_ > kFunctionScanning) setFunctionType(functionType_ - 1);
}

// Unknown modes and the current one are turned away, so the fade and the camera change run for
// real changes only.
void QRDetectViewController_iPhone::setFunctionType(int64_t type) {
    if ((type != kFunctionScanning && type != kFunctionRecognition) || type == functionType_) return;
    functionType_ = type;
    resetFunctionsUI(true);
    // The key is written when the user closes the help by hand, so until then the help comes up on
    // each change to recognition.
    if (type == kFunctionRecognition && !NSUserDefaults::standardUserDefaults()->boolForKey(kCameraHelpKey)) showHelp();
}

void QRDetectViewController_iPhone::showHelp() {
    // The help lies on the window and so covers the navigation bar too. Without a window there is
    // nowhere to put it, and a help already on show is not doubled.
    const auto window = view()->window();
    if (!window || helpView_) return;
    const auto self = weakSelf();
    helpView_ = make<UIButton>(&UIButton::initWithFrame, window->bounds());
    helpView_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, kMaskAlpha));
    helpView_->setImage(UIImage::imageNamed("image_help"), UIControlStateNormal);
    helpView_->addTarget(
        self, [self](UIControl& sender) { if (const auto screen = self.lock()) screen->helpButtonAction(sender); },
        UIControlEventTouchUpInside);
    helpView_->setAlpha(0);
    window->addSubview(helpView_);
    // A link that opens a screen takes the help away unread, also once this screen is gone.
    ShownPanels::add(helpView_, [self, weakHelp = std::weak_ptr<UIButton>(helpView_)] {
        const auto help = weakHelp.lock();
        if (!help) return;
        if (const auto screen = self.lock(); screen && screen->helpView_ == help) {
            screen->hideHelp();
        } else {
            help->removeFromSuperview();
        }
    });
    // The block holds the button itself, so the fade does not depend on the screen.
    UIView::animateWithDuration(kHelpFadeDuration, [help = helpView_] { help->setAlpha(1); });
}

// Serves both the help icon and a tap on the help itself: with no help on show it opens one,
// otherwise it remembers that the help was read and closes it.
void QRDetectViewController_iPhone::helpButtonAction(UIControl&) {
    if (!helpView_) {
        showHelp();
        return;
    }
    NSUserDefaults::standardUserDefaults()->setBool(true, kCameraHelpKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
    hideHelp();
}

void QRDetectViewController_iPhone::hideHelp() {
    // Needs a help on show, as it is dereferenced below. Moving it out empties helpView_ at once,
    // so a new help can open while the old one, held by the blocks, still fades.
    const auto help = std::move(helpView_);
    ShownPanels::remove(*help);
    UIView::animateWithDuration(kHelpFadeDuration, [help] { help->setAlpha(0); }, [help](bool) { help->removeFromSuperview(); });
}

void QRDetectViewController_iPhone::flipButtonAction(UIControl&) {
    if (checkCamera()) swapFrontAndBackCameras();
}

void QRDetectViewController_iPhone::captureButtonAction(UIControl&) {
    if (!checkCamera()) return;
    captureImage([self = weakSelf()](std::shared_ptr<UIImage> picture) {
        // Brings the picture to the main queue, where recognize works with the progress display
        // and the screen's state. A capture that gave no picture ends here.
        DispatchQueue::main()->async([self, picture] {
            if (const auto screen = self.lock(); screen && picture) screen->recognize(picture);
        });
    });
}

// Called before each new recognition and from the destructor. The delegate is taken away before
// the cancel, so nothing the cancel sets off can reach it.
void QRDetectViewController_iPhone::dropRecognition() {
    if (!recognitionOperation_) return;
    recognitionOperation_->setDelegate({});
    recognitionOperation_->cancel();   // still queued or running: no answer of it may land now
    recognitionOperation_.reset();
}

void QRDetectViewController_iPhone::recognize(const std::shared_ptr<UIImage>& picture) {
    dropRecognition();
    if (!picture) return;
    // Set here and cleared by finish, so no frame is read while the answer is awaited, even if the
    // user goes back to scanning.
    context_->detecting = true;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("RecognizingImage"));
    // The mode when the picture was sent; the notice that nothing was found depends on it,
    // whatever the mode is when the answer comes.
    const int64_t mode = functionType_;
    const auto self = weakSelf();
    // Ends a recognition after success and failure alike. It is handed the context because the
    // flag must be cleared even when the screen is gone. After a picked photo the camera is
    // started first and the flag cleared once it runs; a picture from the capture button just
    // clears the flag.
    const auto finish = [self](const std::shared_ptr<ScanContext>& context) {
        const auto screen = self.lock();
        if (screen && screen->photoPending_) {
            screen->photoPending_ = false;
            if (const auto& running = screen->session()) {
                // startRunning blocks, so it goes to a background queue, and the flag follows in
                // the same block to keep that order.
                DispatchQueue::global()->async([session = running, context] {
                    session->startRunning();
                    context->detecting = false;
                });
                return;
            }
        }
        context->detecting = false;
    };
    // The low quality, 0.1 of 1, keeps the upload small. The operation is kept so that
    // dropRecognition can cancel it.
    recognitionOperation_ = std::make_shared<SystemApi>()->imageRecognition(
        UIImageJPEGRepresentation(picture, 0.1),
        [self, mode, finish, context = context_](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto screen = self.lock();
            if (screen) {
                const Value goodsId = reply["id"];
                if (reply["found"].integerValue() == 1) {
                    // Goods reported as found count just with a non-empty text as their id and
                    // while the screen is still in a navigation stack; otherwise the answer is
                    // passed over without a notice.
                    if (goodsId.isString() && !goodsId.stringValue().empty() && screen->navigationController())
                        screen->deliver(goodsId.stringValue());
                } else if (mode == kFunctionRecognition) {
                    TipsHUD_iPhone::showWithTips(NSLocalizedString("NoScanGoods"), TipsHUD_iPhone::kTipsTypeNotice);
                }
                // The operation has ended, so there is nothing left for a later dropRecognition to
                // cancel.
                screen->recognitionOperation_.reset();
            }
            finish(context);
        },
        [self, finish, context = context_](const NSError&) {
            // Taken down before the screen is looked up, since the display would otherwise stay
            // when the screen has gone. No notice is shown from here on failure.
            ProgressHUD_iPhone::dismissSharedHUD();
            if (const auto screen = self.lock()) screen->recognitionOperation_.reset();
            finish(context);
        });
}
