#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/QRDetectViewController_iPhoneDelegate.h"
#include "common/ScannedGoodsScreen.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/QRDetectViewController_iPhone.h"
#include "goods/ScanGoodsEntity.h"
#include "goods/ScanHistoryDao.h"
#include "goods/ScanHistoryEntity.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

constexpr const char* kLookupPath = "goods/scan_buy";
const std::string kChineseText = "上海 ab";
const std::string kGBKChineseText = "\xC9\xCF\xBA\xA3 ab";   // the same text in GBK
const std::string kBarCode = "6901234567892";

// The goods screen under its real name: it keeps what the scan hands it.
class ScannedGoodsDetail : public BaseViewController_iPhone, public ScannedGoodsScreen {
public:
    void setGoodsInfo(const Value& goodsInfo) override { goodsInfo_ = goodsInfo; }
    void setStoreInfo(const Value& storeInfo) override { storeInfo_ = storeInfo; }
    Value goodsInfo_;
    Value storeInfo_;
};

// A screen that only counts the texts the scanner hands it.
class RecordingDetectDelegate : public UIViewController, public QRDetectViewController_iPhoneDelegate {
public:
    void didDetectText(ScanningScreen&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The picture on white paper with a margin, as a camera sees a printed code.
std::shared_ptr<UIImage> onPaper(const std::shared_ptr<UIImage>& picture, double margin) {
    const double w = double(picture->pixelWidth()) + 2 * margin;
    const double h = double(picture->pixelHeight()) + 2 * margin;
    CGContext paper(CGSizeMake(w, h), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, w, h));
    paper.drawImage(*picture, CGRectMake(margin, margin, double(picture->pixelWidth()), double(picture->pixelHeight())));
    return paper.makeImage();
}

std::shared_ptr<UIImage> qrPicture(const std::string& text) {
    return onPaper(QRCodeGenerator::qrImageForString(text, 200), 60);
}

// An EAN-13 symbol drawn module by module, 3 pixels a module.
std::shared_ptr<UIImage> ean13Picture(const std::string& digits) {
    static const char* const left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    const auto rightCode = [](int d) {
        std::string code = left[d];
        for (char& c : code) c = c == '0' ? '1' : '0';
        return code;
    };
    std::string modules = "101";
    const char* pattern = parity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i] - '0';
        if (pattern[i - 1] == 'L') {
            modules += left[d];
        } else {
            const std::string r = rightCode(d);
            modules += std::string(r.rbegin(), r.rend());
        }
    }
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += rightCode(digits[i] - '0');
    modules += "101";
    const double module = 3;
    CGContext paper(CGSizeMake(modules.size() * module + 80, 200), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, modules.size() * module + 80, 200));
    paper.setFillColor(UIColor::blackColor());
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') paper.fillRect(CGRectMake(40 + i * module, 25, module, 150));
    return paper.makeImage();
}

std::shared_ptr<UIImage> blankPicture() {
    CGContext paper(CGSizeMake(200, 200), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, 200, 200));
    return paper.makeImage();
}

std::string scanLocalized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

