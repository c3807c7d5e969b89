// NodeDepthModelTest.cpp: trees and chains of clipping nodes built, cut, joined
// and freed at random, each add and stencil checked against a plain walk of
// the links: a link is taken when the result holds no loop and reaches no
// deeper than kCCNodeMaxDepth levels, and refused otherwise, with the line that
// says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "misc_nodes/CCClippingNode.h"
#include "nodes/CCNode.h"
#include "support/CapturedLog.h"

using namespace render_test;

namespace {

const unsigned int kMax = kCCNodeMaxDepth;

// The nodes of the test, each held once by the test and tagged with its
// slot; a slot's node may be freed and a new one made in its place.
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool() {
        for (CCNode* node : m_nodes) node->release();
    }

    void add(bool clipping) {
        m_nodes.push_back(nullptr);
        m_nodes.back() = make(clipping, m_nodes.size() - 1);
    }
    // Lets go of the slot's node (freed unless a parent or a clipping node
    // holds it) and makes a new one of the same kind there.
    void renew(size_t slot) {
        const bool clipping = clipper(slot) != nullptr;
        m_nodes[slot]->release();
        m_nodes[slot] = make(clipping, slot);
    }

    size_t size() const { return m_nodes.size(); }
    CCNode* at(size_t slot) const { return m_nodes[slot]; }
    CCClippingNode* clipper(size_t slot) const { return dynamic_cast<CCClippingNode*>(m_nodes[slot]); }
    static size_t slotOf(CCNode* node) { return static_cast<size_t>(node->getTag()); }

private:
    static CCNode* make(bool clipping, size_t slot) {
        // Out of the autorelease pool: the test's reference is the last one.
        CCPoolManager::sharedPoolManager()->push();
        CCNode* node = clipping ? static_cast<CCNode*>(CCClippingNode::create()) : CCNode::create();
        node->retain();
        CCPoolManager::sharedPoolManager()->pop();
        node->setTag(static_cast<int>(slot));
        return node;
    }

    std::vector<CCNode*> m_nodes;
};

// The reference: the links walked one by one, every time.
CCNode* up(CCNode* node) { return node->getParent() != nullptr ? node->getParent() : node->getDrawingOwner(); }

// Levels from the node to the top of its tree, the node included.
unsigned int levelsToTop(CCNode* node) {
    unsigned int levels = 0;
    for (; node != nullptr; node = up(node)) ++levels;
    return levels;
}

// The levels of the node's tree, and whether `target` is in it; each node of
// the tree marked in `in` when given.
unsigned int levelsOfTree(CCNode* node, CCNode* target, bool* holdsTarget, std::vector<bool>* in = nullptr) {
    unsigned int deepest = 0;
    std::vector<std::pair<CCNode*, unsigned int>> pending{{node, 1u}};
    while (!pending.empty()) {
        const auto [n, level] = pending.back();
        pending.pop_back();
        if (n == target) *holdsTarget = true;
        if (in != nullptr) (*in)[NodePool::slotOf(n)] = true;
        deepest = std::max(deepest, level);
        // What the node draws: its children and a clipping node's stencil.
        if (CCArray* children = n->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                pending.emplace_back(static_cast<CCNode*>(children->objectAtIndex(i)), level + 1);
            }
        }
        if (CCClippingNode* clipper = dynamic_cast<CCClippingNode*>(n)) {
            if (clipper->getStencil() != nullptr) pending.emplace_back(clipper->getStencil(), level + 1);
        }
    }
    return deepest;
}

// The levels to the top of every node of the pool, each link walked once.
std::vector<unsigned int> levelsToTopOfAll(const NodePool& pool) {
    std::vector<unsigned int> levels(pool.size(), 0);
    std::vector<size_t> path;
    for (size_t i = 0; i < pool.size(); ++i) {
        size_t slot = i;
        unsigned int known = 0;
        while (true) {
            if (levels[slot] != 0) {
                known = levels[slot];
                break;
            }
            path.push_back(slot);
            CCNode* next = up(pool.at(slot));
            if (next == nullptr) break;
            slot = NodePool::slotOf(next);
        }
        while (!path.empty()) {
            levels[path.back()] = ++known;
            path.pop_back();
        }
    }
    return levels;
}

enum class Expect { kTaken, kRefusedForDepth, kRefusedOtherwise };

