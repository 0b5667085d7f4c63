#pragma once

#include <functional>
#include <utility>

#include "platform/foundation/NSOperation.h"

// An operation that runs one block, handing it the operation so that the work can look at its own
// cancel flag between steps.
class KZInvocationOperation : public NSOperation {
public:
    using Work = std::function<void(const NSOperation& operation)>;
    explicit KZInvocationOperation(Work work) : work_(std::move(work)) {}

    // The block goes once it has run, with whatever it holds.
    void main() override {
        Work work = std::move(work_);
        if (work) work(*this);
    }

private:
    Work work_;
};
