// The application core's process-wide state: the request pipeline's session-expiry flag. The
// application delegate, and with it the database connection, goes with the application's reset.
#include "service/BaseModel.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

[[maybe_unused]] const bool registered =
    TestEnvironment::add(TestEnvironment::Layer::Core, [] { BaseModel::resetForTesting(); });

}  // namespace