// Whether `owner` may take `node` as a child (or as its stencil): a node that
// has a parent or an owner, or whose tree holds the owner, is refused; then
// one that would reach too deep.
Expect expectedJoin(CCNode* owner, CCNode* node) {
    if (node->getParent() != nullptr || node->getDrawingOwner() != nullptr) return Expect::kRefusedOtherwise;
    bool holdsOwner = false;
    const unsigned int below = levelsOfTree(node, owner, &holdsOwner);
    if (holdsOwner) return Expect::kRefusedOtherwise;
    return levelsToTop(owner) + below > kMax ? Expect::kRefusedForDepth : Expect::kTaken;
}

const char* describe(Expect e) {
    switch (e) {
        case Expect::kTaken: return "taken";
        case Expect::kRefusedForDepth: return "refused for the depth";
        case Expect::kRefusedOtherwise: return "refused (a parent, an owner or a loop)";
    }
    return "?";
}

class NodeDepthModelTest : public DrawTest {};

// Seeds of the sweep; each runs the same mix of steps.
struct Sweep {
    unsigned int seed;
    size_t plain;
    size_t clipping;
};

// Links the nodes of `order` into chains, a few hanging off a chain as leaves:
// each as a child, or as the stencil of a clipping node. The first two chains
// go as deep as a tree may, the others take a few hundred levels, and the last
// nodes make trees of a few.
void buildChains(NodePool* pool, const std::vector<size_t>& order, std::mt19937* random) {
    const auto below = [random](size_t n) { return static_cast<size_t>((*random)() % n); };
    size_t chainStart = 0;
    size_t chainLength = 0;
    size_t tip = 0;
    unsigned int tipLevels = 0;
    int chains = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == chainStart + chainLength || tipLevels == kMax) {
            chainStart = i;
            chainLength = chains++ < 2 ? order.size() : i < order.size() * 19 / 20 ? 200 + below(1300) : 1 + below(6);
            tip = order[i];
            tipLevels = 1;
            continue;
        }
        const bool leaf = below(20) == 0;
        const size_t ownerSlot = leaf ? order[chainStart + below(i - chainStart)] : tip;
        CCNode* owner = pool->at(ownerSlot);
        CCNode* node = pool->at(order[i]);
        CCClippingNode* clipper = pool->clipper(ownerSlot);
        if (clipper != nullptr && clipper->getStencil() == nullptr && below(2) == 0)
            clipper->setStencil(node);
        else
            owner->addChild(node);
        ASSERT_TRUE(node->getParent() == owner || node->getDrawingOwner() == owner) << "link " << i;
        if (!leaf) {
            tip = order[i];
            ++tipLevels;
        }
    }
}

