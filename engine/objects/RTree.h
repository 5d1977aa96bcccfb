// An R-tree of rectangles (Guttman, quadratic split) with nodes taken from a
// pool of fixed blocks. Leaves (level 0) hold data items; internal nodes hold
// child nodes; every branch rectangle covers what lies under it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/MemoryManager.h"

template <typename DATA, int MAXNODES = 6, int MINNODES = 2>
class RTree {
public:
    struct Rect {
        float minX, minY, maxX, maxY;
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;
        DATA data;
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 = leaf
        Branch branch[MAXNODES];
        bool IsLeaf() const { return level == 0; }
    };
    using Callback = bool (*)(DATA found, void* context);

    explicit RTree(int32_t blockNodes = 1024) : m_blockNodes(blockNodes)
    {
        m_root = AllocNode();
        m_root->level = 0;
    }
    ~RTree()
    {
        for (int32_t i = 0; i < m_blockCount; ++i) MEM_FREE(m_blocks[i]);
        MEM_FREE(m_blocks);
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    Node* Root() const { return m_root; }

    // The cover of every branch of the root (an empty root gives a zero rectangle).
    Rect RootCover() const
    {
        if (m_root->count == 0) return Rect{0, 0, 0, 0};
        Rect r = m_root->branch[0].rect;
        for (int32_t i = 1; i < m_root->count; ++i) r = Combine(r, m_root->branch[i].rect);
        return r;
    }

    void Insert(const Rect& rect, DATA data)
    {
        Branch b{rect, nullptr, data};
        InsertRect(b, &m_root, 0);
    }

    // False when no leaf under the rectangle holds the item.
    bool Remove(const Rect& rect, DATA data)
    {
        std::vector<Node*> reinsert;
        if (!RemoveRect(rect, data, m_root, reinsert)) return false;
        for (Node* n : reinsert) {
            for (int32_t i = 0; i < n->count; ++i) InsertRect(n->branch[i], &m_root, n->level);
            FreeNode(n);
        }
        if (m_root->count == 1 && !m_root->IsLeaf()) {
            Node* child = m_root->branch[0].child;
            FreeNode(m_root);
            m_root = child;
        }
        return true;
    }

    // Visits every leaf entry whose rectangle overlaps (touching counts);
    // false when the callback stopped the search.
    bool SearchNode(const Node* node, const Rect& rect, int32_t& count, Callback callback, void* context) const
    {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            if (node->IsLeaf()) {
                ++count;
                if (!callback(node->branch[i].data, context)) return false;
            } else if (!SearchNode(node->branch[i].child, rect, count, callback, context)) {
                return false;
            }
        }
        return true;
    }
    // The same visit with a function object (inlined); f returns false to stop.
    template <typename F>
    bool ForEachOverlap(const Node* node, const Rect& rect, F& f) const
    {
        if (node->IsLeaf()) {
            for (int32_t i = 0; i < node->count; ++i)
                if (Overlap(rect, node->branch[i].rect) && !f(node->branch[i].data)) return false;
            return true;
        }
        for (int32_t i = 0; i < node->count; ++i)
            if (Overlap(rect, node->branch[i].rect) && !ForEachOverlap(node->branch[i].child, rect, f)) return false;
        return true;
    }
    int32_t Search(const Rect& rect, Callback callback, void* context) const
    {
        int32_t count = 0;
        SearchNode(m_root, rect, count, callback, context);
        return count;
    }

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    static Rect Combine(const Rect& a, const Rect& b)
    {
        return Rect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                    std::max(a.maxY, b.maxY)};
    }
    static float Area(const Rect& r) { return (r.maxX - r.minX) * (r.maxY - r.minY); }

    // Pool statistics for tests.
    int32_t BlockCount() const { return m_blockCount; }
    int32_t NodesInUse() const { return m_inUse; }

