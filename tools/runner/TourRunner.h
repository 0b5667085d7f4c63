#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/runner/Tour.h"

class ManualClock;
class NSURL;
class UIApplication;

// Runs a tour against the application on a manual clock, as a person would use the phone, writing a
// PNG for each shot. Time moves only by the tour's waits and gestures, a frame at a time; after every
// step the network and the work off the main thread are let finish in real time, so that a reply
// arrives at the same point of the tour whatever the machine's speed.
class TourRunner {
public:
    // Shots go into the folder (made when missing).
    explicit TourRunner(std::string shotsDirectory);

    // The answers of the outside clients (WeChat, QQ, Weibo, the payment clients) come back to the app
    // as URLs that open it: handed to the running application as the phone hands them.
    static void openURLOnThePhone(const NSURL& url, const std::string& sourceApplication);

    // Installs a manual clock set to the real time and the way back of the outside clients' answers,
    // launches the application and lets it settle, then
    // runs the commands in order. False at the first command that cannot be done, with error naming
    // its line and why; a picture of the screen at that moment is written as "failed.png" then.
    bool run(UIApplication& application, const Tour& tour, std::string& error);

    // One command on the running application. False with why when it cannot be done.
    bool perform(const TourCommand& command, std::string& why);
    // Lets the main queue, the network and the work off the main thread finish, without moving the
    // clock; false when they are still busy after a long real-time wait (then why says with what).
    bool settle(std::string& why);
    // Moves the clock on by the seconds, a frame at a time, settling after each frame.
    bool wait(double seconds, std::string& why);

    const std::string& shotsDirectory() const { return shotsDirectory_; }
    const std::vector<std::string>& shotsWritten() const { return shotsWritten_; }

private:
    bool tapText(const std::string& text, std::string& why);
    bool tapAt(CGPoint point, std::string& why);
    bool type(const std::string& text, std::string& why);
    bool pressReturn(std::string& why);
    bool drag(CGPoint from, CGPoint to, std::string& why);
    bool shot(const std::string& name, std::string& why);
    bool open(const std::string& address, std::string& why);
    bool push(const std::string& payload, bool tapped, std::string& why);

    std::string shotsDirectory_;
    std::shared_ptr<ManualClock> clock_;
    std::vector<std::string> shotsWritten_;
};
