/*
 * Routes each batch of touches first to gesture recognizers and then to views, and settles which
 * recognizers win. When a touch begins, attach collects the recognizers from its view upwards into
 * a record that lasts until the touch ends. sendTouches drives these recognizers phase by phase,
 * then gives the views the touches that no recognizer has withdrawn. Recognizers report back
 * through recognizerDidRecognize and recognizerDidFail, which fail rivals, cancel touches in views
 * and release or fail recognizers waiting on others. All of this shares one static environment.
 */
#include "platform/uikit/UIGestureEnvironment.h"

#include <algorithm>
#include <vector>

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"

namespace {

using State = UIGestureRecognizerState;
using RecognizerList = std::vector<std::shared_ptr<UIGestureRecognizer>>;

// What delivery knows of one finger between its first and its last phase.
struct TouchRecord {
    std::weak_ptr<UITouch> touch;
    // A cheap first test for recordFor, which also requires the weak pointer to be alive, since a
    // new touch may reuse a freed one's address.
    const UITouch* key = nullptr;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers;
    bool withdrawn = false;      // a recognizer took it: its view gets nothing more of it
    bool viewSawBegan = false;   // so that only a view that had it is told of the cancel
};

struct Environment {
    std::vector<TouchRecord> records;
    // Recognizers holding a waitingState_ until those in their waitingFor_ list have failed.
    std::vector<std::weak_ptr<UIGestureRecognizer>> waiting;
    UIEvent* currentEvent = nullptr;
};

Environment& environment() {
    static Environment env;
    return env;
}

// The pointer leads into the records vector, so it holds only until records are added or erased;
// callers look it up afresh.
TouchRecord* recordFor(const UITouch* touch) {
    auto& records = environment().records;
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const auto& r) { return r.key == touch && r.touch.lock().get() == touch; });
    return it == records.end() ? nullptr : &*it;
}

bool contains(const UITouchSet& set, const std::shared_ptr<UITouch>& touch) {
    return std::find(set.begin(), set.end(), touch) != set.end();
}

// Sends each view its touches of one phase in one call, in the order the views first appear.
void deliverToViews(const UITouchSet& touches, UITouchPhase phase, UIEvent* event) {
    // Grouped completely before the first call, with views held strongly, so a handler that
    // removes a view does not disturb the delivery.
    std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> byView;
    for (const auto& touch : touches) {
        const auto view = touch->view();
        if (!view) continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](const auto& entry) { return entry.first == view; });
        if (it == byView.end()) it = byView.insert(byView.end(), {view, {}});
        it->second.push_back(touch);
    }
    for (const auto& [view, set] : byView) {
        switch (phase) {
            case UITouchPhase::Began: view->touchesBegan(set, event); break;
            case UITouchPhase::Moved: view->touchesMoved(set, event); break;
            case UITouchPhase::Ended: view->touchesEnded(set, event); break;
            default: view->touchesCancelled(set, event); break;
        }
    }
}

// One delegate's consent is enough; with no delegate agreeing, the two exclude each other.
bool maySimultaneously(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) return true;
    if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(b, a)) return true;
    return false;
}

}  // namespace

void UIGestureEnvironment::resetForTesting() {
    auto& env = environment();
    env.records.clear();
    env.waiting.clear();
    env.currentEvent = nullptr;
}

