/*
 * Drives the shared ClientPaidOrders store through a table of cases, checking how long an order
 * stays held. Each case clears the store, may report the order paid, feeds in service records,
 * then steps the run loop's clock and asks whether the order is still held. Record deadlines are
 * counted from the server clock, which stays put while the run loop's clock moves on from case to
 * case.
 */
#include "orders/ClientPaidOrders.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "platform/foundation/NSDate.h"
#include "tests/core/PipelineFixture.h"

namespace {

// The server clock stands where the service last put it; only the run loop's clock moves on.
class ClientPaidOrdersTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setTimeInterval(clock->now());
    }

    // A record of the order as the service hands it out; its deadline so many seconds after the server
    // clock, or the text given.
    Value record(NSInteger status, std::optional<double> deadlineIn = std::nullopt,
                 const char* deadlineText = nullptr) const {
        // The id is a number here, while the store is asked about the string "9001".
        Value order = Value::mutableDictionary({{"order_id", Value(9001)}, {"order_status", Value(status)}});
        if (deadlineIn) {
            const NSDate deadline = NSDate::dateWithTimeIntervalSince1970(delegate->timeInterval() + *deadlineIn);
            order.setObject(Value(KZLibraries::dateStringWithFormat(deadline, "yyyy-MM-dd HH:mm:ss").value_or("")),
                            "end_payment_time");
        } else if (deadlineText) {
            // Used only when no offset is given, so a case can supply text that does not parse as
            // a date.
            order.setObject(Value(deadlineText), "end_payment_time");
        }
        return order;
    }
};

TEST_F(ClientPaidOrdersTest, AnOrderIsHeldUntilTheServiceReadsItAsPaidOrItsTimeToPayRunsOut) {
    struct Check {
        double at;   // seconds after the client's word
        bool held;
    };
    struct Case {
        const char* name;
        bool paidByClient;
        std::vector<Value> reads;   // read right after the word
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"a client's word alone holds it for as long as the app runs", true, {}, {{0, true}, {1e6, true}}},
        {"read as paid", true, {record(2, 90)}, {{0, false}}},
        {"read as completed", true, {record(6)}, {{0, false}}},
        {"read as waiting: held to its deadline", true, {record(1, 90)}, {{89.5, true}, {90, false}}},
        {"closed, its deadline past", true, {record(5, -60)}, {{0, false}}},
        {"a later record against a clock not moved on does not put the deadline off", true,
         {record(1, 90), record(1, 300)}, {{90, false}}},
        {"a deadline that reads as no time names none", true, {record(1, std::nullopt, "soon")}, {{1e6, true}}},
        {"an order no client reported paid is not held, read or not", false, {record(1, 90)}, {{0, false}}},
    };
    auto& orders = ClientPaidOrders::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared, so a hold left by the previous case would otherwise leak into this
        // one.
        ClientPaidOrders::resetForTesting();
        const double start = clock->now();
        if (c.paidByClient) orders.orderWasPaid("9001");
        for (const Value& read : c.reads) orders.orderWasRead("9001", read);
        for (const auto& check : c.checks) {
            // Advances by the difference only, so checks must be listed in rising time: after
            // 89.5, the check at 90 moves the clock 0.5 s.
            clock->advance(start + check.at - clock->now());
            EXPECT_EQ(orders.holds("9001"), check.held) << check.at << " s after the word";
        }
        EXPECT_FALSE(orders.holds("9002")) << "another order";
    }
}

}  // namespace
