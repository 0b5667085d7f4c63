#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/SystemAllocator.h"
#include "tests/support/environment/TestEnvironment.h"

// The main of every suite: GoogleTest and GoogleMock with the one test environment.
int main(int argc, char** argv) {
    // The allocator as the app's launch sets it up, before the first test: otherwise glibc's mapping
    // threshold would follow the largest block the tests before had freed, and a test would find a
    // large block in heap memory another left present, or not, by the order they ran in.
    SystemAllocator::returnLargeBlocks();
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestEnvironment);
    return RUN_ALL_TESTS();
}
