/*
 * Builds replies by value: a factory fills in a fresh one, and each modifier copies it, changes
 * the copy and returns that, so a stored reply can serve as a template. Nothing is sent or delayed
 * here; the modifiers only record what is wanted, and bytesSent() and declaredLength() work out
 * the body's lengths from it.
 */
#include "tools/service_stand_in/StandInReply.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// The casts are needed because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

StandInReply StandInReply::json(std::string text, int status) {
    return bytes(std::move(text), "application/json; charset=utf-8", status);
}

StandInReply StandInReply::text(std::string body, std::string contentType, int status) {
    return bytes(std::move(body), std::move(contentType), status);
}

StandInReply StandInReply::bytes(std::string body, std::string contentType, int status) {
    StandInReply reply;
    reply.status_ = status;
    reply.body_ = std::move(body);
    reply.contentType_ = std::move(contentType);
    return reply;
}

// The content type stays empty along with the body.
StandInReply StandInReply::status(int code) {
    StandInReply reply;
    reply.status_ = code;
    return reply;
}

StandInReply StandInReply::closeConnection() {
    StandInReply reply;
    reply.closesConnection_ = true;
    return reply;
}

StandInReply StandInReply::withStatus(int code) const {
    StandInReply reply = *this;
    reply.status_ = code;
    return reply;
}

// Framing headers are dropped silently, whatever their case. Other names are appended, so using
// one twice keeps both values.
StandInReply StandInReply::withHeader(std::string name, std::string value) const {
    StandInReply reply = *this;
    if (sameName(name, "Content-Type")) {
        reply.contentType_ = std::move(value);
    } else if (!sameName(name, "Content-Length") && !sameName(name, "Transfer-Encoding") &&
               !sameName(name, "Connection")) {
        reply.headers_.emplace_back(std::move(name), std::move(value));
    }
    return reply;
}

// A second call replaces the earlier delay rather than adding to it.
StandInReply StandInReply::delayedOnClock(double seconds) const {
    StandInReply reply = *this;
    reply.clockDelay_ = seconds;
    return reply;
}

StandInReply StandInReply::delayedRealTime(double seconds) const {
    StandInReply reply = *this;
    reply.realTimeDelay_ = seconds;
    return reply;
}

StandInReply StandInReply::cutShort(std::optional<size_t> bytesSent) const {
    StandInReply reply = *this;
    reply.cutShort_ = true;
    reply.cutAt_ = bytesSent;
    return reply;
}

StandInReply StandInReply::trickledOnClock(double seconds, size_t bytes) const {
    StandInReply reply = *this;
    reply.trickleSeconds_ = seconds > 0 ? seconds : 0;
    // At least one byte a piece, or a trickle would never get through its body.
    reply.trickleBytes_ = std::max<size_t>(bytes, 1);
    return reply;
}

StandInReply StandInReply::pausedMidwayOnClock(size_t bytesFirst, double seconds) const {
    StandInReply reply = *this;
    reply.pauseAfter_ = bytesFirst;
    reply.pauseSeconds_ = seconds > 0 ? seconds : 0;
    return reply;
}

// A cut beyond the end is limited to the body. With 10 bytes, no given cut sends 5, and a cut at
// 50 sends all 10.
size_t StandInReply::bytesSent() const {
    if (!cutShort_) return body_.size();
    return std::min(cutAt_.value_or(body_.size() / 2), body_.size());
}

size_t StandInReply::declaredLength() const {
    // A cut body always announces more than it sends, even an empty one.
    if (!cutShort_) return body_.size();
    // The extra byte matters when the whole body is sent: 10 bytes cut at 50 declare 11, so the
    // client still finds the answer incomplete.
    return std::max(body_.size(), bytesSent() + 1);
}