class ScannerTest : public PipelineFixture {
protected:
    // Real seconds a wait on zbar's reading may take: the readers run on other threads, slow under a
    // sanitizer on a busy machine; a wait ends as soon as its reading is in.
    static constexpr double kReadingTime = 60;
    void SetUp() override {
        PipelineFixture::SetUp();
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
        ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusAuthorized);
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);
        delegate->setWindow(driver.window());
        Class::registerClass<ScannedGoodsDetail>("GoodsDetailViewController_iPhone");
        backCamera()->setFrames({blankPicture()});
    }
    void TearDown() override {
        UIImagePickerController::clearNextPick();
        driver.showController(make<UIViewController>());
        stack.reset();
        root.reset();
        // A frame still being read must not land in the next test (its lookup would hold touches there).
        driver.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kReadingTime);
        driver.runUntilIdle();
        PipelineFixture::TearDown();
    }

    static std::shared_ptr<AVCaptureDevice> backCamera() { return AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo); }

    // The scanner opened by a screen of the app (the base screen's flow handles what it reads) or by a
    // recording delegate, its camera running.
    std::shared_ptr<QRDetectViewController_iPhone> openFromBaseScreen() {
        auto screen = make<BaseViewController_iPhone>();
        root = screen;
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(stack);
        // Through the screen's "more" menu, as a person opens it.
        screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
        driver.runUntilIdle();
        EXPECT_TRUE(driver.tap(screen->navigationItem()->rightBarButtonItem()->customView()));
        driver.pump(PopoverView::kFadeDuration);
        EXPECT_TRUE(driver.tapText("Scan"));
        return settledScanner();
    }
    std::shared_ptr<QRDetectViewController_iPhone> openFromRecorder(bool cameraWorks = true) {
        recorder = make<RecordingDetectDelegate>();
        root = recorder;
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(stack);
        auto scanner = make<QRDetectViewController_iPhone>();
        scanner->setDetectDelegate(std::weak_ptr<QRDetectViewController_iPhoneDelegate>(recorder));
        stack->pushViewController(scanner, false);
        return settledScanner(cameraWorks);
    }
    std::shared_ptr<QRDetectViewController_iPhone> settledScanner(bool cameraWorks = true) {
        driver.pump(1);
        auto scanner = std::dynamic_pointer_cast<QRDetectViewController_iPhone>(stack->topViewController());
        EXPECT_NE(scanner, nullptr);
        if (!scanner) return nullptr;
        if (cameraWorks) {
            EXPECT_TRUE(cameraSettled(scanner));
        }
        return scanner;
    }
    // Running, with no frame still being read.
    bool cameraSettled(const std::shared_ptr<QRDetectViewController_iPhone>& scanner) {
        return driver.runUntil([&] {
            return scanner->session()->isRunning() && DispatchQueue::backgroundWorkCount() == 0 && !scanner->isDetecting();
        }, kReadingTime);
    }
    // Moves the clock a frame at a time until done (frames are read on other threads meanwhile).
    bool framesUntil(const std::function<bool()>& done, int frames = 300) {
        for (int i = 0; i < frames; ++i) {
            driver.pump(AVCaptureSession::frameInterval);
            // Each frame is read, and what its reading asked answered, before the next one comes: the
            // scanner keeps the clock's pace however slow the machine.
            driver.runUntilQuiet();
            if (done()) return true;
        }
        return done();
    }
    void lookupsAnswer(const std::string& json) {
        standIn.on(kLookupPath, [json](const StandInRequest&) { return StandInReply::json(json); });
    }
    size_t lookups() const { return standIn.requestsTo(kLookupPath).size(); }
    bool lookupsEnded() {
        return driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
    }
    // The picker appears on the clock and picks what it was told to.
    bool pickerPicked(const std::shared_ptr<QRDetectViewController_iPhone>& scanner) {
        for (int i = 0; i < 20 && !scanner->isPhotoPending(); ++i) driver.pump(0.02);
        return scanner->isPhotoPending();
    }
    static int64_t storedScans(int64_t userId) {
        return int64_t(ScanHistoryDao::dao()->selectScanHistoryWithUserId(userId).value_or(ScanHistoryDao::Records{}).size());
    }

    UIDriver driver;
    std::shared_ptr<Sqlite3Helper> database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<RecordingDetectDelegate> recorder;
    std::shared_ptr<UINavigationController> stack;
};

