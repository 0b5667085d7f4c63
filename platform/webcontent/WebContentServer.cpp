#include "platform/webcontent/WebContentServer.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/foundation/Settings.h"
#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/webcontent/WebPageEngine.h"
#include "platform/webpage/WebPageWire.h"

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

timespec timespecOf(double seconds) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(seconds);
    at.tv_nsec = static_cast<long>((seconds - static_cast<double>(at.tv_sec)) * 1e9);
    if (at.tv_nsec >= 1'000'000'000) at.tv_nsec = 999'999'999;
    if (at.tv_nsec < 0) at.tv_nsec = 0;
    return at;
}

}  // namespace

WebContentServer::WebContentServer(int channel) : channel_(channel) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer{};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) == 0) {
        timer_ = timer;
        timerMade_ = true;
    } else {
        std::perror("plumora-web-content: no CPU timer");
    }
}

WebContentServer::~WebContentServer() {
    if (timerMade_) timer_delete(static_cast<timer_t>(timer_));
}

int WebContentServer::run() {
    // Without its time limit, a page could hold this process for ever: none is laid out then.
    if (!timerMade_) return 1;
    warmUp();
    std::string message;
    // A request's time runs from its reading to its answer's writing: a page's markup and sheets may
    // be hundreds of megabytes to read, and on a busy machine writing the answer out takes a good part
    // of the time.
    for (double started = processSeconds(); readMessage(message); started = processSeconds()) {
        if (WebPageWire::isPictureRequest(message)) {
            auto picture = WebPageWire::readPictureRequest(message);
            if (!picture) {
                std::fprintf(stderr, "plumora-web-content: a picture to decode that is not one\n");
                return 2;
            }
            message.clear();
            message.shrink_to_fit();
            killAfter(picture->cpuSeconds - (processSeconds() - started));
            const bool written = decode(std::move(*picture));
            disarm();
            if (!written) return 0;
            continue;
        }
        auto request = WebPageWire::readRequest(message);
        if (!request) {
            std::fprintf(stderr, "plumora-web-content: a request that is not one\n");
            return 2;
        }
        message.clear();
        message.shrink_to_fit();
        // What the page has left of its time is the app's to count, across every process its
        // requests went to.
        const double reading = processSeconds() - started;
        killAfter(std::min(request->limits.cpuSeconds, request->limits.pageCpuSeconds) - reading);
        if (engine_ && engine_->reads(*request)) {
            engine_->update(*request);
        } else {
            engine_.reset();   // the last page's memory goes before the next page's comes
            engine_ = std::make_unique<WebPageEngine>(*request);
        }
        const bool written = writeAll(WebPageWire::frame(engine_->answer()));
        disarm();
        if (!written) return 0;
    }
    return 0;
}

void WebContentServer::warmUp() {
    // The faces and the font machinery every page needs, loaded before the first page asks: the app
    // keeps a process started beside the ones at work, and a page given to it should find it ready.
    WebPageRequest page;
    page.URL = "about:blank";
    page.html = "<p>Goods 商品 <b>详情</b> <i>¥99.00</i></p>";
    page.viewportWidth = 320;
    page.viewportHeight = 480;
    WebPageEngine(page).answer();
}

bool WebContentServer::decode(WebPictureRequest request) {
    // The app's own limit on a picture's size is the decoder's here.
    Settings::shared().set("image_max_pixels", Value(static_cast<long long>(request.maximumPixels)));
    cairo_surface_t* picture = nullptr;
    {
        NSData bytes(request.bytes.begin(), request.bytes.end());
        std::string().swap(request.bytes);
        picture = ImageCodec::decode(bytes, request.width, request.height);
    }
    const auto sizeOf = [](cairo_surface_t* surface) {
        return WebPageWire::BitmapHead{static_cast<uint32_t>(cairo_image_surface_get_width(surface)),
                                       static_cast<uint32_t>(cairo_image_surface_get_height(surface))};
    };
    const WebPageWire::BitmapHead wanted{request.width, request.height};
    // The decoder gives a JPEG at the nearest of its reduced sizes that is not smaller: averaged down
    // to the size asked for here, where its memory is this process's.
    if (picture && sizeOf(picture) != wanted) {
        const auto size = sizeOf(picture);
        cairo_surface_t* copy = size.width >= wanted.width && size.height >= wanted.height
                                    ? AreaAveraging::scaledDown(picture, static_cast<int>(wanted.width), static_cast<int>(wanted.height))
                                    : nullptr;
        cairo_surface_destroy(picture);
        picture = copy;
    }
    if (!picture) return writeAll(WebPageWire::bitmapHead({}));
    cairo_surface_flush(picture);
    bool written = writeAll(WebPageWire::bitmapHead(wanted));
    const auto* pixels = reinterpret_cast<const char*>(cairo_image_surface_get_data(picture));
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(picture)), row = size_t{wanted.width} * 4;
    // Rows as the answer has them, one after the other: in stretches where the bitmap's are too.
    if (written && stride == row) {
        written = writeAll(std::string_view(pixels, row * wanted.height));
    } else {
        for (uint32_t y = 0; written && y < wanted.height; ++y) written = writeAll(std::string_view(pixels + y * stride, row));
    }
    cairo_surface_destroy(picture);
    return written;
}

void WebContentServer::killAfter(double seconds) {
    // A page that has spent its time already is past its limit as it starts.
    if (seconds <= 0) raise(SIGKILL);
    itimerspec when{};
    when.it_value = timespecOf(processSeconds() + seconds);
    timer_settime(static_cast<timer_t>(timer_), TIMER_ABSTIME, &when, nullptr);
}

void WebContentServer::disarm() {
    const itimerspec never{};
    timer_settime(static_cast<timer_t>(timer_), 0, &never, nullptr);
}

bool WebContentServer::readMessage(std::string& message) {
    const auto readExactly = [this](char* into, size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(channel_, into, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    };
    char header[WebPageWire::kHeaderBytes];
    if (!readExactly(header, sizeof header)) return false;
    const uint32_t length = WebPageWire::frameLength(header);
    if (length > WebPageWire::kMostRequestBytes) return false;
    message.resize(length);
    return readExactly(message.data(), length);
}

bool WebContentServer::writeAll(std::string_view bytes) {
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t wrote = ::write(channel_, at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    return true;
}
