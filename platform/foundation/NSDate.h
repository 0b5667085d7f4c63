#pragma once

// A point in time, in seconds since 1970-01-01 00:00:00 UTC. "Now" is read from the main run
// loop's clock, so tests that install a manual clock control every date the app makes.
struct NSDate {
    double timeIntervalSince1970 = 0;

    static NSDate date();                                   // now, from the installed clock
    static NSDate dateWithTimeIntervalSince1970(double s) { return NSDate{s}; }
    static NSDate dateWithTimeIntervalSinceNow(double s) { return NSDate{date().timeIntervalSince1970 + s}; }
    static NSDate distantFuture() { return NSDate{64092211200.0}; }   // 4001-01-01
    static NSDate distantPast() { return NSDate{-62135769600.0}; }    // 0001-01-01

    double timeIntervalSinceNow() const { return timeIntervalSince1970 - date().timeIntervalSince1970; }
    double timeIntervalSinceDate(NSDate other) const { return timeIntervalSince1970 - other.timeIntervalSince1970; }
    NSDate dateByAddingTimeInterval(double s) const { return NSDate{timeIntervalSince1970 + s}; }

    friend bool operator==(NSDate a, NSDate b) { return a.timeIntervalSince1970 == b.timeIntervalSince1970; }
    friend auto operator<=>(NSDate a, NSDate b) { return a.timeIntervalSince1970 <=> b.timeIntervalSince1970; }
};
