#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIApplication.h"
#include "service/Sqlite3Helper.h"
#include "tests/support/TestHome.h"

// The app's database as a launch leaves it: the shipped seed copied into a fresh home's Documents and
// opened by the application delegate, whose connection every data-access object takes.
class HistoryDatabaseFixture : public ::testing::Test {
protected:
    using Row = std::vector<std::optional<std::string>>;

    HistoryDatabaseFixture() {
        UIApplication::sharedApplication()->setDelegate(delegate);
        relaunch();
    }

    // Closes the connection and opens the same file again, as the next run of the app would.
    void relaunch() {
        if (helper) {
            EXPECT_TRUE(helper->closeDatabase());
        }
        helper = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        EXPECT_TRUE(helper->openDatabase());
        delegate->setSqlite3Helper(helper);
    }

    // Every row of a statement read straight from the file, the first `columns` columns as texts.
    std::vector<Row> query(const std::string& sql, int columns) {
        std::vector<Row> rows;
        EXPECT_TRUE(helper->prepare(sql)) << sql;
        while (helper->fetch()) {
            Row row;
            for (int column = 0; column < columns; ++column) row.push_back(helper->resultText(column));
            rows.push_back(row);
        }
        helper->finalizeStmt();
        return rows;
    }

    bool run(const std::string& sql) {
        const bool ok = helper->prepare(sql) && helper->execute();
        helper->finalizeStmt();
        return ok;
    }

    TestHome home;
    std::shared_ptr<AppDelegate> delegate = make<AppDelegate>();
    std::shared_ptr<Sqlite3Helper> helper;
};
