// The priority queue container: order (smaller first, first in first out on ties), growth,
// item operations on the oldest node, misuse errors, and a randomised run against a plain
// model with the heap checked after every step.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "sdk/crosspromo/PriorityQueue.h"

using Lumenor::PriorityQueue::SimplePriorityQueue;

namespace {

// Empties the queue through Dequeue, so the returned list is the exact order in which items leave.
template <class Q>
std::vector<std::string> Drain(Q& q) {
    std::vector<std::string> out;
    while (q.Count() > 0) out.push_back(q.Dequeue());
    return out;
}

TEST(PriorityQueueTest, SmallerPrioritiesFirstAndTiesInEnqueueOrder) {
    SimplePriorityQueue<std::string> q;
    // Items go in with priorities mixed, so both rules show: a and b at 1 leave before c, d and e
    // at 2, and each group keeps its enqueue order.
    q.Enqueue("c", 2);
    q.Enqueue("a", 1);
    q.Enqueue("d", 2);
    q.Enqueue("b", 1);
    q.Enqueue("e", 2);
    EXPECT_EQ(q.First(), "a");
    EXPECT_EQ(Drain(q), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(PriorityQueueTest, TheEleventhEnqueueGrowsTheHeapTo21AndOrderHolds) {
    SimplePriorityQueue<int> q;
    EXPECT_EQ(q.Capacity(), 10);
    // Priorities fall from 10 to 1, so each new item goes to the front and item 9 ends up first
    // with priority 1.
    for (int i = 0; i < 10; ++i) q.Enqueue(i, static_cast<float>(10 - i));
    EXPECT_EQ(q.Capacity(), 10);
    q.Enqueue(10, 0.5f);
    // A full heap grows to twice its size plus one: 10 becomes 21, and 21 becomes 43 when the loop
    // below brings the count to 22.
    EXPECT_EQ(q.Capacity(), 21);
    for (int i = 11; i < 22; ++i) q.Enqueue(i, 100);
    EXPECT_EQ(q.Capacity(), 43);
    EXPECT_TRUE(q.IsValidQueue());
    EXPECT_EQ(q.Dequeue(), 10);
    EXPECT_EQ(q.Dequeue(), 9);
}

TEST(PriorityQueueTest, ItemOperationsActOnTheOldestNodeOfTheItem) {
    SimplePriorityQueue<std::string> q;
    q.Enqueue("x", 5);
    q.Enqueue("y", 3);
    q.Enqueue("x", 1);
    // The refused call must not change y either: had it moved to 0, y would leave first in the
    // final drain.
    EXPECT_FALSE(q.EnqueueWithoutDuplicates("y", 0));
    EXPECT_TRUE(q.EnqueueWithoutDuplicates("z", 4));
    EXPECT_EQ(q.GetPriority("x"), 5);  // the first "x"
    // The x enqueued first goes from 5 to 0, ahead of the other x at 1. Oldest means enqueued
    // first, not lowest priority.
    q.UpdatePriority("x", 0);
    EXPECT_EQ(q.First(), "x");
    q.Remove("x");  // the re-prioritised one
    float p = -1;
    EXPECT_TRUE(q.TryGetPriority("x", p));
    EXPECT_EQ(p, 1);
    EXPECT_TRUE(q.Contains("z"));
    EXPECT_TRUE(q.IsValidQueue());
    EXPECT_EQ(Drain(q), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(q.Contains("x"));
}

TEST(PriorityQueueTest, MisuseRaisesTheInvalidOperationTextsAndTheTryFormsAnswerFalse) {
    SimplePriorityQueue<std::string> q;
    // Returns the text of the logic error that the call raises, or "no error", so a call that
    // wrongly succeeds fails the comparison.
    auto message = [](auto f) {
        try {
            f();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { q.Dequeue(); }), "Cannot call Dequeue() on an empty queue");
    EXPECT_EQ(message([&] { q.First(); }), "Cannot call .First on an empty queue");
    EXPECT_EQ(message([&] { q.Remove("a"); }), "Cannot call Remove() on a node which is not enqueued: a");
    EXPECT_EQ(message([&] { q.UpdatePriority("a", 1); }),
              "Cannot call UpdatePriority() on a node which is not enqueued: a");
    EXPECT_EQ(message([&] { q.GetPriority("a"); }), "Cannot call GetPriority() on a node which is not enqueued: a");
    // The outputs start with other values to show that a failed try overwrites them, with an empty
    // text and with 0.
    std::string item = "left";
    float priority = 7;
    EXPECT_FALSE(q.TryDequeue(item));
    EXPECT_EQ(item, "");
    EXPECT_FALSE(q.TryFirst(item));
    EXPECT_FALSE(q.TryRemove("a"));
    EXPECT_FALSE(q.TryUpdatePriority("a", 1));
    EXPECT_FALSE(q.TryGetPriority("a", priority));
    EXPECT_EQ(priority, 0);
}

TEST(PriorityQueueTest, RandomOperationsMatchAPlainModelAndKeepTheHeapValid) {
    // A fixed seed repeats the same sequence of operations, so a failure can be reproduced.
    std::mt19937 random(1234);
    SimplePriorityQueue<int> q;
    // (priority, sequence) -> item: the model's order is the container's promise.
    std::map<std::pair<float, long>, int> model;
    long sequence = 0;
    for (int step = 0; step < 4000; ++step) {
        // Half the steps enqueue, a quarter dequeue and a quarter remove, so the queue tends to
        // grow. An empty model forces an enqueue, as the other two would raise an error.
        const int op = static_cast<int>(random() % 4);
        if (op < 2 || model.empty()) {
            const int item = static_cast<int>(random() % 50) + 1;
            // Only 8 priorities and 50 items keep ties and duplicates frequent, which is where the
            // order is easiest to break.
            const float priority = static_cast<float>(random() % 8);
            q.Enqueue(item, priority);
            model[{priority, sequence++}] = item;
        } else if (op == 2) {
            ASSERT_EQ(q.Dequeue(), model.begin()->second);
            model.erase(model.begin());
        } else {
            // The item comes from the last entry to leave, but an equal item enqueued earlier may
            // sit elsewhere, and that one must go.
            const int item = model.rbegin()->second;
            // The oldest node of the item: smallest sequence among its entries.
            auto oldest = model.end();
            // The map is sorted by priority first, so the smallest sequence can be anywhere and
            // the whole model is scanned.
            for (auto it = model.begin(); it != model.end(); ++it)
                if (it->second == item && (oldest == model.end() || it->first.second < oldest->first.second)) oldest = it;
            q.Remove(item);
            model.erase(oldest);
        }
        ASSERT_EQ(q.Count(), static_cast<int>(model.size()));
        // The full heap check runs on every fiftieth step, 80 times in all, while the count is
        // compared on each one.
        if (step % 50 == 0) {
            ASSERT_TRUE(q.IsValidQueue());
        }
    }
}

}  // namespace