TEST_F(ScannerTest, ACodeInTheCameraPictureOpensItsGoodsAndIsKeptInTheHistory) {
    signIn(4294967297LL, "t0k3n");
    lookupsAnswer(R"({"code":200,"goods":{"goods_id":88,"goods_name":"Jasmine tea"},"store_info":{"mall_id":"M7"}})");
    const auto scanner = openFromBaseScreen();
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->scanType(), 0);
    backCamera()->setFrames({qrPicture(kChineseText)});

    ASSERT_TRUE(framesUntil([&] { return stack->topViewController() != scanner; }));
    driver.pump(1);
    ASSERT_EQ(lookups(), 1u);
    const auto sent = standIn.requestsTo(kLookupPath)[0];
    // Read as UTF-8 and encoded twice on its way; no store outside the quick-delivery mode.
    EXPECT_NE(sent.parameterText.find("c=%25E4%25B8%258A%25E6%25B5%25B7%2520ab&"), std::string::npos) << sent.parameterText;
    EXPECT_NE(sent.parameterText.find("&type=0"), std::string::npos);
    EXPECT_EQ(sent.parameterText.find("mall_id"), std::string::npos);
    EXPECT_TRUE(standIn.requestsTo("goods/detail").empty());

    ASSERT_EQ(stack->viewControllers().size(), 2u) << "the scanner is gone";
    const auto detail = std::dynamic_pointer_cast<ScannedGoodsDetail>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsInfo_["goods_id"].longLongValue(), 88);
    EXPECT_EQ(detail->storeInfo_["mall_id"].stringValue(), "M7");
    const auto kept = ScanHistoryDao::dao()->selectScanHistoryWithUserId(4294967297LL).value_or(ScanHistoryDao::Records{});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->content(), kChineseText);
    EXPECT_EQ(kept[0]->additionalData()->goodsId(), 88);
}

TEST_F(ScannerTest, AfterARefusedLookupTheNextPictureIsReadAgain) {
    const struct {
        const char* name;
        std::shared_ptr<UIImage> picture;
        std::string sent;
        std::string reply;
        bool alert;   // else a warning tip
    } cases[] = {
        {"bar code, unknown to the service", ean13Picture(kBarCode), "c=6901234567892&",
         R"({"code":404,"message":"Unknown code"})", false},
        {"QR code, no goods", qrPicture(kChineseText), "c=%25E4%25B8%258A%25E6%25B5%25B7%2520ab&",
         R"({"code":200,"message":"Not sold here"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        lookupsAnswer(c.reply);
        backCamera()->setFrames({blankPicture()});
        const auto scanner = openFromBaseScreen();
        ASSERT_NE(scanner, nullptr);
        backCamera()->setFrames({c.picture});
        ASSERT_TRUE(framesUntil([&] { return lookups() == 1; }));
        ASSERT_TRUE(lookupsEnded());
        driver.pump(0.5);
        EXPECT_NE(standIn.requestsTo(kLookupPath)[0].parameterText.find(c.sent), std::string::npos);
        if (c.alert) {
            const auto alert = driver.find<AlertView_iPhone>();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->tag(), BaseViewController_iPhone::kScanAlertTag);
            EXPECT_TRUE(scanner->isDetecting()) << "nothing read while the alert is up";
            driver.pump(1);
            EXPECT_EQ(lookups(), 1u);
            ASSERT_TRUE(driver.tapText(scanLocalized("Confirm")));
        } else {
            EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->tips(), "Unknown code");
        }
        // A quick answer lets the frames that follow be read more than once meanwhile.
        ASSERT_TRUE(framesUntil([&] { return lookups() >= 2; })) << "the next picture is read";
        EXPECT_EQ(stack->topViewController(), scanner);
        EXPECT_EQ(storedScans(0), 0);
        ASSERT_TRUE(lookupsEnded());
        driver.pump(1);
        if (driver.find<AlertView_iPhone>()) driver.tapText(scanLocalized("Confirm"));
        driver.pump(3);
        // The camera still shows the code, so another lookup may be on its way: the next case starts
        // once the camera looks away and every reading and lookup is over (a lookup holds touches).
        backCamera()->setFrames({blankPicture()});
        stack->popToRootViewControllerAnimated(false);
        ASSERT_TRUE(driver.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kReadingTime));
        ASSERT_TRUE(lookupsEnded());
        driver.pump(3);
        if (driver.find<AlertView_iPhone>()) driver.tapText(scanLocalized("Confirm"));
        driver.pump(1);
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    }
}

