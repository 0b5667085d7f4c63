#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;

// The app's one connection to its local database, with one prepared statement at a time: prepare,
// bind, step, read, finalise, then the next. The file lives in the home's Documents folder and is
// copied there from the app's resources the first time. Every operation answers a plain success flag
// (true exactly when SQLite answers OK, unless told otherwise) and never throws; with no database
// open, or no statement current, it answers false or nothing. Main thread only.
//
// Integers travel as 64 bits both ways, so user ids and row ids above 32 bits keep their identity.
// Texts and blobs are bound as copies: the caller's buffer may go as soon as the bind returns.
class Sqlite3Helper {
public:
    // initWithFileName: the path of fileName in Documents; when no file is there yet, the resource
    // of the same name is copied in first (a missing resource or a failed copy leaves no file, and
    // opening then makes an empty database). Does not open the database.
    explicit Sqlite3Helper(const std::string& fileName);
    // Finalises a statement left current and closes a connection left open.
    ~Sqlite3Helper();
    Sqlite3Helper(const Sqlite3Helper&) = delete;
    Sqlite3Helper& operator=(const Sqlite3Helper&) = delete;

    bool beginTransaction();
    bool commit();
    bool rollback();

    // Opens fileName, making an empty database when there is no file. A connection that is already
    // open is closed first, so opening twice never leaves one behind.
    bool openDatabase();
    // Compiles the whole text into the current statement. A statement still current is finalised
    // first; after a failure no statement is current.
    bool prepare(std::string_view sql);
    bool reset();
    bool clearBinds();

    // Indexes are 1-based. A missing text binds NULL.
    bool bindText(std::optional<std::string_view> text, int index);
    bool bindInt(int64_t value, int index);
    bool bindBlob(const NSData& data, int index);

    // One step: true when the statement ran to completion (an INSERT, UPDATE, DELETE or CREATE).
    bool execute();
    // One step: true when a result row is ready to read.
    bool fetch();

    // Columns are 0-based. A NULL column gives nothing as text, 0 as integer, empty data as blob.
    std::optional<std::string> resultText(int column);
    int64_t resultInt(int column);
    NSData resultBolb(int column);

    // The row id of the connection's last successful INSERT (0 when there is none).
    int64_t lastInsertRowID();
    // Afterwards no statement is current. With none current, answers true (SQLite has nothing to do).
    bool finalizeStmt();
    // Fails, leaving the connection open, while a statement is still current. With no connection
    // open, answers true.
    bool closeDatabase();

    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }

private:
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string fileName_;
};
