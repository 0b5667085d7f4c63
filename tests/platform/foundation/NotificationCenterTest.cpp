/*
 * Exercises NSNotificationCenter: who hears a post, in which order, on which thread, and when an
 * observation ends. Tests register blocks that append to a shared list, post, and compare the list
 * with the expected order, clearing it between steps. Posts deliver before they return, so the
 * list can be read straight after a post without waiting. The later tests change the centre, or
 * drop an owner, from inside a block that is being called.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"

namespace {

// A private centre per test: observers of one test never hear another's posts.
class NotificationCenterTest : public ::testing::Test {
protected:
    // The block writes to the fixture through this and logs tag and name: tag "a-any" on a post of
    // "A" gives "a-any:A".
    NSNotificationCenter::Block record(std::string tag) {
        return [this, tag](const NSNotification& n) { heard.push_back(tag + ":" + n.name); };
    }

    NSNotificationCenter center;
    std::vector<std::string> heard;
    // Only the addresses count, as two distinct senders; the values are never read.
    int sender1 = 0, sender2 = 0;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInTheOrderObserversWereAdded) {
    auto owner = std::make_shared<int>(0);
    center.addObserver(owner, "A", nullptr, record("a-any"));
    center.addObserver(owner, "A", &sender1, record("a-from-1"));
    // An empty name matches any name, so this block is limited by its sender alone: it hears "A"
    // from sender2 but not "C" from sender1.
    center.addObserver(owner, "", &sender2, record("any-from-2"));
    center.addObserverForName("B", nullptr, record("b-any"));

    center.postNotificationName("A", &sender1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a-any:A", "a-from-1:A"}));
    heard.clear();
    center.postNotificationName("A", &sender2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a-any:A", "any-from-2:A"}));
    heard.clear();
    // Posted without a sender, which reaches "b-any" but not the observer that asks for sender2.
    center.postNotificationName("B");
    EXPECT_EQ(heard, (std::vector<std::string>{"b-any:B"}));
    heard.clear();
    center.postNotificationName("C", &sender1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(NotificationCenterTest, PassesSenderAndDeliversOnThePostingThread) {
    const void* object = nullptr;
    std::thread::id thread;
    center.addObserverForName("A", nullptr, [&](const NSNotification& n) {
        object = n.object;
        thread = std::this_thread::get_id();
    });
    std::thread poster([&] { center.postNotification(NSNotification{"A", &sender1, {}}); });
    // Has to be read before join(), since a joined thread reports the id of no thread.
    std::thread::id posterId = poster.get_id();
    // After the join, what the block wrote on the other thread can be read here without a lock.
    poster.join();
    EXPECT_EQ(object, &sender1);
    EXPECT_EQ(thread, posterId);
}

TEST_F(NotificationCenterTest, ObservationsOfAFreedOwnerAreDropped) {
    auto owner = std::make_shared<int>(0);
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    center.addObserver(owner, "A", nullptr, [this, captured](const NSNotification&) { heard.push_back("owner"); });
    // From here the block holds the only strong reference, so the weak pointer expires exactly
    // when the centre destroys the block.
    captured.reset();
    center.postNotificationName("A");
    EXPECT_EQ(heard.size(), 1u);

    owner.reset();
    center.postNotificationName("A");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(watch.expired());   // the dropped observation let go of its block
}

TEST_F(NotificationCenterTest, RemovesByOwnerNameAndSenderOrToken) {
    auto owner = std::make_shared<int>(0);
    auto other = std::make_shared<int>(0);
    center.addObserver(owner, "A", nullptr, record("owner-a"));
    center.addObserver(owner, "A", &sender1, record("owner-a-1"));
    center.addObserver(owner, "B", nullptr, record("owner-b"));
    center.addObserver(other, "A", nullptr, record("other-a"));
    uint64_t token = center.addObserverForName("A", nullptr, record("token-a"));

    // Name and sender together remove just the observation registered with that pair; "owner-a",
    // registered for any sender, still hears the next post from sender1.
    center.removeObserver(owner.get(), "A", &sender1);
    center.postNotificationName("A", &sender1);
    EXPECT_EQ(heard, (std::vector<std::string>{"owner-a:A", "other-a:A", "token-a:A"}));

    heard.clear();
    // With no sender given, the owner's remaining "A" observation goes, while "owner-b" and the
    // other owner's "A" stay.
    center.removeObserver(owner.get(), "A");
    center.removeObserverToken(token);
    center.postNotificationName("A");
    center.postNotificationName("B");
    EXPECT_EQ(heard, (std::vector<std::string>{"other-a:A", "owner-b:B"}));

    heard.clear();
    // With neither name nor sender, the last observation of this owner, "owner-b", goes as well.
    center.removeObserver(owner.get());
    center.postNotificationName("B");
    EXPECT_TRUE(heard.empty());
}

TEST_F(NotificationCenterTest, ObserversMayChangeTheCentreAndPostWhileCalled) {
    auto owner = std::make_shared<int>(0);
    auto victim = std::make_shared<int>(0);
    center.addObserver(owner, "A", nullptr, [&](const NSNotification&) {
        heard.push_back("first");
        center.removeObserver(victim.get());                      // later in this same post
        center.addObserver(owner, "A", nullptr, record("added"));  // from the next post on
        // A nested post is delivered in full before this call returns, which is why
        // "nested:Nested" is logged ahead of "self".
        center.postNotificationName("Nested");
    });
    center.addObserver(victim, "A", nullptr, record("victim"));
    center.addObserver(owner, "Nested", nullptr, record("nested"));
    // Declared ahead of the registration and captured by reference, because the token is known
    // only once the call has returned.
    uint64_t self = 0;
    self = center.addObserverForName("A", nullptr, [&](const NSNotification&) {
        heard.push_back("self");
        center.removeObserverToken(self);   // removing itself while it runs
    });

    center.postNotificationName("A");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "nested:Nested", "self"}));

    heard.clear();
    // Keeps the nested post silent in the second round, so that the list shows the "A" observers
    // alone.
    center.removeObserver(owner.get(), "Nested");
    center.postNotificationName("A");
    // The first observer adds another copy of "added" each time; only the earlier copy is heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "added:A"}));
}

TEST_F(NotificationCenterTest, OwnerStaysAliveThroughItsOwnBlock) {
    struct Screen {
        std::vector<std::string>* heard;
        std::string title = "screen";
    };
    auto screen = std::make_shared<Screen>(Screen{&heard});
    std::weak_ptr<Screen> watch = screen;
    // The block uses a raw pointer because a strong reference inside it would itself keep the
    // owner alive and hide what is tested. Reading title after the reset is valid only because the
    // centre holds the owner during the call.
    Screen* raw = screen.get();
    center.addObserver(screen, "A", nullptr, [&, raw](const NSNotification&) {
        screen.reset();   // the last outside reference goes away mid-delivery
        raw->heard->push_back(raw->title);
    });
    center.postNotificationName("A");
    EXPECT_EQ(heard, (std::vector<std::string>{"screen"}));
    // The centre's hold lasts only for the delivery; once the post is over, the owner is gone.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