private:
    Node* AllocNode()
    {
        Node* n;
        if (m_freeList) {
            n = m_freeList;
            memcpy(&m_freeList, n, sizeof(Node*));
        } else {
            if (m_blockCount == 0 || m_usedInBlock == m_blockNodes) {
                m_blocks = static_cast<Node**>(MEM_REALLOC(m_blocks, sizeof(Node*) * (m_blockCount + 1)));
                m_blocks[m_blockCount++] = static_cast<Node*>(MEM_ALLOC(sizeof(Node) * m_blockNodes));
                m_usedInBlock = 0;
            }
            n = &m_blocks[m_blockCount - 1][m_usedInBlock++];
        }
        n->count = 0;
        n->level = -1;
        ++m_inUse;
        return n;
    }
    void FreeNode(Node* n)
    {
        memcpy(n, &m_freeList, sizeof(Node*));
        m_freeList = n;
        --m_inUse;
    }

    static Rect NodeCover(const Node* n)
    {
        Rect r = n->branch[0].rect;
        for (int32_t i = 1; i < n->count; ++i) r = Combine(r, n->branch[i].rect);
        return r;
    }

    int32_t PickBranch(const Rect& rect, const Node* node) const
    {
        int32_t best = 0;
        float bestIncr = 0, bestArea = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            const Rect& cur = node->branch[i].rect;
            float area = Area(cur);
            float incr = Area(Combine(rect, cur)) - area;
            if (i == 0 || incr < bestIncr || (incr == bestIncr && area < bestArea)) {
                best = i;
                bestIncr = incr;
                bestArea = area;
            }
        }
        return best;
    }

    // Adds a branch to a node; a full node splits into it and *newNode (true).
    bool AddBranch(const Branch& b, Node* node, Node** newNode)
    {
        if (node->count < MAXNODES) {
            node->branch[node->count++] = b;
            return false;
        }
        SplitNode(node, b, newNode);
        return true;
    }

    // Returns true when the node split (*newNode holds the other half).
    bool InsertRectRec(const Branch& b, Node* node, Node** newNode, int32_t level)
    {
        if (node->level > level) {
            Node* other = nullptr;
            int32_t i = PickBranch(b.rect, node);
            if (!InsertRectRec(b, node->branch[i].child, &other, level)) {
                node->branch[i].rect = Combine(b.rect, node->branch[i].rect);
                return false;
            }
            node->branch[i].rect = NodeCover(node->branch[i].child);
            Branch nb{NodeCover(other), other, DATA{}};
            return AddBranch(nb, node, newNode);
        }
        return AddBranch(b, node, newNode);
    }

    void InsertRect(const Branch& b, Node** root, int32_t level)
    {
        Node* newNode = nullptr;
        if (InsertRectRec(b, *root, &newNode, level)) {
            Node* newRoot = AllocNode();
            newRoot->level = (*root)->level + 1;
            newRoot->branch[0] = Branch{NodeCover(*root), *root, DATA{}};
            newRoot->branch[1] = Branch{NodeCover(newNode), newNode, DATA{}};
            newRoot->count = 2;
            *root = newRoot;
        }
    }

    // Quadratic split of a full node plus one branch.
    void SplitNode(Node* node, const Branch& extra, Node** newNode)
    {
        constexpr int32_t total = MAXNODES + 1;
        Branch buf[total];
        for (int32_t i = 0; i < MAXNODES; ++i) buf[i] = node->branch[i];
        buf[MAXNODES] = extra;
        const int32_t level = node->level;

        int32_t group[total];
        for (int32_t& g : group) g = -1;
        float area[total];
        for (int32_t i = 0; i < total; ++i) area[i] = Area(buf[i].rect);
        int32_t seed0 = 0, seed1 = 1;
        float worst = 0;
        bool first = true;
        for (int32_t i = 0; i < total - 1; ++i)
            for (int32_t j = i + 1; j < total; ++j) {
                float waste = Area(Combine(buf[i].rect, buf[j].rect)) - area[i] - area[j];
                if (first || waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    first = false;
                }
            }
        int32_t counts[2] = {0, 0};
        Rect cover[2];
        auto classify = [&](int32_t i, int32_t g) {
            group[i] = g;
            cover[g] = counts[g] == 0 ? buf[i].rect : Combine(cover[g], buf[i].rect);
            ++counts[g];
        };
        classify(seed0, 0);
        classify(seed1, 1);
        constexpr int32_t limit = total - MINNODES;
        while (counts[0] + counts[1] < total && counts[0] < limit && counts[1] < limit) {
            float bestDiff = -1;
            int32_t chosen = -1, chosenGroup = 0;
            for (int32_t i = 0; i < total; ++i) {
                if (group[i] != -1) continue;
                float g0 = Area(Combine(buf[i].rect, cover[0])) - Area(cover[0]);
                float g1 = Area(Combine(buf[i].rect, cover[1])) - Area(cover[1]);
                float diff = g1 - g0;
                int32_t g = diff >= 0 ? 0 : 1;
                float ad = diff < 0 ? -diff : diff;
                if (ad > bestDiff) {
                    bestDiff = ad;
                    chosen = i;
                    chosenGroup = g;
                } else if (ad == bestDiff && counts[g] < counts[chosenGroup]) {
                    chosen = i;
                    chosenGroup = g;
                }
            }
            classify(chosen, chosenGroup);
        }
        if (counts[0] + counts[1] < total) {
            int32_t rest = counts[0] >= limit ? 1 : 0;
            for (int32_t i = 0; i < total; ++i)
                if (group[i] == -1) classify(i, rest);
        }
        Node* other = AllocNode();
        node->count = 0;
        other->level = level;
        node->level = level;
        for (int32_t i = 0; i < total; ++i) {
            Node* dst = group[i] == 0 ? node : other;
            dst->branch[dst->count++] = buf[i];
        }
        *newNode = other;
    }

    bool RemoveRect(const Rect& rect, DATA data, Node* node, std::vector<Node*>& reinsert)
    {
        if (node->IsLeaf()) {
            for (int32_t i = 0; i < node->count; ++i)
                if (node->branch[i].data == data) {
                    node->branch[i] = node->branch[--node->count];
                    return true;
                }
            return false;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            Node* child = node->branch[i].child;
            if (!RemoveRect(rect, data, child, reinsert)) continue;
            if (child->count >= MINNODES) {
                node->branch[i].rect = NodeCover(child);
            } else {
                reinsert.push_back(child);
                node->branch[i] = node->branch[--node->count];
            }
            return true;
        }
        return false;
    }

    int32_t m_blockNodes;
    Node** m_blocks = nullptr;
    int32_t m_blockCount = 0;
    int32_t m_usedInBlock = 0;
    int32_t m_inUse = 0;
    Node* m_freeList = nullptr;
    Node* m_root = nullptr;
};
