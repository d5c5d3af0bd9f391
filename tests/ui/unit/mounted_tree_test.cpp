/*
 * Checks the diff behind MountedTree by its effect: patches become wire JSON, are applied to a
 * PageModel, and the page's dump is compared with describe() of the tree that was rendered. step()
 * is the shared path, and the tree and page passed to it must stay a pair, since each patch
 * assumes the page holds what earlier ones built. Fixed cases pin down operation counts, ids, refs
 * and when lazy contents go out. A seeded generator then drives chains of random edits through the
 * same path.
 */
#include "ui/mounted_tree.h"
#include "page_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace qelvo::ui;
using qelvo::ui::testing::describe;
using qelvo::ui::testing::PageModel;

namespace {

// Diffs `next` into the tree and applies the result to the page model.
std::vector<PatchOp> step(MountedTree& tree, PageModel& page, const NodePtr& next) {
    PatchBatch batch;
    std::vector<ElementId> changed;
    tree.update(next, batch.ops, changed);
    // update() reports changed field values as ids apart from the ops, so the values are read from
    // the new tree here. Each id must still be mounted and its node must have a value, because
    // both are dereferenced. The 0 fills the sequence slot, which PageModel does not read.
    for (ElementId id : changed) batch.values.push_back({id, *tree.find(id)->node->value, 0});
    page.apply(toJson(batch, "s"));
    return batch.ops;
}

NodePtr list(const std::vector<std::string>& keys, const std::string& marker = "") {
    Element ul = el("ul");
    for (const auto& k : keys) ul.child(el("li").key(k).text(k + marker));
    return ul;
}

ElementId childId(const MountedTree& tree, std::size_t i) { return tree.root()->children.at(i)->id; }

int count(const std::vector<PatchOp>& ops, PatchOp::Kind kind) {
    return static_cast<int>(
        std::count_if(ops.begin(), ops.end(), [&](const PatchOp& op) { return op.kind == kind; }));
}

}  // namespace

// Expected moves are the kept children minus the longest series of them already in the right
// relative order. For a b c d to e d b f, d and b are kept but reversed, so one stays and one
// moves; e and f are inserted, a and c removed. A full reversal leaves one of four in place and
// moves three.
TEST(MountedTree, KeyedChildrenKeepTheirIdsAndMoveMinimally) {
    struct Case {
        std::vector<std::string> from, to;
        int inserts, moves, removes;
    };
    const Case cases[] = {
        {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}, 0, 0, 0},
        {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}, 0, 3, 0},
        {{"a", "b", "c", "d"}, {"b", "c", "d", "a"}, 0, 1, 0},
        {{"a", "b", "c", "d"}, {"a", "c", "b", "d"}, 0, 1, 0},
        {{"a", "b", "c", "d"}, {"a", "x", "b", "c", "d"}, 1, 0, 0},
        {{"a", "b", "c", "d"}, {"a", "c", "d"}, 0, 0, 1},
        {{"a", "b", "c", "d"}, {"e", "d", "b", "f"}, 2, 1, 2},
        {{}, {"a", "b"}, 2, 0, 0},
        {{"a", "b"}, {}, 0, 0, 2},
    };
    for (const auto& c : cases) {
        MountedTree tree;
        PageModel page;
        step(tree, page, list(c.from));
        std::map<std::string, ElementId> idOf;
        for (std::size_t i = 0; i < c.from.size(); ++i) idOf[c.from[i]] = childId(tree, i);
        auto ops = step(tree, page, list(c.to));
        SCOPED_TRACE(describe(*list(c.to)));
        EXPECT_EQ(page.dump(), describe(*list(c.to)));
        EXPECT_EQ(count(ops, PatchOp::Kind::Insert), c.inserts);
        EXPECT_EQ(count(ops, PatchOp::Kind::Move), c.moves);
        EXPECT_EQ(count(ops, PatchOp::Kind::Remove), c.removes);
        for (std::size_t i = 0; i < c.to.size(); ++i) {
            if (idOf.count(c.to[i])) {
                EXPECT_EQ(childId(tree, i), idOf[c.to[i]]) << c.to[i];
            }
        }
    }
}

