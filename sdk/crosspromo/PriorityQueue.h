/*
 * Orders items by priority through two layers: an array heap of node pointers, and a locked queue
 * that owns the nodes and finds them by item. SimplePriorityQueue keeps its nodes in per-item
 * lists and gives the heap raw pointers to them, so an item operation goes from item to list to
 * node, and from there to the heap slot through QueueIndex. Lists and heap must hold the same
 * nodes at all times, so both change under one lock. On removal a node leaves the heap first and
 * is destroyed with its list entry afterwards.
 */
#pragma once
// A binary min-heap of nodes that know their own heap position (so Contains, Remove and
// UpdatePriority need no search), first in, first out among equal priorities, and a
// thread-safe queue of plain items over it. The creative downloader orders its waiting
// downloads with SimplePriorityQueue (smaller value = more urgent).
//
// GenericPriorityQueue is not thread-safe and has a fixed capacity (Resize to change it);
// SimplePriorityQueue locks in every public operation, grows as needed (10, 21, 43, ...) and
// allows the same item several times (each enqueue makes a node; item operations act on the
// item's oldest node). Misuse throws std::logic_error with the texts below (invalid operation).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumenor::PriorityQueue {

// Bookkeeping the heap stores inside each node. While a node is queued, change its Priority
// through UpdatePriority only, since a direct write would leave it in a slot that no longer fits
// its order.
template <class TPriority>
class GenericPriorityQueueNode {
public:
    TPriority Priority{};
    std::int32_t QueueIndex = 0;  // position in the heap; 0 when not queued
    // Enqueue number that breaks ties between equal priorities. UpdatePriority leaves it alone, so
    // a node keeps its age when its priority changes.
    std::int64_t InsertionIndex = 0;
};

template <class TItem, class TPriority>
class IPriorityQueue {
public:
    virtual ~IPriorityQueue() = default;
    virtual void Enqueue(TItem node, TPriority priority) = 0;
    virtual TItem Dequeue() = 0;
    virtual void Clear() = 0;
    virtual bool Contains(TItem node) const = 0;
    virtual void Remove(TItem node) = 0;
    virtual void UpdatePriority(TItem node, TPriority priority) = 0;
    virtual TItem First() const = 0;
    virtual std::int32_t Count() const = 0;
};

template <class TItem, class TPriority>
class IFixedSizePriorityQueue : public IPriorityQueue<TItem, TPriority> {
public:
    virtual void Resize(std::int32_t maxNodes) = 0;
    virtual std::int32_t MaxSize() const = 0;
    // Meant for nodes that are out of the queue: clearing the index of a queued node makes
    // Contains deny it while its slot still points to it.
    virtual void ResetNode(TItem node) = 0;
};

// TNode derives from GenericPriorityQueueNode<TPriority>; the heap holds raw pointers to nodes
// its owner keeps alive while they are queued.
template <class TNode, class TPriority>
class GenericPriorityQueue : public IFixedSizePriorityQueue<TNode*, TPriority> {
public:
    using Comparer = std::function<int(const TPriority&, const TPriority&)>;

    // One slot more than the capacity is allocated because slot 0 is unused: a capacity of 10
    // gives 11 slots. Counting from 1 puts the parent of slot i at i / 2 and its children at 2i
    // and 2i + 1.
    explicit GenericPriorityQueue(std::int32_t maxNodes, Comparer comparer = DefaultComparer())
        : _nodes(static_cast<std::size_t>(maxNodes) + 1, nullptr), _comparer(std::move(comparer)) {
        if (maxNodes <= 0) throw std::invalid_argument("New queue size cannot be smaller than 1");
    }

    std::int32_t Count() const override { return _numNodes; }
    std::int32_t MaxSize() const override { return static_cast<std::int32_t>(_nodes.size()) - 1; }

