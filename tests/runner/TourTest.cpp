/*
 * Checks how a tour script becomes a list of commands, through Tour::parse on text held in memory
 * and Tour::read on a path. One test parses a mixed script and looks at the fields of its
 * commands, a table of faulty scripts pins the messages, and two short tests cover the demo flags
 * and an unreadable file. A failed call gives a result that tests false and leaves its reason in
 * the error string passed in, so the tests look at both.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/runner/Tour.h"

namespace {

TEST(TourTest, ReadsEachCommandWithItsLineAndSkipsCommentsAndBlankLines) {
    std::string error;
    const auto tour = Tour::parse("# a tour\n"
                                  "\n"
                                  "tap \"关闭\"\n"
                                  "  tap at 160 284.5  \n"
                                  "type \"say \\\"hi\\\" \\\\ bye\"\n"
                                  "key return\n"
                                  "drag 280 300 40 -10\n"
                                  "\t# indented comment\n"
                                  "wait 0.25\n"
                                  "shot 04-home.v2\n"
                                  "open \"molvane-plumora://type=order_detail&order_id=880001\"\n"
                                  "push {\"aps\": {\"alert\": \"到货了 \\\"快\\\"\"}, \"t\": 1, \"c\": \"880001\"}\n"
                                  "push  tapped  {\"t\":5}  ",
                                  error);
    // The tour is dereferenced next, so a failed parse has to stop the test here.
    ASSERT_TRUE(tour) << error;
    const auto& c = tour->commands();
    // Thirteen lines less two comments and one blank line leave ten commands.
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[0].kind, TourCommand::Kind::TapText);
    EXPECT_EQ(c[0].text, "关闭");
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].kind, TourCommand::Kind::TapAt);
    EXPECT_EQ(c[1].point.x, 160);
    EXPECT_EQ(c[1].point.y, 284.5);
    // The script has two blanks on either side of this command; where() quotes the line without
    // them.
    EXPECT_EQ(c[1].where(), "line 4 (tap at 160 284.5)");
    EXPECT_EQ(c[2].kind, TourCommand::Kind::Type);
    // What the parser sees has a backslash before each inner quote and two backslashes before bye.
    // Each pair becomes one character.
    EXPECT_EQ(c[2].text, "say \"hi\" \\ bye");
    EXPECT_EQ(c[3].kind, TourCommand::Kind::Key);
    EXPECT_EQ(c[3].text, "return");
    EXPECT_EQ(c[4].kind, TourCommand::Kind::Drag);
    EXPECT_EQ(c[4].point.x, 280);
    // A drag keeps its start in point and its end in to, and a coordinate may be negative.
    EXPECT_EQ(c[4].to.y, -10);
    EXPECT_EQ(c[5].kind, TourCommand::Kind::Wait);
    EXPECT_EQ(c[5].seconds, 0.25);
    EXPECT_EQ(c[5].line, 9);
    EXPECT_EQ(c[6].kind, TourCommand::Kind::Shot);
    EXPECT_EQ(c[6].text, "04-home.v2");
    EXPECT_EQ(c[7].kind, TourCommand::Kind::Open);
    EXPECT_EQ(c[7].text, "molvane-plumora://type=order_detail&order_id=880001");
    // A push's payload is the rest of the line, JSON's own escapes kept for the JSON reader.
    EXPECT_EQ(c[8].kind, TourCommand::Kind::Push);
    EXPECT_EQ(c[8].text, "{\"aps\": {\"alert\": \"到货了 \\\"快\\\"\"}, \"t\": 1, \"c\": \"880001\"}");
    EXPECT_FALSE(c[8].tapped);
    EXPECT_EQ(c[9].kind, TourCommand::Kind::Push);
    EXPECT_EQ(c[9].text, "{\"t\":5}");
    // The word before the payload sets the flag and stays out of the text, as do the blanks around
    // the payload.
    EXPECT_TRUE(c[9].tapped);
}

TEST(TourTest, NamesTheFirstLineThatIsNoCommandAndWhy) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"wait 1\njump 3", "line 2 (jump 3): no such command"},
        {"tap", "line 1 (tap): tap takes a text in quotes, or \"at\" and two numbers"},
        {"tap \"\"", "line 1 (tap \"\"): an empty text matches nothing"},
        {"tap at 1", "line 1 (tap at 1): tap takes"},
        {"tap \"open", "line 1 (tap \"open): a text without its closing quote"},
        {"tap \"a\"b", "something right after a closing quote"},
        {"tap \"a\\n\"", "a backslash that is not"},
        {"type hello", "line 1 (type hello): type takes one text in quotes"},
        {"key enter", "line 1 (key enter): key takes the name of a key: return"},
        {"key \"return\"", "key takes the name of a key: return"},
        {"key return return", "key takes the name of a key: return"},
        {"drag 1 2 3", "drag takes four numbers"},
        {"drag 1 2 3 0x10", "drag takes four numbers"},
        {"wait -1", "wait takes a number of seconds from 0 to 3600"},
        {"wait 1e3", "wait takes a number"},
        {"wait 3601", "wait takes a number"},
        {"wait inf", "wait takes a number"},
        {"shot ../outside", "shot takes a name"},
        {"shot a/b", "shot takes a name"},
        {"shot .hidden", "shot takes a name"},
        {"shot \"home\"", "shot takes a name"},
        {"shot two words", "shot takes a name"},
        {"open molvane-plumora://x", "open takes one address in quotes"},
        {"open \"not an address\"", "open takes one address in quotes"},
        {"open \"\"", "open takes one address in quotes"},
        {"push", "line 1 (push): push takes a JSON object"},
        {"push [1, 2]", "push takes a JSON object"},
        {"push \"{\\\"t\\\": 1}\"", "push takes a JSON object"},
        {"push {\"t\": 1", "push takes a JSON object"},
        {"push tapped", "push takes a JSON object"},
        {"push later {\"t\": 1}", "push takes a JSON object"},
        {"demo-flags", "line 1 (demo-flags): demo-flags takes the names of flags"},
        {"demo-flags gift,queue", "demo-flags takes the names of flags"},
        {"demo-flags \"gift\"", "demo-flags takes the names of flags"},
        {"demo-flags gift.1", "demo-flags takes the names of flags"},
        {"demo-flags gift\nwait 1\ndemo-flags queue", "line 3 (demo-flags queue): demo-flags comes before the first command"},
    };
    for (const auto& c : cases) {
        // A fresh string for each row, so that a message left by an earlier row cannot satisfy
        // this one.
        std::string error;
        EXPECT_FALSE(Tour::parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// What the demo must be started with is named at the top, on as many lines as the writer likes, and is
// no command of its own.
TEST(TourTest, ReadsTheDemoFlagsNamedBeforeTheFirstCommand) {
    std::string error;
    // The flags of both lines add up in the order written, and neither the indent nor the double
    // blank matters.
    const auto tour = Tour::parse("# needs the gift\ndemo-flags gift\n  demo-flags queue  late_2\n\nwait 1\n", error);
    ASSERT_TRUE(tour) << error;
    EXPECT_EQ(tour->demoFlags(), (std::vector<std::string>{"gift", "queue", "late_2"}));
    ASSERT_EQ(tour->commands().size(), 1u);
    EXPECT_EQ(tour->commands()[0].line, 5);
}

TEST(TourTest, AFileThatCannotBeReadIsNamed) {
    std::string error;
    EXPECT_FALSE(Tour::read("/nonexistent/plumora.tour", error));
    // There is no line to quote here, so the message names the path instead.
    EXPECT_EQ(error, "the tour /nonexistent/plumora.tour cannot be read");
}

}  // namespace