// The new div holds the same pointers for 4999 rows, and row 2500 keeps its key, so the diff comes
// down to that row's text node. The exact size of 1 also shows that an unchanged order yields no
// moves.
TEST(MountedTree, OneChangedRowOfALongListIsOneOperation) {
    std::vector<NodePtr> rows;
    for (int i = 0; i < 5000; ++i) rows.push_back(el("div").key("r" + std::to_string(i)).text("line"));
    MountedTree tree;
    PageModel page;
    step(tree, page, el("div").children(rows));
    rows[2500] = el("div").key("r2500").text("changed");
    auto ops = step(tree, page, el("div").children(rows));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, PatchOp::Kind::SetText);
    EXPECT_EQ(page.dump(), describe(*el("div").children(rows).build()));
}

// A new root tag cannot be patched in place, so the old root is removed and the new one inserted.
// The insert counts once although the paragraph and its text go with it, since they travel inside
// that operation's JSON.
TEST(MountedTree, UnchangedSubtreePointerIsSkippedAndRootTagChangeReplaces) {
    NodePtr shared = el("p").attr("class", "x").text("same");
    MountedTree tree;
    PageModel page;
    step(tree, page, el("div").child(shared));
    EXPECT_TRUE(step(tree, page, el("div").child(shared)).empty());
    auto ops = step(tree, page, el("section").child(shared));
    EXPECT_EQ(count(ops, PatchOp::Kind::Remove), 1);
    EXPECT_EQ(count(ops, PatchOp::Kind::Insert), 1);
    EXPECT_EQ(page.dump(), describe(*el("section").child(shared).build()));
}

TEST(MountedTree, DuplicateKeysAreAProgrammingError) {
    MountedTree tree;
    std::vector<PatchOp> ops;
    std::vector<ElementId> changed;
    EXPECT_THROW(tree.update(list({"a", "a"}), ops, changed), std::invalid_argument);
    MountedTree other;
    other.update(list({"a", "b"}), ops, changed);
    EXPECT_THROW(other.update(list({"c", "c"}), ops, changed), std::invalid_argument);
    // A refused tree leaves nothing half-moved behind: the tree starts over.
    EXPECT_EQ(other.root(), nullptr);
}

TEST(MountedTree, RefsFollowTheirElements) {
    MountedTree tree;
    PageModel page;
    step(tree, page, el("div").child(el("input").ref("name").value("")));
    ElementId id = tree.findRef("name");
    EXPECT_NE(id, 0u);
    step(tree, page, el("div").child(el("input").ref("name").value("x")));
    EXPECT_EQ(tree.findRef("name"), id);
    step(tree, page, el("div"));
    EXPECT_EQ(tree.findRef("name"), 0u);
}

// Random trees built from small pools of tags, keys and texts, so that pairs
// share much and differ in every way the diff handles. The second tree of a
// pair is derived from the first, reusing some subtrees by pointer.
class RandomTrees {
public:
    explicit RandomTrees(unsigned seed) : rng_(seed) {}

    // For a depth of 0 or more, the recursion ends at depth 0 at the latest, which yields a text.
    NodePtr tree(int depth) {
        if (depth == 0 || pick(5) == 0) return text(texts[pick(3)]);
        std::string tag = tags[pick(4)];
        Element e(tag);
        if (tag == "input") return e.value(texts[pick(3)]).attr("type", "text");
        for (int i = 0, n = pick(3); i < n; ++i) e.attr(attrNames[pick(3)], texts[pick(3)]);
        if (pick(4) == 0) e.widget("w", {{"n", pick(3)}});
        if (pick(4) == 0) e.lazy();
        bool keyed = pick(2) == 0;
        std::vector<std::string> keys = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7"};
        std::shuffle(keys.begin(), keys.end(), rng_);
        // At most six children draw on eight distinct shuffled keys, so keys[i] exists and no two
        // siblings share one. In a keyed parent about a quarter of the elements still go without a
        // key, which mixes both kinds.
        for (int i = 0, n = pick(7); i < n; ++i) {
            NodePtr c = tree(depth - 1);
            if (keyed && !c->isText() && pick(4) != 0) c = withKey(c, keys[i]);
            e.child(c);
        }
        return e;
    }

