/*
 * Checks how DemoData shifts the dates inside a demo reply when the folder is loaded for a given
 * day. The fixture puts a routes.json and one reply file into a temporary folder, DemoData::load
 * reads them back with a "today", and the tests compare the first route's reply with fixed texts.
 * SetUp writes only the reply, so a test has to call writeRoutes before it loads.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tools/demo_service/DemoData.h"

namespace {

using Json = nlohmann::ordered_json;

// A demo folder of its own with one reply full of texts that are dates and texts that only look like
// them.
class DemoDatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(directory / "replies");
        write("replies/dated.json", R"({"code": 200,
            "records": [{"start": "2016-12-01 09:30", "end": "2016-12-31 23:59:59"}, {"day": "2016-12-23"}],
            "leap": "2016-02-29", "into_leap": "2015-12-23",
            "kept": ["2016-12-23T10:00:00", "2016-13-01", "on 2016-12-23", "2016-12-23 10", "2016-12-23 10:00:00.5",
                     "2016-02-30", " 2016-12-23", "2016-1-23"],
            "number": 20161223})");
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    void write(const std::string& name, const std::string& text) { std::ofstream(directory / name) << text; }
    // The day is a piece of raw JSON with its own trailing comma, set in front of "replies"; an
    // empty text leaves the key out. Being raw, it can also carry a day of the wrong type.
    void writeRoutes(const std::string& day) {
        write("routes.json", "{" + day + R"("replies": [{"path": "/v2.1/dated", "file": "replies/dated.json"}]})");
    }
    // A failed load gives a null Json and leaves the reason in error, so a test can assert
    // is_object() before it indexes the reply.
    Json dated(const std::string& today, std::string& error) const {
        const auto data = DemoData::load(directory.string(), error, today);
        return data ? data->routes().front().reply : Json();
    }

    // The process id keeps test programs that run at the same time out of each other's folder.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("demo-dates-" + std::to_string(::getpid()));
};

TEST_F(DemoDatesTest, EveryDateOfTheRepliesMovesFromTheDayTheyWereWrittenForToTheDayTheyAreRead) {
    writeRoutes(R"("day": "2016-12-23", )");
    std::string error;
    const Json reply = dated("2017-03-01", error);
    ASSERT_TRUE(reply.is_object()) << error;
    // From 2016-12-23 to 2017-03-01 is 8 + 31 + 28 + 1 = 68 days; 2016-12-01 plus 68 days is
    // 2017-02-07, and the time of day stays.
    EXPECT_EQ(reply["records"][0]["start"], "2017-02-07 09:30");
    EXPECT_EQ(reply["records"][0]["end"], "2017-03-09 23:59:59");
    EXPECT_EQ(reply["records"][1]["day"], "2017-03-01");
    EXPECT_EQ(reply["leap"], "2016-05-07");
    // Here the 68 days end on a leap day: 8 to the end of December, 31 for January, 29 in February
    // 2016.
    EXPECT_EQ(reply["into_leap"], "2016-02-29");
    EXPECT_EQ(reply["kept"], Json::parse(R"(["2016-12-23T10:00:00", "2016-13-01", "on 2016-12-23", "2016-12-23 10",
        "2016-12-23 10:00:00.5", "2016-02-30", " 2016-12-23", "2016-1-23"])"));
    EXPECT_EQ(reply["number"], 20161223);

    // Read on the day they were written for, or without that day, they stay as written.
    for (const auto& [day, today] : {std::pair{R"("day": "2016-12-23", )", "2016-12-23"}, std::pair{"", "2017-03-01"}}) {
        writeRoutes(day);
        EXPECT_EQ(dated(today, error)["records"][0]["end"], "2016-12-31 23:59:59") << day << today;
    }
}

// A date of the year 9999 is a record's "never" and stays so, whichever way the dates move; a date the
// move would carry out of four-digit years stays as written; every other one moves.
TEST_F(DemoDatesTest, NeverAndDatesMovedPastFourDigitYearsStayAsWritten) {
    // The shift is today minus 2016-12-23: 2016-12-13 gives -10 days, which takes 0000-01-15 to
    // 0000-01-05 but would take 0000-01-05 before the year 0000, so that one stays.
    const struct {
        const char* written;
        const char* today;   // the data written for 2016-12-23
        const char* read;
    } rows[] = {
        {"9999-12-31", "2017-03-01", "9999-12-31"},
        {"9999-12-31 23:59:59", "2017-03-01", "9999-12-31 23:59:59"},
        {"9999-01-01 00:00", "2016-11-23", "9999-01-01 00:00"},
        {"9999-12-31", "2016-12-23", "9999-12-31"},
        {"9998-12-30", "2031-02-27", "9998-12-30"},
        {"9998-12-30 08:00:00", "2016-12-24", "9998-12-31 08:00:00"},
        {"0000-01-05", "2016-12-13", "0000-01-05"},
        {"0000-01-15", "2016-12-13", "0000-01-05"},
        {"2016-12-31 23:59:59", "2017-03-01", "2017-03-09 23:59:59"},
        {"2016-12-31 23:59:59", "2016-11-23", "2016-12-01 23:59:59"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.written) + " read on " + row.today);
        write("replies/dated.json", std::string(R"({"code": 200, "when": ")") + row.written + "\"}");
        writeRoutes(R"("day": "2016-12-23", )");
        std::string error;
        const Json reply = dated(row.today, error);
        ASSERT_TRUE(reply.is_object()) << error;
        EXPECT_EQ(reply["when"], row.read);
    }
}

TEST_F(DemoDatesTest, ADayThatIsNoDayIsAMistake) {
    for (const char* day : {R"("day": "2016-12-32", )", R"("day": 20161223, )", R"("day": "2016-12-23 10:00", )"}) {
        writeRoutes(day);
        std::string error;
        EXPECT_FALSE(DemoData::load(directory.string(), error, "2017-03-01")) << day;
        EXPECT_NE(error.find("\"day\""), std::string::npos) << error;
    }
    // With a valid day in the routes again, only the "today" argument can make the load fail.
    writeRoutes(R"("day": "2016-12-23", )");
    std::string error;
    EXPECT_FALSE(DemoData::load(directory.string(), error, "1 March"));
    EXPECT_NE(error.find("1 March"), std::string::npos) << error;
}

}  // namespace
