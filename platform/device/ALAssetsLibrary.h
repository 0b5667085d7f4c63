#pragma once

#include <atomic>

// Whether the app may read the photo library (the phone's values).
enum ALAuthorizationStatus : int {
    ALAuthorizationStatusNotDetermined = 0,
    ALAuthorizationStatusRestricted = 1,
    ALAuthorizationStatusDenied = 2,
    ALAuthorizationStatusAuthorized = 3,
};

// The photo library, as far as the app asks of it: whether it may be read. The user's choice
// stands in a setting of the phone; tests set it. Safe from any thread.
class ALAssetsLibrary {
public:
    static ALAuthorizationStatus authorizationStatus() { return status_; }
    static void setAuthorizationStatus(ALAuthorizationStatus status) { status_ = status; }

private:
    static inline std::atomic<ALAuthorizationStatus> status_ = ALAuthorizationStatusNotDetermined;
};
