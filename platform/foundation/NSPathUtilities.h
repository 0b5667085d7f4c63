#pragma once

#include <string>
#include <string_view>
#include <vector>

// The app's home folder and the folders the app uses inside it, laid out as on the phone:
//   <home>/Documents        the local database
//   <home>/Library/Caches   file and image caches, the URL cache
//   <home>/Library/Preferences, <home>/Library/Keychains   user defaults, keychain items
//   <home>/tmp
// The home is $PLUMORA_HOME when set, else $XDG_DATA_HOME/plumora, else ~/.local/share/plumora.
// Tests give every test a home of its own with NSSetHomeDirectory (see tests/support/TestHome.h).
// The folders exist once the home has been asked for.
std::string NSHomeDirectory();
std::string NSTemporaryDirectory();
// Installs another home for the process; the empty path returns to the default one.
void NSSetHomeDirectory(const std::string& path);

enum NSSearchPathDirectory { NSLibraryDirectory, NSDocumentDirectory, NSCachesDirectory };
enum NSSearchPathDomainMask { NSUserDomainMask = 1 };

// One path for the user domain, as the phone answers; expandTilde is accepted for familiarity.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domains, bool expandTilde);
std::string NSDocumentDirectoryPath();
std::string NSCachesDirectoryPath();
std::string NSLibraryDirectoryPath();

// Joins with exactly one "/" between the two parts.
std::string NSStringByAppendingPathComponent(std::string_view path, std::string_view component);
