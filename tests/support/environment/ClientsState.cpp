// The outside clients' process-wide state: their sandboxes' answers, what they were handed, the
// analytics log and the way back into the application.
#include "platform/clients/LocalAlipay.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalPush.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalUnionPay.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/ReturnToApplication.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

void resetClients() {
    LocalAlipay::reset();
    LocalWeChat::reset();
    LocalQQ::reset();
    LocalWeibo::reset();
    LocalUnionPay::reset();
    LocalPush::reset();
    LocalAnalytics::reset();
    ReturnToApplication::setOpener(nullptr);
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::Clients, resetClients);

}  // namespace
