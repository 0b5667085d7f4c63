#pragma once

#include <cstdint>

// A screen's own load, one at a time, and what befell it while it ran. A screen skips a reload while
// its load runs; when a sign-in, a sign-out or a change of what the screen shows asked for that reload,
// it is owed once the load ends. And what a load brings is for the member signed in when it began:
// once another (or nobody) is signed in, it is shown to nobody and the screen asks again. The member
// is the one the request's "x-http-member" names: the user id while the application says somebody is
// signed in, 0 while nobody is. Owned by its screen; main thread only.
class MemberLoad {
public:
    bool isRunning() const { return running_; }
    // Starts a load for whoever is signed in now; false, changing nothing, while one runs.
    bool begin();
    // A change asks for a reload: while a load runs, the reload is owed when it ends.
    void changed() {
        if (running_) owed_ = true;
    }
    // Whether the running load was begun for whoever is signed in now.
    bool isForSignedInMember() const;
    // The load ends. True when the screen is to load again: a change asked for it meanwhile, or the
    // member the load was made for is no longer the one signed in.
    bool end();

    // What the screen shows of a member's own: the running load's answer is shown (from now on the
    // screen shows its member's), or the screen was emptied (it shows nobody's).
    void shown() {
        shows_ = true;
        shownMember_ = member_;
    }
    void emptied() { shows_ = false; }
    // Whether the screen shows what was asked for somebody other than whoever is signed in now (a
    // member who signed out, or nobody's before a sign-in): such a screen is emptied before it asks
    // again, so that a load that fails meanwhile leaves nothing of his for the next person.
    bool showsAnotherMember() const;

private:
    bool running_ = false;
    bool owed_ = false;
    int64_t member_ = 0;
    bool shows_ = false;
    int64_t shownMember_ = 0;
};
