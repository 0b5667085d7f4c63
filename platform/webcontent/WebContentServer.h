#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class WebPageEngine;

// The page process's own loop (the program plumora-web-content): reads each request the app writes
// on the channel, lays the page out (WebPageEngine) and writes the answer back, one page at a time,
// until the app closes the channel.
//
// A request may spend so much of the process's CPU time (WebPageLimits::cpuSeconds), and all the
// requests of a page together, its style sheets and pictures arriving later, so much more
// (pageCpuSeconds): the kernel kills the process the moment a request passes either, however its time
// is spent, in the layout engine's callbacks or in work that makes none. The app sees the channel close
// and takes it from there (WebContentProcess).
class WebContentServer {
public:
    explicit WebContentServer(int channel);
    ~WebContentServer();
    WebContentServer(const WebContentServer&) = delete;
    WebContentServer& operator=(const WebContentServer&) = delete;

    // Serves until the channel closes or a request cannot be read: the program's exit status.
    int run();

private:
    bool readMessage(std::string& message);
    bool writeAll(const std::string& bytes);
    // Has the kernel kill the process once it has spent `seconds` more of its CPU time.
    void killAfter(double seconds);
    void disarm();

    int channel_;
    void* timer_ = nullptr;   // a timer_t
    bool timerMade_ = false;
    std::unique_ptr<WebPageEngine> engine_;   // the last page made
    std::unordered_map<uint64_t, double> spent_;   // CPU seconds, by page
};
