/*
 * Checks how a data-access object comes by its database connection. The fixture opens a
 * Sqlite3Helper, gives it to an AppDelegate and installs that delegate on the shared UIApplication
 * before a test body runs. dao() then makes a new object, which takes the connection from the
 * installed delegate or has none when there is nothing to take. The tests compare that connection
 * with the fixture's helper, swap or empty the delegate, and count owners to show that a dao does
 * not keep the connection alive.
 */
#include "service/BaseDaoOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "app/AppDelegate.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "service/Sqlite3Helper.h"
#include "tests/support/TestHome.h"

namespace {

// A data-access class the way the history classes are built: its own set-up runs after the base's
// and already uses the connection, making its table when the database lacks it.
class ProbeDao final : public BaseDaoOf<ProbeDao> {
public:
    // Without a connection the body returns early and createdTable stays false, which the tests
    // without a delegate connection rely on.
    ProbeDao() {
        auto db = sqlite3Helper();
        if (!db) return;
        // The count comes as one row, so fetch() must step to it before resultInt(0) is read. A
        // failed prepare or fetch counts as an absent table.
        bool present = db->prepare("SELECT COUNT(1) FROM `sqlite_master` WHERE `type`='table' and `name`='t_probe';") &&
                       db->fetch() && db->resultInt(0) > 0;
        // The query is closed before the same helper prepares the create statement.
        db->finalizeStmt();
        if (!present) {
            db->prepare("CREATE TABLE `t_probe` (`id` INTEGER PRIMARY KEY);");
            createdTable = db->execute();
            db->finalizeStmt();
        }
    }

    // True only for the object whose own create statement succeeded; a later ProbeDao on the same
    // database finds the table and leaves it false.
    bool createdTable = false;
};

// One that declares nothing of its own.
class PlainDao final : public BaseDaoOf<PlainDao> {};

// dao() sent to each class makes that class, though neither declares it.
static_assert(std::is_same_v<decltype(ProbeDao::dao()), std::shared_ptr<ProbeDao>>);
static_assert(std::is_same_v<decltype(PlainDao::dao()), std::shared_ptr<PlainDao>>);
// A class cannot reach the base but by naming itself.
struct DirectDao : BaseDao {};
struct MisnamedDao : BaseDaoOf<PlainDao> {};
static_assert(!std::is_default_constructible_v<DirectDao>);
static_assert(!std::is_default_constructible_v<MisnamedDao>);

class OtherApplicationDelegate : public UIApplicationDelegate {};

class BaseDaoTest : public ::testing::Test {
protected:
    BaseDaoTest() {
        EXPECT_TRUE(helper->openDatabase());
        delegate->setSqlite3Helper(helper);
        app.setDelegate(delegate);
    }

    // Declared first, so it is constructed before the helper and the delegate and destroyed after
    // them.
    TestHome home;
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<Sqlite3Helper> helper = std::make_shared<Sqlite3Helper>("plumora.sqlite");
    std::shared_ptr<AppDelegate> delegate = make<AppDelegate>();
};

TEST_F(BaseDaoTest, EachDaoIsANewObjectOfItsClassOnTheDelegatesConnectionWithoutOwningIt) {
    const long owners = helper.use_count();
    auto first = PlainDao::dao();
    auto second = PlainDao::dao();
    std::shared_ptr<BaseDao> probe = ProbeDao::dao();

    EXPECT_NE(first, second);
    EXPECT_EQ(typeid(*first), typeid(PlainDao));
    EXPECT_EQ(typeid(*probe), typeid(ProbeDao));
    for (const auto& dao : {std::shared_ptr<BaseDao>(first), std::shared_ptr<BaseDao>(second), probe})
        EXPECT_EQ(dao->sqlite3Helper(), helper);
    EXPECT_EQ(helper.use_count(), owners);

    // Once the delegate lets the connection go, a dao still around has none, rather than a dangling one.
    std::weak_ptr<Sqlite3Helper> watched = helper;
    // The delegate and the fixture each hold a reference, so both must let go before the weak
    // pointer can expire.
    delegate->setSqlite3Helper(nullptr);
    helper.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(first->sqlite3Helper(), nullptr);
    EXPECT_EQ(probe->sqlite3Helper(), nullptr);
}

TEST_F(BaseDaoTest, ASubclassSetsItselfUpOnTheConnectionAlreadyTaken) {
    auto probe = ProbeDao::dao();
    EXPECT_EQ(probe->sqlite3Helper(), helper);
    EXPECT_TRUE(probe->createdTable);
    EXPECT_FALSE(ProbeDao::dao()->createdTable) << "the table is there now";

    // 4294967297 is 2^32 + 1, an id too large for 32 bits. The insert also shows that the table
    // exists on the fixture's connection.
    ASSERT_TRUE(helper->prepare("INSERT INTO `t_probe` VALUES (4294967297);"));
    EXPECT_TRUE(helper->execute());
    EXPECT_TRUE(helper->finalizeStmt());
}

TEST_F(BaseDaoTest, WithoutADelegateConnectionTheDaoHasNone) {
    struct Case {
        const char* name;
        std::shared_ptr<UIApplicationDelegate> installed;
    };
    auto withoutConnection = make<AppDelegate>();
    const Case cases[] = {
        {"no delegate", nullptr},
        {"a delegate of another kind", std::make_shared<OtherApplicationDelegate>()},
        {"a delegate that opened no database", withoutConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.setDelegate(c.installed);
        EXPECT_EQ(PlainDao::dao()->sqlite3Helper(), nullptr);
        auto probe = ProbeDao::dao();
        EXPECT_EQ(probe->sqlite3Helper(), nullptr);
        EXPECT_FALSE(probe->createdTable);
    }
}

TEST_F(BaseDaoTest, TheConnectionCanBeSetOnTheObject) {
    // Never opened, since only the identity of the helper matters here.
    auto other = std::make_shared<Sqlite3Helper>("other.sqlite");
    auto dao = PlainDao::dao();
    dao->setSqlite3Helper(other);
    EXPECT_EQ(dao->sqlite3Helper(), other);
    EXPECT_EQ(delegate->sqlite3Helper(), helper) << "the delegate keeps its own";
}

}  // namespace
