#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/GatheredData.h"

namespace {

NSData pattern(size_t bytes) {
    NSData data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>((i * 131 + i / 4093) & 0xff);
    return data;
}

// The size of the huge pages the kernel may back anonymous memory with, 0 where it uses none.
size_t hugePageSize() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(mode, modes) || modes.find("[never]") != std::string::npos) return 0;
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    size_t bytes = 0;
    return size >> bytes ? bytes : 0;
}

struct Shape {
    std::string name;
    size_t told;    // the room reserved, 0 for none
    size_t body;
    size_t piece;
};

class GatheredDataShapeTest : public ::testing::TestWithParam<Shape> {};

// Whatever the room told and the pieces, the bytes come out whole and in order, and the gatherer is
// empty and usable again once taken.
TEST_P(GatheredDataShapeTest, GathersTheBodyWholeAndInOrder) {
    const Shape& shape = GetParam();
    const NSData body = pattern(shape.body);
    GatheredData gathered;
    for (int round = 0; round < 2; ++round) {
        if (shape.told) gathered.reserve(shape.told);
        for (size_t at = 0; at < body.size(); at += shape.piece) {
            const size_t end = std::min(body.size(), at + shape.piece);
            gathered.append(body.data() + at, body.data() + end);
            ASSERT_EQ(gathered.size(), end);
        }
        const NSData taken = gathered.take();
        EXPECT_TRUE(gathered.empty());
        ASSERT_EQ(taken.size(), body.size()) << "round " << round;
        EXPECT_TRUE(taken == body) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GatheredDataShapeTest,
    ::testing::Values(Shape{"TinyNoRoom", 0, 300, 7}, Shape{"NoRoomTold", 0, 700 * 1024, 16 * 1024},
                      Shape{"PhotoAsTold", 3'700'000, 3'700'000, 16 * 1024}, Shape{"OnePiece", 2 << 20, 2 << 20, 2 << 20},
                      Shape{"OddPiecesAcrossStretches", 1'300'001, 1'300'001, 4097},
                      Shape{"LongerThanTold", 300 * 1024, 900 * 1024 + 5, 64 * 1024},
                      Shape{"ShorterThanTold", 1 << 20, 200 * 1024 + 3, 10'000}),
    [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

// The room is made present ahead of the bytes, never past what was reserved: a body of megabytes costs
// a few calls, not a fault a page on the main thread.
TEST(GatheredDataTest, RoomIsMadePresentAheadOfTheBytesWithinWhatWasReserved) {
    const long page = sysconf(_SC_PAGESIZE);
    {
        // Where the system cannot populate on request there is nothing to see.
        void* probe = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const bool populates = madvise(probe, static_cast<size_t>(page), MADV_POPULATE_WRITE) == 0;
        munmap(probe, static_cast<size_t>(page));
        if (!populates) GTEST_SKIP() << "this kernel does not populate on request";
    }
    // Where the kernel backs anonymous memory with huge pages, the stretch made present brings the
    // whole huge pages it touches (at most two, at either side of a boundary), so that what is present
    // is told apart from the whole room only in room of more than four of them.
    const size_t reserved = std::max<size_t>(4 << 20, 8 * hugePageSize());
    if (reserved > (size_t{1} << 30)) GTEST_SKIP() << "huge pages of " << hugePageSize() << " bytes leave no stretch to see";
    // Fresh room of its own mapping, as the app's allocator makes it for a block this large (every
    // suite's main sets it up so): room of the heap would be present already from its last use.
    GatheredData gathered;
    gathered.reserve(reserved);
    const NSData piece = pattern(1000);
    gathered.append(piece.data(), piece.data() + piece.size());

    const auto* room = gathered.bytes().data();
    const auto first = reinterpret_cast<uintptr_t>(room + page - 1) & ~static_cast<uintptr_t>(page - 1);
    const auto last = reinterpret_cast<uintptr_t>(room + reserved) & ~static_cast<uintptr_t>(page - 1);
    std::vector<unsigned char> resident((last - first) / static_cast<size_t>(page));
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
    size_t present = 0;
    while (present < resident.size() && (resident[present] & 1)) ++present;
    EXPECT_GE(present * static_cast<size_t>(page), 256u * 1024) << "the next stretch is present before it is written";
    size_t later = 0;
    for (size_t i = present; i < resident.size(); ++i) later += resident[i] & 1;
    EXPECT_LT((present + later) * static_cast<size_t>(page), reserved / 2) << "the room is made present a stretch at a time";
}

}  // namespace
