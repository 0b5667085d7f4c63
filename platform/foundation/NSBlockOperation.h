#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/NSOperation.h"

// An operation that runs a block. The block may take the operation, to check isCancelled() between
// its steps. The block is released once it has run.
class NSBlockOperation : public NSOperation {
public:
    using Block = std::function<void(NSBlockOperation&)>;

    static std::shared_ptr<NSBlockOperation> blockOperationWithBlock(Block block) {
        return std::make_shared<NSBlockOperation>(std::move(block));
    }
    static std::shared_ptr<NSBlockOperation> blockOperationWithBlock(std::function<void()> block) {
        return std::make_shared<NSBlockOperation>([block = std::move(block)](NSBlockOperation&) { block(); });
    }

    explicit NSBlockOperation(Block block) : block_(std::move(block)) {}

    void main() override {
        Block block = std::move(block_);
        block_ = nullptr;
        if (block) block(*this);
    }

private:
    Block block_;
};
