#pragma once

#include <gtest/gtest.h>

#include "tools/service_stand_in/ServiceStandIn.h"

// A test fixture whose stand-in listens from SetUp to TearDown. Fixtures that derive from it and
// override SetUp or TearDown call these first.
class ServiceStandInFixture : public ::testing::Test {
protected:
    void SetUp() override { standIn.start(); }
    void TearDown() override { standIn.stop(); }

    ServiceStandIn standIn;
};
