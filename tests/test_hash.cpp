#include <gtest/gtest.h>

#include <string>

#include "driver/options.h"
#include "search/hash.h"

namespace {

// The low bits choose the bucket and the high halves 1, 2 and 3 tell the keys apart. With 8
// buckets the mask is 7, and 3 & 7 = 3 for each of the three keys.
constexpr uint64_t KEY_A = 0x0000000100000003ull;
constexpr uint64_t KEY_B = 0x0000000200000003ull; // same bucket as KEY_A
constexpr uint64_t KEY_C = 0x0000000300000003ull; // same bucket again
constexpr Move MOVE_1 = 0x2200031c;               // any non-zero words will do
constexpr Move MOVE_2 = 0x22000a12;

// The engine whose current key the table sees; only the key matters here.
Engine* test_engine() {
    // Created on the first call and then kept for the whole run, so values written by one test are
    // still there in the next. The helpers below set each field they depend on for that reason.
    static Engine* engine = create_engine_record();
    return engine;
}

// Makes key the current key by writing it to slot 0 of the key stack and selecting that slot, then
// stores through the real function.
void store(uint64_t key, Move move, int depth, int ply, int score, int bound, int threat = 0) {
    Engine& e = *test_engine();
    e.pos.key = 0;
    e.pos.key_stack[0] = key;
    // The threat flag of a node at ply is kept one slot further up, and store_hash takes it from
    // there instead of from an argument.
    e.stack.mate_threat[ply + 1] = threat;
    store_hash(e, move, depth, ply, score, bound);
}

// Probes for key and hands back the result, with the stored move and threat flag on request. alpha
// is passed on by reference: a cutoff puts the score there, otherwise it stays as it was.
int probe(uint64_t key, int depth, int ply, int& alpha, int beta, Move* move = nullptr,
          int* threat = nullptr) {
    Engine& e = *test_engine();
    e.pos.key = 0;
    e.pos.key_stack[0] = key;
    // The odd values planted here and in the threat slot must be overwritten by the probe. Without
    // them, a miss that left old values standing would go unnoticed.
    e.stack.hash_move[ply] = 0xdead;
    e.stack.mate_threat[ply + 1] = 7;
    int r = probe_hash(e, depth, ply, alpha, beta);
    if (move)
        *move = e.stack.hash_move[ply];
    if (threat)
        *threat = e.stack.mate_threat[ply + 1];
    return r;
}

// A small fresh table with 8 buckets; keys with equal low bits share a bucket.
struct HashTest : testing::Test {
    // The 16 entries make 8 buckets of two. After these calls the age is 1 and the counters are
    // zero, which the tests on used entries and on hits count on.
    void SetUp() override {
        reset_options();
        reset_search_state();
        resize_hash(16);
    }
};

// A mate score counts plies from the root, so it is stored relative to its node and rebuilt at the
// probing ply. In the first row the mate lies 7 plies from the root and the node at ply 5, leaving
// 2; probed at ply 9 that gives 9 + 2 = 11, hence 32767 - 11. The rows with 30001 and 29999 lie on
// either side of the limit where this shift begins.
TEST_F(HashTest, ExactMateScoresFollowTheProbingPly) {
    struct Case {
        int score, store_ply, probe_ply, expected;
    } cases[] = {
        {32767 - 7, 5, 9, 32767 - 11},     // mate found from ply 5, seen again 4 plies deeper
        {-(32767 - 8), 5, 9, -32767 + 12}, // being mated, likewise
        {32767 - 7, 5, 1, 32767 - 3},      // and nearer the root
        {30001, 0, 2, 29999},              // just inside the mate range
        {29999, 3, 9, 29999},              // ordinary scores are stored as they are
        {-250, 3, 9, -250},
    };
    for (const Case& c : cases) {
        // Each row reuses the same key, so the entry of the row before has to go first.
        clear_hash();
        store(KEY_A, MOVE_1, 60, c.store_ply, c.score, BOUND_EXACT, 0);
        int alpha = -32767;
        EXPECT_EQ(probe(KEY_A, 60, c.probe_ply, alpha, 32767), HASH_CUTOFF) << c.score;
        EXPECT_EQ(alpha, c.expected) << c.score << " stored at ply " << c.store_ply;
    }
}

// A mate bound counts its plies from the position as an exact mate does: read nearer the root
// or deeper than it was found, it still promises the mate no sooner than it comes.
TEST_F(HashTest, MateBoundsAreShiftedByPlyLikeExactScores) {
    struct Case {
        int bound, score, store_ply, probe_ply, alpha, beta, expected;
    } cases[] = {
        {BOUND_LOWER, 32767 - 11, 5, 9, 0, 100, 32767 - 15},            // a mate at least this near
        {BOUND_LOWER, 32767 - 11, 5, 1, 0, 100, 32767 - 7},             // and nearer the root
        {BOUND_UPPER, -(32767 - 12), 5, 9, 0, 100, -32767 + 16},        // mated no later than this
        {BOUND_UPPER, 32767 - 11, 5, 9, 32767 - 10, 32767, 32767 - 15}, // no mate sooner
        {BOUND_LOWER, 250, 5, 9, 0, 100, 250},                          // no mate: as stored
    };
    for (const Case& c : cases) {
        clear_hash();
        store(KEY_A, MOVE_1, 60, c.store_ply, c.score, c.bound, 0);
        int alpha = c.alpha;
        EXPECT_EQ(probe(KEY_A, 60, c.probe_ply, alpha, c.beta), HASH_CUTOFF) << c.score;
        EXPECT_EQ(alpha, c.expected) << c.score << " stored at ply " << c.store_ply;
    }
    // The principal variation's placeholder bound, stored deep in the line, stays a score.
    clear_hash();
    store(KEY_A, MOVE_1, 0, 40, -(32767 - 1), BOUND_LOWER, 0);
    int alpha = -32767;
    EXPECT_EQ(probe(KEY_A, 0, 40, alpha, -32767 + 10), HASH_CUTOFF);
    EXPECT_GE(alpha, -32767);
    EXPECT_LT(alpha, -30000);
}

// Stores and probes use the same depth, so the draft always suffices and the bound type alone
// decides. An upper bound of 40 inside the window 0 to 100 settles nothing, but it shows the score
// cannot reach beta, so trying a null move would be wasted.
TEST_F(HashTest, BoundsDecideBetweenCutoffAndSearch) {
    struct Case {
        const char* what;
        int bound, score, alpha, beta, result, alpha_after;
    } cases[] = {
        {"lower at beta ends the node with its own score", BOUND_LOWER, 150, 0, 100, HASH_CUTOFF,
         150},
        {"lower below beta searches", BOUND_LOWER, 50, 0, 100, HASH_CONTINUE, 0},
        {"upper at alpha ends the node", BOUND_UPPER, -40, 0, 100, HASH_CUTOFF, -40},
        {"upper above alpha searches, null move futile", BOUND_UPPER, 40, 0, 100, HASH_AVOID_NULL,
         0},
        {"exact ends the node inside the window", BOUND_EXACT, 40, 0, 100, HASH_CUTOFF, 40},
        {"exact ends the node outside the window", BOUND_EXACT, 400, 0, 100, HASH_CUTOFF, 400},
    };
    for (const Case& c : cases) {
        clear_hash();
        store(KEY_A, MOVE_1, 48, 0, c.score, c.bound, 0);
        int alpha = c.alpha;
        Move m = 0;
        EXPECT_EQ(probe(KEY_A, 48, 0, alpha, c.beta, &m), c.result) << c.what;
        EXPECT_EQ(alpha, c.alpha_after) << c.what;
        // The move is handed over even when the score is of no use, so that the search can try it
        // first.
        EXPECT_EQ(m, MOVE_1) << c.what;
    }
}

// The drafts are below the probed depths, so no row may end in a cutoff. At depth 60 the limit is
// 60 - 24 - 12 = 24 and at depth 84 it is 84 - 36 - 12 = 36; the rows with 23 and 35 miss it by
// one.
TEST_F(HashTest, ShallowEntryGivesItsMoveAndTheNullMoveVerdict) {
    // R is 24 up to depth 72 and 36 above; the verdict needs draft >= depth - R - 12.
    struct Case {
        int draft, depth, bound, score, beta, result;
    } cases[] = {
        {24, 60, BOUND_UPPER, 10, 50, HASH_AVOID_NULL}, // 24 >= 60 - 36
        {23, 60, BOUND_UPPER, 10, 50, HASH_CONTINUE},
        {36, 84, BOUND_UPPER, 10, 50, HASH_AVOID_NULL}, // 36 >= 84 - 48
        {35, 84, BOUND_UPPER, 10, 50, HASH_CONTINUE},
        {36, 72, BOUND_EXACT, 10, 50, HASH_AVOID_NULL},
        {36, 72, BOUND_EXACT, 50, 50, HASH_CONTINUE}, // score must be below beta
        {36, 72, BOUND_LOWER, 10, 50, HASH_CONTINUE}, // a lower bound proves nothing
    };
    for (const Case& c : cases) {
        clear_hash();
        store(KEY_A, MOVE_2, c.draft, 0, c.score, c.bound, 0);
        int alpha = -100;
        Move m = 0;
        EXPECT_EQ(probe(KEY_A, c.depth, 0, alpha, c.beta, &m), c.result)
            << "draft " << c.draft << " depth " << c.depth << " bound " << c.bound;
        // Only a cutoff may write to alpha; both the plain result and the null-move verdict leave
        // the window alone.
        EXPECT_EQ(alpha, -100);
        EXPECT_EQ(m, MOVE_2);
    }
}

// A mate the table holds ends a node searched deeper than the entry when it settles the window:
// a win proven at any depth is a lower bound, a loss an upper bound. Nothing else does.
TEST_F(HashTest, ProvenMatesEndDeeperNodes) {
    const int win = 32767 - 15, loss = -(32767 - 14);
    struct Case {
        int bound, score, alpha, beta, result;
    } cases[] = {
        {BOUND_EXACT, win, 0, 100, HASH_CUTOFF}, // a win at least beta
        {BOUND_LOWER, win, 0, 100, HASH_CUTOFF},
        {BOUND_EXACT, win, 0, 32767, HASH_CONTINUE}, // a nearer mate may be found
        {BOUND_UPPER, win, 0, 100, HASH_CONTINUE},   // no mate is proven
        {BOUND_EXACT, loss, -100, 0, HASH_CUTOFF},   // a loss at most alpha
        {BOUND_UPPER, loss, -100, 0, HASH_CUTOFF},
        {BOUND_LOWER, loss, -100, 0, HASH_CONTINUE},   // no loss is proven
        {BOUND_EXACT, loss, -32767, 0, HASH_CONTINUE}, // a longer defence may be found
        {BOUND_LOWER, 29000, 0, 100, HASH_CONTINUE},   // no mate: the draft decides
    };
    for (const Case& c : cases) {
        clear_hash();
        store(KEY_A, MOVE_1, 24, 0, c.score, c.bound, 0);
        int alpha = c.alpha;
        EXPECT_EQ(probe(KEY_A, 120, 0, alpha, c.beta), c.result) << c.score << " bound " << c.bound;
        EXPECT_EQ(alpha, c.result == HASH_CUTOFF ? c.score : c.alpha) << c.score;
    }
}

// KEY_B falls into the bucket that holds KEY_A, so this miss comes from comparing keys, not from
// an empty bucket. Both probes are counted but only the second as a hit, and the store adds to
// neither count.
TEST_F(HashTest, MissClearsMoveAndThreat) {
    store(KEY_A, MOVE_1, 48, 0, 0, BOUND_EXACT, 1);
    Move m;
    int threat;
    int alpha = 0;
    EXPECT_EQ(probe(KEY_B, 12, 0, alpha, 10, &m, &threat), HASH_CONTINUE);
    EXPECT_EQ(m, 0u);
    EXPECT_EQ(threat, 0);
    EXPECT_EQ(probe(KEY_A, 12, 0, alpha, 10, &m, &threat), HASH_CUTOFF);
    EXPECT_EQ(m, MOVE_1);
    EXPECT_EQ(threat, 1);
    EXPECT_EQ(hash_table.probe_count, 2u);
    EXPECT_EQ(hash_table.hit_count, 1u);
}

// Another searcher may write an entry between the reads of its two halves: an entry whose key
// half comes from one store and whose move and score half from another matches no position, so
// that the move and score of one position never pass for another's.
TEST_F(HashTest, AnEntryTornBetweenTwoStoresMatchesNoPosition) {
    store(KEY_A, MOVE_1, 60, 0, 10, BOUND_EXACT, 0);
    const HashEntry first = hash_table.entries[2 * 3];
    store(KEY_A, MOVE_2, 12, 0, -300, BOUND_UPPER, 1);
    const HashEntry second = hash_table.entries[2 * 3];
    const HashEntry torn[] = {
        {first.key_low, first.key_high, second.move, second.flags, second.score},
        {second.key_low, second.key_high, first.move, first.flags, first.score},
    };
    for (const HashEntry& t : torn) {
        hash_table.entries[2 * 3] = t;
        Move m;
        int alpha = 0;
        EXPECT_EQ(probe(KEY_A, 12, 0, alpha, 10, &m), HASH_CONTINUE);
        EXPECT_EQ(m, 0u);
        EXPECT_EQ(alpha, 0);
    }
    hash_table.entries[2 * 3] = second;
    Move m;
    int alpha = 0;
    EXPECT_EQ(probe(KEY_A, 12, 0, alpha, 10, &m), HASH_CUTOFF);
    EXPECT_EQ(m, MOVE_2);
}

// The first slot prefers depth and the second takes whatever comes: C with depth 12 pushes out B
// although B was searched to 24.
TEST_F(HashTest, DeeperCurrentEntryKeepsTheFirstSlot) {
    store(KEY_A, MOVE_1, 60, 0, 10, BOUND_EXACT, 0);
    store(KEY_B, MOVE_2, 24, 0, 20, BOUND_EXACT, 0);
    store(KEY_C, MOVE_2, 12, 0, 30, BOUND_EXACT, 0); // replaces B in the second slot
    // Bucket 3 with two entries a bucket starts at entry 6; the same index is used in the tests
    // below.
    const HashEntry* bucket = &hash_table.entries[2 * 3];
    EXPECT_TRUE(entry_matches(bucket[0], KEY_A));
    EXPECT_TRUE(entry_matches(bucket[1], KEY_C));
    int alpha = 0;
    EXPECT_EQ(probe(KEY_B, 12, 0, alpha, 100), HASH_CONTINUE);
}

// The first slot is given up when its entry has another age or is no deeper than the new one. The
// displaced entry moves down instead of being lost, and must keep its own draft and age. In the
// first row it gives way to a store of depth 12 although its own depth is 60, because its age is 1
// and the current one is 2.
TEST_F(HashTest, OlderOrShallowerFirstEntryMovesToTheSecondSlot) {
    struct Case {
        const char* what;
        int first_depth, first_age, new_depth;
    } cases[] = {
        {"older age, shallower store", 60, 1, 12},
        {"current age, equal depth", 24, 2, 24},
        {"current age, deeper store", 24, 2, 36},
    };
    for (const Case& c : cases) {
        clear_hash();
        search.tt_age = c.first_age;
        store(KEY_A, MOVE_1, c.first_depth, 0, 10, BOUND_EXACT, 0);
        store(KEY_B, MOVE_1, 12, 0, 10, BOUND_EXACT, 0); // lost when A moves down
        // Only the last store is made at age 2, so first_age alone decides whether A counts as old
        // when C arrives.
        search.tt_age = 2;
        store(KEY_C, MOVE_2, c.new_depth, 0, 20, BOUND_EXACT, 0);
        const HashEntry* bucket = &hash_table.entries[2 * 3];
        EXPECT_TRUE(entry_matches(bucket[0], KEY_C)) << c.what;
        EXPECT_TRUE(entry_matches(bucket[1], KEY_A)) << c.what;
        EXPECT_EQ(entry_draft(bucket[1]), c.first_depth) << c.what;
        EXPECT_EQ(entry_age(bucket[1]), c.first_age) << c.what;
    }
}

// A key already in the bucket is rewritten where it stands, even by a shallower store, so a
// position does not take up both slots. Everything is replaced except the move, which survives
// when the new store brings none.
TEST_F(HashTest, SameKeyOverwritesItsEntryAndKeepsTheMoveOfAMovelessStore) {
    store(KEY_A, MOVE_1, 60, 0, 10, BOUND_EXACT, 0);
    store(KEY_A, 0, 12, 0, -5, BOUND_UPPER, 1);
    const HashEntry& e = hash_table.entries[2 * 3];
    EXPECT_TRUE(entry_matches(e, KEY_A));
    EXPECT_EQ(e.move, MOVE_1);
    EXPECT_EQ(entry_draft(e), 12);
    EXPECT_EQ(entry_bound(e), BOUND_UPPER);
    EXPECT_EQ(entry_mate_threat(e), 1);
    EXPECT_EQ(e.score, -5);
    // Had the second store been treated as a new position, depth 12 against 60 would have sent it
    // to this slot.
    EXPECT_FALSE(entry_used(hash_table.entries[2 * 3 + 1]));

    // The same holds for a position kept in the second slot.
    store(KEY_B, MOVE_2, 6, 0, 0, BOUND_EXACT, 0);
    // Depth 6 is below the 12 now held by A, so B went to the second slot, and this repeat has to
    // find it there.
    store(KEY_B, 0, 6, 0, 0, BOUND_LOWER, 0);
    EXPECT_TRUE(entry_matches(hash_table.entries[2 * 3], KEY_A));
    EXPECT_EQ(hash_table.entries[2 * 3 + 1].move, MOVE_2);
    store(KEY_B, MOVE_1, 6, 0, 0, BOUND_LOWER, 0);
    EXPECT_EQ(hash_table.entries[2 * 3 + 1].move, MOVE_1);
}

// A helper's bound does not take the place of a much deeper entry for the same position; its
// exact result, a bound near the entry's draft and every store of the first searcher do.
TEST_F(HashTest, HelperBoundKeepsAMuchDeeperEntryOfTheSamePosition) {
    Engine* helper = create_engine_record();
    helper->searcher.helper = 1;
    struct Case {
        const char* what;
        bool by_helper;
        int depth, bound;
        bool kept;
    } cases[] = {
        {"helper's shallow bound", true, 12, BOUND_LOWER, true},
        {"helper's shallow upper bound", true, 12, BOUND_UPPER, true},
        {"helper's exact result", true, 12, BOUND_EXACT, false},
        {"helper's bound three plies short", true, 24, BOUND_LOWER, false},
        {"first searcher's shallow bound", false, 12, BOUND_LOWER, false},
    };
    for (const Case& c : cases) {
        clear_hash();
        store(KEY_A, MOVE_1, 60, 0, 10, BOUND_EXACT, 0);
        Engine& e = c.by_helper ? *helper : *test_engine();
        e.pos.key = 0;
        e.pos.key_stack[0] = KEY_A;
        e.stack.mate_threat[1] = 0;
        store_hash(e, MOVE_2, c.depth, 0, 50, c.bound);
        const HashEntry& slot = hash_table.entries[2 * 3];
        EXPECT_TRUE(entry_matches(slot, KEY_A)) << c.what;
        EXPECT_EQ(entry_draft(slot), c.kept ? 60 : c.depth) << c.what;
        EXPECT_EQ(slot.move, c.kept ? MOVE_1 : MOVE_2) << c.what;
    }
    free_engine_record(helper);
}

// From the lowest bit up, the flags hold the threat in one bit, the bound in two, the draft in ten
// and the age above them. 771 * 8 = 6168 stays below 8192, so the draft does not run into the age;
// a draft above 1023 would.
TEST_F(HashTest, FlagsPackEveryField) {
    search.tt_age = 5;
    store(KEY_A, MOVE_1, 771, 0, -32000, BOUND_LOWER, 1);
    const HashEntry& e = hash_table.entries[2 * 3];
    EXPECT_EQ(e.flags, 1 | 2 * 2 | 771 * 8 | 5 * 8192);
    EXPECT_EQ(e.score, -32000);
}

// The share is rounded down, so one entry shows as 62 and two as 125. Rewriting an entry, or
// replacing one of the same age, must leave the count alone.
TEST_F(HashTest, UsedCountsFollowWritesOfTheCurrentAge) {
    // 16 entries: per mille is 1000 / 16 = 62.5 per entry.
    store(KEY_A, MOVE_1, 60, 0, 10, BOUND_EXACT, 0);
    EXPECT_EQ(hash_full_per_mille(), 62);
    store(KEY_A, MOVE_1, 60, 0, 11, BOUND_EXACT, 0); // same entry again
    EXPECT_EQ(hash_full_per_mille(), 62);
    store(KEY_B, MOVE_1, 12, 0, 10, BOUND_EXACT, 0);
    EXPECT_EQ(hash_full_per_mille(), 125);
    store(KEY_C, MOVE_1, 12, 0, 10, BOUND_EXACT, 0); // B lost, C in its place
    EXPECT_EQ(hash_full_per_mille(), 125);

    // A new age: old entries no longer count, a displaced one keeps its own age's count.
    advance_hash_age();
    EXPECT_EQ(search.tt_age, 2);
    EXPECT_EQ(hash_full_per_mille(), 0);
    store(KEY_B, MOVE_1, 12, 0, 10, BOUND_EXACT, 0); // A moves down, C is lost
    EXPECT_EQ(hash_full_per_mille(), 62);
    // Age 1 had two entries, A and C. A only changed its slot and still counts, while C was
    // overwritten and had to be taken off.
    EXPECT_EQ(hash_table.used_count[1], 1);

    clear_hash();
    EXPECT_EQ(hash_full_per_mille(), 0);
    // Clearing must reset the counts of earlier ages too, not just that of the current one.
    EXPECT_EQ(hash_table.used_count[1], 0);
    EXPECT_FALSE(entry_used(hash_table.entries[2 * 3]));
}

// Clearing skips a table nothing was stored in since it was last emptied; every store after a
// clear must make the next clear empty the table again, and a new table starts empty.
TEST_F(HashTest, EveryClearAfterAStoreEmptiesTheTable) {
    int alpha = 0;
    // The second round matters: after two clears in a row, the next store has to mark the table as
    // used again, or the clear that follows would be skipped and KEY_B would still be found.
    for (uint64_t key : {KEY_A, KEY_B}) {
        store(key, MOVE_1, 12, 0, 5, BOUND_EXACT);
        // A cutoff leaves alpha at 5 for the later probes, which does no harm because an exact
        // entry ends the node wherever the window lies.
        ASSERT_EQ(probe(key, 12, 0, alpha, 10), HASH_CUTOFF);
        clear_hash();
        clear_hash(); // a second clear with nothing stored in between keeps it empty
        EXPECT_EQ(probe(key, 12, 0, alpha, 10), HASH_CONTINUE);
        for (uint32_t i = 0; i < hash_table.entry_count; i++)
            EXPECT_FALSE(entry_used(hash_table.entries[i])) << i;
    }
    store(KEY_C, MOVE_1, 12, 0, 5, BOUND_EXACT);
    resize_hash(16);
    EXPECT_EQ(probe(KEY_C, 12, 0, alpha, 10), HASH_CONTINUE);
    for (uint32_t i = 0; i < hash_table.entry_count; i++)
        EXPECT_FALSE(entry_used(hash_table.entries[i])) << i;
}

// The age runs from 1 to 7 and skips 0 when it wraps around.
TEST(HashAge, CyclesFromSevenBackToOne) {
    search.tt_age = 6;
    advance_hash_age();
    EXPECT_EQ(search.tt_age, 7);
    advance_hash_age();
    EXPECT_EQ(search.tt_age, 1);
}

// Entry counts are rounded down to a power of two. For 1048576 bytes, three quarters are 786432,
// divided by 16 gives 49152, and that drops to 32768. The printed size uses M for whole megabytes
// and plain bytes otherwise.
TEST(HashMemory, SplitBetweenTableAndPawnCache) {
    reset_options();
    struct Case {
        int64_t bytes;
        uint32_t entries, pawn_entries;
        const char* line;
    } cases[] = {
        // (32M / 4 * 3) / 16 = 1572864 -> 1048576; (16M / 4 * 3) / 30 = 419430 -> 262144
        {33554432, 1048576, 262144, "Total hash size 32M\n"},
        {1048576, 32768, 8192, "Total hash size 1M\n"},
        {1000, 32, 8, "Total hash size 1000\n"},
        // Nothing or almost nothing still gives one bucket and one pawn entry.
        {0, 2, 1, "Total hash size 0\n"},
        {31, 2, 1, "Total hash size 31\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        HashSplit split = split_hash_memory(c.bytes);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(split.table_entries, c.entries) << c.bytes;
        EXPECT_EQ(split.pawn_entries, c.pawn_entries) << c.bytes;
        // The result is also kept in the global hash_split, which must agree with the returned
        // value.
        EXPECT_EQ(hash_split.table_entries, c.entries);
    }
}

// An odd request is rounded down to a power of two, but never below one bucket: 1000 becomes 512
// entries, or 256 buckets with mask 255. The power of two is what allows a simple mask to choose
// the bucket.
TEST(HashMemory, ResizeGivesAWholeNumberOfBuckets) {
    struct Case {
        uint32_t asked, entries;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {1000, 512}, {1024, 1024}};
    reset_search_state();
    for (const Case& c : cases) {
        resize_hash(c.asked);
        EXPECT_EQ(hash_table.entry_count, c.entries) << c.asked;
        EXPECT_EQ(hash_table.bucket_mask, c.entries / 2 - 1) << c.asked;
        // Every bucket works, the last one included.
        uint64_t key = 0x55aa55aa00000000ull | hash_table.bucket_mask;
        store(key, MOVE_1, 12, 0, 3, BOUND_EXACT, 0);
        int alpha = 0;
        EXPECT_EQ(probe(key, 12, 0, alpha, 10), HASH_CUTOFF);
        EXPECT_EQ(alpha, 3);
    }
}

TEST(HashStatistics, SummaryLines) {
    reset_options();
    reset_search_state();
    resize_hash(1048576);
    // Each k is below the 524288 buckets, so each key gets a bucket of its own and lands in its
    // first slot. 20972 is the smallest count that reaches 2% of 1048576 entries, and the same
    // number is 4% of the first slots, as the longer output shows.
    for (uint64_t k = 1; k <= 20972; k++) // a little over 2% of the entries
        store(k << 32 | k, MOVE_1, 12, 0, 0, BOUND_EXACT, 0);
    int alpha = 0;
    for (uint64_t k = 1; k <= 4; k++)
        probe(k << 32 | k, 12, 0, alpha, 10);
    // Bucket 12345 is occupied, but its key differs in the high half, so this is a miss. Four hits
    // in five probes make the 80%.
    probe(12345, 12, 0, alpha, 10);

    testing::internal::CaptureStdout();
    print_hash_statistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hash: 16M, used 2%, hits 80%\n");

    options.print_hash_usage = 1;
    testing::internal::CaptureStdout();
    print_hash_statistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Hash usage: used1 4.00%, used2 0.00%\nHash: 16M, used 2%, hits 80%\n");

    // The clear has to reset the probe and hit counts as well, and with no probes at all the hit
    // rate must print as 0.
    clear_hash();
    options.print_hash_usage = 0;
    testing::internal::CaptureStdout();
    print_hash_statistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hash: 16M, used 0%, hits  0%\n");
    // The table is global, so it is brought back to a small size for whatever runs next.
    resize_hash(16);
}

} // namespace