TEST_F(ScannerTest, ACodeReadWhileTheScreenLeavesGoesNowhere) {
    for (const bool byBackButton : {false, true}) {
        SCOPED_TRACE(byBackButton ? "back button" : "covered by another screen");
        const auto scanner = openFromRecorder();
        ASSERT_NE(scanner, nullptr);
        ASSERT_TRUE(cameraSettled(scanner));
        // The scan starts, and the screen starts to leave before its result comes back.
        scanner->processResult(qrPicture(kChineseText), false);
        if (byBackButton) {
            scanner->backButtonAction(nullptr);
        } else {
            stack->pushViewController(make<UIViewController>(), false);
        }
        driver.pump(1);
        ASSERT_TRUE(driver.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kReadingTime));
        driver.pump(1);
        EXPECT_TRUE(recorder->texts.empty());
    }
    // The same picture on a screen that stays is delivered: the drop above is the leaving's doing.
    const auto scanner = openFromRecorder();
    ASSERT_TRUE(cameraSettled(scanner));
    scanner->processResult(qrPicture(kChineseText), false);
    ASSERT_TRUE(driver.runUntil([&] { return !recorder->texts.empty(); }, kReadingTime));
    EXPECT_EQ(recorder->texts, std::vector<std::string>{kChineseText});
    EXPECT_TRUE(scanner->isDetecting()) << "nothing more until the delegate resumes";
    driver.pump(1);
    EXPECT_EQ(recorder->texts.size(), 1u);
}

TEST_F(ScannerTest, ACameraPictureWithoutACodeReadBeforeAPhotoLeavesThePhotosCodeDelivered) {
    const auto scanner = openFromRecorder();
    ASSERT_TRUE(cameraSettled(scanner));
    // A camera picture is still being read when a picked photo's reading starts; the scanner reads one
    // at a time, so the picture without a code ends first and must not drop the photo's code.
    scanner->processResult(blankPicture(), false);
    scanner->processResult(ean13Picture(kBarCode), true);
    ASSERT_TRUE(driver.runUntil([&] { return !recorder->texts.empty(); }, kReadingTime));
    EXPECT_EQ(recorder->texts, std::vector<std::string>{kBarCode});
    ASSERT_TRUE(driver.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kReadingTime));
    EXPECT_TRUE(scanner->isDetecting()) << "nothing more until the delegate resumes";
}

TEST_F(ScannerTest, APickedPhotoIsReadOnceTouchesAreFreedOnEveryPath) {
    const auto pickPhoto = [&](const std::shared_ptr<QRDetectViewController_iPhone>& scanner,
                               const std::shared_ptr<UIImage>& photo) {
        UIImagePickerController::setNextPick(photo);
        const auto bar = scanner->navigationItem()->rightBarButtonItems();
        ASSERT_EQ(bar.size(), 2u);
        ASSERT_TRUE(driver.tap(bar[0]->customView()));
        ASSERT_TRUE(pickerPicked(scanner));
    };
    {
        const auto scanner = openFromRecorder();
        ASSERT_NE(scanner, nullptr);
        // No code in the photo: the tip, and live scanning goes on.
        pickPhoto(scanner, blankPicture());
        EXPECT_TRUE(app.isIgnoringInteractionEvents());
        driver.pump(QRDetectViewController_iPhone::kPhotoDelay);
        EXPECT_FALSE(app.isIgnoringInteractionEvents());
        ASSERT_TRUE(driver.runUntil([] { return TipsHUD_iPhone::sharedHUD()->isVisible(); }, kReadingTime));
        EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->tips(), scanLocalized("NoQRInfoFound"));
        driver.pump(0.5);
        EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->isVisible());
        EXPECT_FALSE(scanner->isPhotoPending());
        ASSERT_TRUE(driver.runUntil([&] { return scanner->session()->isRunning() && !scanner->isDetecting(); }, kReadingTime));
        backCamera()->setFrames({qrPicture(kChineseText)});
        ASSERT_TRUE(framesUntil([&] { return !recorder->texts.empty(); }));
        EXPECT_EQ(recorder->texts, std::vector<std::string>{kChineseText});

        // A code in the photo is delivered.
        backCamera()->setFrames({blankPicture()});
        driver.pump(3);
        scanner->setIsDetecting(false);
        pickPhoto(scanner, ean13Picture(kBarCode));
        driver.pump(QRDetectViewController_iPhone::kPhotoDelay);
        ASSERT_TRUE(driver.runUntil([&] { return recorder->texts.size() == 2; }, kReadingTime));
        EXPECT_EQ(recorder->texts.back(), kBarCode);
        EXPECT_FALSE(app.isIgnoringInteractionEvents());
        driver.pump(3);
    }
    // The screen gone before the photo is read: the touches still come back, and nothing is read.
    std::weak_ptr<QRDetectViewController_iPhone> gone;
    {
        const auto scanner = openFromRecorder();
        ASSERT_NE(scanner, nullptr);
        pickPhoto(scanner, qrPicture(kChineseText));
        gone = scanner;
    }
    driver.pump(0.1);
    stack->popToRootViewControllerAnimated(false);
    driver.runUntilIdle();
    EXPECT_EQ(gone.lock(), nullptr);
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    driver.pump(QRDetectViewController_iPhone::kPhotoDelay);
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    driver.pump(1);
    EXPECT_TRUE(recorder->texts.empty());
}

