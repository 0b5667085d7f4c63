#pragma once

#include <string>

#include "platform/foundation/NSPathUtilities.h"

// A fresh, empty app home whose path a test wants to know: made under the temporary folder, installed
// as the app's home (with its Documents and Library folders), and removed with everything in it when
// the object goes, which returns the app to the home it had before (every test has one of its own,
// from TestEnvironment). The standard user defaults and the shared keychain are reopened on both
// occasions.
//
//     class MyTest : public ::testing::Test { protected: TestHome home; };
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_ = NSHomeDirectory();
};
