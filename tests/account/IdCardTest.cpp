#include "account/IdCardViewController_iPhone.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZButton.h"
#include "account/IdCardPhotoTableViewCell_iPhone.h"
#include "account/ProfileViewController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITableView.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Valid resident identity numbers: the check character of the first is "X", of the second "1".
const std::string kNumber = "11010519491231002X";
// The first 17 digits, weighted 7 9 10 5 8 4 2 1 6 3 7 9 10 5 8 4 2, add up to 165, which leaves 0
// modulo 11 and gives the check character 1. For the number above the sum is 167, which leaves 2
// and gives X.
const std::string kOtherNumber = "110105194912310011";

// Keeps what the screen reports. The list validated stays empty until the identity is accepted and
// then holds name, number, front address and back address in that order, so tests wait for it to
// fill and read the photos at index 2 and 3.
struct RecordingIdCardDelegate : IdCardViewController_iPhoneDelegate {
    void idCardViewControllerDidCancel(IdCardViewController_iPhone&) override { ++cancels; }
    void didValidateWithName(IdCardViewController_iPhone&, const std::string& name, const std::string& idCardNo,
                             const std::string& front, const std::string& back) override {
        validated = {name, idCardNo, front, back};
    }
    int cancels = 0;
    std::vector<std::string> validated;
};

// The value of a plain field of a multipart form.
std::string formField(const StandInRequest& r, const std::string& name) {
    // The blank line right after the name belongs to the marker, so a part with a file name or
    // further headers does not match. The value runs up to the next line break, and a missing
    // field reads "(missing)" to set it apart from an empty one.
    const std::string marker = "name=\"" + name + "\"\r\n\r\n";
    const size_t start = r.body.find(marker);
    if (start == std::string::npos) return "(missing)";
    const size_t from = start + marker.size();
    return r.body.substr(from, r.body.find("\r\n", from) - from);
}