    // Returns the next version of node without changing node itself, which the mounted tree may
    // still hold. An element keeps its pointer on choice 0, becomes a fresh tree on 1, and is
    // copied and edited on 2 to 5. A text keeps its pointer on 0 to 2 and is replaced on 3 to 5.
    NodePtr mutate(const NodePtr& node, int depth) {
        int choice = pick(6);
        if (choice == 0 || node->isText()) return choice < 3 ? node : tree(depth);
        if (choice == 1) return tree(depth);
        auto copy = std::make_shared<Node>(*node);
        // PageModel drops an element's widget data along with its data-widget attribute, so
        // attributes and widget data are cleared together.
        if (pick(3) == 0) {
            copy->attrs.clear();
            copy->widgetData.reset();
        }
        if (copy->value && pick(2) == 0) copy->value = texts[pick(3)];
        if (copy->widgetData && pick(2) == 0) copy->widgetData = "{\"n\":9}";
        auto& kids = copy->children;
        for (auto& c : kids) c = pick(2) == 0 ? c : mutate(c, depth - 1);
        if (!kids.empty() && pick(2) == 0) std::shuffle(kids.begin(), kids.end(), rng_);
        if (!kids.empty() && pick(3) == 0) kids.erase(kids.begin() + pick(static_cast<int>(kids.size())));
        if (pick(3) == 0)
            kids.insert(kids.begin() + pick(static_cast<int>(kids.size()) + 1), tree(depth - 1));
        // Keys must stay unique among siblings after insertions.
        std::set<std::string> seen;
        for (auto& c : kids)
            if (!c->key.empty() && !seen.insert(c->key).second) c = withKey(c, "");
        return copy;
    }

private:
    // Uniform over 0 to n - 1. n must be at least 1, hence the empty checks and the + 1 in
    // mutate().
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    static NodePtr withKey(const NodePtr& n, std::string key) {
        auto copy = std::make_shared<Node>(*n);
        copy->key = std::move(key);
        return copy;
    }
    std::mt19937 rng_;
    const std::vector<std::string> tags = {"div", "span", "p", "input"};
    const std::vector<std::string> texts = {"甲", "<b>", "x\"y"};
    const std::vector<std::string> attrNames = {"class", "title", "data-x"};
};

// The page asks for the contents of the lazy elements it holds empty; with
// `all`, until none is left.
void reveal(MountedTree& tree, PageModel& page, std::mt19937& rng, bool all) {
    // Contents just sent may hold lazy elements of their own, so with all set the placeholders are
    // read again after each batch. Without it there is one pass, revealing each placeholder with a
    // chance of one half.
    for (bool again = true; again;) {
        PatchBatch batch;
        for (ElementId id : page.placeholders()) {
            if (all || rng() % 2 == 0) {
                EXPECT_TRUE(tree.reveal(id, batch.ops)) << id;
            }
        }
        page.apply(toJson(batch, "s"));
        again = all && !page.placeholders().empty();
    }
}

TEST(MountedTree, RandomPairsPatchTheOldPageIntoTheNewTree) {
    for (unsigned seed = 1; seed <= 120; ++seed) {
        RandomTrees gen(seed);
        std::mt19937 rng(seed);
        MountedTree tree;
        PageModel page;
        NodePtr current = el("main").child(gen.tree(4));
        step(tree, page, current);
        for (int round = 0; round < 4; ++round) {
            NodePtr next = gen.mutate(current, 5);
            // The generator has no main among its tags, so a root replaced by a fresh tree is
            // wrapped again and the root stays a main element.
            if (next->isText() || next->tag != "main") next = el("main").child(next);
            step(tree, page, next);
            // Lazy contents the page holds are diffed, the rest wait to be asked for.
            reveal(tree, page, rng, round == 3);
            // The page also counts its container, hence the minus 1. Withheld contents are in
            // neither count, so this must hold in every round.
            ASSERT_EQ(page.nodeCount() - 1, tree.size()) << "seed " << seed;
            current = next;
        }
        // Compared only after the last round has revealed everything, because describe() includes
        // withheld contents and dump() cannot show them.
        ASSERT_EQ(page.dump(), describe(*current)) << "seed " << seed;
    }
}

