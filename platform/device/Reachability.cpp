#include "platform/device/Reachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

const std::string kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// What every monitor of the process shares: the simulated status and the monitors that notify.
struct ReachabilityRegistry {
    std::mutex mutex;
    std::optional<NetworkStatus> simulated;
    // The machine's status as the routing socket keeps it up to date, once that socket is watched:
    // reading the interfaces for every question cost each service request a walk of them.
    std::optional<NetworkStatus> watched;
    struct Entry {
        const Reachability* address;
        std::weak_ptr<Reachability> monitor;
    };
    std::vector<Entry> notifying;
    DispatchOnceToken watcherOnce;

    static ReachabilityRegistry& shared() {
        // Never destroyed: monitors freed during exit still unregister.
        static auto* registry = new ReachabilityRegistry;
        return *registry;
    }

    std::vector<std::shared_ptr<Reachability>> startedMonitors() {
        std::vector<std::shared_ptr<Reachability>> monitors;
        std::lock_guard lock(mutex);
        for (const auto& entry : notifying)
            if (auto monitor = entry.monitor.lock()) monitors.push_back(std::move(monitor));
        return monitors;
    }

    void add(const std::shared_ptr<Reachability>& monitor) {
        std::lock_guard lock(mutex);
        notifying.push_back({monitor.get(), monitor});
    }

    // Removes `monitor` and every monitor that has gone. Nothing is locked into life here: a last
    // reference let go under the mutex would run a destructor that comes back for it.
    void remove(const Reachability* monitor) {
        std::lock_guard lock(mutex);
        std::erase_if(notifying, [&](const Entry& entry) {
            return entry.address == monitor || entry.monitor.expired();
        });
    }

    // The kernel tells us of every link or address change; only a change of the status counts.
    void interfacesChanged() {
        NetworkStatus status = Reachability::interfaceStatus();
        {
            std::lock_guard lock(mutex);
            watched = status;
            if (simulated) return;
        }
        for (const auto& monitor : startedMonitors()) {
            bool changed = false;
            {
                std::lock_guard lock(monitor->mutex_);
                changed = monitor->lastReported_ != status;
            }
            if (changed) monitor->reportChange(status);
        }
    }

    void watchInterfaces() {
        int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return;   // no routing socket: the status is still read on demand
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
            close(fd);
            return;
        }
        // Read after the socket is bound, so no change falls between the reading and the watching.
        const NetworkStatus status = Reachability::interfaceStatus();
        {
            std::lock_guard lock(mutex);
            watched = status;
        }
        auto sourceId = std::make_shared<std::atomic<uint64_t>>(0);
        *sourceId = NSRunLoop::mainRunLoop().addSource(fd, POLLIN, [this, fd, sourceId](short revents) {
            if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                if (uint64_t id = *sourceId) {
                    NSRunLoop::mainRunLoop().removeSource(id);
                    close(fd);
                }
                return;
            }
            char buffer[8192];
            while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
            interfacesChanged();
        });
    }
};

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::make_shared<Reachability>();
}

Reachability::Reachability() : queue_(DispatchQueue::serial("com.plumora.reachability")) {}

Reachability::~Reachability() { ReachabilityRegistry::shared().remove(this); }

bool Reachability::startNotifier() {
    std::shared_ptr<Reachability> self = weak_from_this().lock();
    if (!self) return false;
    NetworkStatus status = currentReachabilityStatus();
    {
        std::lock_guard lock(mutex_);
        if (notifying_) return true;
        notifying_ = true;
        lastReported_ = status;
    }
    auto& registry = ReachabilityRegistry::shared();
    registry.add(self);
    dispatchOnce(registry.watcherOnce, [&registry] { registry.watchInterfaces(); });
    return true;
}

void Reachability::stopNotifier() {
    {
        std::lock_guard lock(mutex_);
        if (!notifying_) return;
        notifying_ = false;
    }
    ReachabilityRegistry::shared().remove(this);
}

bool Reachability::isNotifying() const {
    std::lock_guard lock(mutex_);
    return notifying_;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    auto& registry = ReachabilityRegistry::shared();
    {
        std::lock_guard lock(registry.mutex);
        if (registry.simulated) return *registry.simulated;
        if (registry.watched) return *registry.watched;
    }
    return interfaceStatus();
}

void Reachability::setReachableBlock(Block block) {
    std::lock_guard lock(mutex_);
    reachableBlock_ = std::move(block);
}

void Reachability::setUnreachableBlock(Block block) {
    std::lock_guard lock(mutex_);
    unreachableBlock_ = std::move(block);
}

Reachability::Block Reachability::reachableBlock() const {
    std::lock_guard lock(mutex_);
    return reachableBlock_;
}

Reachability::Block Reachability::unreachableBlock() const {
    std::lock_guard lock(mutex_);
    return unreachableBlock_;
}

void Reachability::setSimulatedStatus(std::optional<NetworkStatus> status) {
    auto& registry = ReachabilityRegistry::shared();
    {
        std::lock_guard lock(registry.mutex);
        registry.simulated = status;
    }
    for (const auto& monitor : registry.startedMonitors()) monitor->reportChange(monitor->currentReachabilityStatus());
}

std::optional<NetworkStatus> Reachability::simulatedStatus() {
    auto& registry = ReachabilityRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.simulated;
}

NetworkStatus Reachability::interfaceStatus() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return NotReachable;
    NetworkStatus status = NotReachable;
    for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6)) continue;
        unsigned flags = i->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            status = ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(interfaces);
    return status;
}

void Reachability::reportChange(NetworkStatus status) {
    {
        std::lock_guard lock(mutex_);
        if (!notifying_) return;
        lastReported_ = status;
    }
    auto self = shared_from_this();
    queue_->async([self, status] {
        if (!self->isNotifying()) return;
        Block block = status != NotReachable ? self->reachableBlock() : self->unreachableBlock();
        if (block) block(*self);
    });
    // Observers change what the main thread owns (queue widths, screens), so the post goes there.
    DispatchQueue::main()->async([self] {
        if (!self->isNotifying()) return;
        NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification, self.get());
    });
}
