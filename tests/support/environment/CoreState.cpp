// The application core's process-wide state: the request pipeline's session-expiry flag, the
// application's own shared tip and wait box, the quick-delivery cart bar and the record of the orders
// payment clients reported paid. The application delegate, and with it the database connection, goes
// with the application's reset.
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "service/BaseModel.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

void resetCore() {
    BaseModel::resetForTesting();
    ProgressHUD_iPhone::resetForTesting();
    TipsHUD_iPhone::resetForTesting();
    TavioShoppingCartOperationView_iPhone::resetForTesting();
    ClientPaidOrders::resetForTesting();
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::Core, resetCore);

}  // namespace
