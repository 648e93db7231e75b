/*
 * Checks how two copies of a document merge, first on small hand-built conflicts and then on
 * random histories. Each field is a register with the highest counter seen from each actor and the
 * tips, the values not yet overwritten; a new write takes a counter one above the highest its copy
 * has seen. The property test runs the real merges beside a plain log of writes, and in the end
 * rebuilds from that log the fields the merge must hold. Refused merges must fail with the same
 * error whichever copy comes first.
 */
#include "large_documents.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace ostrel {
namespace {

using namespace fixtures;

// The starting title is actor_a's write with counter 1. Each copy then writes without seeing the
// other, so both writes get counter 2 and neither replaces the other. The tie is settled on
// reading: get() returns the tip of the greater actor, while the other tip stays in the register.
TEST(DocumentMerge, ConcurrentWritesKeepBothTipsAndTheGreaterActorWins) {
    Document base = titled(DocumentKind::Task, "start");
    Document a = base, b = base;
    ASSERT_TRUE(a.set(actor_a, "title", "from a"));
    ASSERT_TRUE(b.set(actor_b, "title", "from b"));
    auto merged = Document::merge(a, b);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->fields["title"].seen, (decltype(Register::seen){{actor_a, 2}, {actor_b, 2}}));
    EXPECT_EQ(merged->fields["title"].tips, (decltype(Register::tips){{actor_a, "from a"}, {actor_b, "from b"}}));
    EXPECT_EQ(merged->get("title"), "from b");
}

TEST(DocumentMerge, SeenAndReplacedTipIsDropped) {
    Document b_copy = titled(DocumentKind::Task, "t");
    b_copy.fields["body"] = Register{{{actor_b, 3}}, {{actor_b, "x"}}};
    Document a_copy = b_copy;
    // This copy has seen actor_b's counter 3, so its own write gets 4 and replaces the tip "x".
    // The other copy still holds "x", but the merge drops it, since the first copy has seen that
    // write and no longer keeps it.
    ASSERT_TRUE(a_copy.set(actor_a, "body", "y"));
    auto merged = Document::merge(a_copy, b_copy);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->fields["body"].seen, (decltype(Register::seen){{actor_a, 4}, {actor_b, 3}}));
    EXPECT_EQ(merged->fields["body"].tips, (decltype(Register::tips){{actor_a, "y"}}));
}

// Both fields end as "1" by different rules: for done the value "1" outranks "0", while star goes
// to actor_b as the greater actor, like a title.
TEST(DocumentMerge, DoneWinsOverItsUndoing) {
    Document base = titled(DocumentKind::Task, "t");
    Document a = base, b = base;
    ASSERT_TRUE(a.set(actor_a, "done", "0"));
    ASSERT_TRUE(a.set(actor_a, "done", "0"));
    ASSERT_TRUE(b.set(actor_b, "done", "1"));
    ASSERT_TRUE(a.set(actor_a, "star", "0"));
    ASSERT_TRUE(b.set(actor_b, "star", "1"));
    auto merged = Document::merge(b, a);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->get("done"), "1");
    EXPECT_EQ(merged->get("star"), "1") << "for star the actor decides";
}

TEST(DocumentMerge, RefusedCopies) {
    Document base = titled(DocumentKind::Task, "t");
    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        DocumentError error;
    };
    // The title cases break a register: one gives actor_a's write a second value under the same
    // counter, the other adds a tip for an actor with no counter in seen. The star register is
    // consistent in itself but holds a value the field does not accept. The last case adds nine
    // bodies of 250,000 characters, 2,250,000 in all.
    const std::vector<Case> cases = {
        {"other id", [](Document& d) { d.id = other_id; }, DocumentError::OtherDocument},
        {"other kind", [](Document& d) { d.kind = DocumentKind::Note; }, DocumentError::OtherDocument},
        {"other version", [](Document& d) { d.version = 2; }, DocumentError::OtherDocument},
        {"same write, other value", [](Document& d) { d.fields["title"].tips[actor_a] = "changed"; }, DocumentError::InconsistentField},
        {"tip without counter", [](Document& d) { d.fields["title"].tips[actor_b] = "b"; }, DocumentError::InconsistentField},
        {"merged result broken", [](Document& d) { d.fields["star"] = Register{{{actor_a, 1}}, {{actor_a, "x"}}}; }, DocumentError::FieldRefused},
        {"merged result too large to read back",
         [](Document& d) { add_concurrent_bodies(d, 0, 9, std::string(250000, 'x')); }, DocumentError::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document other = base;
        c.change(other);
        EXPECT_EQ(Document::merge(base, other), std::unexpected(c.error));
        EXPECT_EQ(Document::merge(other, base), std::unexpected(c.error));
    }
}

TEST(DocumentMerge, TwoLongCopiesThatWouldMergePastTheSizeLimitAreRefused) {
    Document base = titled(DocumentKind::Note, "minutes");
    Document mine = base, theirs = base;
    // Five bodies make 1,250,000 characters, which can be written. The other copy's five come from
    // different actors, so a merge would have to keep all ten, 2,500,000 characters, and is
    // refused. With only two more it holds seven, 1,750,000, and passes.
    add_concurrent_bodies(mine, 0, 5, std::string(250000, 'm'));
    add_concurrent_bodies(theirs, 5, 5, std::string(250000, 't'));
    ASSERT_TRUE(mine.to_json() && theirs.to_json()) << "each copy alone can be written";
    EXPECT_EQ(Document::merge(mine, theirs), std::unexpected(DocumentError::TooLarge));
    EXPECT_EQ(Document::merge(theirs, mine), std::unexpected(DocumentError::TooLarge));
    Document fewer = base;
    add_concurrent_bodies(fewer, 5, 2, std::string(250000, 't'));
    auto merged = Document::merge(mine, fewer);
    ASSERT_TRUE(merged) << "a merge that stays under the limit is kept";
    EXPECT_EQ(merged->fields.at("body").tips.size(), 7u);
}

