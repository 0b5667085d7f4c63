#pragma once

#include <string>

// Hears how a UnionPay payment ended, on the main thread: "success", "cancel" or "fail".
class UPPayPluginDelegate {
public:
    virtual ~UPPayPluginDelegate() = default;
    virtual void UPPayPluginResult(const std::string& /*result*/) {}
};
