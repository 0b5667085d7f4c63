#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageRequest.h"
#include "platform/webpage/WebPictureRequest.h"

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

    // A picture to decode, in its frame, and in the two parts around its bytes, written apart from
    // their one copy as a page's markup is: the request's own bytes are left out.
    static std::string frame(const WebPictureRequest& request);
    static FrameParts frameAround(const WebPictureRequest& request, size_t pictureBytes);
    static bool isPictureRequest(std::string_view message);
    static std::optional<WebPictureRequest> readPictureRequest(std::string_view message);

    // The answer to a picture: its head (a mark, the width and the height), then width × height
    // premultiplied ARGB32 pixels in the machine's own byte order, row after row with nothing between;
    // a width and height of 0, and no pixels, for bytes that do not decode. The reader of an answer
    // takes its head apart before the pixels, so that they can be read straight into a bitmap of the
    // size it asked for and no other.
    static constexpr size_t kBitmapHeadBytes = 12;
    struct BitmapHead {
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const BitmapHead&) const = default;
    };
    // The frame's header and the head, which the pixels follow.
    static std::string bitmapHead(BitmapHead head);
    // Whether a message starts with a bitmap's mark (its first four bytes).
    static bool isBitmapMark(const char mark[4]);
    // The head of a message of `length` bytes that starts with it; nothing unless its pixels are
    // exactly what the rest of the message holds.
    static std::optional<BitmapHead> readBitmapHead(const char head[kBitmapHeadBytes], uint32_t length);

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
    // A picture to decode: its bytes as far as the page's limit allows, with room.
    static constexpr size_t kMostPictureRequestBytes = 64u << 20;
    // The most of each table an answer may hold.
    static constexpr size_t kMostFonts = 256;
    static constexpr size_t kMostPictures = 4096;
    static constexpr size_t kMostOperations = 400'000;
    static constexpr size_t kMostLinks = 65'536;
    static constexpr size_t kMostLinkAreas = 262'144;
    static constexpr size_t kMostResources = 4096;
    static constexpr size_t kMostScripts = 4096;

private:
    static FrameParts openedAt(std::string whole, size_t at, size_t payload);
};
