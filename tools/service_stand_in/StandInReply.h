#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the service stand-in answers to one request: made by a handler, then adjusted with the
// with/delayed/cut modifiers, each of which returns a changed copy.
//
//   return StandInReply::json(R"({"code":200})").withHeader("X-Trace", "1").delayedOnClock(2.0);
//
// The framing headers (Content-Length, Transfer-Encoding, Connection) are the stand-in's own and are
// not taken from withHeader; cutShort() is the way to declare a length the body does not have.
class StandInReply {
public:
    static StandInReply json(std::string text, int status = 200);
    static StandInReply text(std::string body, std::string contentType = "text/plain; charset=utf-8",
                             int status = 200);
    static StandInReply bytes(std::string body, std::string contentType = "application/octet-stream",
                              int status = 200);
    static StandInReply status(int code);          // an empty body
    static StandInReply closeConnection();         // the connection closes with nothing written

    StandInReply withStatus(int code) const;
    StandInReply withHeader(std::string name, std::string value) const;   // Content-Type replaces the type
    // Holds the answer until the installed clock has reached the request's arrival time plus seconds
    // (a manual clock moves only when a test advances it).
    StandInReply delayedOnClock(double seconds) const;
    // Holds the answer for that many seconds of real time, after any delay on the clock.
    StandInReply delayedRealTime(double seconds) const;
    // Declares the whole body's length but sends only bytesSent bytes of it (half by default), then
    // closes the connection.
    StandInReply cutShort(std::optional<size_t> bytesSent = std::nullopt) const;
    // Sends the head at once (after any delay), then the body `bytes` at a time, each piece that many
    // seconds on the installed clock after the one before: a slow host's trickle. A body cut short
    // closes its connection a step after the last piece it sends (so cutShort(0) sends the head, then
    // closes a step later).
    StandInReply trickledOnClock(double seconds, size_t bytes) const;
    // Sends the head and the first `bytesFirst` bytes of the body as it otherwise would, then holds
    // the rest for that many seconds on the installed clock (counted among the held answers
    // meanwhile), then goes on: a body that pauses mid-way. In a trickle the pause begins when the
    // piece that reaches bytesFirst is due, and the trickle's next piece comes a step after it.
    StandInReply pausedMidwayOnClock(size_t bytesFirst, double seconds) const;

    int statusCode() const { return status_; }
    const std::string& body() const { return body_; }
    const std::string& contentType() const { return contentType_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    double clockDelay() const { return clockDelay_; }
    double realTimeDelay() const { return realTimeDelay_; }
    double trickleSeconds() const { return trickleSeconds_; }
    size_t trickleBytes() const { return trickleBytes_; }
    std::optional<size_t> pauseAfter() const { return pauseAfter_; }   // none: no pause
    double pauseSeconds() const { return pauseSeconds_; }
    bool closesConnection() const { return closesConnection_; }
    bool isCutShort() const { return cutShort_; }
    size_t bytesSent() const;           // what goes on the wire of the body
    size_t declaredLength() const;      // the Content-Length it announces

private:
    int status_ = 200;
    std::string body_;
    std::string contentType_;
    std::vector<std::pair<std::string, std::string>> headers_;
    double clockDelay_ = 0;
    double realTimeDelay_ = 0;
    double trickleSeconds_ = 0;
    size_t trickleBytes_ = 0;
    std::optional<size_t> pauseAfter_;
    double pauseSeconds_ = 0;
    bool closesConnection_ = false;
    bool cutShort_ = false;
    std::optional<size_t> cutAt_;
};

using Reply = StandInReply;