    // Empties the used slots but leaves each node's QueueIndex as it was; Contains still answers
    // false because the slots no longer point to the nodes.
    void Clear() override {
        std::fill(_nodes.begin() + 1, _nodes.begin() + 1 + _numNodes, nullptr);
        _numNodes = 0;
    }
    // QueueIndex alone proves nothing, as a removed node keeps its last value. The slot must also
    // point back to this very node. The range check comes first because Resize may have shrunk the
    // array below an old index.
    bool Contains(TNode* node) const override {
        return node && node->QueueIndex > 0 && node->QueueIndex < static_cast<std::int32_t>(_nodes.size()) &&
               _nodes[static_cast<std::size_t>(node->QueueIndex)] == node;
    }
    // The node must not be queued already, since its single QueueIndex can name only one slot. A
    // full queue throws before the node is changed.
    void Enqueue(TNode* node, TPriority priority) override {
        if (_numNodes >= MaxSize()) throw std::logic_error("Queue is full - node cannot be added");
        node->Priority = priority;
        ++_numNodes;
        _nodes[static_cast<std::size_t>(_numNodes)] = node;
        node->QueueIndex = _numNodes;
        // The counter only grows, even across Clear, so no two queued nodes share a number and the
        // order has no ties.
        node->InsertionIndex = _numNodesEverEnqueued++;
        CascadeUp(node);
    }
    TNode* Dequeue() override {
        if (_numNodes <= 0) throw std::logic_error("Cannot call Dequeue() on an empty queue");
        TNode* first = _nodes[1];
        if (_numNodes == 1) {
            _nodes[1] = nullptr;
            _numNodes = 0;
            return first;
        }
        // The last node fills the root so the array stays without gaps, then sinks to its place.
        // With priorities 1, 3, 2, 5 in slots 1 to 4, taking 1 moves 5 to the root; it swaps with
        // 2, the smaller child, and rests in slot 3.
        TNode* last = _nodes[static_cast<std::size_t>(_numNodes)];
        _nodes[1] = last;
        last->QueueIndex = 1;
        _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
        --_numNodes;
        CascadeDown(last);
        return first;
    }
    TNode* First() const override {
        if (_numNodes <= 0) throw std::logic_error("Cannot call .First on an empty queue");
        return _nodes[1];
    }
    void Remove(TNode* node) override {
        if (!Contains(node)) throw std::logic_error("Cannot call Remove() on a node which is not enqueued");
        // The last slot has no children and nothing has to move into it, so the order stays
        // intact.
        if (node->QueueIndex == _numNodes) {
            _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
            --_numNodes;
            return;
        }
        TNode* last = _nodes[static_cast<std::size_t>(_numNodes)];
        _nodes[static_cast<std::size_t>(node->QueueIndex)] = last;
        last->QueueIndex = node->QueueIndex;
        _nodes[static_cast<std::size_t>(_numNodes)] = nullptr;
        --_numNodes;
        // The moved node comes from another branch and may have to go either way. With 1, 10, 2,
        // 11, 12, 3, 4 in slots 1 to 7, removing 11 puts 4 into slot 4 below 10, so it must rise
        // to slot 2.
        OnNodeUpdated(last);
    }
    void UpdatePriority(TNode* node, TPriority priority) override {
        if (!Contains(node)) throw std::logic_error("Cannot call UpdatePriority() on a node which is not enqueued");
        node->Priority = priority;
        OnNodeUpdated(node);
    }
    void Resize(std::int32_t maxNodes) override {
        if (maxNodes <= 0) throw std::invalid_argument("Queue size cannot be smaller than 1");
        // Shrinking is allowed down to the number of queued nodes, so no node is ever cut off.
        if (maxNodes < _numNodes) throw std::logic_error("Called Resize(" + std::to_string(maxNodes) +
                                                         "), but current queue contains " +
                                                         std::to_string(_numNodes) + " nodes");
        std::vector<TNode*> grown(static_cast<std::size_t>(maxNodes) + 1, nullptr);
        // The extra one covers the unused slot 0. Nodes keep their slot numbers, so each
        // QueueIndex stays right in the new array.
        const std::size_t keep = static_cast<std::size_t>(std::min(maxNodes, _numNodes)) + 1;
        std::copy(_nodes.begin(), _nodes.begin() + static_cast<std::ptrdiff_t>(keep), grown.begin());
        _nodes = std::move(grown);
    }
    void ResetNode(TNode* node) override { node->QueueIndex = 0; }

