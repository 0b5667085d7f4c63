#pragma once

#include <memory>

#include "platform/foundation/NSObject.h"
#include "service/Sqlite3Helper.h"

template <class Dao>
class BaseDaoOf;

// The base of the data-access classes: each object reaches the app's one database connection, the
// one the application delegate opened at launch and owns. Objects are short-lived (take one, run a
// method or two, let it go) and never own the connection: when the delegate lets it go, the object
// is left without one. Main thread only.
//
// A data-access class derives from BaseDaoOf<itself>, which gives it the class operation dao(); the
// base can be reached no other way, so no class can be left with a dao() that makes something else.
class BaseDao : public NSObject {
public:
    ~BaseDao() override = default;
    BaseDao(const BaseDao&) = delete;
    BaseDao& operator=(const BaseDao&) = delete;

    std::shared_ptr<Sqlite3Helper> sqlite3Helper() const { return sqlite3Helper_.lock(); }
    void setSqlite3Helper(const std::shared_ptr<Sqlite3Helper>& helper) { sqlite3Helper_ = helper; }

private:
    template <class Dao>
    friend class BaseDaoOf;

    // Takes the application delegate's connection (none without a delegate or a connection). A
    // subclass's own set-up runs after this, so it may already use the connection.
    BaseDao();

    std::weak_ptr<Sqlite3Helper> sqlite3Helper_;
};