TEST_F(ScannerTest, RefusedCameraOrLibraryShowsWhy) {
    const auto refusal = [&]() -> std::string {
        driver.pump(1);
        const auto alert = driver.find<AlertView_iPhone>();
        if (!alert) return "";
        const std::string message = alert->message();
        EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{scanLocalized("Confirm")});
        driver.tapText(scanLocalized("Confirm"));
        driver.pump(1);
        return message;
    };
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied);
    auto scanner = openFromRecorder(false);
    EXPECT_EQ(refusal(), scanLocalized("SorryCameraAuthorizationDenied"));
    EXPECT_EQ(scanner->currentControllerImage(), nullptr);

    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
    AVCaptureDevice::setDevices({});
    scanner = openFromRecorder(false);
    EXPECT_EQ(refusal(), scanLocalized("SorryYouDeviceNotSupportThisFunc"));

    AVCaptureDevice::reset();
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusDenied);
    scanner = openFromRecorder();
    EXPECT_EQ(refusal(), "");
    EXPECT_NE(scanner->currentControllerImage(), nullptr) << "the snapshot for the navigation";
    ASSERT_TRUE(driver.tap(scanner->navigationItem()->rightBarButtonItems().at(0)->customView()));
    EXPECT_EQ(refusal(), scanLocalized("SorryAlbumsAuthorizationDenied"));
    EXPECT_EQ(stack->presentedViewController(), nullptr);
}