class IdCardTest : public SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        Settings::shared().set("asset_base_url", Value(standIn.baseURL() + "/assets"));
        // The member id matters beyond the session: the remembered name and number are stored
        // under keys that end in it, such as user_id_card_no_4711.
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")},
                                                           {"login_type", Value(1)}}),
                                        "user");
        // The default is an accepted identity; a test that needs a refusal or a delay scripts the
        // path again.
        answer("member/identity", R"({"code":200,"message":"Verified"})");
    }
    void TearDown() override {
        // The picker's state is static and would otherwise carry over into the next test.
        UIImagePickerController::reset();
        SignInFixture::TearDown();
    }

    // The screen gets the dictionary, the delegate and the bar setting before it is pushed. The
    // placeholder beneath gives it something to return to, so a test can tell from top() that it
    // has closed. The dictionary is also kept in info because the screen works on the same one:
    // entries it removes are gone here too.
    std::shared_ptr<IdCardViewController_iPhone> open(const Value& identity) {
        info = identity;
        screen = make<IdCardViewController_iPhone>();
        screen->setIdCardInfo(info);
        screen->setDelegate(delegate);
        screen->setHidesBottomBarWhenPushed(true);
        homeStack()->pushViewController(make<LinkTarget<"ProfileBelow">>(), false);
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    // A member whose name, number and both photos the service already knows. The dictionary is
    // mutable, so that a case can blank or remove single entries.
    static Value onFile(const std::string& name = "Ann Lee", const std::string& number = kNumber) {
        return Value::mutableDictionary({{"full_name", Value(name)}, {"idno", Value(number)},
                                         {"id_photo_head", Value("http://img.example/front.jpg")},
                                         {"id_photo_tail", Value("http://img.example/back.jpg")}});
    }
    // Null when the first row of the second section is not on show or holds another kind of cell.
    std::shared_ptr<IdCardPhotoTableViewCell_iPhone> photoCell() {
        return std::dynamic_pointer_cast<IdCardPhotoTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    }
    std::vector<std::string> sheetTitles() {
        std::vector<std::string> titles;
        if (const auto sheet = driver.find<UIActionSheet>())
            for (NSInteger i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
        return titles;
    }
    bool chooseInSheet(const std::string& title) {
        // Half a second before looking and another after the tap give the sheet time to come in
        // and go away. The result is false when there is no sheet or no button with that title.
        driver.pump(0.5);
        const auto sheet = driver.find<UIActionSheet>();
        if (!sheet) return false;
        for (NSInteger i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == title) {
                const bool tapped = driver.tap(sheet->buttonAtIndex(i));
                driver.pump(0.5);
                return tapped;
            }
        return false;
    }
    // A picture for the side through its button, the sheet and the photo library.
    bool pick(const std::shared_ptr<KZButton>& side) {
        // The picture is lined up before the photo library can open, and cleared after the pick so
        // that a later picker does not receive it as well.
        UIImagePickerController::setNextPick(UIImage::imageNamed("icon_coupon"));
        if (!driver.tap(side) || !chooseInSheet(localized("BrowserAlbums"))) return false;
        settle();
        UIImagePickerController::clearNextPick();
        return true;
    }
    void setFields(const std::string& name, const std::string& number) {
        screen->nameTextField()->setText(name);
        screen->idCardTextField()->setText(number);
        // The end of editing is reported by hand, as when a user leaves the number field. Both
        // texts are set by then, so the screen judges name and number together.
        screen->textFieldDidEndEditing(*screen->idCardTextField());
    }
    // Tells only whether the tap reached the button, not whether the identity was accepted.
    // Callers wait for the delegate, a tip or a request afterwards.
    bool verify() {
        const bool tapped = driver.tap(screen->validateButton());
        driver.runUntilIdle();
        return tapped;
    }
    void answerUploads(const std::string& json) {
        // The reply text is captured by copy, because the handler runs long after this call has
        // returned.
        standIn.on("/assets/upload/idcard", [json](const StandInRequest&) { return Reply::json(json); });
    }
    bool progressShown() const { return ProgressHUD_iPhone::sharedHUD()->superview() != nullptr; }

    Value info;
    std::shared_ptr<IdCardViewController_iPhone> screen;
    // Hides the fixture's own member of the same name, which has to be written
    // SignInFixture::delegate in this class.
    std::shared_ptr<RecordingIdCardDelegate> delegate = std::make_shared<RecordingIdCardDelegate>();
};

TEST_F(IdCardTest, FieldsShowWhatIsOnFileElseWhatThisDeviceLastVerified) {
    defaults()->setObject(Value("Bo Chen"), "user_id_card_name_4711");
    defaults()->setObject(Value(kOtherNumber), "user_id_card_no_4711");
    // A name remembered for member 99 must not turn up for 4711.
    defaults()->setObject(Value("Someone Else"), "user_id_card_name_99");
    open(onFile());
    EXPECT_EQ(screen->nameTextField()->text(), "Ann Lee");
    EXPECT_EQ(screen->idCardTextField()->text(), kNumber);
    homeStack()->popViewControllerAnimated(false);

    // With nothing on file, both fields fall back to what was stored under 4711's keys.
    open(Value::mutableDictionary());
    EXPECT_EQ(screen->nameTextField()->text(), "Bo Chen");
    EXPECT_EQ(screen->idCardTextField()->text(), kOtherNumber);
    EXPECT_FALSE(screen->validateButton()->isEnabled()) << "no photos yet";
}

TEST_F(IdCardTest, VerifyingNeedsBothSidesANameAndEighteenCharacters) {
    // Each case changes the complete set of the first one in a single respect. The button goes by
    // length after trimming: a number with a space on either side is 20 characters long and still
    // counts as 18. The check character plays no part at this stage, so a wrong one still enables
    // the button.
    const struct {
        const char* what;
        bool front, back;
        std::string name, number;
        bool enabled;
    } cases[] = {
        {"all there", true, true, "Ann", kNumber, true},
        {"blank name", true, true, "   ", kNumber, false},
        {"17 characters", true, true, "Ann", kNumber.substr(0, 17), false},
        {"18 once trimmed", true, true, " Ann ", " " + kNumber + " ", true},
        {"a wrong check character still counts 18", true, true, "Ann", "110105194912310021", true},
        {"no back", true, false, "Ann", kNumber, false},
        {"no front", false, true, "Ann", kNumber, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto identity = onFile();
        // The two missing sides are made differently on purpose of coverage: an empty address for
        // the front, no entry at all for the back. Both must count as not supplied.
        if (!c.front) identity.setObject(Value(""), "id_photo_head");
        if (!c.back) identity.removeObjectForKey("id_photo_tail");
        open(identity);
        setFields(c.name, c.number);
        EXPECT_EQ(screen->validateButton()->isEnabled(), c.enabled);
        const auto cell = photoCell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frontPhotoUploaded(), c.front);
        EXPECT_EQ(cell->backPhotoUploaded(), c.back);
        // Takes the screen away before the next case opens its own with another dictionary.
        homeStack()->popViewControllerAnimated(false);
    }
}

TEST_F(IdCardTest, AWrongCheckCharacterIsRefusedAndALowerCaseXIsAccepted) {
    open(onFile());
    // The first 17 digits are those of kNumber, which call for X, but the number ends in 1. The
    // button is enabled all the same, and the check happens on the tap.
    setFields("Ann Lee", "110105194912310021");
    ASSERT_TRUE(screen->validateButton()->isEnabled());
    ASSERT_TRUE(verify());
    EXPECT_EQ(tipText(), localized("PleaseInputCorrectNameAndIdNumber"));
    // Runs on until nothing is pending, so that the count of zero also rules out a request that
    // would have left a little later.
    driver.runUntilQuiet();
    EXPECT_EQ(standIn.requestCount(), 0u);

    // The name must arrive without its spaces, while the lower-case x is accepted and sent as
    // typed, not turned into a capital.
    setFields(" Ann Lee ", "11010519491231002x");
    ASSERT_TRUE(verify());
    ASSERT_TRUE(waitUntil([&] { return !delegate->validated.empty(); }));
    EXPECT_TRUE(standIn.requestsTo("/assets/upload/idcard").empty()) << "both photos were on file";
    ASSERT_EQ(standIn.requestsTo("member/identity").size(), 1u);
    const auto sent = standIn.requestsTo("member/identity").at(0).parameters;
    EXPECT_EQ(sent["full_name"], "Ann Lee");
    EXPECT_EQ(sent["idno"], "11010519491231002x");
}

TEST_F(IdCardTest, AcceptedIdentityIsRememberedReportedAndTheScreenCloses) {
    open(onFile());
    setFields("Ann Lee", kNumber);
    ASSERT_TRUE(verify());
    // The screen's leaving is the signal to wait for; the checks after it then expect the report,
    // the stored values and the tip to be in place without more waiting.
    ASSERT_TRUE(waitUntil([&] { return top() != screen; }));
    // No photo was picked, so the delegate gets the addresses that were on file.
    EXPECT_EQ(delegate->validated,
              (std::vector<std::string>{"Ann Lee", kNumber, "http://img.example/front.jpg", "http://img.example/back.jpg"}));
    EXPECT_EQ(defaults()->objectForKey("user_id_card_name_4711").stringValue(), "Ann Lee");
    EXPECT_EQ(defaults()->objectForKey("user_id_card_no_4711").stringValue(), kNumber);
    EXPECT_FALSE(info["id_photo_head"]) << "the opener's dictionary loses the photo addresses";
    EXPECT_FALSE(info["id_photo_tail"]);
    EXPECT_EQ(tipText(), "Verified");
    settle();
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(IdCardTest, ARefusedIdentityKeepsTheScreenAndBackTellsTheDelegate) {
    answer("member/identity", R"({"code":500,"message":"Name and number do not match"})");
    open(onFile());
    ASSERT_TRUE(verify());
    // The tip with the service's message shows that the refusal has been handled; only after that
    // does it mean something that the screen is still there and nothing was reported or stored.
    ASSERT_TRUE(waitUntil([] { return tipText() == "Name and number do not match"; }));
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(delegate->validated.empty());
    EXPECT_FALSE(defaults()->objectForKey("user_id_card_name_4711"));
    EXPECT_TRUE(info["id_photo_head"]);

    // Leaving by the back button is the one way in these tests to make the delegate count a
    // cancel; closing after success must not.
    screen->backButtonAction(nullptr);
    settle();
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_NE(top(), screen);
}

// The screen can outlive its member's session: an expired session puts the login over it, and another
// member may sign in there. An answer that comes after member 4711 left is neither kept under, nor
// carried on for, whoever is signed in by then.
TEST_F(IdCardTest, ALateAnswerCountsOnlyForTheMemberWhoVerified) {
    // Seconds on the driver's clock, passed by pumping it rather than by waiting.
    constexpr double kSlowAnswer = 30;
    enum Meanwhile { kNothing, kSignedOut, kOtherMember };
    struct Case {
        const char* what;
        bool photoPending;      // else only the identity is sent, and it is what comes late
        Meanwhile meanwhile;
        bool kept;              // 4711's identity remembered and reported, the screen closed
        size_t identityRequests;
    };
    const Case cases[] = {
        {"identity answered late, still signed in", false, kNothing, true, 1},
        {"identity answered late, signed out since", false, kSignedOut, false, 1},
        {"identity answered late, another member signed in since", false, kOtherMember, false, 1},
        {"photo answered late, still signed in", true, kNothing, true, 1},
        {"photo answered late, another member signed in since", true, kOtherMember, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Signs 4711 in again, since the case before may have ended signed out or with member
        // 4712.
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")},
                                                           {"login_type", Value(1)}}),
                                        "user");
        // Clears what an earlier case stored for either member; a leftover number would pass for
        // one kept in this case.
        for (const char* key : {"user_id_card_name_4711", "user_id_card_no_4711", "user_id_card_name_4712",
                                "user_id_card_no_4712"})
            defaults()->removeObjectForKey(key);
        standIn.clearRequests();
        delegate->validated.clear();
        homeStack()->popToRootViewControllerAnimated(false);
        // Exactly one answer is slow in each case: the upload when a photo is pending, else the
        // identity. Capturing the case by reference holds because the table outlives the loop, and
        // each round replaces both handlers.
        standIn.on("member/identity", [&c](const StandInRequest&) {
            const Reply reply = Reply::json(R"({"code":200,"message":"Verified"})");
            return c.photoPending ? reply : reply.delayedOnClock(kSlowAnswer);
        });
        standIn.on("/assets/upload/idcard", [](const StandInRequest&) {
            return Reply::json(R"({"code":0,"type":2,"assetsUrl":"http://img.example/back-2.jpg"})").delayedOnClock(kSlowAnswer);
        });
        open(onFile());
        // Both photos are on file, so only a newly picked one makes the chain start with an
        // upload.
        if (c.photoPending) {
            ASSERT_TRUE(pick(photoCell()->backPhotoButton()));
        }
        ASSERT_TRUE(driver.tap(screen->validateButton()));
        // The session may change only once the request has left and its reply is being held; any
        // earlier and the case would test a verification that never began for 4711.
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; })) << "4711's answer is on its way";

        if (c.meanwhile != kNothing) SignInFixture::delegate->logout();
        // The other member's session is written directly from a login reply, without going through
        // the login screen.
        if (c.meanwhile == kOtherMember)
            SessionRecord::writeLoginReply(
                Value::dictionary({{"token", Value("T-4712")},
                                   {"member", Value::dictionary({{"member_id", Value(4712)}, {"store_code", Value("S-11")}})}}),
                1);
        driver.pump(kSlowAnswer);
        ASSERT_TRUE(driver.runUntilQuiet());
        settle();

        // In the last case the photo's answer arrives under member 4712, and the chain must end
        // there: no identity request may follow, hence 0.
        EXPECT_EQ(standIn.requestsTo("member/identity").size(), c.identityRequests);
        // A number that was not kept reads as an empty string.
        EXPECT_EQ(defaults()->objectForKey("user_id_card_no_4711").stringValue(), c.kept ? kNumber : "");
        EXPECT_EQ(!delegate->validated.empty(), c.kept);
        EXPECT_FALSE(progressShown());
        for (const char* key : {"user_id_card_name_4712", "user_id_card_no_4712"})
            EXPECT_TRUE(defaults()->objectForKey(key).isNil()) << key << " holds another member's identity";
    }
}

