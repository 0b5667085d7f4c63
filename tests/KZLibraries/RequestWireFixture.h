#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

// Sends a built request to the service stand-in and hands back what arrived, so that tests judge
// the bytes and headers on the wire rather than the request object.
class RequestWireFixture : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        standIn.on("/echo", [](const StandInRequest&) { return StandInReply::text("ok"); });
    }

    std::string echoURL() const { return standIn.url("/echo"); }

    StandInRequest send(NSURLRequest request) {
        // A connection kept alive would hold the stand-in's stop until the server gives up on it.
        request.setValue("close", "Connection");
        auto sink = std::make_shared<Sink>();
        NSURLConnection::connectionWithRequest(request, sink);
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return sink->ended; }, 60.0));
        EXPECT_FALSE(sink->failed) << "the stand-in was not reached";
        return standIn.lastRequest();
    }

    TestHome home;

private:
    struct Sink : NSURLConnectionDataDelegate {
        void connectionDidFinishLoading(NSURLConnection&) override { ended = true; }
        void didFailWithError(NSURLConnection&, const NSError&) override { ended = failed = true; }
        bool ended = false;
        bool failed = false;
    };
};
