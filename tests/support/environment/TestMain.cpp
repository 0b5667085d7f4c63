#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/environment/TestEnvironment.h"

// The main of every suite: GoogleTest and GoogleMock with the one test environment.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestEnvironment);
    return RUN_ALL_TESTS();
}