TEST_F(IdCardTest, ANewBackAloneUploadsTheBackAndTheNumberGoesNowhereElse) {
    answerUploads(R"({"code":0,"type":2,"assetsUrl":"http://img.example/back-2.jpg"})");
    open(onFile());
    // The first tap only looks at the sheet. Its Delete button is there because a photo on file
    // counts as supplied, even though none has been picked. The sheet is then cancelled before the
    // real pick.
    ASSERT_TRUE(driver.tap(photoCell()->backPhotoButton()));
    driver.pump(0.5);
    const auto titles = sheetTitles();
    EXPECT_EQ(titles.back(), localized("Cancel"));
    EXPECT_NE(std::find(titles.begin(), titles.end(), localized("Delete")), titles.end()) << "the back is supplied";
    driver.find<UIActionSheet>()->dismissWithClickedButtonIndex(driver.find<UIActionSheet>()->cancelButtonIndex(), false);
    settle();
    ASSERT_TRUE(pick(photoCell()->backPhotoButton()));
    EXPECT_TRUE(screen->hasPendingPhoto(IdCardViewController_iPhone::kSideBack));
    EXPECT_FALSE(screen->hasPendingPhoto(IdCardViewController_iPhone::kSideFront));

    ASSERT_TRUE(verify());
    ASSERT_TRUE(waitUntil([&] { return !delegate->validated.empty(); }));
    // The front was on file and is not sent again. The single upload has type 2, the back, and the
    // identity request must carry the address from its reply instead of the old one.
    const auto uploads = standIn.requestsTo("/assets/upload/idcard");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(formField(uploads[0], "type"), "2");
    EXPECT_EQ(formField(uploads[0], "idno"), kNumber);
    EXPECT_EQ(standIn.requestsTo("member/identity").at(0).parameters["id_photo_tail"], "http://img.example/back-2.jpg");

    // Personal data: the number travels to the two identity addresses only, in their bodies, and is
    // written to no log.
    for (const auto& r : standIn.requests()) {
        SCOPED_TRACE(r.path);
        // The target is checked for every request, the two identity ones included, as an address
        // with a query in it can end up in server logs.
        EXPECT_EQ(r.target.find(kNumber), std::string::npos);
        for (const auto& [name, value] : r.headers) EXPECT_EQ(value.find(kNumber), std::string::npos) << name;
        if (r.path != "/assets/upload/idcard" && r.path != "/v2.1/member/identity") {
            EXPECT_EQ(r.parameterText.find(kNumber), std::string::npos);
            EXPECT_EQ(r.body.find(kNumber), std::string::npos);
        }
    }
    for (const Value& entry : LocalAnalytics::entries()) EXPECT_EQ(entry.description().find(kNumber), std::string::npos);
    // The photo lived in memory only: no JPEG anywhere in the app's home (caches, image cache, tmp).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NSHomeDirectory())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        char head[3] = {};
        in.read(head, 3);
        // A JPEG file starts with the bytes FF D8 FF. The casts are needed because plain char may
        // be signed, in which case 0xFF would read as -1 and never match; files shorter than three
        // bytes are ruled out by gcount.
        EXPECT_FALSE(in.gcount() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
                     static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF)
            << entry.path();
    }
}

