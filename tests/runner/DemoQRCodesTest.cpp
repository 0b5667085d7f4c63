/*
 * Checks the demo service's QR pictures by a round trip: a code sent to /qrcode comes back as a
 * path, and the picture at that path must decode to the same code. Targets that name no usable
 * code must get a 404. Each test starts a service of its own.
 */
#include <httplib.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/UIImage.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"

namespace {

// The demo's asset server draws the QR picture of any code the app asks for.
class DemoQRCodesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start(error)) << error; }

    // The result is false when no answer came, so callers assert it before reading a status or
    // body.
    httplib::Result get(const std::string& target) const {
        httplib::Client c("127.0.0.1", service.port());
        c.set_read_timeout(5, 0);
        return c.Get(target);
    }

    // Comes before the service, whose initializer uses its path.
    TestHome home;
    DemoService service{DemoService::Options{PLUMORA_DEMO_DIRECTORY, home.path() + "/demo-service", 0}};
    std::string error;
};

TEST_F(DemoQRCodesTest, ACodesPathLeadsToAPictureThatReadsBackAsTheCode) {
    for (const std::string code : {"880000501", "会员 8800&x=1"}) {
        SCOPED_TRACE(code);
        // Unencoded, the & in the second code would end the parameter early.
        const auto asked = get("/qrcode?content=" + httplib::detail::encode_query_param(code));
        ASSERT_TRUE(asked);
        ASSERT_EQ(asked->status, 200);
        const std::string path = asked->body;
        ASSERT_TRUE(path.starts_with("/qr/") && path.ends_with(".png")) << path;
        // The search starts after the four characters of "/qr/" and must first stop at the dot: in
        // "/qr/3838.png", 12 long, that is index 8.
        EXPECT_EQ(path.find_first_not_of("0123456789abcdef", 4), path.size() - 4) << "the code only in hexadecimal";

        const auto drawn = get(path);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->status, 200);
        EXPECT_EQ(drawn->get_header_value("Content-Type"), "image/png");
        const auto picture = UIImage::imageWithData(NSData(drawn->body.begin(), drawn->body.end()));
        ASSERT_TRUE(picture);
        EXPECT_EQ(readQRCode(picture, CGRectMake(0, 0, double(picture->pixelWidth()), double(picture->pixelHeight()))), code);
    }
}

TEST_F(DemoQRCodesTest, WhatNamesNoCodeFindsNothing) {
    // Besides absent and empty codes: an odd number of digits, a G, a capital A, another extension
    // and a path that climbs out.
    for (const char* target : {"/qrcode", "/qrcode?content=", "/qr/.png", "/qr/abc.png", "/qr/4G.png", "/qr/4A.png",
                               "/qr/3838.jpg", "/qr/../pictures/banner-1.png"}) {
        SCOPED_TRACE(target);
        const auto answer = get(target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404);
    }
    const auto tooLong = get("/qrcode?content=" + std::string(300, '8'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, 404);
}

}  // namespace
