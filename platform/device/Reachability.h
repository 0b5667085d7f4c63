#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"

class DispatchQueue;

enum NetworkStatus : NSInteger {
    NotReachable = 0,
    ReachableViaWWAN = 1,   // mobile data
    ReachableViaWiFi = 2,
};

// Posted on the main queue at every change a started monitor sees; its object is the monitor.
extern const std::string kReachabilityChangedNotification;   // "kNetworkReachabilityChangedNotification"

// Watches whether the internet can be reached (the default route) and over what kind of network.
//
// A Linux machine has no mobile data, so by default any interface that is up and running, is not
// loopback and has an address counts as Wi-Fi, and changes of the machine's links and addresses are
// heard through the kernel's routing socket on the main run loop. Tests (and the demo) override this
// with a process-wide simulated status: setting it makes every started monitor report a change.
//
// A change reaches two places: the notification above, on the main queue, and the reachable or
// unreachable block, on the monitor's own serial queue. A stopped monitor reports nothing more,
// not even a change already on its way. Monitors are made with reachabilityForInternetConnection();
// every call may come from any thread.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    using Block = std::function<void(Reachability& reachability)>;

    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    // The same as reachabilityForInternetConnection(): the internet is reached over the default route.
    static std::shared_ptr<Reachability> reachabilityForDefaultRoute() { return reachabilityForInternetConnection(); }

    Reachability();
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Whether notifications now run; NO for a monitor not made by the class operation.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const;

    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }
    bool isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }

    // Called on the monitor's serial queue at each change: the first when the network can be reached
    // (the status is read inside as it is then), the second when it cannot.
    void setReachableBlock(Block block);
    void setUnreachableBlock(Block block);
    Block reachableBlock() const;
    Block unreachableBlock() const;

    // nullopt returns to the machine's own status. Either way every started monitor reports a change.
    static void setSimulatedStatus(std::optional<NetworkStatus> status);
    static std::optional<NetworkStatus> simulatedStatus();
    // What the machine's interfaces say, whatever is simulated.
    static NetworkStatus interfaceStatus();

private:
    friend struct ReachabilityRegistry;
    // Tells the world once; `status` is the status the change is about.
    void reportChange(NetworkStatus status);

    mutable std::mutex mutex_;
    bool notifying_ = false;
    NetworkStatus lastReported_ = NotReachable;
    Block reachableBlock_;
    Block unreachableBlock_;
    std::shared_ptr<DispatchQueue> queue_;
};
