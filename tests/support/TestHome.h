#pragma once

#include <string>

// A fresh, empty app home for one test: made under the temporary folder, installed as the app's
// home (with its Documents and Library folders), and removed with everything in it when the object
// goes, which also returns the app to its default home. The standard user defaults and the shared
// keychain are reopened on both occasions, so nothing of one test reaches the next.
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
};
