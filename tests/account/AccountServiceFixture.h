#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/PipelineFixture.h"

// One service request as a table row: what the call does and what the service must receive.
template <class Api>
struct AccountServiceCase {
    const char* name;
    std::function<void(Api&, ServiceOutcome&)> call;
    const char* path;            // the whole request path, version segment included
    const char* parameterText;   // the opened body byte for byte; "" for a request without parameters
};

// Runs a table of service requests against the stand-in.
class AccountServiceFixture : public PipelineFixture {
protected:
    // Each call on a service object let go at once reaches exactly its path with exactly its parameter
    // text, and its reply comes back through the central handling.
    template <class Api>
    void expectEachReachesItsPath(const std::vector<AccountServiceCase<Api>>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            standIn.clearRequests();
            standIn.on(c.path, [](const StandInRequest&) {
                return Reply::json(R"({"code":200,"message":"ok","gone":null})");
            });
            ServiceOutcome outcome;
            auto api = std::make_shared<Api>();
            c.call(*api, outcome);
            api.reset();   // the running request keeps the service object alive
            ASSERT_TRUE(waitFor(outcome));

            ASSERT_EQ(standIn.requestCount(), 1u);
            const StandInRequest r = standIn.lastRequest();
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.path, c.path);
            EXPECT_EQ(r.query, "");
            if (*c.parameterText) {
                ASSERT_TRUE(r.sealed) << r.sealError;
                EXPECT_EQ(r.parameterText, c.parameterText);
            } else {
                EXPECT_TRUE(r.body.empty());
                EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
            }
            EXPECT_EQ(r.header("x-http-devicetype"), "iphone");

            ASSERT_EQ(outcome.responses, 1);
            EXPECT_EQ(outcome.failures, 0);
            EXPECT_EQ(outcome.reply["message"].stringValue(), "ok");
            EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
        }
    }
};