    // Heap slots 1..Count in array order.
    std::vector<TNode*> Nodes() const {
        return std::vector<TNode*>(_nodes.begin() + 1, _nodes.begin() + 1 + _numNodes);
    }
    // Every node comes after its parent.
    bool IsValidQueue() const {
        for (std::int32_t i = 1; i <= _numNodes; ++i) {
            // CascadeUp, CascadeDown and Remove all start from QueueIndex, so a mismatch is as
            // serious as a wrong order.
            if (!_nodes[static_cast<std::size_t>(i)] || _nodes[static_cast<std::size_t>(i)]->QueueIndex != i)
                return false;
            for (std::int32_t child : {2 * i, 2 * i + 1}) {
                if (child <= _numNodes &&
                    HasHigherPriority(_nodes[static_cast<std::size_t>(child)], _nodes[static_cast<std::size_t>(i)]))
                    return false;
            }
        }
        return true;
    }

    // Needs only operator< on the priority. A comparer with the signs reversed makes the largest
    // priority come out first.
    static Comparer DefaultComparer() {
        return [](const TPriority& a, const TPriority& b) { return a < b ? -1 : (b < a ? 1 : 0); };
    }

private:
    // Whether `a` comes before `b`: a smaller priority by the comparer, else the older one.
    bool HasHigherPriority(const TNode* a, const TNode* b) const {
        const int c = _comparer(a->Priority, b->Priority);
        return c < 0 || (c == 0 && a->InsertionIndex < b->InsertionIndex);
    }
    // Exchanges two slots and rewrites both indexes, which keeps the rule that a queued node's
    // QueueIndex names its own slot.
    void Swap(std::int32_t i, std::int32_t j) {
        std::swap(_nodes[static_cast<std::size_t>(i)], _nodes[static_cast<std::size_t>(j)]);
        _nodes[static_cast<std::size_t>(i)]->QueueIndex = i;
        _nodes[static_cast<std::size_t>(j)]->QueueIndex = j;
    }
    // Moves the node towards the root until its parent comes before it. A new node with an equal
    // priority stays below its parent, because the parent has the lower InsertionIndex.
    void CascadeUp(TNode* node) {
        while (node->QueueIndex > 1) {
            const std::int32_t parent = node->QueueIndex / 2;
            if (HasHigherPriority(_nodes[static_cast<std::size_t>(parent)], node)) return;
            Swap(node->QueueIndex, parent);
        }
    }
    // Swaps the node with whichever child comes first until neither child comes before it.
    // Comparing the right child with the current best, not with the node, picks the smaller of the
    // two; swapping in the larger would put it above its sibling.
    void CascadeDown(TNode* node) {
        for (;;) {
            const std::int32_t i = node->QueueIndex, left = 2 * i, right = 2 * i + 1;
            std::int32_t best = i;
            if (left <= _numNodes && HasHigherPriority(_nodes[static_cast<std::size_t>(left)], _nodes[static_cast<std::size_t>(best)]))
                best = left;
            if (right <= _numNodes && HasHigherPriority(_nodes[static_cast<std::size_t>(right)], _nodes[static_cast<std::size_t>(best)]))
                best = right;
            if (best == i) return;
            Swap(i, best);
        }
    }
    // Restores the order after one node's priority or slot changed, moving it in one direction
    // only. At the root the parent index is 1 / 2 = 0, which is no real slot, so the node can only
    // go down.
    void OnNodeUpdated(TNode* node) {
        const std::int32_t parent = node->QueueIndex / 2;
        if (parent > 0 && HasHigherPriority(node, _nodes[static_cast<std::size_t>(parent)]))
            CascadeUp(node);
        else
            CascadeDown(node);
    }

    std::int32_t _numNodes = 0;
    std::vector<TNode*> _nodes;  // slot 0 stays empty
    std::int64_t _numNodesEverEnqueued = 0;
    Comparer _comparer;
};

namespace detail {
// Text of an item for exception messages: its streamed form if the type has operator<<, otherwise
// a fixed word, so item types without it still compile.
template <class T>
std::string Describe(const T& item) {
    if constexpr (requires(std::ostream& o) { o << item; }) {
        std::ostringstream text;
        text << item;
        return text.str();
    } else {
        return "item";
    }
}
}  // namespace detail

// TItem is a value type with std::hash and ==; the "empty item" (a default-constructed
// TItem, e.g. a null pointer) is kept apart as the original keeps its null items.
template <class TItem, class TPriority = float>
class SimplePriorityQueue {
public:
    static constexpr std::int32_t INITIAL_QUEUE_SIZE = 10;
    using Comparer = typename GenericPriorityQueue<GenericPriorityQueueNode<TPriority>, TPriority>::Comparer;

