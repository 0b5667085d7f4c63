/*
 * Checks how DemoData treats the "flag" and "fault" keys of a route. Each test writes a
 * routes.json into a temporary folder, loads it, and looks at the route that routeFor picks or at
 * the error of a refused load. Flags come from the environment variable PLUMORA_DEMO_FLAGS, which
 * the whole process shares, so TearDown clears it along with the folder.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tools/demo_service/DemoData.h"

namespace {

// A demo folder of its own whose first route serves only under the flag "gift".
class DemoFlagsTest : public ::testing::Test {
protected:
    // Both routes have the same path, so the "allowed" value of the reply tells which of the two
    // was picked.
    void SetUp() override {
        std::filesystem::create_directories(directory / "replies");
        write("routes.json", R"({"replies": [
            {"path": "/v2.1/activity/flow/isSend", "flag": "gift", "file": "replies/allowed.json"},
            {"path": "/v2.1/activity/flow/isSend", "file": "replies/refused.json"}]})");
        write("replies/allowed.json", R"({"code": 200, "allowed": true})");
        write("replies/refused.json", R"({"code": 200, "allowed": false})");
    }
    void TearDown() override {
        // A flag left set would reach the tests that run later in this process.
        unsetenv("PLUMORA_DEMO_FLAGS");
        std::filesystem::remove_all(directory);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(directory / name) << text; }
    // Loads the folder afresh on each call, so a flag set just before counts. A failed load is
    // recorded as a test failure and not just returned as false.
    bool allowed() {
        std::string error;
        const auto data = DemoData::load(directory.string(), error);
        EXPECT_TRUE(data) << error;
        if (!data) return false;
        const auto* route = data->routeFor("/v2.1/activity/flow/isSend", StandInParameters());
        return route && route->reply["allowed"].get<bool>();
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("demo-flags-" + std::to_string(::getpid()));
};

TEST_F(DemoFlagsTest, AFlaggedRouteServesOnlyWhileItsFlagIsSet) {
    EXPECT_FALSE(allowed());
    for (const char* flags : {"gift", "queue,gift", "gift,queue"}) {
        // The last argument, 1, overwrites the value left by the previous round.
        setenv("PLUMORA_DEMO_FLAGS", flags, 1);
        EXPECT_TRUE(allowed()) << flags;
    }
    // A flag has to match a whole entry of the comma-separated list, case included: "gifts" and
    // "Gift" do not switch on "gift".
    for (const char* flags : {"", "gifts", "queue", "Gift"}) {
        setenv("PLUMORA_DEMO_FLAGS", flags, 1);
        EXPECT_FALSE(allowed()) << flags;
    }
}

TEST_F(DemoFlagsTest, AFlagThatIsNotATextIsAMistakeInTheData) {
    write("routes.json", R"({"replies": [{"path": "/v2.1/a", "flag": 1, "file": "replies/allowed.json"}]})");
    std::string error;
    EXPECT_FALSE(DemoData::load(directory.string(), error));
    EXPECT_NE(error.find("\"flag\""), std::string::npos);
}

TEST_F(DemoFlagsTest, AFaultTheServiceDoesNotKnowIsAMistakeInTheData) {
    // Each entry is raw JSON: an unknown text, a number and an empty text.
    for (const char* fault : {R"("half")", "1", R"("")"}) {
        write("routes.json", std::string(R"({"replies": [{"path": "/v2.1/a", "fault": )") + fault +
                                 R"(, "file": "replies/allowed.json"}]})");
        std::string error;
        EXPECT_FALSE(DemoData::load(directory.string(), error)) << fault;
        EXPECT_NE(error.find("\"fault\""), std::string::npos) << error;
    }
    write("routes.json", R"({"replies": [{"path": "/v2.1/a", "fault": "reset", "file": "replies/allowed.json"}]})");
    std::string error;
    const auto data = DemoData::load(directory.string(), error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->routeFor("/v2.1/a", StandInParameters())->fault, "reset");
}

}  // namespace
