#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webcontent/WebTextSplitter.h"

namespace {

// The pieces of a text, each piece of white space marked with a leading '_'.
std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> pieces;
    WebTextSplitter::split(text, [&](std::string_view piece, bool space) {
        pieces.push_back((space ? "_" : "") + std::string(piece));
        return true;
    });
    return pieces;
}

TEST(WebTextSplitterTest, LinesBreakBetweenWordsAndEveryTwoIdeographsButNeverBeforeAClosingMark) {
    for (const auto& [text, pieces] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             // A word keeps the one space after it; other white space is a piece a character, for
             // preformatted text to break its lines at.
             {"wool blend coat", {"wool ", "blend ", "coat"}},
             {"wool  blend\n\tcoat ", {"wool", "_ ", "_ ", "blend", "_\n", "_\t", "coat", "_ "}},
             {" wool", {"_ ", "wool"}},
             // Two ideographs a piece; a closing mark stays with the ideograph before it, an opening
             // one with the one after it.
             {"秋季新款羊毛大衣", {"秋季", "新款", "羊毛", "大衣"}},
             {"大衣，手感柔软。", {"大衣，", "手感", "柔软。"}},
             {"大，衣", {"大，", "衣"}},
             {"款式「经典」设计", {"款式", "「经典」", "设计"}},
             {"（限时）特惠", {"（限时）", "特惠"}},
             // Latin text among ideographs is a piece of its own, with what closes it.
             {"尺码S/M/L，颜色", {"尺码", "S/M/L，", "颜色"}},
             {"羊毛70%，聚酯", {"羊毛", "70%，", "聚酯"}},
             {"ひらがなカナ", {"ひら", "がな", "カナ"}},
             // A variation selector or a combining mark stays with the ideograph or closing mark it
             // is drawn on, however the piece was to end there.
             {"\u845B\U000E0100\u57CE\u5E02", {"\u845B\U000E0100\u57CE", "\u5E02"}},
             {"\u4E00\u4E8C\uFE0F\u4E09", {"\u4E00\u4E8C\uFE0F", "\u4E09"}},
             {"\u4E00\u0301\u4E8C\u4E09", {"\u4E00\u0301\u4E8C", "\u4E09"}},
             {"\u5927\u8863\uFF0C\u0301\u624B\u611F", {"\u5927\u8863\uFF0C\u0301", "\u624B\u611F"}},
             {"\u5927\u8863\u0301\u0302\uFF0C\u624B", {"\u5927\u8863\u0301\u0302\uFF0C", "\u624B"}},
             // Bytes that start no character stay with their word.
             {"a\xFF\xFE b\xE5\xA4", {"a\xFF\xFE ", "b\xE5\xA4"}},
         }) {
        EXPECT_EQ(piecesOf(text), pieces) << text;
    }
}

TEST(WebTextSplitterTest, EmojiAreBrokenAroundAsIdeographsAreAndKeptWhole) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string thumbsUpMediumSkin = "\U0001F44D\U0001F3FD";
    const std::string heart = "\u2764\uFE0F";
    const std::string china = "\U0001F1E8\U0001F1F3", japan = "\U0001F1EF\U0001F1F5", france = "\U0001F1EB\U0001F1F7";
    for (const auto& [text, pieces] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"🔥🔥🔥🔥🔥", {"🔥🔥", "🔥🔥", "🔥"}},
             {family + family + thumbsUpMediumSkin, {family + family, thumbsUpMediumSkin}},
             {heart + heart + heart, {heart + heart, heart}},
             {china + japan + france, {china + japan, france}},
             {"新品🔥上市", {"新品", "🔥上", "市"}},
             {"Sale🔥！Now", {"Sale", "🔥！", "Now"}},
             // A symbol drawn as text stays with its word; shown as emoji, it is one.
             {"Plumora\u00AE \u00A92024 \u2714\uFE0F\u2714", {"Plumora\u00AE ", "\u00A92024 ", "\u2714\uFE0F", "\u2714"}},
             // A keycap is an emoji as any other: a digit, # or * in its keycap, with or without the
             // variation selector between them. A digit alone is a word's.
             {"1\uFE0F\u20E32\uFE0F\u20E3#\uFE0F\u20E3*\uFE0F\u20E3",
              {"1\uFE0F\u20E32\uFE0F\u20E3", "#\uFE0F\u20E3*\uFE0F\u20E3"}},
             {"0\u20E39\u20E3\u20E3", {"0\u20E39\u20E3\u20E3"}},
             {"Top 3\uFE0F\u20E3 picks 2024", {"Top ", "3\uFE0F\u20E3 ", "picks ", "2024"}},
             {"\u7B2C1\uFE0F\u20E3\u540D", {"\u7B2C1\uFE0F\u20E3", "\u540D"}},
         }) {
        EXPECT_EQ(piecesOf(text), pieces) << text;
    }
}

TEST(WebTextSplitterTest, SplittingStopsWhereItIsToldAndSaysHowFarThePiecesReach) {
    int given = 0;
    const auto twoPieces = [&](std::string_view, bool) { return ++given <= 2; };
    EXPECT_EQ(WebTextSplitter::split("wool blend coat", twoPieces), std::string("wool blend ").size());
    given = 0;
    EXPECT_EQ(WebTextSplitter::split("秋季新款羊毛", twoPieces), std::string("秋季新款").size());
    EXPECT_EQ(WebTextSplitter::split("", twoPieces), 0u);
}

}  // namespace