TEST(MountedTree, LazyContentsReachThePageOnlyWhenAskedFor) {
    auto block = [](const std::string& key, const std::string& marker) {
        return el("section")
            .key(key)
            .lazy()
            .child(list({"a", "b"}, marker))
            .child(el("p").ref(key + "-p"))
            .build();
    };
    MountedTree tree;
    PageModel page;
    step(tree, page, el("div").child(block("x", "")).child(block("y", "")));
    EXPECT_EQ(page.nodeCount(), 4u);  // the container, the div and two empty blocks
    EXPECT_EQ(tree.size(), 3u);
    ElementId x = childId(tree, 0), y = childId(tree, 1);
    EXPECT_EQ(page.placeholders(), (std::vector<ElementId>{x, y}));

    // A withheld block is not looked into: changing it costs nothing.
    EXPECT_TRUE(step(tree, page, el("div").child(block("x", "!")).child(block("y", ""))).empty());

    PatchBatch batch;
    // The Reveal operation has to precede the inserts, as PageModel refuses an insert into an
    // element still marked as a placeholder.
    ASSERT_TRUE(tree.reveal(x, batch.ops));
    EXPECT_FALSE(tree.reveal(x, batch.ops));  // already sent
    EXPECT_FALSE(tree.reveal(12345, batch.ops));
    page.apply(toJson(batch, "s"));
    EXPECT_EQ(count(batch.ops, PatchOp::Kind::Reveal), 1);
    EXPECT_EQ(count(batch.ops, PatchOp::Kind::Insert), 2);  // the list and the paragraph
    EXPECT_EQ(page.placeholders(), (std::vector<ElementId>{y}));

    // A revealed block is diffed like any other.
    auto ops = step(tree, page, el("div").child(block("x", "?")).child(block("y", "")));
    EXPECT_EQ(count(ops, PatchOp::Kind::SetText), 2);

    // Naming an element inside a withheld block reveals the block.
    EXPECT_EQ(tree.findRef("y-p"), 0u);
    // These operations were already applied; sending the Reveal of x again would make the page
    // model throw.
    batch.ops.clear();
    ElementId p = tree.revealRef("y-p", batch.ops);
    page.apply(toJson(batch, "s"));
    EXPECT_NE(p, 0u);
    EXPECT_EQ(tree.findRef("y-p"), p);
    EXPECT_TRUE(page.placeholders().empty());
    EXPECT_EQ(tree.revealRef("nowhere", batch.ops), 0u);
    EXPECT_EQ(page.dump(), describe(*el("div").child(block("x", "?")).child(block("y", "")).build()));

    // A block that stops being lazy is sent whole.
    step(tree, page, el("div").child(block("z", "")));
    step(tree, page, el("div").child(el("section").key("z").child(list({"c"}))));
    EXPECT_TRUE(page.placeholders().empty());
    EXPECT_EQ(page.nodeCount() - 1, tree.size());
}

TEST(MountedTree, DeferredContentsAreBuiltOnceWhenTheyAreNeeded) {
    int builds = 0;
    // The builder runs after block() has returned, so key and marker are captured by value; builds
    // lives in the test and is captured by reference.
    auto block = [&](const std::string& key, const std::string& marker) {
        return el("section")
            .key(key)
            .lazy([&builds, key, marker] {
                ++builds;
                return std::vector<NodePtr>{list({"a", "b"}, marker), el("p").ref(key + "-p").build()};
            })
            .build();
    };
    MountedTree tree;
    PageModel page;
    step(tree, page, el("div").child(block("x", "")).child(block("y", "")));
    EXPECT_EQ(page.placeholders().size(), 2u);
    EXPECT_TRUE(step(tree, page, el("div").child(block("x", "!")).child(block("y", ""))).empty());
    EXPECT_EQ(builds, 0);

    PatchBatch batch;
    ASSERT_TRUE(tree.reveal(childId(tree, 0), batch.ops));
    // The ref lies in contents not built yet, so looking for it has to run the builder of y, the
    // only block still withheld.
    EXPECT_NE(tree.revealRef("y-p", batch.ops), 0u);
    page.apply(toJson(batch, "s"));
    EXPECT_EQ(builds, 2);
    // Held by the page, a new render of the block is built to be diffed.
    auto ops = step(tree, page, el("div").child(block("x", "?")).child(block("y", "")));
    EXPECT_EQ(count(ops, PatchOp::Kind::SetText), 2);
    // Two builds for the reveals and two for the new render. The count is read before describe()
    // below, which calls contents() and may run builders again.
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(page.dump(), describe(*el("div").child(block("x", "?")).child(block("y", "")).build()));
}
