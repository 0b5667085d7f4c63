/*
 * Tests how views wait for reuse, first in a bare ReusableViewQueue and then through
 * UICollectionView. Views enter the queue by enqueue(), which also takes them off their superview,
 * and come back by dequeue(), which turns to a registered factory when none is waiting. The
 * fixture's made counter and the prepared counter in Piece tell a new view from a reused one.
 */
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/uikit/ReusableViewQueue.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"

namespace {

// The least a view needs to wait in a queue, counting how often it was made ready again.
class Piece : public UIView {
public:
    void initWithIdentifier(std::string identifier) {
        UIView::init();
        identifier_ = std::move(identifier);
    }
    const std::string& reuseIdentifier() const { return identifier_; }
    void prepareForReuse() { ++prepared; }
    int prepared = 0;

private:
    std::string identifier_;
};

class ReusableViewQueueTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        queue.registerFactory("piece", [this] {
            // Counts factory calls alone; shown() builds its pieces directly, so they leave this
            // at 0.
            ++made;
            return make<Piece>(&Piece::initWithIdentifier, "piece");
        });
    }

    // Gives the piece a superview, so that a test can see enqueue() take it away.
    std::shared_ptr<Piece> shown(const std::string& identifier) {
        auto piece = make<Piece>(&Piece::initWithIdentifier, identifier);
        list->addSubview(piece);
        return piece;
    }

    ReusableViewQueue<Piece> queue;
    std::shared_ptr<UIView> list = make<UIView>();
    int made = 0;
};

TEST_F(ReusableViewQueueTest, HandsBackTheLastViewPutBackReadiedThenMakesNewOnes) {
    const auto first = shown("piece");
    const auto second = shown("piece");
    queue.enqueue(first);
    queue.enqueue(second);
    EXPECT_TRUE(list->subviews().empty());

    // Last in, first out: second was put back last and so comes out first.
    EXPECT_EQ(queue.dequeue("piece"), second);
    EXPECT_EQ(queue.dequeue("piece"), first);
    EXPECT_EQ(first->prepared, 1);
    EXPECT_EQ(second->prepared, 1);
    EXPECT_EQ(made, 0);

    const auto fresh = queue.dequeue("piece");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fresh->prepared, 0) << "a new view is not readied for reuse";
    EXPECT_EQ(queue.dequeue("other"), nullptr) << "nothing waits and nothing is registered";
}

TEST_F(ReusableViewQueueTest, AViewWithoutAnIdentifierOnlyLeavesTheScreen) {
    const auto nameless = shown("");
    queue.enqueue(nameless);
    // The view leaves its superview even though the queue does not keep it for later.
    EXPECT_EQ(nameless->superview(), nullptr);
    EXPECT_EQ(queue.dequeue(""), nullptr);
}

TEST_F(ReusableViewQueueTest, AViewShownAgainWithoutBeingAskedForNeverGoesOutTwice) {
    const auto kept = shown("piece");
    queue.enqueue(kept);
    queue.remove(kept);   // a data source handed it back itself
    const auto next = queue.dequeue("piece");
    EXPECT_NE(next, kept);
    EXPECT_EQ(made, 1);
    // Still 0 after enqueue(), so the readying belongs to dequeue() and not to putting a view
    // back.
    EXPECT_EQ(kept->prepared, 0);
}

// Adds nothing to its base: the type alone tells the casts below which registration made the view.
class FooterTitle : public UICollectionReusableView {
public:
};

class HeaderTitle : public UICollectionReusableView {
public:
};

using CollectionViewReuseTest = UIKitTest;

// Supplementary views wait by kind as well as identifier: one identifier may name a header class and
// a footer class.
TEST_F(CollectionViewReuseTest, KeepsSupplementaryViewsOfEachKindApart) {
    auto view = make<UICollectionView>(&UICollectionView::initWithFrameCollectionViewLayout, CGRectMake(0, 0, 320, 568),
                                       std::make_shared<UICollectionViewFlowLayout>());
    view->registerClass<HeaderTitle>(UICollectionElementKindSectionHeader, "title");
    view->registerClass<FooterTitle>(UICollectionElementKindSectionFooter, "title");

    const auto header = view->dequeueReusableSupplementaryViewOfKind(UICollectionElementKindSectionHeader, "title", {0, 0});
    const auto footer = view->dequeueReusableSupplementaryViewOfKind(UICollectionElementKindSectionFooter, "title", {0, 0});
    // Were classes filed under the identifier alone, the two registrations of "title" would
    // collide and one of these casts would give null.
    ASSERT_NE(std::dynamic_pointer_cast<HeaderTitle>(header), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<FooterTitle>(footer), nullptr);
    EXPECT_EQ(header->reuseIdentifier(), "title");
    EXPECT_EQ(footer->reuseIdentifier(), "title");
    EXPECT_EQ(view->dequeueReusableSupplementaryViewOfKind("Badge", "title", {0, 0}), nullptr);
}

}  // namespace
