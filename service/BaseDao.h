#pragma once

#include <concepts>
#include <memory>

#include "service/Sqlite3Helper.h"

// The base of the data-access classes: each object reaches the app's one database connection, the
// one the application delegate opened at launch and owns. Objects are short-lived (take one, run a
// method or two, let it go) and never own the connection: when the delegate lets it go, the object
// is left without one. Main thread only.
class BaseDao {
public:
    // A new object of the given data-access class, on the delegate's connection; the caller keeps it
    // only as long as it holds the pointer. A subclass offers its own dao() of its type:
    //     static std::shared_ptr<SearchHistoryDao> dao() { return BaseDao::dao<SearchHistoryDao>(); }
    template <class Dao = BaseDao>
        requires std::derived_from<Dao, BaseDao>
    static std::shared_ptr<Dao> dao() {
        return std::make_shared<Dao>();
    }

    // Takes the application delegate's connection (none without a delegate or a connection). A
    // subclass's own set-up runs after this, so it may already use the connection.
    BaseDao();
    virtual ~BaseDao() = default;
    BaseDao(const BaseDao&) = delete;
    BaseDao& operator=(const BaseDao&) = delete;

    std::shared_ptr<Sqlite3Helper> sqlite3Helper() const { return sqlite3Helper_.lock(); }
    void setSqlite3Helper(const std::shared_ptr<Sqlite3Helper>& helper) { sqlite3Helper_ = helper; }

private:
    std::weak_ptr<Sqlite3Helper> sqlite3Helper_;
};
