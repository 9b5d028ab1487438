// The pawn cache must never make the score of a position depend on what was evaluated before.
#include "test_eval_setup.h"

namespace {

class PawnCacheRootSide : public EvalTest {
  protected:
    int score_for_root(Position& p, int root_side) {
        prepare_evaluation(ev, root_side);
        return evaluate(ev, p, -32767, 32767);
    }
};

// The eight-pawn term belongs to the root side: the start position costs White 20 with White at
// the root and Black 20 with Black at the root. Whichever root side filled the cache first, each
// root side gets its own score back, in every order.
TEST_F(PawnCacheRootSide, ScoreDoesNotDependOnTheEarlierRootSide) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -",
        "4k3/ppppppp1/8/8/8/8/PPPPPPPP/4K3 b - -",
    };
    for (const char* fen : fens) {
        Position& p = load(fen);
        int fresh[2];
        for (int root = 0; root < 2; root++) {
            clear_pawn_cache(ev.pawn_cache);
            fresh[root] = score_for_root(p, root);
        }
        for (int first = 0; first < 2; first++) {
            clear_pawn_cache(ev.pawn_cache);
            score_for_root(p, first);
            for (int root = 0; root < 2; root++)
                EXPECT_EQ(score_for_root(p, root), fresh[root])
                    << fen << " root side " << root << " after root side " << first;
        }
    }
    Position& start = load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    clear_pawn_cache(ev.pawn_cache);
    int white_root = score_for_root(start, WHITE_SIDE);
    EXPECT_EQ(score_for_root(start, BLACK_SIDE) - white_root, 40)
        << "the 20 for the eight pawns moves to the other side with the root";
}

} // namespace
