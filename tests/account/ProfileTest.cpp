#include "account/ProfileViewController_iPhone.h"

#include <memory>
#include <string>

#include "KZLibraries/KZImageView.h"
#include "account/AccountTableViewCell_iPhone.h"
#include "account/IdCardViewController_iPhone.h"
#include "account/NickNameViewController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITableView.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class ProfileTest : public SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        Settings::shared().set("avatar_upload_url", Value(standIn.url("/upload/image")));
    }
    // Puts the session into the "user" domain before the screen is made; the member_id=4711 and
    // platform values expected in the requests come from it. The default identity is a new empty
    // dictionary on each call, so tests do not share one.
    std::shared_ptr<ProfileViewController_iPhone> open(int loginType, const Value& identity = Value::mutableDictionary()) {
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")},
                                                           {"access_token", Value("T")},
                                                           {"login_type", Value(loginType)}}),
                                        "user");
        // Kept in a member because the screen writes saved values into this same dictionary, where
        // the tests read them back.
        profileData = Value::mutableDictionary({{"nickname", Value("Bo")}, {"gender", Value(1)}});
        screen = make<ProfileViewController_iPhone>();
        screen->setMemberData(Value::mutableDictionary({{"phone", Value("13800138000")}}));
        screen->setProfileData(profileData);
        screen->setAuthData(identity);
        // Province and city are deliberately equal, for the check that a municipality is named
        // once.
        screen->setAddressData(Value::mutableDictionary(
            {{"province", Value("Shanghai")}, {"city", Value("Shanghai")}, {"area", Value("Pudong")}, {"detail", Value("1 Bund Rd")}}));
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Asks the screen for a cell directly, so the row is built from the current data whether or
    // not the table has redrawn. Needs open() first, and gives null for a cell of another class.
    std::shared_ptr<AccountTableViewCell_iPhone> row(NSInteger r, NSInteger s) {
        return std::dynamic_pointer_cast<AccountTableViewCell_iPhone>(
            screen->cellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(r, s)));
    }
    // Taps the button with this title in the open action sheet. Returns false when there is no
    // sheet, no such button or the tap fails. The first pump gives the sheet time to appear, the
    // second gives the choice time to take effect.
    bool chooseInSheet(const std::string& title) {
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

    Value profileData;
    std::shared_ptr<ProfileViewController_iPhone> screen;
};

TEST_F(ProfileTest, AGenderChoiceSendsTheGenderAloneAndShowsIt) {
    answer("member/modify/profile", R"({"code":200})");
    open(6);
    // Login type 6 has two sections; the nickname test opens the screen with type 1 and finds
    // three.
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 2) << "no password row for an SMS login";
    // The parts are joined without separators: "Shanghai" once for the equal province and city,
    // then "Pudong" and "1 Bund Rd".
    EXPECT_EQ(row(1, 1)->itemSubTitle(), "ShanghaiPudong1 Bund Rd") << "a municipality is named once";
    EXPECT_EQ(row(3, 0)->itemSubTitle(), "13800138000");
    driver.savePNG("account_profile");
    // The avatar row is taller than the others: its title stays level with the picture.
    const auto avatarRow = std::dynamic_pointer_cast<AccountTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(avatarRow);
    EXPECT_NEAR(CGRectGetMidY(SavedScreen::frameOf(avatarRow->itemTitleLabel())),
                CGRectGetMidY(SavedScreen::frameOf(screen->avatarView())), 1);

    // Row 2 of section 0 is the gender. The rows before it are the avatar (0) and the nickname
    // (1), and the phone follows (3).
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(2, 0));
    ASSERT_TRUE(chooseInSheet(localized("Female")));
    // The flag is raised by a successful save, so the request and the dictionary are looked at
    // only after this wait.
    ASSERT_TRUE(waitUntil([&] { return screen->isNeedRefresh(); }));
    // The profile also has the nickname "Bo", yet only the changed value is sent.
    EXPECT_EQ(standIn.requestsTo("member/modify/profile").at(0).parameterText, "member_id=4711&platform=6&openid=&gender=2");
    EXPECT_EQ(profileData["gender"].integerValue(), 2) << "the account tab's own dictionary changed";
    EXPECT_EQ(row(2, 0)->itemSubTitle(), localized("Female"));
}