TEST_F(ScannerTest, SymbolDataIsReadAsUTF8OrElseAsGB18030) {
    const struct {
        std::string data;
        std::optional<std::string> text;
    } cases[] = {
        {kChineseText, kChineseText},
        {"6901234567892", "6901234567892"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {kGBKChineseText, kChineseText},          // as printed labels often carry it
        {"\x81\x30\x81\x30", "\xC2\x80"},         // GB18030's four-byte form
        {"\xE4\xB8", "\xE6\xB6\x93"},             // UTF-8 cut short, but one GBK character
        {"ab\xFF", std::nullopt},                 // a byte neither has
        {"ab\xB7", std::nullopt},                 // a GBK character cut short
        {"\xED\xA0\x80", std::nullopt},           // a surrogate, and a lone byte in GBK
        {"\xF4\x90\x80\x80", std::nullopt},       // past U+10FFFF, and no GBK either
        {"\x80", std::nullopt},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        EXPECT_EQ(QRDetectViewController_iPhone::symbolText(c.data.data(), c.data.size()), c.text);
    }

    // A QR code of bytes of neither kind counts as a picture without a code: nothing delivered, the
    // next read; a label's GBK code is delivered as its text.
    const auto scanner = openFromRecorder();
    ASSERT_NE(scanner, nullptr);
    ASSERT_TRUE(cameraSettled(scanner));
    scanner->processResult(qrPicture("ab\xFF"), false);
    ASSERT_TRUE(cameraSettled(scanner));
    driver.runUntilIdle();
    EXPECT_TRUE(recorder->texts.empty());
    scanner->processResult(qrPicture(kGBKChineseText), false);
    ASSERT_TRUE(driver.runUntil([&] { return !recorder->texts.empty(); }, kReadingTime));
    EXPECT_EQ(recorder->texts, std::vector<std::string>{kChineseText});
}

// The picture recognition's help lies over the whole window. A link that opens a screen takes it away
// unread, whether the scanner is still under the opened screen (its help button then shows the help
// again) or was already taken off its stack, as a push takes every tab back to its root first.
TEST_F(ScannerTest, TheHelpGoesWhenALinkOpensAScreenEvenWithoutItsScanner) {
    for (const bool scannerLeftFirst : {false, true}) {
        SCOPED_TRACE(scannerLeftFirst ? "the scanner left first" : "the scanner under the opened screen");
        NSUserDefaults::standardUserDefaults()->setBool(false, QRDetectViewController_iPhone::kCameraHelpKey);
        recorder = make<RecordingDetectDelegate>();
        root = recorder;
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        auto shell = make<UITabbarController_iPhone>();
        shell->setViewControllers({stack});
        driver.showController(shell);
        auto scanner = make<QRDetectViewController_iPhone>();
        scanner->setDetectDelegate(std::weak_ptr<QRDetectViewController_iPhoneDelegate>(recorder));
        stack->pushViewController(scanner, false);
        ASSERT_EQ(settledScanner(), scanner);
        auto recognition = make<UIButton>(&UIButton::initWithFrame, CGRectZero);
        recognition->setTag(1);
        scanner->functionButtonAction(*recognition);
        driver.pump(1);
        const std::weak_ptr<UIView> help = scanner->helpView();
        ASSERT_TRUE(help.lock() && help.lock()->superview());
        if (scannerLeftFirst) {
            stack->popToRootViewControllerAnimated(false);
            scanner.reset();
            driver.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kReadingTime);
            driver.runUntilIdle();
        }

        PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("all_category")}}));
        driver.pump(1);
        EXPECT_FALSE(help.lock() && help.lock()->superview());
        EXPECT_TRUE(driver.tap(stack->topViewController()->view())) << driver.describe();
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey(QRDetectViewController_iPhone::kCameraHelpKey));
        if (scanner) {
            EXPECT_EQ(scanner->helpView(), nullptr) << "its help button shows the help again";
        }
    }
}