// A device's copy with the writes it knows of and those it knows were overwritten.
struct Replica {
    std::string actor;
    Document doc;
    // Both sets hold indexes into MergeProperty::writes, and overwritten is a subset of known: a
    // write is marked only by a replica that knows it, and pull copies both sets together.
    std::set<int> known;
    std::set<int> overwritten;
};

struct Write {
    std::string actor, field, value;
    std::uint64_t counter;
};

class MergeProperty : public ::testing::Test {
protected:
    std::vector<Write> writes;

    void local_write(Replica& replica, const std::string& field, const std::string& value) {
        // Setting a field can succeed and still leave the document as it was; that is no write, so
        // the log must not get one.
        const Document before = replica.doc;
        ASSERT_TRUE(replica.doc.set(replica.actor, field, value));
        if (replica.doc == before) return;
        // Runs before the new write is added to known, or the write would mark itself as
        // overwritten. Writes the replica has not pulled stay unmarked, which is what makes them
        // concurrent.
        for (int w : replica.known) {
            if (writes[w].field == field) replica.overwritten.insert(w);
        }
        writes.push_back({replica.actor, field, value, replica.doc.fields[field].seen.at(replica.actor)});
        replica.known.insert(static_cast<int>(writes.size() - 1));
    }

    // Goes one way: from keeps its state. The step loop may pass one replica as both, which merges
    // a copy with itself and adds nothing to the sets.
    static void pull(Replica& into, const Replica& from) {
        auto merged = Document::merge(into.doc, from.doc);
        ASSERT_TRUE(merged);
        into.doc = *merged;
        into.known.insert(from.known.begin(), from.known.end());
        into.overwritten.insert(from.overwritten.begin(), from.overwritten.end());
    }

    static Document merged(const Document& a, const Document& b) {
        auto result = Document::merge(a, b);
        EXPECT_TRUE(result);
        // A failed merge is recorded above and yields an empty document, so the comparisons can go
        // on without dereferencing an error.
        return result.value_or(Document{});
    }

    // Every write that no copy overwrote is a tip of the merge; nothing else is.
    void expect_no_write_lost(const std::vector<Replica>& replicas, const Document& all) {
        std::set<int> known, overwritten;
        for (const auto& r : replicas) {
            known.insert(r.known.begin(), r.known.end());
            overwritten.insert(r.overwritten.begin(), r.overwritten.end());
        }
        decltype(Document::fields) expected;
        for (int w : known) {
            const Write& write = writes[w];
            auto& counter = expected[write.field].seen[write.actor];
            // Overwritten writes still count towards seen, as the register remembers the counters
            // of values it has dropped. Only the others become tips, at most one for each actor
            // and field, because an actor's later write marks its earlier ones.
            counter = std::max(counter, write.counter);
            if (!overwritten.contains(w)) expected[write.field].tips[write.actor] = write.value;
        }
        EXPECT_EQ(all.fields, expected);
    }
};

TEST_F(MergeProperty, AnyOrderAndGroupingGivesOneDocumentAndLosesNoWrite) {
    const std::vector<std::string> fields = {"title", "body", "done", "trash", "tag:home"};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        writes.clear();
        // The seed fixes the whole history, so the number in a failure's trace is enough to replay
        // it with the same standard library.
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

        const std::size_t device_count = 2 + pick(2);
        std::vector<Replica> replicas;
        Document base{.id = doc_id, .version = 1, .kind = DocumentKind::Task, .fields = {}};
        for (std::size_t i = 0; i < device_count; ++i) replicas.push_back({std::vector{actor_a, actor_b, actor_c}[i], base, {}, {}});
        // All devices start from this one shared write, so later titles compete over a common
        // past.
        local_write(replicas[0], "title", "first");
        for (std::size_t i = 1; i < device_count; ++i) pull(replicas[i], replicas[0]);

        for (int step = 0; step < 12; ++step) {
            Replica& replica = replicas[pick(device_count)];
            if (pick(4) == 0) {
                pull(replica, replicas[pick(device_count)]);
            } else {
                const std::string& field = fields[pick(fields.size())];
                // Flags take 0 or 1 and texts one of p, q or r; so few values make equal and
                // repeated writes frequent.
                const bool flag = field != "title" && field != "body";
                local_write(replica, field, flag ? std::to_string(pick(2)) : std::string(1, static_cast<char>('p' + pick(3))));
            }
        }

        const Document& a = replicas[0].doc;
        const Document& b = replicas[1].doc;
        // With two devices this is the second copy again, so the grouping checks also cover a copy
        // merged in twice. With three, the merge of a, b and c takes in every replica, as the
        // final check against the log needs.
        const Document& c = replicas[device_count - 1].doc;
        EXPECT_EQ(merged(a, b), merged(b, a));
        EXPECT_EQ(merged(a, a), a);
        const Document all = merged(merged(a, b), c);
        EXPECT_EQ(all, merged(a, merged(b, c)));
        EXPECT_EQ(all, merged(merged(c, a), b));
        EXPECT_EQ(merged(all, b), all);
        expect_no_write_lost(replicas, all);
    }
}

} // namespace
} // namespace ostrel
