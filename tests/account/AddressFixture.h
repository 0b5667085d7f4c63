/*
 * Adds a signed-in member, a settled push and canned address records to the sign-in fixture, for
 * the tests of the address screens.
 */
#pragma once

#include <memory>
#include <string>

#include "account/AddressTableViewCell_iPhone.h"
#include "account/AddressViewController_iPhone.h"
#include "account/ManageAddressViewController_iPhone.h"
#include "account/StreetViewController_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "tests/account/SignInFixture.h"

// Signed in as member 4711 with a mobile number, on the home tab's stack.
class AddressFixture : public SignInFixture {
protected:
    // The base set-up runs first, and the member is stored before a test builds a screen. These
    // values come back in the requests, as in "user_id=4711&access_token=T".
    void SetUp() override {
        SignInFixture::SetUp();
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")},
                                                           {"access_token", Value("T")},
                                                           {"phone", Value("13800138000")},
                                                           {"login_type", Value(1)}}),
                                        "user");
    }

    void push(const std::shared_ptr<UIViewController>& screen) {
        homeStack()->pushViewController(screen, false);
        settle();
    }

    // A mailing-address record as the service lists it.
    static std::string record(int id, int isDefault, const std::string& province = "Jiangsu",
                              const std::string& city = "Suzhou") {
        // An is_default of 2 marks the default address and 1 an ordinary one. Province and city go
        // into the JSON unescaped, so they must not contain quotes or backslashes.
        return R"({"member_address_id":)" + std::to_string(id) + R"(,"is_default":)" + std::to_string(isDefault) +
               R"(,"name":"Ann","phone":"13900000000","province":")" + province + R"(","province_code":32,"city":")" +
               city + R"(","city_code":3205,"area":"Gusu","area_code":320508,"street":"","detail":"8 Canal Rd"})";
    }
    // Several records must be joined with commas by the caller; an empty string gives an empty
    // list.
    static std::string listReply(const std::string& records) {
        return R"({"code":200,"address":[)" + records + "]}";
    }

    // Asks the data source, not the table, so the row need not be on screen. The table must have a
    // data source.
    static std::shared_ptr<UITableViewCell> cellAt(UITableView& table, NSInteger row, NSInteger section = 0) {
        return table.dataSource()->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section));
    }
};