TEST_F(ProfileTest, TheNicknameIsTrimmedAndNeverEmpty) {
    answer("member/modify/profile", R"({"code":200})");
    open(1);
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 3);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    settle();
    const auto nick = topAs<NickNameViewController_iPhone>();
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->nickNameTextField()->text(), "Bo");

    // Blanks alone trim to nothing, which must end in a tip and not in a request.
    nick->nickNameTextField()->setText("   ");
    nick->saveButtonAction(*nick->nickNameTextField());
    EXPECT_EQ(tipText(), localized("NickNameCanNotBeEmpty"));
    // Lets a request that was wrongly sent arrive, since checking at once would prove nothing.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/modify/profile").empty());

    nick->nickNameTextField()->setText(" Ann ");
    nick->saveButtonAction(*nick->nickNameTextField());
    ASSERT_TRUE(waitUntil([&] { return top() == screen; })) << "a saved nickname closes its screen";
    // This is the first request of the test, so " Ann " was trimmed and the blank attempt before
    // it sent nothing.
    EXPECT_EQ(standIn.requestsTo("member/modify/profile").at(0).parameterText, "member_id=4711&platform=1&openid=&nickname=Ann");
    EXPECT_EQ(profileData["nickname"].stringValue(), "Ann");
}

// Three of the four identity values are given and id_photo_tail is missing. That is enough to
// count as unverified, and the ID card screen opens empty.
TEST_F(ProfileTest, AnIncompleteIdentityAsksForVerificationInRed) {
    open(6, Value::mutableDictionary({{"full_name", Value("Ann Lee")}, {"idno", Value("11010519491231002X")},
                                      {"id_photo_head", Value("http://img.example/f.jpg")}}));
    const auto cell = row(0, 1);
    EXPECT_EQ(cell->itemSubTitle(), localized("ValidateNow"));
    EXPECT_TRUE(cell->itemSubTitleColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 1));
    settle();
    const auto idCard = topAs<IdCardViewController_iPhone>();
    ASSERT_TRUE(idCard);
    EXPECT_EQ(idCard->idCardInfo().count(), 0u) << "a partial identity is not handed on";
}

// The number is given as an integer here, to show that the next screen receives it as text. The
// identity dictionary stays in the test's hands, so the test can see which later changes reach it.
TEST_F(ProfileTest, TheIdCardScreenGetsACopyOfAWholeIdentityAndReportsBackIntoIt) {
    const Value identity = Value::mutableDictionary({{"full_name", Value("Ann Lee")}, {"idno", Value(110105194912310021LL)},
                                                     {"id_photo_head", Value("f.jpg")}, {"id_photo_tail", Value("b.jpg")}});
    open(6, identity);
    EXPECT_EQ(row(0, 1)->itemSubTitle(), "Ann Lee");
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 1));
    settle();
    const auto idCard = topAs<IdCardViewController_iPhone>();
    ASSERT_TRUE(idCard);
    EXPECT_TRUE(idCard->hidesBottomBarWhenPushed());
    EXPECT_EQ(idCard->idCardInfo()["idno"], Value("110105194912310021")) << "the number as text";
    EXPECT_EQ(idCard->idCardInfo()["id_photo_tail"], Value("b.jpg"));
    // Removing a key through the ID card screen's value must leave the original untouched,
    // otherwise an abandoned edit would damage the profile's data.
    Value handedOn = idCard->idCardInfo();
    handedOn.removeObjectForKey("id_photo_tail");
    EXPECT_EQ(identity["id_photo_tail"], Value("b.jpg")) << "the screen edits its own copy";

    // The cast turns the screen into its delegate base before the pointers are compared, because a
    // base class can lie at another address within the object.
    ASSERT_EQ(idCard->delegate().get(), static_cast<IdCardViewController_iPhoneDelegate*>(screen.get()));
    // Plays the ID card screen's report of a finished validation. Unlike the edit above, this one
    // has to land in the original dictionary and in the row.
    idCard->delegate()->didValidateWithName(*idCard, "Bo Chen", "11010519491231002X", "f2.jpg", "b2.jpg");
    EXPECT_TRUE(screen->isNeedRefresh());
    EXPECT_EQ(identity["full_name"], Value("Bo Chen"));
    EXPECT_EQ(identity["id_photo_head"], Value("f2.jpg"));
    EXPECT_EQ(row(0, 1)->itemSubTitle(), "Bo Chen");
}