TEST_F(NodeDepthModelTest, RandomAddsStencilsRemovalsAndFreesAreTakenOrRefusedAsAWalkOfTheLinksSays) {
    const Sweep kSweeps[] = {
        {1, 15000, 7500},
        {2, 6000, 16500},
    };
    const int kSteps = 150;
    for (const Sweep& sweep : kSweeps) {
        SCOPED_TRACE("seed " + std::to_string(sweep.seed));
        std::mt19937 random(sweep.seed);
        const auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
        NodePool pool;
        for (size_t i = 0; i < sweep.plain + sweep.clipping; ++i) pool.add(i >= sweep.plain);
        std::vector<size_t> clippers;
        for (size_t i = sweep.plain; i < pool.size(); ++i) clippers.push_back(i);
        std::vector<size_t> order(pool.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        buildChains(&pool, order, &random);
        if (HasFatalFailure()) return;

        CapturedLog log;
        int tally[3] = {0, 0, 0};
        // Takes the node off its parent, or off its clipping node: a tree cut in two.
        const auto cut = [&](CCNode* node) {
            if (node->getParent() != nullptr) {
                node->getParent()->removeChild(node, below(2) == 0);
            } else if (CCClippingNode* owner = dynamic_cast<CCClippingNode*>(node->getDrawingOwner())) {
                owner->setStencil(nullptr);
            }
        };
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (below(10) == 0) {
                // A node freed (its children and stencil let go of), and another
                // made, which may take its address.
                const size_t slot = below(pool.size());
                cut(pool.at(slot));
                pool.renew(slot);
                continue;
            }
            // A tree cut off (or any node), then joined again under a node chosen
            // so that the two reach one past the limit, the limit or one short of
            // it, as near as the trees allow; or anywhere. At times a few joins
            // follow with no other link changed, each of the top of a tree.
            const int joins = below(4) == 0 ? 2 + static_cast<int>(below(4)) : 1;
            for (int join = 0; join < joins; ++join) {
                SCOPED_TRACE("join " + std::to_string(join));
                size_t child = below(pool.size());
                const size_t pick = below(10);
                if (join == 0 && pick < 5) cut(pool.at(child));
                const std::vector<unsigned int> depth = levelsToTopOfAll(pool);
                if (join > 0 || (pick >= 5 && pick < 8)) {
                    // The taller of two tops of trees.
                    std::vector<size_t> tops;
                    for (size_t i = 0; i < pool.size(); ++i) {
                        if (depth[i] == 1) tops.push_back(i);
                    }
                    if (tops.empty()) continue;
                    unsigned int tallest = 0;
                    for (int t = 0; t < 2; ++t) {
                        const size_t top = tops[below(tops.size())];
                        bool ignored = false;
                        const unsigned int levels = levelsOfTree(pool.at(top), nullptr, &ignored);
                        if (levels > tallest) {
                            tallest = levels;
                            child = top;
                        }
                    }
                }
                CCNode* childNode = pool.at(child);
                bool ignored = false;
                std::vector<bool> inChildTree(pool.size(), false);
                const unsigned int height = levelsOfTree(childNode, nullptr, &ignored, &inChildTree);
                const bool asStencil = below(2) == 0;
                size_t owner = asStencil ? clippers[below(clippers.size())] : below(pool.size());
                if (below(5) != 0 && height <= kMax + 1) {
                    // The nearest to the depth wanted: one past the limit or
                    // deeper, or at the limit or one short of it or less deep.
                    const unsigned int shortBy = static_cast<unsigned int>(below(3));
                    const unsigned int want = kMax + 1 - height - shortBy;
                    std::vector<size_t> nearest;
                    unsigned int off = ~0u;
                    for (size_t i = 0; i < pool.size(); ++i) {
                        if (inChildTree[i] || (asStencil && i < sweep.plain)) continue;
                        if (shortBy == 0 ? depth[i] < want : depth[i] > want) continue;
                        const unsigned int d = depth[i] > want ? depth[i] - want : want - depth[i];
                        if (d < off) nearest.clear();
                        if (d <= off) {
                            off = d;
                            nearest.push_back(i);
                        }
                    }
                    if (!nearest.empty()) owner = nearest[below(nearest.size())];
                }
                CCNode* ownerNode = pool.at(owner);
                CCClippingNode* clipper = pool.clipper(owner);
                if (up(childNode) == ownerNode) continue;  // linked there already
                // Asked twice at times: a refusal leaves the tree as it was, and
                // the second answer comes from the levels the first one counted.
                const int asks = below(3) == 0 ? 2 : 1;
                for (int ask = 0; ask < asks; ++ask) {
                    const Expect expected = expectedJoin(ownerNode, childNode);
                    ++tally[static_cast<int>(expected)];
                    log.clear();
                    if (asStencil) {
                        clipper->setStencil(childNode);
                    } else {
                        ownerNode->addChild(childNode);
                    }
                    const bool taken = asStencil ? childNode->getDrawingOwner() == ownerNode &&
                                                       clipper->getStencil() == childNode
                                                 : childNode->getParent() == ownerNode;
                    const bool saysDepth = log.has("would reach deeper than");
                    const Expect got = taken       ? Expect::kTaken
                                       : saysDepth ? Expect::kRefusedForDepth
                                                   : Expect::kRefusedOtherwise;
                    ASSERT_EQ(describe(got), std::string(describe(expected)))
                        << (asStencil ? "setStencil" : "addChild") << " of a tree of " << height
                        << " levels under a node " << levelsToTop(ownerNode) << " levels down (ask " << ask + 1
                        << "); the log said: " << log.text();
                    if (taken) break;
                }
            }
        }
        // The sweep came to the limit, both ways.
        EXPECT_GT(tally[static_cast<int>(Expect::kTaken)], 0);
        EXPECT_GT(tally[static_cast<int>(Expect::kRefusedForDepth)], 0);
        // Nothing the sweep built reaches past the limit.
        const std::vector<unsigned int> depth = levelsToTopOfAll(pool);
        EXPECT_LE(*std::max_element(depth.begin(), depth.end()), kMax);
        // The links go before the pool lets go of its nodes.
        for (size_t i = 0; i < pool.size(); ++i) {
            if (CCClippingNode* c = pool.clipper(i)) c->setStencil(nullptr);
            pool.at(i)->removeAllChildrenWithCleanup(true);
        }
    }
}

}  // namespace
