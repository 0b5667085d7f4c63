#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

// A display number no X server listens on, as one left in $DISPLAY by a session that has ended: no
// socket of that number, in the abstract namespace or the file system, takes a connection. Empty when
// every number has a server.
inline std::string closedDisplay() {
    for (int number = 90; number < 1000; ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        bool listening = false;
        for (const bool abstract : {true, false}) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
            listening = listening || connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
            close(fd);
        }
        if (!listening) return ":" + std::to_string(number);
    }
    return {};
}
