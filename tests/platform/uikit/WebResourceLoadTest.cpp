/*
 * Calls a resource load's delegate methods by hand, in the order response, pieces, finish, and
 * checks what it tells its owner. The owner here only records: it names the most bytes it will
 * take, then keeps each piece with its offset, the final length and any failure. Pieces and cache
 * proposals are compared by address, so a copy with equal bytes would not pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/uikit/WebResourceLoad.h"

namespace {

constexpr const char* kURL = "http://127.0.0.1:9/p.jpg";

// Ignores the URL and number handed to each callback, so no test here checks those.
class Owner : public WebResourceLoad::Owner {
public:
    std::optional<size_t> loadAnswered(const std::string&, uint64_t, const NSHTTPURLResponse&) override { return most; }
    void loadCameOn(const std::string&, uint64_t, size_t from, const std::shared_ptr<const NSData>& data) override {
        pieces.emplace_back(from, data);
    }
    void loadArrived(const std::string&, uint64_t, size_t length) override { arrived = length; }
    void loadFailed(const std::string&, uint64_t, bool forGood) override { failed = forGood; }

    size_t most = 1 << 20;
    std::vector<std::pair<size_t, std::shared_ptr<const NSData>>> pieces;
    // Empty until the load reports the end, which keeps "never told" apart from a length of 0.
    std::optional<size_t> arrived;
    // Empty while no failure was reported; once set, it says whether the failure was for good.
    std::optional<bool> failed;
};

// Values count up from the first and wrap past 255, so pieces given different firsts differ in
// content.
NSData bytes(size_t count, uint8_t first) {
    NSData data(count);
    for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(first + i);
    return data;
}

struct Pieces {
    std::string name;
    std::vector<size_t> sizes;
    long long told;   // Content-Length, or -1
    bool whole;       // arrives, rather than failing for being past the most the owner takes
};

class WebResourceLoadPiecesTest : public ::testing::TestWithParam<Pieces> {};

// Each piece of a body is handed on as it came, with where it lies in the body, and the body's length
// once it is whole; one past the most its owner takes fails for good, whatever length was told.
TEST_P(WebResourceLoadPiecesTest, HandsEachPieceOnWhereItLies) {
    const Pieces& shape = GetParam();
    auto owner = std::make_shared<Owner>();
    // Set before the load is made, since the same limit goes to its constructor and is the answer
    // to the response.
    owner->most = 100'000;
    auto load = std::make_shared<WebResourceLoad>(owner, kURL, 1, owner->most, true);
    auto connection = std::make_shared<NSURLConnection>(NSURLRequest(NSURL::URLWithString(kURL)), nullptr);
    std::vector<std::pair<std::string, std::string>> fields{{"Content-Type", "image/jpeg"}};
    // A told length of -1 leaves the header out, so the response carries no length.
    if (shape.told >= 0) fields.emplace_back("Content-Length", std::to_string(shape.told));
    load->didReceiveResponse(*connection, NSHTTPURLResponse(*NSURL::URLWithString(kURL), 200, fields));

    std::vector<std::pair<size_t, const NSData*>> sent;
    size_t at = 0;
    // Holds every piece to the end of the test, so the raw pointers in the sent list stay valid
    // and no address is reused.
    std::vector<std::shared_ptr<const NSData>> kept;
    for (size_t i = 0; i < shape.sizes.size() && !owner->failed; ++i) {
        kept.push_back(std::make_shared<const NSData>(bytes(shape.sizes[i], static_cast<uint8_t>(i * 37))));
        // The offset is noted before it grows: ManyPieces gives 0, 16384, 32768 and 49152, and
        // ends at 49159.
        sent.emplace_back(at, kept.back().get());
        at += shape.sizes[i];
        load->didReceiveData(*connection, kept.back());
    }
    if (!shape.whole) {
        EXPECT_EQ(owner->failed, std::optional<bool>(true));
        // With PastTheMost the first 60,000 bytes fit and the second piece would make 120,000,
        // over 100,000: two sent, one handed on.
        EXPECT_EQ(owner->pieces.size(), sent.size() - 1) << "the piece past the most is not handed on";
        return;
    }
    load->connectionDidFinishLoading(*connection);
    EXPECT_EQ(owner->arrived, at);
    // Tests that the optional is empty, so even a failure not for good would be caught.
    EXPECT_FALSE(owner->failed);
    ASSERT_EQ(owner->pieces.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(owner->pieces[i].first, sent[i].first) << i;
        EXPECT_EQ(owner->pieces[i].second.get(), sent[i].second) << i << ": as it came";
    }
}

// LongerThanTold brings 80,000 bytes against a told 50,000 and still arrives, being under the
// owner's 100,000.
INSTANTIATE_TEST_SUITE_P(Shapes, WebResourceLoadPiecesTest,
                         ::testing::Values(Pieces{"OnePiece", {90'000}, 90'000, true},
                                           Pieces{"ManyPieces", {16'384, 16'384, 16'384, 7}, 49'159, true},
                                           Pieces{"NoLengthTold", {1000, 70'000, 3}, -1, true},
                                           Pieces{"LongerThanTold", {40'000, 40'000}, 50'000, true},
                                           Pieces{"PastTheMost", {60'000, 60'000}, -1, false},
                                           Pieces{"OnePiecePastTheMost", {100'001}, -1, false}),
                         [](const ::testing::TestParamInfo<Pieces>& info) { return info.param.name; });

// A picture's answer is proposed to the cache for its disk only, over the same bytes, not a copy.
TEST(WebResourceLoadTest, APictureIsKeptOnDiskOnlyOverTheSameBytes) {
    auto owner = std::make_shared<Owner>();
    auto connection = std::make_shared<NSURLConnection>(NSURLRequest(NSURL::URLWithString(kURL)), nullptr);
    const NSHTTPURLResponse response(*NSURL::URLWithString(kURL), 200, {{"Content-Type", "image/jpeg"}});
    const NSCachedURLResponse proposed(response, bytes(5000, 1));
    // One proposal serves both rounds, so the flag alone accounts for the different storage
    // policy.
    for (const bool picture : {true, false}) {
        WebResourceLoad load(owner, kURL, 1, 1 << 20, picture);
        const auto kept = load.willCacheResponse(*connection, proposed);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->sharedData().get(), proposed.sharedData().get());
        EXPECT_EQ(kept->storagePolicy(), picture ? NSURLCacheStorageAllowedOnDiskOnly : NSURLCacheStorageAllowed);
    }
}

}  // namespace
