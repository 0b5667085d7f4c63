#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/webpage/WebPictureRequest.h"

class WebPageEngine;

// The page process's own loop (the program plumora-web-content): reads each request the app writes
// on the channel, lays the page out (WebPageEngine), or decodes a picture of one, and writes the
// answer back, one request at a time, until the app closes the channel.
//
// A request may spend so much of the process's CPU time (WebPageLimits::cpuSeconds), and no more than
// its page has left of what all its requests together may spend (pageCpuSeconds, which the app counts
// across every process the page's requests went to); a picture its own (WebPictureRequest::cpuSeconds):
// the kernel kills the process the moment a request passes it, however its time is spent, in the
// layout engine's callbacks or in work that makes none. The app sees the channel close and takes it
// from there (WebContentProcess). The last page made is kept across pictures decoded meanwhile.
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
    bool writeAll(std::string_view bytes);
    // Lays a small page out, so that its faces are loaded before the first request comes.
    void warmUp();
    // Decodes the picture and writes it back at the size asked for (or says it does not decode).
    bool decode(WebPictureRequest request);
    // Has the kernel kill the process once it has spent `seconds` more of its CPU time.
    void killAfter(double seconds);
    void disarm();

    int channel_;
    void* timer_ = nullptr;   // a timer_t
    bool timerMade_ = false;
    std::unique_ptr<WebPageEngine> engine_;   // the last page made
};
