#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageRequest.h"

// How requests and answers cross between the app and the page process: each message a frame, its
// length in four bytes (little-endian) and then the message, which starts with its own mark.
//
// An answer comes from a process that reads pages from anywhere, so the app reads it as it reads any
// outside bytes: every count and length within what is left of the message and within the most an
// answer may hold, every index within its table, every kind and style one that exists, every size a
// finite length a layout may have. An answer that is anything else, or has bytes left over, is
// refused whole.
//
// So the page process writes no answer the app refuses: one past these maxima is written cut to them
// (and said to be cut), as far as its tables and bytes go.
class WebPageWire {
public:
    static std::string frame(const WebPageRequest& request);
    // The answer as readAnswer reads it back: whole when it fits, else cut to what fits.
    static std::string frame(const WebPageAnswer& answer);
    // A request's frame in the two parts around its page's markup, which is written apart from its
    // one copy: before, then the markup's `htmlBytes` bytes, then after make the frame of the request
    // with that markup. The request's own markup is left out.
    struct FrameParts {
        std::string before;
        std::string after;
    };
    static FrameParts frameAround(const WebPageRequest& request, size_t htmlBytes);
    // The answer as it is, whatever the app makes of it: what a process that did not cut it would
    // write.
    static std::string frameAsIs(const WebPageAnswer& answer);

    // The length a frame's first four bytes announce.
    static constexpr size_t kHeaderBytes = 4;
    static uint32_t frameLength(const char header[kHeaderBytes]);

    // A message without its frame's header; nothing when it is not one.
    static std::optional<WebPageRequest> readRequest(std::string_view message);
    static std::optional<WebPageAnswer> readAnswer(std::string_view message);

    // The most a message may be: a page and its style sheets as far as their limits allow, with
    // room; an answer of a page laid out as far as its limits allow.
    static constexpr size_t kMostRequestBytes = 512u << 20;
    static constexpr size_t kMostAnswerBytes = 32u << 20;
    // The most of each table an answer may hold.
    static constexpr size_t kMostFonts = 256;
    static constexpr size_t kMostPictures = 4096;
    static constexpr size_t kMostOperations = 400'000;
    static constexpr size_t kMostLinks = 65'536;
    static constexpr size_t kMostLinkAreas = 262'144;
    static constexpr size_t kMostResources = 4096;
    static constexpr size_t kMostScripts = 4096;
};