TEST_F(IdCardTest, AnUploadReplyForAnotherSideOrRefusedStopsTheChainAndKeepsThePictures) {
    // The front is uploaded first and its reply has to name type 1. The first four replies report
    // success, code 0, but name the back, an unknown side, no side or null, and they show no
    // message. The last is a refusal although its code is 200, since uploads succeed with 0.
    const struct {
        const char* reply;
        std::string tip;
    } cases[] = {
        {R"({"code":0,"type":2,"assetsUrl":"http://img.example/x.jpg"})", ""},   // the back named for the front
        {R"({"code":0,"type":3,"assetsUrl":"http://img.example/x.jpg"})", ""},
        {R"({"code":0,"assetsUrl":"http://img.example/x.jpg"})", ""},           // no side named
        {R"({"code":0,"type":null,"assetsUrl":"http://img.example/x.jpg"})", ""},
        {R"({"code":200,"message":"Upload refused"})", "Upload refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        standIn.clearRequests();
        // Drops the tip of an earlier case, so that the text read below belongs to this one.
        TipsHUD_iPhone::resetForTesting();
        answerUploads(c.reply);
        open(Value::mutableDictionary());
        setFields("Ann Lee", kNumber);
        ASSERT_TRUE(pick(photoCell()->frontPhotoButton()));
        ASSERT_TRUE(pick(photoCell()->backPhotoButton()));
        ASSERT_TRUE(screen->validateButton()->isEnabled());
        ASSERT_TRUE(verify());
        ASSERT_TRUE(waitForRequests("/assets/upload/idcard"));
        driver.runUntilQuiet();
        settle();
        EXPECT_FALSE(progressShown());
        const auto uploads = standIn.requestsTo("/assets/upload/idcard");
        // The count of one means that the back was not sent once the front's reply had failed.
        ASSERT_EQ(uploads.size(), 1u) << "the chain stopped";
        EXPECT_EQ(formField(uploads[0], "type"), "1") << "the front goes first";
        EXPECT_TRUE(standIn.requestsTo("member/identity").empty());
        // Both pictures stay pending, so the member can verify again without picking them anew,
        // and no address from the bad reply has found its way into the dictionary.
        EXPECT_TRUE(screen->hasPendingPhoto(IdCardViewController_iPhone::kSideFront));
        EXPECT_TRUE(screen->hasPendingPhoto(IdCardViewController_iPhone::kSideBack));
        EXPECT_FALSE(info["id_photo_head"]);
        EXPECT_FALSE(info["id_photo_tail"]);
        if (!c.tip.empty()) {
            EXPECT_EQ(tipText(), c.tip);
        }
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(IdCardTest, BothNewSidesUploadInTurnAndDeletingASideTakesItBack) {
    // Answers for whichever side the form names. The front's type comes back as the text "1" and
    // the back's as the number 2; the chain must accept both forms.
    standIn.on("/assets/upload/idcard", [](const StandInRequest& r) {
        const bool back = r.body.find("name=\"type\"\r\n\r\n2") != std::string::npos;
        return Reply::json(back ? R"({"code":0,"type":2,"assetsUrl":"http://img.example/b.jpg"})"
                                : R"({"code":0,"type":"1","assetsUrl":"http://img.example/f.jpg"})");
    });
    open(Value::mutableDictionary());
    setFields("Ann Lee", kNumber);
    ASSERT_TRUE(pick(photoCell()->frontPhotoButton()));
    ASSERT_TRUE(pick(photoCell()->backPhotoButton()));
    EXPECT_TRUE(photoCell()->backPhotoUploaded());
    // A supplied side hides its dashed frame by making the layer fully transparent.
    EXPECT_FLOAT_EQ(photoCell()->backBorderLayer()->opacity(), 0);

    // Deleting drops the picked picture and, with nothing on file behind it, leaves the side
    // unsupplied, which disables verifying again.
    ASSERT_TRUE(driver.tap(photoCell()->backPhotoButton()));
    ASSERT_TRUE(chooseInSheet(localized("Delete")));
    EXPECT_FALSE(screen->hasPendingPhoto(IdCardViewController_iPhone::kSideBack));
    EXPECT_FALSE(photoCell()->backPhotoUploaded());
    EXPECT_FALSE(screen->validateButton()->isEnabled());
    settle();
    SavedScreen shot(driver.savePNG("account_id_card"));
    ASSERT_TRUE(shot.loaded());
    // The front is a filled button now; the back still wears its dashed frame, which leaves the
    // inside of the frame clear over the table's background.
    const CGRect back = SavedScreen::frameOf(photoCell()->backPhotoButton());
    const CGRect front = SavedScreen::frameOf(photoCell()->frontPhotoButton());
    // Two buttons share the width of 320 with three gaps of 15: (320 - 45) / 2 = 137.5 each, so
    // the back starts at 15 + 137.5 + 15 = 167.5.
    EXPECT_DOUBLE_EQ(back.size.width, (320 - 45) / 2.0);
    EXPECT_DOUBLE_EQ(back.origin.x, 15 + (320 - 45) / 2.0 + 15);
    EXPECT_DOUBLE_EQ(front.size.height, 104);
    // Counts light grey pixels, with red from 181 to 239: white is too bright and dark content too
    // dark. The strips below are 2 high and stop 10 short of either end, which keeps the vertical
    // sides of the frame out of the count.
    const auto line = [](const Pixel& p) { return p.red < 240 && p.red > 180; };
    // The strip across the back's top edge must show more than 20 such pixels, and the one 6 below
    // the edge none, which tells a drawn frame from a grey filling.
    EXPECT_GT(shot.count(CGRectMake(back.origin.x + 10, back.origin.y - 1, back.size.width - 20, 2), line), 20);
    EXPECT_EQ(shot.count(CGRectMake(back.origin.x + 10, back.origin.y + 6, back.size.width - 20, 2), line), 0);
    EXPECT_EQ(shot.count(CGRectMake(front.origin.x + 10, front.origin.y - 1, front.size.width - 20, 2), line), 0)
        << "no frame around a supplied side";
    // The deleted back has to be picked again, or the verify button would stay disabled.
    ASSERT_TRUE(pick(photoCell()->backPhotoButton()));

    ASSERT_TRUE(verify());
    ASSERT_TRUE(waitUntil([&] { return !delegate->validated.empty(); }));
    // Two uploads in the order front, back; each reply's address must then reach the delegate in
    // its own place.
    const auto uploads = standIn.requestsTo("/assets/upload/idcard");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(formField(uploads[0], "type"), "1");
    EXPECT_EQ(formField(uploads[1], "type"), "2");
    EXPECT_EQ(delegate->validated[2], "http://img.example/f.jpg");
    EXPECT_EQ(delegate->validated[3], "http://img.example/b.jpg");

    // The pictures were sent and kept nowhere: no file of the app holds a stretch of their bytes.
    const NSData jpeg = UIImageJPEGRepresentation(UIImage::imageNamed("icon_coupon"), 0.5);
    ASSERT_GT(jpeg.size(), 200u);
    const std::string uploaded = formField(uploads[1], "type") == "2" ? uploads[1].body : std::string();
    // 64 bytes starting at offset 100; the size check above makes sure that they exist.
    const std::string stretch(jpeg.begin() + 100, jpeg.begin() + 164);
    // Finding the stretch in the upload comes first: without that, not finding it in any stored
    // file would prove nothing.
    EXPECT_NE(uploaded.find(stretch), std::string::npos) << "the stretch is one of the picture's";
    expectNowhereStored({stretch});
}

TEST_F(IdCardTest, ADeniedAlbumOnlyExplains) {
    open(Value::mutableDictionary());
    // Access is denied before the tap. The sheet still offers the albums, but choosing them must
    // lead to the explaining alert and present no picker.
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusDenied);
    ASSERT_TRUE(driver.tap(photoCell()->frontPhotoButton()));
    ASSERT_TRUE(chooseInSheet(localized("BrowserAlbums")));
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), localized("SorryAlbumsAuthorizationDenied"));
    EXPECT_FALSE(std::dynamic_pointer_cast<UIImagePickerController>(homeStack()->presentedViewController()));
    // The status is static, so it is put back for the tests that follow.
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusNotDetermined);
}

}  // namespace
