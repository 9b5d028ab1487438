// A mate the search reports with the tables off is one the defender can neither avoid nor delay:
// never closer than the distance-to-mate tables give, and never in a position they call a draw.
#include <cstdio>

#include "tablebase_support.h"

namespace {

#ifdef QUILLON_HAVE_GTB

// The checked build with the sanitizers searches more than ten times slower: it runs a smaller
// share of the work, enough for the sanitizers to see every path.
#ifdef QUILLON_CHECKED
constexpr bool CHECKED_BUILD = true;
#else
constexpr bool CHECKED_BUILD = false;
#endif

struct MateClaimTest : TablebaseTest {
    // Searches the position to depth plies with the tables off; returns the root score.
    int search_without_tables(int depth) {
        options.tb_enabled = 0;
        limits.depth = depth * ONE_PLY;
        clear_hash();
        think(*engine, limits);
        return engine->root_score;
    }

    // The tables' score of the root on the search's scale (a mate in n moves scores
    // MATE_SCORE - (2n - 1), mated in n moves -(MATE_SCORE - 2n)).
    int table_score() {
        int t = 0;
        EXPECT_TRUE(probe_tablebase(pos(), t, engine->searcher)) << fen_text(pos());
        return t > 0 ? t + 1 : t;
    }

    // Fails when the root score claims a mate the tables disprove; returns whether it was a mate.
    bool check_claim(int depth) {
        const int truth = table_score();
        const int score = search_without_tables(depth);
        if (score > MATE_THRESHOLD) {
            EXPECT_GT(truth, MATE_THRESHOLD) << fen_text(pos()) << " claims a win";
            EXPECT_LE(score, truth)
                << fen_text(pos()) << " claims mate in " << (MATE_SCORE - score + 1) / 2
                << ", the tables " << (MATE_SCORE - truth + 1) / 2;
            return true;
        }
        if (score < -MATE_THRESHOLD) {
            EXPECT_LT(truth, -MATE_THRESHOLD) << fen_text(pos()) << " claims a loss";
            EXPECT_GE(score, truth)
                << fen_text(pos()) << " claims mated in " << (MATE_SCORE + score) / 2
                << ", the tables " << (MATE_SCORE + truth) / 2;
            return true;
        }
        return false;
    }
};

// Positions where a mate was once claimed closer than it is: a bound read from the hash table at
// another ply than it was stored at made the defender's longest line look shorter.
TEST_F(MateClaimTest, KnownPositionsClaimNoShorterMate) {
    use_tables(REPO_TABLES);
    struct Case {
        const char* fen;
        int depth;
    } cases[] = {
        {"8/8/8/3r3k/8/4K3/8/2Q5 w - - 0 1", 12}, // KQKR, mate in 8 (once claimed in 7)
        {"8/8/1k6/8/4Q2K/8/8/8 w - - 0 1", 12},   // KQK, mate in 8 (once in 7)
        {"1Q6/8/6K1/8/3k4/8/8/8 b - - 0 1", 11},  // KQK, mated in 8 (once in 6)
        {"8/3K2k1/7q/8/8/8/8/8 b - - 0 1", 10},   // KKQ, mate in 6 (once in 5)
        {"8/8/8/8/7q/2K5/5k2/8 w - - 0 1", 10},   // KKQ, mated in 6 (once in 5)
    };
    for (const Case& c : cases) {
        if (CHECKED_BUILD && c.depth > 10)
            continue;
        set_fen(c.fen);
        check_claim(c.depth);
    }
}

// The deeper case of a user's report: KQKR, mate in 10, once claimed in 9 from depth 15.
TEST_F(MateClaimTest, SlowQueenAgainstRookClaimsNoShorterMate) {
    use_tables(REPO_TABLES);
    set_fen("8/8/3k4/8/8/5r2/8/1Q2K3 w - - 0 1");
    check_claim(15);
}

// Random positions of three and four pieces, either side to move, searched to a depth at which
// many of them show a mate.
void expect_sound_claims(MateClaimTest& test, int per_material, int depth, uint64_t seed) {
    const Material materials[] = {{"KQK", "q", ""},   {"KRK", "r", ""}, {"KKQ", "", "q"},
                                  {"KQKR", "q", "r"}, {"KPK", "p", ""}, {"KBNK", "bn", ""},
                                  {"KPKP", "p", "p"}};
    Dice dice{seed};
    int claims = 0;
    for (const Material& m : materials) {
        for (int i = 0; i < per_material; i++) {
            random_position(test.pos(), dice, m, i & 1);
            if (count_legal_moves(test.pos()) == 0)
                continue;
            claims += test.check_claim(depth);
        }
    }
    EXPECT_GE(claims, per_material / 2) << "the sample holds mates the search finds";
}

TEST_F(MateClaimTest, RandomEndingsClaimNoShorterMate) {
    use_tables(REPO_TABLES);
    if (CHECKED_BUILD)
        expect_sound_claims(*this, 4, 9, 24);
    else
        expect_sound_claims(*this, 10, 10, 24);
}

TEST_F(MateClaimTest, SlowManyRandomEndingsClaimNoShorterMate) {
    use_tables(REPO_TABLES);
    expect_sound_claims(*this, 30, 12, 25);
}

// Searches as a game does between moves: a new age, the table and the history kept, a fixed
// number of nodes so that the test does not depend on the machine's speed.
int search_move(Engine& engine, SearchLimits limits, uint64_t nodes) {
    advance_hash_age();
    limits.nodes = nodes;
    think(engine, limits);
    engine.searcher.poll_countdown = INT_MAX;
    return engine.root_score;
}

// Mate distance in moves of a winning score.
int moves_to_mate(int score) {
    return (MATE_SCORE - score + 1) / 2;
}

// The mating side makes progress: once it claims a mate in N, every reply leaves it a mate in
// N - 1 or less, and the game goes on with the reply it thinks holds out longest. The mate comes
// well within the fifty-move rule, with the tables off. Each search takes nodes nodes.
void expect_progress(MateClaimTest& t, uint64_t nodes, const char* const* starts, int count) {
    options.tb_enabled = 0;
    t.limits.depth = DEFAULT_MAX_DEPTH;
    for (int k = 0; k < count; k++) {
        const char* fen = starts[k];
        t.set_fen(fen);
        clear_hash();
        int claimed = 0; // moves to mate last claimed, 0 before the first claim
        int moves = 0;
        for (; moves < 50; moves++) {
            const int score = search_move(*t.engine, t.limits, nodes);
            const Move best = t.engine->best_move;
            ASSERT_NE(best, 0u) << fen_text(t.pos());
            if (score > MATE_THRESHOLD) {
                if (claimed) {
                    EXPECT_LE(moves_to_mate(score), claimed - 1) << fen_text(t.pos());
                }
                claimed = moves_to_mate(score);
            } else {
                EXPECT_EQ(claimed, 0) << fen_text(t.pos()) << " lost the mate it claimed";
            }
            make_move(t.pos(), best);
            Move replies[MAX_MOVES];
            const int n = gen_legal(t.pos(), replies);
            if (n == 0)
                break;
            Move longest = replies[0];
            int longest_score = MATE_SCORE;
            for (int i = 0; i < n; i++) {
                make_move(t.pos(), replies[i]);
                const int reply_score = search_move(*t.engine, t.limits, nodes);
                if (claimed) {
                    EXPECT_GT(reply_score, MATE_THRESHOLD) << fen_text(t.pos());
                    EXPECT_LE(moves_to_mate(reply_score), claimed - 1) << fen_text(t.pos());
                }
                unmake_move(t.pos(), replies[i]);
                if (reply_score < longest_score) {
                    longest_score = reply_score;
                    longest = replies[i];
                }
            }
            make_move(t.pos(), longest);
        }
        EXPECT_LT(moves, 50) << fen << " not mated within fifty moves";
        EXPECT_GT(claimed, 0) << fen;
    }
}

TEST_F(MateClaimTest, ClaimedMateShortensAgainstEveryReply) {
    const char* starts[] = {
        "8/8/8/4k3/8/8/8/KR6 w - - 0 1",   // K+R, the king in the middle
        "8/8/2k5/8/8/5K2/8/7R w - - 0 1",  // K+R
        "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",   // K+Q
        "8/3k4/8/8/8/8/8/RB4K1 w - - 0 1", // K+R+B
    };
    expect_progress(*this, 150000, starts, CHECKED_BUILD ? 2 : 4);
    // Searches deep enough to outgrow the drafts of the table's entries: a mate proven at a
    // smaller depth must still stand.
    if (!CHECKED_BUILD)
        expect_progress(*this, 800000, starts + 1, 1);
}

#endif

} // namespace