void UIGestureEnvironment::sendTouches(const UITouchSet& touches, UIEvent& event) {
    auto& env = environment();
    // Saved and restored at the end, so a delivery started from inside a handler leaves the outer
    // one its own event.
    UIEvent* const outerEvent = env.currentEvent;
    env.currentEvent = &event;
    // Fingers dropped without lifting (a screen torn down mid-touch) are forgotten.
    std::erase_if(env.records, [](const TouchRecord& r) { return r.touch.expired(); });

    for (const auto& touch : touches) {
        // A touch that already has a record is not attached again, which would list it twice in
        // its recognizers.
        if (touch->phase() != UITouchPhase::Began || recordFor(touch.get())) continue;
        TouchRecord record;
        record.touch = touch;
        record.key = touch.get();
        record.recognizers = attach(touch);
        env.records.push_back(std::move(record));
    }

    // The recognizers of this event's touches, each once, deepest view first.
    RecognizerList involved;
    for (const auto& touch : touches) {
        const auto* record = recordFor(touch.get());
        if (!record) continue;
        for (const auto& entry : record->recognizers) {
            auto recognizer = entry.lock();
            if (recognizer && std::find(involved.begin(), involved.end(), recognizer) == involved.end()) {
                involved.push_back(std::move(recognizer));
            }
        }
    }

    // The order is fixed whatever the order in the set: if one finger lifts while another lands,
    // recognizers and views hear of the landing first.
    const UITouchPhase phases[] = {UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Ended, UITouchPhase::Cancelled};
    for (const auto phase : phases) {
        for (const auto& recognizer : involved) {
            // Checked again in every phase, as an earlier phase or another recognizer may have
            // finished this one or set it waiting.
            if (!recognizer->isEnabled() || recognizer->isFinished() || recognizer->waitingState_) continue;
            UITouchSet mine;
            for (const auto& touch : touches) {
                if (touch->phase() == phase && contains(recognizer->touches_, touch)) mine.push_back(touch);
            }
            if (mine.empty()) continue;
            // Noted before the handler runs, so it works with the current positions.
            noteLocations(*recognizer);
            switch (phase) {
                case UITouchPhase::Began: recognizer->touchesBegan(mine, &event); break;
                case UITouchPhase::Moved: recognizer->touchesMoved(mine, &event); break;
                case UITouchPhase::Ended: recognizer->touchesEnded(mine, &event); break;
                default: recognizer->touchesCancelled(mine, &event); break;
            }
        }
    }

    // Lifted fingers leave their recognizers, which settle once they hold none.
    for (const auto& recognizer : involved) {
        // Done only after all phases, because the loop above matches touches against this list and
        // would otherwise never deliver the ended ones.
        std::erase_if(recognizer->touches_, [](const auto& touch) {
            return touch->phase() == UITouchPhase::Ended || touch->phase() == UITouchPhase::Cancelled;
        });
        recognizer->settleIfDone();
    }

    for (const auto phase : phases) {
        UITouchSet forViews;
        for (const auto& touch : touches) {
            if (touch->phase() != phase) continue;
            auto* record = recordFor(touch.get());
            // Recognizers have already run, so a touch taken on its very first phase never reaches
            // its view, not even as began.
            if (record && record->withdrawn) continue;
            // Set before the delivery, so a recognition triggered from within the view's handler
            // still sends that view its cancel.
            if (record && phase == UITouchPhase::Began) record->viewSawBegan = true;
            forViews.push_back(touch);
        }
        deliverToViews(forViews, phase, &event);
    }

    // Records of finished touches go last, since the view delivery above still needs their
    // withdrawn flag.
    std::erase_if(env.records, [](const TouchRecord& r) {
        const auto touch = r.touch.lock();
        return !touch || touch->phase() == UITouchPhase::Ended || touch->phase() == UITouchPhase::Cancelled;
    });
    env.currentEvent = outerEvent;
}

// Walks from the touched view up through its superviews, which gives the deepest-first order that
// sendTouches relies on.
std::vector<std::weak_ptr<UIGestureRecognizer>> UIGestureEnvironment::attach(const std::shared_ptr<UITouch>& touch) {
    std::vector<std::weak_ptr<UIGestureRecognizer>> attached;
    for (auto view = touch->view(); view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            recognizer->view_ = view;
            // A recognizer already under way can take further fingers; one that has finished or is
            // waiting takes none.
            const bool open = recognizer->state() == State::Possible || recognizer->isRecognizing();
            if (!recognizer->isEnabled() || !open || recognizer->waitingState_) continue;
            // The delegate is asked last, only for recognizers that could take the touch, and
            // view_ is already set by then.
            if (auto d = recognizer->delegate(); d && !d->shouldReceiveTouch(*recognizer, *touch)) continue;
            recognizer->touches_.push_back(touch);
            recognizer->window_ = touch->window();
            attached.push_back(recognizer);
        }
    }
    return attached;
}

