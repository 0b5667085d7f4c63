#pragma once

#include <memory>
#include <string>
#include <vector>

class UIViewController;

struct UnionPayPayment {
    std::string tn;
    std::string mode;
    std::weak_ptr<UIViewController> viewController;
};

// The local UnionPay service that UPPayPlugin talks to: how payments end and what was paid. Main thread.
class LocalUnionPay {
public:
    // "success" until set otherwise.
    static void setResult(std::string result);
    static std::vector<UnionPayPayment> payments();
    static void reset();

private:
    friend class UPPayPlugin;
    struct State {
        std::string result = "success";
        std::vector<UnionPayPayment> payments;
    };
    static State& state();
};
