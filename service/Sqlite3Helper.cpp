/*
 * Wraps SQLite's C interface around two handles, a connection and the one statement current on it,
 * each null while absent. Work runs from opening through preparing, binding and stepping to
 * reading columns, and these later stages check their handle first, so a call out of turn answers
 * false or an empty value. Running a statement again takes a reset before new binds, because
 * SQLite refuses to bind on a statement that has been stepped and not reset.
 */
#include "service/Sqlite3Helper.h"

#include <sqlite3.h>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

Sqlite3Helper::Sqlite3Helper(const std::string& fileName)
    : fileName_(NSStringByAppendingPathComponent(NSDocumentDirectoryPath(), fileName)) {
    NSFileManager& files = NSFileManager::defaultManager();
    // A file already in place is kept, so data written on earlier runs is not replaced by the
    // resource.
    if (files.fileExistsAtPath(fileName_)) return;
    // Looked up by name so that a name reaching outside the resources finds nothing to copy.
    if (auto seed = NSBundle::mainBundle()->pathForResource(fileName, "")) files.copyItemAtPath(*seed, fileName_);
}

Sqlite3Helper::~Sqlite3Helper() {
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    // Both calls accept null.
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
}

bool Sqlite3Helper::exec(const char* sql) {
    if (!db_) return false;
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Sqlite3Helper::beginTransaction() { return exec("BEGIN"); }

bool Sqlite3Helper::commit() { return exec("COMMIT"); }

bool Sqlite3Helper::rollback() { return exec("ROLLBACK"); }

bool Sqlite3Helper::openDatabase() {
    if (db_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (sqlite3_open(fileName_.c_str(), &db_) == SQLITE_OK) return true;
    // A failed open may still hand back a handle, which holds memory until it is closed.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

bool Sqlite3Helper::prepare(std::string_view sql) {
    // An earlier statement nobody finalised would otherwise leak and keep the connection from closing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (!db_) return false;
    // The length is passed along because a string_view need not end in a NUL.
    return sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) == SQLITE_OK;
}

// SQLite's reset repeats the error of the last step, so false can follow a failed step although
// the statement is ready to run again.
bool Sqlite3Helper::reset() { return stmt_ && sqlite3_reset(stmt_) == SQLITE_OK; }

bool Sqlite3Helper::clearBinds() { return stmt_ && sqlite3_clear_bindings(stmt_) == SQLITE_OK; }

bool Sqlite3Helper::bindText(std::optional<std::string_view> text, int index) {
    if (!stmt_) return false;
    if (!text) return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
    return sqlite3_bind_text64(stmt_, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Sqlite3Helper::bindInt(int64_t value, int index) {
    return stmt_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool Sqlite3Helper::bindBlob(const NSData& data, int index) {
    if (!stmt_) return false;
    // Empty data still binds an empty blob, not NULL, whatever its buffer pointer is.
    if (data.empty()) return sqlite3_bind_zeroblob(stmt_, index, 0) == SQLITE_OK;
    return sqlite3_bind_blob64(stmt_, index, data.data(), data.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Sqlite3Helper::execute() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }

// False means either the end of the rows or an error; the result alone does not tell which.
bool Sqlite3Helper::fetch() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }

std::optional<std::string> Sqlite3Helper::resultText(int column) {
    if (!stmt_) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return std::nullopt;
    // The byte count is asked for after the text, since fetching the text may convert the column
    // to UTF-8 and change its size. Using the count also keeps NULs inside the text.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Sqlite3Helper::resultInt(int column) { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

NSData Sqlite3Helper::resultBolb(int column) {
    if (!stmt_) return {};
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    if (!bytes) return {};
    return NSData(bytes, bytes + sqlite3_column_bytes(stmt_, column));
}

int64_t Sqlite3Helper::lastInsertRowID() { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

bool Sqlite3Helper::finalizeStmt() {
    // Like a reset, this reports the error of the last step; the statement is gone whatever the
    // answer.
    int result = sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return result == SQLITE_OK;
}

bool Sqlite3Helper::closeDatabase() {
    if (sqlite3_close(db_) != SQLITE_OK) return false;
    db_ = nullptr;
    return true;
}
