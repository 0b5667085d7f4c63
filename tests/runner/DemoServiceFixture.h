#pragma once

#include <httplib.h>

#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/MoneyAmount.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"
#include "tools/service_stand_in/StandInCrypto.h"

// The demo service over the repository's demo data, and the demo member's service requests to it,
// sealed as the app posts them.
//
//     class DemoCartsTest : public DemoServiceFixture {};
//     TEST_F(DemoCartsTest, ...) { const Value cart = request("cart/list", "cartType=mall"); ... }
class DemoServiceFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start(error)) << error; }

    // The reply to "/v2.1/plumora/PATH" with the member's user id and token before the parameters.
    Value request(const std::string& path, const std::string& parameterText) const {
        return requestAt("/v2.1/plumora/" + path, parameterText);
    }
    // The same for a path of the service's own, as the online coupons' "/v2.1/coupon/online/...".
    Value requestAt(const std::string& fullPath, const std::string& parameterText) const {
        return sealedRequest(fullPath, "user_id=20170518&access_token=demo-member-token&" + parameterText, {});
    }
    // "/v2.1/plumora/PATH" with these parameters alone and these headers beside the seal's, as the app
    // sends a request for whoever is signed in, or for nobody.
    Value sealedRequest(const std::string& fullPath, const std::string& parameterText, httplib::Headers headers) const {
        const auto sealed = StandInCrypto::seal(parameterText, service.publicKeyHex());
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);   // the service never keeps a request waiting
        headers.emplace("x-client-pubkey", sealed.key);
        headers.emplace("x-client-nonce", sealed.nonce);
        const auto result = client.Post(fullPath, headers, sealed.body, "");
        return result && result->status == 200 ? KZLibraries::jsonObject(result->body) : Value();
    }

    // "units ¥total" of cart groups, as the cart's check-out button and total read with every goods chosen.
    static std::string unitsAndTotal(const Value& groups) {
        long long units = 0;
        MoneyAmount total;
        for (const Value& group : groups.isArray() ? groups.allValues() : std::vector<Value>()) {
            for (const Value& goods : group["goods"].isArray() ? group["goods"].allValues() : std::vector<Value>()) {
                units += goods["quantity"].longLongValue();
                total += MoneyAmount::fromValue(goods["sku"][0]["sale_price"]) * goods["quantity"].longLongValue();
            }
        }
        return std::to_string(units) + " ¥" + total.decimalText();
    }

    TestHome home;
    DemoService service{{PLUMORA_DEMO_DIRECTORY, home.path() + "/demo-service", 0}};
    std::string error;
};