void UIGestureEnvironment::noteLocations(UIGestureRecognizer& recognizer) {
    // With no touches left the previous locations stay, so the last position remains readable
    // after the fingers lift.
    if (recognizer.touches_.empty()) return;
    recognizer.lastTouchLocations_.clear();
    for (const auto& touch : recognizer.touches_) recognizer.lastTouchLocations_.push_back(touch->locationInView(nullptr));
    recognizer.lastCentroid_ = recognizer.touchCentroidInWindow();
}

// Called once a recognizer has succeeded: rivals on the same touches fail, views lose the touches
// if it asks for that, and recognizers that needed it to fail now fail themselves.
void UIGestureEnvironment::recognizerDidRecognize(UIGestureRecognizer& recognizer) {
    auto& env = environment();
    // Both this list and the record's list below are copied, because failing a recognizer can lead
    // to removeTouches, which edits them.
    const auto touches = recognizer.touches_;
    for (const auto& touch : touches) {
        auto* record = recordFor(touch.get());
        if (!record) continue;
        const auto others = record->recognizers;
        for (const auto& entry : others) {
            const auto other = entry.lock();
            // Only undecided rivals are failed; one that is already recognizing carries on.
            if (!other || other.get() == &recognizer || other->state() != State::Possible) continue;
            if (!maySimultaneously(recognizer, *other)) other->setState(State::Failed);
        }
    }

    if (recognizer.cancelsTouchesInView()) {
        UITouchSet cancelled;
        for (const auto& touch : touches) {
            auto* record = recordFor(touch.get());
            // A touch withdrawn by an earlier recognizer is skipped, so its view is not cancelled
            // twice.
            if (!record || record->withdrawn) continue;
            record->withdrawn = true;
            if (record->viewSawBegan) cancelled.push_back(touch);
        }
        deliverToViews(cancelled, UITouchPhase::Cancelled, env.currentEvent);
    }

    const auto waiting = env.waiting;
    for (const auto& entry : waiting) {
        const auto waiter = entry.lock();
        if (!waiter || !waiter->waitingState_) continue;
        const bool dependsOnThis = std::any_of(waiter->waitingFor_.begin(), waiter->waitingFor_.end(),
                                               [&](const auto& w) { return w.lock().get() == &recognizer; });
        if (dependsOnThis) waiter->setState(State::Failed);
    }
}

// Strikes the failed recognizer from each waiter's list. A waiter that depends on two others stays
// put after the first failure and recognizes after the second.
void UIGestureEnvironment::recognizerDidFail(UIGestureRecognizer& recognizer) {
    auto& env = environment();
    const auto waiting = env.waiting;
    for (const auto& entry : waiting) {
        const auto waiter = entry.lock();
        if (!waiter || !waiter->waitingState_) continue;
        std::erase_if(waiter->waitingFor_, [&](const auto& w) {
            const auto other = w.lock();
            // A recognizer that no longer exists counts as failed, or its waiters would be held
            // for good.
            return !other || other.get() == &recognizer;
        });
        // The held state is now carried out, since nothing is left to wait for.
        if (waiter->waitingFor_.empty()) waiter->recognize(*waiter->waitingState_);
    }
    // Drops waiters that have been resolved or destroyed; the loop above works on a copy and
    // leaves the shared list as it is.
    std::erase_if(env.waiting, [](const auto& entry) {
        const auto waiter = entry.lock();
        return !waiter || !waiter->waitingState_;
    });
}

void UIGestureEnvironment::addWaiting(UIGestureRecognizer& recognizer) {
    auto& env = environment();
    std::erase_if(env.waiting, [](const auto& entry) { return entry.expired(); });
    // Held weakly, so waiting does not keep a recognizer alive.
    env.waiting.push_back(recognizer.weak_from_this());
}

// Detaches a recognizer from both sides: the records no longer list it and it holds no touches, so
// later phases of those touches pass it by. The touches themselves stay recorded for the other
// recognizers and the views.
void UIGestureEnvironment::removeTouches(UIGestureRecognizer& recognizer) {
    for (auto& record : environment().records) {
        std::erase_if(record.recognizers, [&](const auto& entry) {
            const auto other = entry.lock();
            return !other || other.get() == &recognizer;
        });
    }
    recognizer.touches_.clear();
}