TEST_F(ScannerTest, TheScreenDimsAllButTheScanWindowAndGivesTheBarBackWhenItGoes) {
    backCamera()->setFrames({blankPicture()});
    const auto scanner = openFromRecorder();
    ASSERT_NE(scanner, nullptr);
    const auto bar = stack->navigationBar();
    EXPECT_NE(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
    EXPECT_NE(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), UIImage::imageNamed("nav_bg_white"));

    const CGRect window = scanner->scanWindow()->frame();
    EXPECT_DOUBLE_EQ(window.size.height, 568 - 271);
    EXPECT_DOUBLE_EQ(window.size.width, 320);
    const CGFloat viewHeight = scanner->view()->bounds().size.height;
    // 10 above the function bar (40), which is 24 above the capture button centred 54 from the bottom.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(window), viewHeight - 54 - 32 - 24 - 40 - 10);
    ASSERT_EQ(scanner->maskViews().size(), 2u);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(scanner->maskViews()[0]->frame()), CGRectGetMinY(window));
    EXPECT_DOUBLE_EQ(CGRectGetMinY(scanner->maskViews()[1]->frame()), CGRectGetMaxY(window));
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(scanner->maskViews()[1]->frame()), viewHeight);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(scanner->tipLabel()->frame()), CGRectGetMinY(window) - 10);
    EXPECT_EQ(scanner->tipLabel()->text(), scanLocalized("ScanQRCodeTips"));
    EXPECT_EQ(scanner->titleLabel()->text(), scanLocalized("QRAndBarCodes"));
    EXPECT_TRUE(scanner->albumsButton()->isHidden());
    EXPECT_TRUE(scanner->captureButton()->isHidden());
    const auto items = scanner->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0]->customView()->frame().size.width, UIImage::imageNamed("icon_nav_picture")->size().width + 6);

    // The sweep stops in the background and starts again in the foreground.
    const auto line = scanner->scanLineView()->layer();
    EXPECT_NE(line->animationForKey(QRDetectViewController_iPhone::kSweepAnimationKey), nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidEnterBackgroundNotification, nullptr);
    EXPECT_EQ(line->animationForKey(QRDetectViewController_iPhone::kSweepAnimationKey), nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr);
    EXPECT_NE(line->animationForKey(QRDetectViewController_iPhone::kSweepAnimationKey), nullptr);

    driver.pump(0.5);
    const std::string path = driver.savePNG("scanner");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // The white scene shows through the window whole and dimmed to 40 % outside it.
    const Pixel inside = shot.at(160, CGRectGetMidY(window) + 64 + 40);
    const Pixel outside = shot.at(160, CGRectGetMaxY(window) + 64 + 30);
    EXPECT_TRUE(isWhitePixel(inside)) << int(inside.red);
    EXPECT_NEAR(outside.red, 102, 12);

    const auto clear = bar->backgroundImageForBarMetrics(UIBarMetrics::Default);
    stack->popViewControllerAnimated(false);
    driver.pump(1);
    const auto restored = bar->backgroundImageForBarMetrics(UIBarMetrics::Default);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, clear);
    EXPECT_EQ(restored->size(), UIImage::imageNamed("nav_bg_white")->size()) << "the white bar is back";
    EXPECT_EQ(stack->topViewController(), root);
}

TEST_F(ScannerTest, PictureRecognitionSendsThePhotoAndHandsOnTheGoodsFound) {
    standIn.on("/api/v1/scannables/search",
               [](const StandInRequest&) { return StandInReply::json(R"({"found":1,"id":"88"})"); });
    const auto scanner = openFromRecorder();
    ASSERT_NE(scanner, nullptr);
    auto button = make<UIButton>(&UIButton::initWithFrame, CGRectZero);
    button->setTag(1);
    scanner->functionButtonAction(*button);
    driver.pump(1);
    EXPECT_EQ(scanner->scanType(), 1);
    EXPECT_EQ(scanner->titleLabel()->text(), scanLocalized("ImageRecognition"));
    EXPECT_FALSE(scanner->captureButton()->isHidden());
    EXPECT_EQ(scanner->outputType(), KZCameraViewController::kOutputTypeStill);
    ASSERT_NE(scanner->helpView(), nullptr) << "the help shows the first time";
    ASSERT_TRUE(driver.tap(scanner->helpView()));
    driver.pump(1);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(QRDetectViewController_iPhone::kCameraHelpKey));
    EXPECT_EQ(scanner->helpView(), nullptr);

    UIImagePickerController::setNextPick(blankPicture());
    ASSERT_TRUE(driver.tap(scanner->albumsButton()));
    ASSERT_TRUE(pickerPicked(scanner));
    driver.pump(QRDetectViewController_iPhone::kPhotoDelay);
    ASSERT_TRUE(driver.runUntil([&] { return !recorder->texts.empty(); }, kReadingTime));
    EXPECT_EQ(recorder->texts, std::vector<std::string>{"88"});
    EXPECT_EQ(standIn.requestsTo("/api/v1/scannables/search").size(), 1u);

    // Back in scanning mode the frames are video again.
    button->setTag(0);
    scanner->functionButtonAction(*button);
    driver.pump(1);
    EXPECT_EQ(scanner->outputType(), KZCameraViewController::kOutputTypeVideo);
    EXPECT_TRUE(scanner->captureButton()->isHidden());
}

}  // namespace
