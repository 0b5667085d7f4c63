/*
 * Switches the app's home to a new temporary folder and back, reopening defaults and keychain
 * after each switch.
 */
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

void reopenStores() {
    NSUserDefaults::resetStandardUserDefaults();
    KeychainItemStore::resetShared();
}

}  // namespace

TestHome::TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plumora-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary app home");
    // mkdtemp has filled in the X's in place, so this is the real path.
    path_ = pattern;
    NSSetHomeDirectory(path_);
    reopenStores();
}

TestHome::~TestHome() {
    NSSetHomeDirectory(previous_);
    reopenStores();
    // With an error_code a failed removal doesn't throw, which would terminate from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