    // An empty comparer is replaced by the default one, as calling an empty std::function would
    // throw on the first comparison.
    explicit SimplePriorityQueue(Comparer comparer = {})
        : _queue(INITIAL_QUEUE_SIZE,
                 comparer ? comparer
                          : GenericPriorityQueue<SimpleNode, TPriority>::DefaultComparer()) {}

    std::int32_t Count() const {
        std::lock_guard lock(mutex_);
        return _queue.Count();
    }
    std::int32_t Capacity() const {
        std::lock_guard lock(mutex_);
        return _queue.MaxSize();
    }
    TItem First() const {
        std::lock_guard lock(mutex_);
        if (_queue.Count() <= 0) throw std::logic_error("Cannot call .First on an empty queue");
        return _queue.First()->Data;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        // The heap drops its pointers before the lists destroy the nodes they point to.
        _queue.Clear();
        _itemToNodesCache.clear();
        _nullNodesCache.clear();
    }
    bool Contains(const TItem& item) const {
        std::lock_guard lock(mutex_);
        // A key's presence is enough, because RemoveFromCache erases a key together with its last
        // node.
        return item == TItem{} ? !_nullNodesCache.empty() : _itemToNodesCache.contains(item);
    }
    TItem Dequeue() {
        std::lock_guard lock(mutex_);
        if (_queue.Count() <= 0) throw std::logic_error("Cannot call Dequeue() on an empty queue");
        SimpleNode* node = _queue.Dequeue();
        // Copied before RemoveFromCache, which destroys the node.
        TItem data = node->Data;
        RemoveFromCache(node);
        return data;
    }
    void Enqueue(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        EnqueueNoLock(item, priority);
    }
    // Lookup and insertion share one lock, so two threads cannot both add the same item. If the
    // item is already queued, its priority stays as it was.
    bool EnqueueWithoutDuplicates(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        if (FindOldest(item)) return false;
        EnqueueNoLock(item, priority);
        return true;
    }
    void Remove(const TItem& item) {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node) throw std::logic_error("Cannot call Remove() on a node which is not enqueued: " + detail::Describe(item));
        _queue.Remove(node);
        RemoveFromCache(node);
    }
    // With duplicates only the oldest node changes. An item queued at 5 and then at 2, updated to
    // 1, is afterwards queued at 1 and 2.
    void UpdatePriority(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node)
            throw std::logic_error("Cannot call UpdatePriority() on a node which is not enqueued: " +
                                   detail::Describe(item));
        _queue.UpdatePriority(node, priority);
    }
    // Gives the oldest node's priority, which need not be the item's most urgent: queued at 5 and
    // then at 2, it answers 5 although the node with 2 is dequeued first.
    TPriority GetPriority(const TItem& item) const {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node)
            throw std::logic_error("Cannot call GetPriority() on a node which is not enqueued: " +
                                   detail::Describe(item));
        return node->Priority;
    }

    bool TryFirst(TItem& first) const {
        // Spares an empty queue the lock. When it returns false, the output is reset to a default
        // item.
        if (CountUnlocked() <= 0) return (first = TItem{}), false;
        std::lock_guard lock(mutex_);
        if (_queue.Count() <= 0) return (first = TItem{}), false;
        first = _queue.First()->Data;
        return true;
    }
    bool TryDequeue(TItem& first) {
        if (CountUnlocked() <= 0) return (first = TItem{}), false;
        std::lock_guard lock(mutex_);
        // Checked again because another thread may have taken the last item before the lock was
        // acquired.
        if (_queue.Count() <= 0) return (first = TItem{}), false;
        SimpleNode* node = _queue.Dequeue();
        first = node->Data;
        RemoveFromCache(node);
        return true;
    }
    bool TryRemove(const TItem& item) {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node) return false;
        _queue.Remove(node);
        RemoveFromCache(node);
        return true;
    }
    bool TryUpdatePriority(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node) return false;
        _queue.UpdatePriority(node, priority);
        return true;
    }
    bool TryGetPriority(const TItem& item, TPriority& priority) const {
        std::lock_guard lock(mutex_);
        SimpleNode* node = FindOldest(item);
        if (!node) return (priority = TPriority{}), false;
        priority = node->Priority;
        return true;
    }

    // A snapshot of the items in heap-array order.
    std::vector<TItem> GetEnumerator() const {
        std::lock_guard lock(mutex_);
        std::vector<TItem> items;
        // Array order is not sorted order: enqueueing 3, 1, 2 gives 1, 3, 2.
        for (SimpleNode* node : _queue.Nodes()) items.push_back(node->Data);
        return items;
    }

    // The caches and the heap agree and the heap is ordered.
    bool IsValidQueue() const {
        std::lock_guard lock(mutex_);
        std::size_t cached = _nullNodesCache.size();
        for (const auto& [item, nodes] : _itemToNodesCache) {
            if (nodes.empty()) return false;
            for (const auto& node : nodes)
                if (!_queue.Contains(node.get()) || !(node->Data == item)) return false;
            cached += nodes.size();
        }
        for (const auto& node : _nullNodesCache)
            if (!_queue.Contains(node.get())) return false;
        // Each listed node was found in the heap, so equal totals also show that the heap holds no
        // node missing from the lists.
        return cached == static_cast<std::size_t>(_queue.Count()) && _queue.IsValidQueue();
    }