TEST_F(ProfileTest, AnAvatarUploadsThenSavesItsAddressAndA200UploadFails) {
    // Code 200 means success for the service calls but failure for an upload, which accepts 0
    // alone. The reply's message is shown and no profile save may follow.
    standIn.on("/upload/image", [](const StandInRequest&) { return Reply::json(R"({"code":200,"message":"Bad upload"})"); });
    answer("member/modify/profile", R"({"code":200})");
    open(1);
    const auto picture = UIImage::imageNamed("image_user_head_default");
    ASSERT_TRUE(picture);
    // An empty nickname and gender 0 stand for "unchanged", so only the picture is saved. This
    // takes two requests: the upload yields an address, which is then sent as headimgurl.
    screen->saveProfile(std::string(), picture, 0);
    ASSERT_TRUE(waitUntil([] { return tipText() == "Bad upload"; }));
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/modify/profile").empty());

    standIn.on("/upload/image", [](const StandInRequest&) {
        return Reply::json(R"({"code":0,"assetsUrl":"http://img.example/new.jpg"})");
    });
    screen->saveProfile(std::string(), picture, 0);
    ASSERT_TRUE(waitForRequests("member/modify/profile"));
    EXPECT_EQ(standIn.requestsTo("member/modify/profile").at(0).parameterText,
              "member_id=4711&platform=1&openid=&headimgurl=http%3A%2F%2Fimg.example%2Fnew.jpg");
    ASSERT_TRUE(waitUntil([&] { return screen->isNeedRefresh(); }));
    EXPECT_EQ(profileData["headimgurl"].stringValue(), "http://img.example/new.jpg");
    // Once saved, the uploaded address is no longer held by the screen, while the profile
    // dictionary now has it.
    EXPECT_TRUE(screen->avatarUrlString().empty());
}

TEST_F(ProfileTest, APickedAvatarIsShownUploadedAndSavedAndADeniedAlbumOnlyExplains) {
    standIn.on("/upload/image", [](const StandInRequest&) {
        return Reply::json(R"({"code":0,"assetsUrl":"http://img.example/picked.jpg"})");
    });
    answer("member/modify/profile", R"({"code":200})");
    open(1);
    const auto picture = UIImage::imageNamed("icon_coupon");
    // Arranges in advance which picture the picker will return, as the test cannot choose one by
    // hand. This must happen before the picker is shown.
    UIImagePickerController::setNextPick(picture);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(chooseInSheet(localized("BrowserAlbums")));
    settle();   // the picker appears, then makes the arranged choice
    ASSERT_TRUE(waitForRequests("member/modify/profile"));
    // One pick leads to exactly one upload.
    EXPECT_EQ(standIn.requestsTo("/upload/image").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return profileData["headimgurl"].stringValue() == "http://img.example/picked.jpg"; }));
    // The arranged pick is static state, so it is cleared before the denied case and for the tests
    // that follow.
    UIImagePickerController::clearNextPick();

    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusDenied);
    screen->showImagePickerWithSourceType(0);
    driver.pump(0.5);
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), localized("SorryAlbumsAuthorizationDenied"));
    // After a denial the alert is all that appears, and no picker is presented behind it.
    EXPECT_FALSE(std::dynamic_pointer_cast<UIImagePickerController>(homeStack()->presentedViewController()));
    // The status is shared by the whole process, so it is put back for later tests.
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusNotDetermined);
}

}  // namespace
