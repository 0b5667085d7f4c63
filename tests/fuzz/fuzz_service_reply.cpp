// A service reply's body through the request pipeline's reply handling, as BaseModel::requestWithUrl
// sets it up: the kit's parser in format 0 (JSON with mutable containers), then the central handling
// (server clock, cart counts, session expiry, version record, null removal). The server clock stays
// a real time, and an expired session's delayed logout runs on the manual clock after each reply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "KZLibraries/KZResponseParser.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "service/BaseModel.h"
#include "tests/support/TestHome.h"

namespace {

struct Pipeline {
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
    NSHTTPURLResponse response{*NSURL::URLWithString("http://127.0.0.1/v2.1/plumora/fuzz"), 200,
                               {{"Content-Type", "application/json; charset=utf-8"}}};

    Pipeline() { UIApplication::sharedApplication()->setDelegate(delegate); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Pipeline pipeline;
    KZResponseParser parser;
    parser.setForamt(0);
    std::optional<NSError> error;
    const Value reply = parser.parsingWith(pipeline.response, NSData(data, data + size), &error);
    if (reply.isNil() != error.has_value()) std::abort();   // nil exactly when the parser says why

    pipeline.delegate->setTimeInterval(0);
    std::make_shared<BaseModel>()->processCommonResponse(reply);
    const double clock = pipeline.delegate->timeInterval();
    if (!std::isfinite(clock) || clock < 0) std::abort();
    if (BaseModel::isSessionExpiryPending()) pipeline.clock->advance(3);
    if (BaseModel::isSessionExpiryPending()) std::abort();
    NSRunLoop::mainRunLoop().runUntilIdle();
    return 0;
}
