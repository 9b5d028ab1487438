// The helpers' part in a threaded search that needs no threads to check: which iterations each
// helper searches, and when the answer is a helper's rather than the first searcher's.
#include <gtest/gtest.h>

#include "search/threads.h"

// At every depth about half of the helpers search it and the others the next one: helpers that
// all skipped (or all searched) the same depths would search side by side again. Helpers 1 and 2,
// the ones a four-thread search has first, take turns; no helper goes long without an iteration.
TEST(HelperSchedule, HalfTheHelpersSearchEachDepthAndEveryHelperKeepsSearching) {
    for (int game_plies = 0; game_plies < 4; game_plies++) {
        for (int plies = 2; plies <= 40; plies++) {
            int searching = 0;
            for (int helper = 1; helper <= 20; helper++)
                searching += !helper_skips_iteration(helper, plies, game_plies);
            EXPECT_GE(searching, 6) << plies << " plies, game ply " << game_plies;
            EXPECT_LE(searching, 14) << plies << " plies, game ply " << game_plies;
            EXPECT_NE(helper_skips_iteration(1, plies, game_plies),
                      helper_skips_iteration(2, plies, game_plies))
                << plies;
        }
        for (int helper = 1; helper <= 40; helper++)
            for (int plies = 2; plies <= 32; plies++) {
                bool searches_one = false;
                for (int d = plies; d < plies + 8; d++)
                    searches_one = searches_one || !helper_skips_iteration(helper, d, game_plies);
                EXPECT_TRUE(searches_one) << "helper " << helper << " from " << plies;
            }
    }
    // The phases move on with the game: a helper's depths are not the same on every move.
    bool moved = false;
    for (int plies = 2; plies <= 12; plies++)
        moved = moved || helper_skips_iteration(1, plies, 0) != helper_skips_iteration(1, plies, 1);
    EXPECT_TRUE(moved);
}

// The first searcher answers with a helper's iteration only when that iteration went deeper than
// any it began and scored higher; of several such, a deeper one only if it scores higher still;
// never with or against a mate, and never beyond a depth limit.
TEST(HelperAnswer, ADeeperHigherHelperIterationIsChosen) {
    constexpr int P = ONE_PLY;
    constexpr int MATE = MATE_SCORE - 5;
    struct Case {
        const char* what;
        int depths[3], scores[3];
        int first_depth, first_score, limit;
        int chosen;
    } cases[] = {
        {"none deeper", {8 * P, 7 * P, 0}, {90, 95, 0}, 8 * P, 10, DEFAULT_MAX_DEPTH, -1},
        {"deeper but lower", {9 * P, 0, 0}, {5, 0, 0}, 8 * P, 10, DEFAULT_MAX_DEPTH, -1},
        {"deeper and equal", {9 * P, 0, 0}, {10, 0, 0}, 8 * P, 10, DEFAULT_MAX_DEPTH, -1},
        {"deeper and higher", {7 * P, 9 * P, 0}, {50, 30, 0}, 8 * P, 10, DEFAULT_MAX_DEPTH, 1},
        {"the deeper and higher of two",
         {9 * P, 10 * P, 0},
         {20, 40, 0},
         8 * P,
         10,
         DEFAULT_MAX_DEPTH,
         1},
        {"a deeper but lower second",
         {9 * P, 10 * P, 0},
         {40, 20, 0},
         8 * P,
         10,
         DEFAULT_MAX_DEPTH,
         0},
        {"deepest but not above", {9 * P, 10 * P, 0}, {40, 30, 0}, 8 * P, 35, DEFAULT_MAX_DEPTH, 0},
        {"a helper's mate", {9 * P, 0, 0}, {MATE, 0, 0}, 8 * P, 10, DEFAULT_MAX_DEPTH, -1},
        {"the first's mate", {9 * P, 0, 0}, {50, 0, 0}, 8 * P, -MATE, DEFAULT_MAX_DEPTH, -1},
        {"beyond the limit", {9 * P, 10 * P, 0}, {40, 60, 0}, 8 * P, 10, 9 * P, 0},
        {"none completed", {0, 0, 0}, {0, 0, 0}, 0, -20, DEFAULT_MAX_DEPTH, -1},
    };
    for (const Case& c : cases) {
        CompletedIteration done[3] = {};
        const CompletedIteration* list[3];
        for (int i = 0; i < 3; i++) {
            done[i].depth = c.depths[i];
            done[i].score = c.scores[i];
            done[i].length = c.depths[i] ? 1 : 0;
            list[i] = &done[i];
        }
        EXPECT_EQ(deeper_iteration(list, 3, c.first_depth, c.first_score, c.limit), c.chosen)
            << c.what;
    }
}
