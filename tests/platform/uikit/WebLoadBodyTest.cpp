#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/WebLoadBody.h"

namespace {

std::shared_ptr<const NSData> part(const std::string& text, size_t from, size_t count) {
    return std::make_shared<const NSData>(text.begin() + static_cast<std::ptrdiff_t>(from),
                                          text.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::string textOf(const std::shared_ptr<const NSData>& data) { return std::string(data->begin(), data->end()); }

// One body filled by the asks of one address: whatever order their pieces come in, each ask from the
// start of its answer, the body is the picture's once, in order; a piece that disagrees with what is
// held is refused, taking nothing; a single piece is kept as it came.
TEST(WebLoadBodyTest, TheAsksOfOneAddressFillOneBody) {
    const std::string picture = "0123456789abcdefghijklmnopqrstuvwxyz";
    struct Piece {
        int ask;
        size_t count;
    };
    const struct {
        const char* road;
        std::vector<Piece> pieces;   // each ask's next piece, in the order they come
    } roads[] = {
        {"one ask", {{0, 10}, {0, 20}, {0, 6}}},
        {"the first stops half-way, the second brings it all", {{0, 18}, {1, 5}, {1, 20}, {1, 11}}},
        {"the second overtakes, then the first goes on", {{0, 4}, {1, 30}, {0, 10}, {0, 22}}},
        {"both go on by turns", {{0, 7}, {1, 3}, {1, 9}, {0, 9}, {1, 24}, {0, 20}}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        WebLoadBody body;
        size_t received[2] = {0, 0};
        for (const Piece& piece : road.pieces) {
            EXPECT_TRUE(body.put(received[piece.ask], part(picture, received[piece.ask], piece.count)));
            received[piece.ask] += piece.count;
            EXPECT_EQ(body.size(), std::max(received[0], received[1]));
        }
        EXPECT_EQ(textOf(body.take()), picture);
        EXPECT_EQ(body.size(), 0u);
    }

    WebLoadBody body;
    const auto whole = part(picture, 0, picture.size());
    ASSERT_TRUE(body.put(0, whole));
    EXPECT_FALSE(body.put(4, std::make_shared<const NSData>(NSData{'x'}))) << "another picture's byte";
    EXPECT_FALSE(body.put(40, part(picture, 0, 1))) << "a piece past what is held";
    EXPECT_EQ(body.size(), picture.size());
    EXPECT_EQ(body.take().get(), whole.get()) << "kept as it came";
}

// Another picture's answer takes the body's place from where it disagrees: what it brought before agreed
// with the body and stays; past it, the body is its own.
TEST(WebLoadBodyTest, AnotherPicturesBytesTakeTheBodysPlaceWhereTheyDisagree) {
    for (const bool onePiece : {true, false}) {
        SCOPED_TRACE(onePiece ? "a body of one piece" : "a body gathered");
        WebLoadBody body;
        if (onePiece) {
            body.put(0, part("abcdefgh", 0, 8));
        } else {
            body.put(0, part("abcdefgh", 0, 3));
            body.put(3, part("abcdefgh", 3, 5));
        }
        ASSERT_FALSE(body.put(4, part("abcdXYZ", 4, 3)));
        body.truncate(4);
        ASSERT_TRUE(body.put(4, part("abcdXYZ", 4, 3)));
        EXPECT_EQ(textOf(body.take()), "abcdXYZ");
    }
    WebLoadBody empty;
    empty.put(0, part("abc", 0, 3));
    empty.truncate(0);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty.put(0, part("xy", 0, 2)));
    EXPECT_EQ(textOf(empty.take()), "xy");
}

}  // namespace
