// The demo service as a program: serves the demo data to the app on 127.0.0.1 until SIGINT or SIGTERM.
//
//   plumora-demo-service [--port N] [--data DIR] [--demo DIR]
//
// --port: the port to listen on (a free one by default); --data: the service's own folder, where its
// key pair is kept and the app's settings are written ($XDG_DATA_HOME/plumora-demo-service, or
// ~/.local/share/plumora-demo-service); --demo: the demo data (demo/ beside the program, else the
// source tree's). Once listening it prints one line to standard output,
//   listening on http://127.0.0.1:PORT settings PATH
// and nothing more there; each request is logged to standard error.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/demo_service/DemoService.h"

#ifndef PLUMORA_SOURCE_DEMO
#define PLUMORA_SOURCE_DEMO "demo"
#endif

namespace {

std::string defaultDataDirectory() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/plumora-demo-service";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/plumora-demo-service";
    return "plumora-demo-service";
}

std::string defaultDemoDirectory() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = program.parent_path() / "demo";
        if (std::filesystem::is_directory(beside, error)) return beside.string();
    }
    return PLUMORA_SOURCE_DEMO;
}

// "--name VALUE" or "--name=VALUE" at i (moving i past it); nothing when argument i is another one.
std::optional<std::string> option(int argc, char* argv[], int& i, std::string_view name) {
    const std::string_view argument = argv[i];
    if (argument == name) return i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::string();
    if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=')
        return std::string(argument.substr(name.size() + 1));
    return std::nullopt;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--port N] [--data DIR] [--demo DIR]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    DemoService::Options options{defaultDemoDirectory(), defaultDataDirectory(), 0};
    for (int i = 1; i < argc; ++i) {
        if (auto port = option(argc, argv, i, "--port")) {
            char* end = nullptr;
            const long value = std::strtol(port->c_str(), &end, 10);
            if (port->empty() || *end != '\0' || value < 0 || value > 65535) return usage(argv[0]);
            options.port = static_cast<int>(value);
        } else if (auto data = option(argc, argv, i, "--data")) {
            if (data->empty()) return usage(argv[0]);
            options.dataDirectory = *data;
        } else if (auto demo = option(argc, argv, i, "--demo")) {
            if (demo->empty()) return usage(argv[0]);
            options.demoDirectory = *demo;
        } else {
            return usage(argv[0]);
        }
    }

    // The stop signals are taken by sigwait below; blocked before the server's threads start, so that
    // none of those threads is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DemoService service(options);
    std::mutex logMutex;
    service.setLog([&logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::fprintf(stderr, "%s\n", line.c_str());
    });
    std::string error;
    if (!service.start(error)) {
        std::fprintf(stderr, "plumora-demo-service: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s settings %s\n", service.baseURL().c_str(), service.settingsPath().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.stop();
    return 0;
}