private:
    struct SimpleNode : GenericPriorityQueueNode<TPriority> {
        TItem Data{};
    };
    using NodeList = std::vector<std::unique_ptr<SimpleNode>>;

    // Reads the count without the lock, so it may lag behind other threads. It serves only as an
    // early exit and must not justify touching the heap.
    std::int32_t CountUnlocked() const {
        // A racy first look, confirmed under the lock.
        return countHint_.load(std::memory_order_relaxed);
    }
    // The caller must hold mutex_, which is not recursive, so the private helpers never lock it
    // themselves.
    void EnqueueNoLock(const TItem& item, TPriority priority) {
        // Growing first means the heap cannot refuse the node after it has joined a list. The
        // steps are 10, then 10 * 2 + 1 = 21, then 43.
        if (_queue.Count() == _queue.MaxSize()) _queue.Resize(_queue.MaxSize() * 2 + 1);
        auto node = std::make_unique<SimpleNode>();
        node->Data = item;
        // Taken before the move empties the pointer. The node stays at this address when its list
        // or the map grows, so the heap's copy remains valid.
        SimpleNode* raw = node.get();
        (item == TItem{} ? _nullNodesCache : _itemToNodesCache[item]).push_back(std::move(node));
        _queue.Enqueue(raw, priority);
        countHint_.store(_queue.Count(), std::memory_order_relaxed);
    }
    // New nodes are appended and erasing keeps the order, so the front is the oldest. Lists in the
    // map are never empty, which makes front() valid. Needs the lock held.
    SimpleNode* FindOldest(const TItem& item) const {
        if (item == TItem{}) return _nullNodesCache.empty() ? nullptr : _nullNodesCache.front().get();
        auto it = _itemToNodesCache.find(item);
        return it == _itemToNodesCache.end() ? nullptr : it->second.front().get();
    }
    // Call it under the lock and after the node has left the heap, so that the stored count is the
    // new one. The node is destroyed here and must not be used afterwards.
    void RemoveFromCache(SimpleNode* node) {
        countHint_.store(_queue.Count(), std::memory_order_relaxed);
        const bool empty = node->Data == TItem{};
        auto it = _itemToNodesCache.end();
        NodeList* list = &_nullNodesCache;
        if (!empty) {
            it = _itemToNodesCache.find(node->Data);
            if (it == _itemToNodesCache.end()) return;
            list = &it->second;
        }
        // Matches by address, not by value: the node that was dequeued may be a newer duplicate
        // rather than the front one.
        std::erase_if(*list, [node](const std::unique_ptr<SimpleNode>& n) { return n.get() == node; });
        if (!empty && list->empty()) _itemToNodesCache.erase(it);
    }

    mutable std::mutex mutex_;
    GenericPriorityQueue<SimpleNode, TPriority> _queue;
    std::unordered_map<TItem, NodeList> _itemToNodesCache;
    NodeList _nullNodesCache;
    std::atomic<std::int32_t> countHint_{0};
};

}  // namespace Lumenor::PriorityQueue
