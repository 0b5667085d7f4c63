#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Posted by the defaults after every write: a key set or removed, a persistent domain set or
// removed, defaults registered. The object is the NSUserDefaults instance; delivery is on the
// writing thread, after the change is in place.
extern const std::string NSUserDefaultsDidChangeNotification;   // "NSUserDefaultsDidChangeNotification"

// The user-defaults store. Values of every Value kind are kept as immutable deep copies, so a
// container changed by its owner after storing does not change what is stored.
//
// Domains: the app's own domain (named after the bundle identifier; the keyed accessors read and
// write it), any number of other persistent domains (whole dictionaries set and read by name), and
// the registration domain, which is never saved. A keyed read looks in the app's domain, then in the
// registration domain.
//
// Changes live in memory and are saved together, as on the phone: the first change after a save
// starts a short timer on the main run loop's clock, which hands the save to a serial queue of the
// store's own, so no caller waits for the disk. synchronize() puts the values into the side file
// (see AtomicFile.h) before it returns (a process killed right after loses nothing) and leaves the
// disk flush, and the side file's move into place, to that queue. flushToDisk() saves and flushes at
// once; the application calls it when it goes to the background or terminates, and the standard
// store is flushed when the process ends through exit() and when it is reset or replaced. The file
// in place only ever holds a flushed save, so neither a crash nor a power loss leaves a mix of two
// saves or an empty file; a launch reads the side file while it is complete, and has it flushed and
// moved into place on the save queue. A save that fails, in its write or its flush, is made again on
// the next round of the timer, and logged when it starts failing. The file is
// <home>/Library/Preferences/defaults.json in the typed encoding of PropertyListJSON.h, its root a
// dictionary of domain name to dictionary, readable by the user alone (mode 0600: the session domain
// holds an access token).
// A file that cannot be read as such (truncated, corrupt) gives empty defaults and is replaced at
// the next write. Safe to use from any thread.
class NSUserDefaults : public std::enable_shared_from_this<NSUserDefaults> {
public:
    // The store of the current app home; a new one is opened when the home changes.
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Forgets the open store, so the next standardUserDefaults() reads the file again.
    static void resetStandardUserDefaults();

    NSUserDefaults(std::string filePath, std::string applicationDomainName);
    ~NSUserDefaults();   // saves what is not saved yet
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    // How long after a change the pending changes are saved, on the main run loop's clock.
    static constexpr double saveDelay = 1.0;

    Value objectForKey(std::string_view key) const;                  // nil when missing
    std::optional<std::string> stringForKey(std::string_view key) const;   // texts, and numbers as text
    NSInteger integerForKey(std::string_view key) const;             // 0 when missing
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    Value dictionaryForKey(std::string_view key) const;              // nil unless a dictionary
    Value arrayForKey(std::string_view key) const;                   // nil unless an array
    std::optional<NSData> dataForKey(std::string_view key) const;

    void setObject(const Value& value, const std::string& key);      // nil removes the key
    void setInteger(NSInteger value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    void registerDefaults(const Value& dictionary);

    // A non-dictionary value is ignored. Reads give nil for a domain that is not there.
    void setPersistentDomain(const Value& dictionary, const std::string& domainName);
    Value persistentDomainForName(const std::string& domainName) const;
    void removePersistentDomainForName(const std::string& domainName);

    // Writes unsaved changes (those of a failed save too) into the side file now, on the calling
    // thread, without waiting for the disk flush, which follows on the save queue; false when the
    // write failed.
    bool synchronize();
    // Saves unsaved changes now and flushes the file to disk, on the calling thread; true when
    // everything is written and flushed.
    bool flushToDisk();
    // Flushes the standard store when one is open (the application going to the background or
    // terminating, the process exiting).
    static void flushStandardUserDefaults();

    const std::string& filePath() const { return filePath_; }
    const std::string& applicationDomainName() const { return applicationDomainName_; }

private:
    void load();
    bool writeChanges();   // the unsaved changes into the side file, not yet flushed; true when all are in
    bool flushWritten();   // the side file to disk and into place, when there is one; false when that failed
    void changed();   // with mutex_ held: the change is unsaved
    void scheduleSave();   // with mutex_ held
    void notifyChange();
    Value applicationDomain() const;   // with mutex_ held

    const std::string filePath_;
    const std::string applicationDomainName_;
    mutable std::mutex mutex_;
    std::map<std::string, Value> domains_;   // immutable dictionaries
    Value registration_ = Value::dictionary();
    uint64_t changes_ = 0;         // every change counts up
    uint64_t savedChanges_ = 0;    // the count the file holds
    bool saveScheduled_ = false;
    bool lastSaveFailed_ = false;  // in its write or its flush: the next save writes again
    bool unflushed_ = false;       // the side file holds a write not yet flushed and moved into place
    std::mutex writeMutex_;        // one file write at a time, the later snapshot last
    std::mutex flushMutex_;        // one disk flush at a time
};
