#include "tests/test_eval_setup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/pieces.h"
#include "tests/e2e.h"

namespace {

void flip_position(const Position& from, Position& to);

class Evaluation : public EvalTest {
  protected:
    // Every term is colour-symmetric, so the flipped position scores the same for its side to move.
    // Two things the flip does not carry are set alike on both sides: the root side, which decides
    // whose eight pawns cost 20 (it follows the side to move, as at the root of a search), and the
    // pawn cache, which is cleared before each evaluation because an entry keeps the root side it
    // was computed for (the start position and its flip share one pawn structure but not the root
    // side). Returns the number of positions compared.
    int expect_flips_score_alike(const std::vector<std::string>& fens) {
        std::unique_ptr<Position> flipped = std::make_unique<Position>();
        int checked = 0;
        for (const std::string& fen : fens) {
            Position& p = load(fen.c_str());
            flip_position(p, *flipped);
            int original = full_score(p);
            int mirror = full_score(*flipped);
            EXPECT_EQ(original, mirror) << fen << " flipped " << fen_text(*flipped);
            checked++;
        }
        return checked;
    }
};

TEST_F(Evaluation, EndgameDrawRules) {
    struct Case {
        const char* fen;
        bool drawn;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K1N1 w - -", true, "knight alone cannot mate"},
        {"4k2r/8/8/8/8/8/8/4K2R w - -", true, "equal pieces, no pawns"},
        {"k7/8/8/8/P7/8/8/2B1K3 w - -", true, "a-pawn with the dark bishop, king in the corner"},
        {"k7/8/8/8/P7/8/8/1B2K3 w - -", false, "a-pawn with the light bishop"},
        {"4k3/8/8/p7/8/8/8/K2b4 w - -", true, "black a-pawn with the light bishop"},
        {"4k3/8/8/p7/8/8/8/K1b5 w - -", false, "black a-pawn with the dark bishop"},
        {"k7/8/8/8/P7/8/8/4K3 w - -", true, "rook pawn, king in front"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", false, "centre pawn, the race decides"},
        {"r3k3/8/8/8/4P3/8/8/R3K3 w - -", true, "rook ending, king in front of the lone pawn"},
        {"r2k4/8/8/8/4P3/8/8/R3K3 w - -", false, "rook ending, king beside the pawn's file"},
        {"4k3/pp6/8/8/8/8/8/2B1K3 w - -", true, "bishop against two pawns"},
        {"4k3/ppp5/8/8/8/8/8/2B1K3 w - -", false, "bishop against three pawns"},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        int score = full_score(p);
        if (c.drawn)
            EXPECT_EQ(score, 0) << c.why << ": " << c.fen;
        else
            EXPECT_NE(score, 0) << c.why << ": " << c.fen;
    }
    // The centre pawn still wins on the score.
    EXPECT_GT(full_score(load("4k3/8/8/8/4P3/8/8/4K3 w - -")), 100);
}

// Without pawns the lazy score is material, the king tables (equal for kings on e3 and e6) and
// the minor-piece imbalance.
TEST_F(Evaluation, MinorPieceImbalance) {
    struct Case {
        const char* fen;
        int lazy;
    } cases[] = {
        {"1nb5/8/4k3/8/8/4K3/8/R7 w - -", -100 - 140}, // two minors against the rook
        {"2b5/8/4k3/8/8/4K3/8/R7 w - -", 200},         // one minor against the rook: no bonus
        {"2b5/8/4k3/8/8/4K3/8/1NB5 w - -", 140},       // drawish lead zeroed, bonus stays
        {"2b5/8/4k3/8/8/4K3/8/1NB5 b - -", -140},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lazy_score(load(c.fen)), c.lazy) << c.fen;

    // Bishop against three pawns: the bishop's side gets 140 on top of the pawn structure.
    Position& p = load("6k1/5ppp/8/8/8/8/8/2B3K1 w - -");
    int pawns = probe_pawn_structure(ev, p, game_phase(p))->score;
    EXPECT_EQ(lazy_score(p), 140 + pawns);
}

// Two bishops on a1 and h1 with the kings on e1 and e8: material 600, imbalance 140, each
// bishop 21 mobility and -20 square value, the pair 40 with no pawns on the board.
TEST_F(Evaluation, BishopPairAndTheSideToMove) {
    EXPECT_EQ(full_score(load("4k3/8/8/8/8/8/8/B3K2B w - -")), 782);
    EXPECT_EQ(full_score(load("4k3/8/8/8/8/8/8/B3K2B b - -")), -782);
    // A third bishop is no pair: f1 adds 300, 7 squares of mobility (21) and its square value
    // -6, but the 40 of the pair is gone.
    Position& p = load("4k3/8/8/8/8/8/8/B3KB1B w - -");
    EXPECT_EQ(lazy_score(p), 900 + 140);
    EXPECT_EQ(full_score(p), 900 + 140 + 1 + 1 + 21 - 6);
}

TEST_F(Evaluation, LazyExitReturnsTheBound) {
    // Lazy score 740 for White, full score 782.
    struct Case {
        const char* fen;
        int alpha, beta, result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/B3K2B w - -", -10, 10, 10},
        {"4k3/8/8/8/8/8/8/B3K2B w - -", 850, 900, 850},
        {"4k3/8/8/8/8/8/8/B3K2B w - -", 800, 900, 782},
        {"4k3/8/8/8/8/8/8/B3K2B b - -", -10, 10, -10},
        {"4k3/8/8/8/8/8/8/B3K2B b - -", -900, -850, -850},
        {"4k3/8/8/8/8/8/8/B3K2B b - -", -900, -800, -782},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        prepare_evaluation(ev, p.side_to_move);
        EXPECT_EQ(evaluate(ev, p, c.alpha, c.beta), c.result)
            << c.fen << " window " << c.alpha << " " << c.beta;
        EXPECT_EQ(ev.lazy_margin, 100) << c.fen;
    }
}

// After a full evaluation the margin is the largest gap between the full and the lazy score.
TEST_F(Evaluation, LazyMarginGrowsToTheLargestGap) {
    const char* fens[] = {
        "6k1/3R4/8/8/8/8/8/7K w - -", // rook on the seventh: 116 of piece terms
        "4k3/8/8/8/8/8/8/B3K2B w - -",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
    };
    for (const char* fen : fens) {
        Position& p = load(fen);
        int lazy = lazy_score(p);
        int full = full_score(p);
        int gap = full > lazy ? full - lazy : lazy - full;
        EXPECT_EQ(ev.lazy_margin, gap > 100 ? gap : 100) << fen;
    }
    Position& p = load(fens[0]);
    full_score(p);
    EXPECT_EQ(ev.lazy_margin, 116);
    // The margin only grows within a search.
    evaluate(ev, load(fens[1]), -32767, 32767);
    EXPECT_EQ(ev.lazy_margin, 116);
}

// Two rooks each with all pawns on the queen side: half the material lead is taken back.
TEST_F(Evaluation, OneWingRookEndingHalvesTheLead) {
    Position& p = load("r3k2r/p7/8/8/8/8/PP6/R3K2R w - -");
    int pawns = probe_pawn_structure(ev, p, 3)->score;
    EXPECT_EQ(lazy_score(p), 100 - 50 + pawns);
    // With the h-pawn the pawns are on both wings: central king table, nothing halved, and the
    // h-pawn is an outside pawn (35 in the endgame).
    Position& q = load("r3k2r/p7/8/8/8/8/P6P/R3K2R w - -");
    pawns = probe_pawn_structure(ev, q, 3)->score;
    EXPECT_EQ(lazy_score(q), 100 + 35 + pawns);
}

// A pawn ending gets the passer, outside-pawn and race terms; the same pawns with a knight each
// only the outside pawn of every phase.
TEST_F(Evaluation, PawnEndingTerms) {
    // Kings e1 (-20) and g8 (-30) on the central table: +10.
    Position& p = load("6k1/6pp/8/8/8/8/P5PP/4K3 w - -");
    int pawns = probe_pawn_structure(ev, p, 3)->score;
    // passer 70, outside pawn 60, the a-pawn runs (black king six moves from a8): (970-500)/2,
    // outside pawn 35.
    EXPECT_EQ(lazy_score(p), 100 + 10 + pawns + 70 + 60 + 235 + 35);
    Position& q = load("1n4k1/6pp/8/8/8/8/P5PP/1N2K3 w - -");
    EXPECT_EQ(probe_pawn_structure(ev, q, 3)->score, pawns);
    EXPECT_EQ(lazy_score(q), 100 + 10 + pawns + 35);
}

// Pawns on one wing and a king cut off on the other: 140 for the king near the pawns.
TEST_F(Evaluation, PawnEndingKingCutOff) {
    struct Case {
        const char* fen;
        int kings;
        const char* why;
    } cases[] = {
        // Queen side table: b3 20, Black's g3 reads g6, -50; plus 140.
        {"8/p7/8/8/8/1K4k1/P7/8 w - -", 70 + 140, "pawns on the a-file, black king on g3"},
        // King side table: g3 20, Black's b3 reads b6, -50; plus 140.
        {"8/7p/8/8/8/1k4K1/7P/8 w - -", 70 + 140, "pawns on the h-file, black king on b3"},
        {"8/7p/8/8/8/1K4k1/7P/8 w - -", -70 - 140, "pawns on the h-file, white king on b3"},
        // Kings only one file apart toward the pawns: no cut-off (d3 10, Black's e3 reads e6 -10).
        {"8/p7/8/8/8/3Kk3/P7/8 w - -", 20, "kings side by side"},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        int pawns = probe_pawn_structure(ev, p, 3)->score;
        EXPECT_EQ(lazy_score(p), c.kings + pawns) << c.why;
    }
}

// Opposite-coloured bishops with pawns only: everything else is worked out, then halved.
TEST_F(Evaluation, OppositeBishopsHalveTheScore) {
    struct Case {
        const char* fen;
        bool opposite;
    } cases[] = {
        {"4k3/3b4/8/8/8/8/3P4/2B1K3 w - -", true},
        {"4k3/2b5/8/8/8/8/3P4/2B1K3 w - -", false},
        {"r3k3/3b4/8/8/8/8/3P4/2B1K2R w - -", false}, // a rook each: 70 off the side ahead
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        const PawnHashEntry* entry = probe_pawn_structure(ev, p, 3);
        KingSafetyScratch scratch = {};
        // The d2 pawn stands on the colour of White's bishop: 5 off.
        int unhalved =
            lazy_score(p) + piece_terms(p, entry, 3, scratch) + passed_pawn_terms(p, *entry, 3) - 5;
        if (p.piece_units[WHITE_SIDE] == 8)
            EXPECT_EQ(full_score(p), unhalved - 70) << c.fen;
        else
            EXPECT_EQ(full_score(p), c.opposite ? unhalved / 2 : unhalved) << c.fen;
    }
}

TEST_F(Evaluation, PassedPawnTerms) {
    struct Case {
        const char* fen;
        int phase, terms;
        const char* why;
    } cases[] = {
        {"8/8/8/4P3/8/8/8/k4K2 w - -", 3, 30, "free passer on e5, king out of reach"},
        {"8/8/8/4P3/8/8/8/k4K2 w - -", 2, 0, "free passers count in the endgame only"},
        {"8/8/4n3/4P3/8/8/8/k4K2 w - -", 3, -30, "blocked by a knight"},
        {"8/8/4n3/4P3/8/8/8/k4K2 w - -", 1, -30, "blocked in every phase"},
        {"4k3/8/3KP3/8/8/8/8/8 w - -", 3, 50, "king beside the sixth-rank passer"},
        {"8/8/8/8/8/3kp3/8/4K3 b - -", 3, -50, "black king beside the third-rank passer"},
        {"4k3/8/8/4P3/8/8/8/4RK2 w - -", 3, 20, "rook behind the passer"},
        {"4k3/8/8/4P3/8/8/8/3R1K2 w - -", 3, 0, "rook on the next file"},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        const PawnHashEntry* entry = probe_pawn_structure(ev, p, c.phase);
        EXPECT_EQ(passed_pawn_terms(p, *entry, c.phase), c.terms) << c.why << ": " << c.fen;
    }
}

// Both shields have an open g-file (20 each). The queen on b7 is five squares from Black's king
// (1 point for White) and six from its own (4 points for Black).
TEST_F(Evaluation, KingAttackAndSafety) {
    Position& p = load("6k1/1Q3p1p/8/8/8/8/5P1P/6K1 w - -");
    KingSafetyScratch scratch = {};
    piece_terms(p, probe_pawn_structure(ev, p, 1), 1, scratch);
    EXPECT_EQ(scratch.king_attack[WHITE_SIDE], 1);
    EXPECT_EQ(scratch.king_attack[BLACK_SIDE], 4);
    // Shelter 0; White: 1 x 10 x (20 x 2 for the queen) / 256 = 1; Black: 5 x 10 x 20 / 256 = 3.
    EXPECT_EQ(king_safety(p, scratch), 1 - 3);
}

TEST_F(Evaluation, PawnRace) {
    struct Case {
        const char* fen;
        int race;
        const char* why;
    } cases[] = {
        {"8/8/8/4P3/8/8/8/k3K3 w - -", 335, "three moves: (970 - 300) / 2"},
        {"8/8/8/8/8/k7/4P3/4K3 w - -", 0, "king on a3 catches the e2 pawn"},
        {"8/8/8/8/8/k7/4P3/4K3 b - -", 0, "king on a3 catches it moving first"},
        {"8/8/8/8/8/8/k3P3/4K3 w - -", 235, "king on a2 is one step too far"},
        {"8/8/8/8/8/8/k3P3/4K3 b - -", 0, "moving first it is in time"},
        {"4k3/4p3/K7/8/8/8/8/8 b - -", 0, "black pawn, king on a6 catches it"},
        {"4k3/K3p3/8/8/8/8/8/8 b - -", -235, "black pawn, king on a7 too far"},
        {"k7/8/8/7P/p7/8/8/7K w - -", 50, "both queen together, White first"},
        {"k7/8/8/7P/p7/8/8/7K b - -", -50, "both queen together, Black first"},
        {"k7/8/8/8/p6P/8/8/7K w - -", -50, "Black one move ahead"},
        {"k7/8/8/p6P/8/8/8/7K b - -", 50, "White one move ahead, Black to move"},
        {"k7/8/8/p6P/8/8/8/7K w - -", 335, "White one move ahead and to move"},
        {"k7/8/8/8/p6P/8/8/7K b - -", -335, "Black one move ahead and to move"},
        {"8/8/5K2/4P3/8/8/8/k7 w - -", 335, "own king beside, not in the way"},
        {"8/4K3/8/4P3/8/8/8/k7 w - -", 285, "own king in the way costs a move"},
        {"8/3kP3/4K3/8/8/8/8/8 w - -", 0, "seventh-rank pawn, king not on the seventh"},
        {"8/3kPK2/8/8/8/8/8/8 w - -", 435, "seventh-rank pawn supported by its king"},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        const PawnHashEntry* entry = probe_pawn_structure(ev, p, 3);
        EXPECT_EQ(pawn_race(p, *entry), c.race) << c.why << ": " << c.fen;
    }
}

TEST_F(Evaluation, PawnStructureOfOneColour) {
    struct Case {
        const char* fen;
        int phase, score;
        Bitboard passed;
        uint8_t weak, files;
        const char* why;
    } cases[] = {
        // Two advances (+2), each passed (+10) and isolated (a -10, c -14), two isolated -2.
        {"4k3/8/8/8/8/8/P1P5/4K3 w - -", 0, -4, (1ull << A2) | (1ull << (A2 + 2)), 0x05, 0x05,
         "isolated passers on a2 and c2"},
        // d5 advances (+1); d4 14 and d5 16; both doubled and isolated (-9, -16 each), two
        // isolated -2; only d5 is passed (+50).
        {"4k3/8/8/3P4/3P4/8/8/4K3 w - -", 0, 29, 1ull << 35, 0x08, 0x08, "doubled d-pawns"},
        // Advances +2; b5 5 + passed 50 - backward 6 + connected 20; c6 10 + passed 80 +
        // protected 5 + connected 30.
        {"4k3/8/2P5/1P6/8/8/8/4K3 w - -", 0, 196, (1ull << 33) | (1ull << 42), 0x02, 0x06,
         "connected passers b5 and c6"},
        // In the endgame passers on both wings add 50: a2 and h2 each 20, isolated 10 each,
        // two advances, two isolated -2.
        {"4k3/8/8/8/8/8/P6P/4K3 w - -", 3, 2 + 40 - 20 - 2 + 50, (1ull << A2) | (1ull << H2), 0x81,
         0x81, "passers on both wings"},
        // d4 advances (+1); e3 (8) cannot, f5 hits e4 and nothing guards it: backward with one
        // attacker more, -12; d4 (14) is passed (+30) and guarded by e3 (+5).
        {"4k3/8/8/5p2/3P4/4P3/8/4K3 w - -", 0, 1 + 8 - 12 + 14 + 30 + 5, 1ull << 27, 0x10, 0x18,
         "backward e3 behind a passed d4"},
        // Text may set up more than eight pawns. Nine isolated and doubled pawns on the a- and
        // h-files: a6 and h5 advance (+2) and are passed (80 + 50), square values 5 + 1 + 1,
        // doubled and isolated -9 each, the file penalty 10 each, three or more doubled -5; the
        // count penalty stays at its last entry (0) instead of reading past the table.
        {"4k3/8/P7/P6P/P6P/P6P/P6P/4K3 w - -", 0, 2 + 130 + 7 - 81 - 90 - 5,
         (1ull << A6) | (1ull << 39), 0x81, 0x81, "nine isolated pawns"},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        PawnHashEntry entry = {};
        EXPECT_EQ(evaluate_pawns(p, WHITE_SIDE, c.phase, entry, ev.root_side), c.score) << c.why;
        EXPECT_EQ(entry.passed_pawns[WHITE_SIDE], c.passed) << c.why;
        EXPECT_EQ(entry.weak_files[WHITE_SIDE], c.weak) << c.why;
        EXPECT_EQ(entry.pawn_files[WHITE_SIDE], c.files) << c.why;
    }
}

// FEN text may put pawns on the first or last rank; they are scored without looking past the
// board's edge (the sanitizer build catches a read beyond it).
TEST_F(Evaluation, PawnsOnTheLastRank) {
    struct Case {
        const char* fen;
        int colour;
    } cases[] = {
        {"P3k3/8/8/8/8/8/8/4K3 w - -", WHITE_SIDE},
        {"4k3/8/8/8/8/8/8/p3K3 b - -", BLACK_SIDE},
    };
    for (const Case& c : cases) {
        Position& p = load(c.fen);
        PawnHashEntry entry = {};
        // Isolated on the a-file (-10) and passed with no bonus left to earn.
        EXPECT_EQ(evaluate_pawns(p, c.colour, 3, entry, ev.root_side), -10) << c.fen;
        EXPECT_EQ(entry.passed_pawns[c.colour], p.pawns[c.colour]) << c.fen;
    }
    int white = full_score(load(cases[0].fen));
    EXPECT_EQ(full_score(load(cases[1].fen)), white);
    Position& q = load("4k3/8/8/8/8/8/8/4K2p w - -");
    const PawnHashEntry* entry = probe_pawn_structure(ev, q, 3);
    EXPECT_EQ(passed_pawn_terms(q, *entry, 3), 0) << "the passer tables end at 0 on the last rank";
}

// The root side's eight pawns cost 20; the other side's do not.
TEST_F(Evaluation, EightPawnsOfTheRootSide) {
    Position& p = load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    PawnHashEntry entry = {};
    prepare_evaluation(ev, WHITE_SIDE);
    int white_as_root = evaluate_pawns(p, WHITE_SIDE, 0, entry, ev.root_side);
    int black_as_other = evaluate_pawns(p, BLACK_SIDE, 0, entry, ev.root_side);
    prepare_evaluation(ev, BLACK_SIDE);
    EXPECT_EQ(evaluate_pawns(p, WHITE_SIDE, 0, entry, ev.root_side), white_as_root + 20);
    EXPECT_EQ(evaluate_pawns(p, BLACK_SIDE, 0, entry, ev.root_side), black_as_other - 20);
    EXPECT_EQ(white_as_root + 20, black_as_other);
}

TEST_F(Evaluation, PawnCacheKeepsEntriesPerPhase) {
    Position& p = load("4k3/8/8/3p1p2/8/4P3/3P4/4K3 w - -");
    const PawnHashEntry* early = probe_pawn_structure(ev, p, 0);
    int early_score = early->score;
    const PawnHashEntry* late = probe_pawn_structure(ev, p, 3);
    EXPECT_NE(early, late) << "each phase has its own entry";
    EXPECT_NE(early_score, late->score) << "the square values differ by phase";
    EXPECT_EQ(probe_pawn_structure(ev, p, 0), early);
    EXPECT_EQ(early->score, early_score) << "the early entry survived the late one";
    clear_pawn_cache(ev.pawn_cache);
    EXPECT_EQ(early->key_low, 0u);
    EXPECT_EQ(early->key_high, 0u);
}

TEST_F(Evaluation, PawnCacheSizeAndKeys) {
    uint64_t old_keys[4];
    memcpy(old_keys, ev.pawn_cache.phase_key, sizeof old_keys);
    struct Case {
        size_t bytes;
        uint32_t entries;
    } cases[] = {{0, 1}, {29, 1}, {30, 1}, {60, 2}, {89, 2}, {1 << 20, 32768}, {12582912, 262144}};
    for (const Case& c : cases) {
        allocate_pawn_cache(ev.pawn_cache, c.bytes);
        EXPECT_EQ(ev.pawn_cache.size, c.entries) << c.bytes << " bytes";
        bool zero = true;
        for (uint32_t i = 0; i < ev.pawn_cache.size; i++)
            zero = zero && ev.pawn_cache.entries[i].key_low == 0 &&
                   ev.pawn_cache.entries[i].score == 0;
        EXPECT_TRUE(zero) << c.bytes << " bytes";
    }
    for (int phase = 0; phase < 4; phase++)
        EXPECT_NE(ev.pawn_cache.phase_key[phase], old_keys[phase]);
    EXPECT_NE(ev.pawn_cache.phase_key[0], ev.pawn_cache.phase_key[1]);
    // A one-entry cache still answers correctly when two structures fight over the entry.
    allocate_pawn_cache(ev.pawn_cache, 30);
    Position& p = load("4k3/8/8/3P4/3P4/8/8/4K3 w - -");
    int a = full_score(p);
    full_score(load("4k3/8/8/8/8/8/P1P5/4K3 w - -"));
    EXPECT_EQ(full_score(load("4k3/8/8/3P4/3P4/8/8/4K3 w - -")), a);
    allocate_pawn_cache(ev.pawn_cache, 1 << 20);
}

TEST_F(Evaluation, RookAndQueenTerms) {
    KingSafetyScratch scratch = {};
    struct Case {
        const char* fen;
        int phase, terms;
        const char* why;
    } cases[] = {
        // Rook d7: 14 along the rank, 14 along the file, open file 35, seventh 32; square value
        // 1 in the endgame and 20 more with b7 to g7 empty, 3 earlier.
        {"6k1/3R4/8/8/8/8/8/7K w - -", 3, 14 + 14 + 1 + 35 + 32 + 20, "rook on the seventh"},
        {"6k1/3R4/8/8/8/8/8/7K w - -", 2, 14 + 14 + 3 + 35 + 32, "rook on the seventh, early"},
        // The queen on a7 joins: 10 for the rook, 20 for the queen (its square value is 0).
        {"6k1/Q2R4/8/8/8/8/8/7K w - -", 3, 116 + 10 + 20, "queen and rook on the seventh"},
        // Doubled on the open d-file: d1 14 + 6 + 35 + 5, d4 14 + 14 + 3 + 35.
        {"4k3/8/8/8/3R4/8/8/3R3K w - -", 3, 60 + 66, "doubled rooks on an open file"},
    };
    for (const Case& c : cases) {
        scratch = {};
        EXPECT_EQ(piece_terms(load(c.fen), nullptr, c.phase, scratch), c.terms) << c.why;
    }
    // Colours flipped: the same terms against White.
    scratch = {};
    EXPECT_EQ(piece_terms(load("7k/8/8/8/8/8/q2r4/6K1 b - -"), nullptr, 3, scratch), -146);
}

// Differences between two positions that differ only in what the term looks at.
TEST_F(Evaluation, OutpostsAndTrappedBishops) {
    struct Case {
        const char* with_fen;
        const char* without_fen;
        int difference;
        const char* why;
    } cases[] = {
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - -", "4k3/8/8/4N3/8/8/8/4K3 w - -", 30,
         "knight outpost e5 (weight 2), no enemy minor to fight it: 15 x 2"},
        {"4k3/8/8/4N3/3P1P2/8/8/4K3 w - -", "4k3/8/8/4N3/8/8/8/4K3 w - -", 40,
         "defended twice: 20 x 2"},
        {"n3k3/8/8/4N3/3P4/8/8/4K3 w - -", "n3k3/8/8/4N3/8/8/8/4K3 w - -", 20,
         "the enemy has a knight: 10 x 2"},
        {"4k3/2b5/8/4N3/3P4/8/8/4K3 w - -", "4k3/2b5/8/4N3/8/8/8/4K3 w - -", 20,
         "the enemy has a dark-squared bishop"},
        {"4k3/8/3p4/4N3/3P4/8/8/4K3 w - -", "4k3/8/3p4/4N3/8/8/8/4K3 w - -", 0,
         "a black pawn can still drive the knight away"},
        {"4k3/B1p5/1p6/8/8/8/8/4K3 w - -", "4k3/B7/1pp5/8/8/8/8/4K3 w - -", -110,
         "bishop shut in on a7"},
        {"4k3/8/8/8/8/1P6/b1P5/4K3 w - -", "4k3/8/8/8/8/1PP5/b7/4K3 w - -", 110,
         "black bishop shut in on a2"},
    };
    for (const Case& c : cases) {
        KingSafetyScratch scratch = {};
        int with = piece_terms(load(c.with_fen), nullptr, 1, scratch);
        int without = piece_terms(load(c.without_fen), nullptr, 1, scratch);
        EXPECT_EQ(with - without, c.difference) << c.why;
    }
}

TEST_F(Evaluation, KingPatterns) {
    // The rook in the corner behind the castled king.
    EXPECT_EQ(king_terms(load("6k1/8/8/8/8/8/8/6KR w - -"), 1) -
                  king_terms(load("6k1/8/8/8/8/8/8/4R1K1 w - -"), 1),
              -50);
    // Fianchetto with g2 empty: +3; with Black's queen and a black pawn on f3 the castle is
    // weakened as well: -20.
    EXPECT_EQ(king_terms(load("6k1/8/8/8/8/8/6B1/6K1 w - -"), 1) -
                  king_terms(load("6k1/8/8/8/8/8/8/4B1K1 w - -"), 1),
              3);
    EXPECT_EQ(king_terms(load("3q2k1/8/8/8/8/5p2/8/6K1 w - -"), 1) -
                  king_terms(load("3q2k1/8/8/8/8/8/5p2/6K1 w - -"), 1),
              -20);
}

TEST_F(Evaluation, KingShelter) {
    struct Case {
        const char* fen;
        int white_danger, black_danger;
        const char* why;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 0, 0, "both castled behind full shields"},
        {"6k1/5ppp/8/8/8/8/8/4K3 w - -", 8 + 32, 0, "uncastled king, open centre"},
        {"6k1/5ppp/8/8/8/8/PPP5/2K5 w - -", 12, 12, "kings on opposite wings"},
        {"6k1/5ppp/8/8/8/6P1/5P2/6K1 w - -", 4 + 12, 0, "g-pawn advanced, h-pawn gone"},
        {"6k1/5ppp/8/8/8/8/5P1P/6K1 w - -", 20, 0, "g-file empty"},
        {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - -", 0, 20, "black g-file empty"},
    };
    for (const Case& c : cases) {
        KingSafetyScratch scratch = {};
        Position& p = load(c.fen);
        int16_t shelter = king_shelter(p, scratch);
        EXPECT_EQ(scratch.king_danger[WHITE_SIDE], c.white_danger) << c.why;
        EXPECT_EQ(scratch.king_danger[BLACK_SIDE], c.black_danger) << c.why;
        EXPECT_EQ(shelter, (c.black_danger - c.white_danger) * 4) << c.why;
        // Without pieces on the board nothing of it counts.
        EXPECT_EQ(king_safety(p, scratch), 0) << c.why;
    }
    eval_settings.king_safety_weight = 0;
    KingSafetyScratch scratch = {};
    EXPECT_EQ(king_shelter(load("6k1/5ppp/8/8/8/8/8/4K3 w - -"), scratch), 0);
    EXPECT_EQ(scratch.king_danger[WHITE_SIDE], 40);
}

// Board mirrored top to bottom with the colours exchanged: Black plays White's game.
void flip_position(const Position& from, Position& to) {
    int board[64];
    for (int s = 0; s < 64; s++)
        board[s] = colour_flipped(from.board[s ^ 56]);
    int castling = current_castling(from);
    int flipped_castling = ((castling & 3) << 2) | ((castling >> 2) & 3);
    int ep = current_ep(from);
    setup_position(to, board, 1 - from.side_to_move, flipped_castling, ep ? ep ^ 56 : 0,
                   current_fifty(from));
}

std::vector<std::string> read_lines(const std::string& path, size_t limit) {
    std::vector<std::string> lines;
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return lines;
    char line[1024];
    while (lines.size() < limit && fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0])
            lines.push_back(line);
    }
    fclose(f);
    return lines;
}

// Every term is colour-symmetric, so the flipped position scores the same for its side to move.
// The flip does not carry the root side, which decides whose eight pawns cost 20; it is set to
// the side to move on both sides, as at the root of a search. The cache is shared by both
// evaluations: the start position and its flip have one pawn structure but not one root side.
TEST_F(Evaluation, ColourFlipKeepsTheScore) {
    std::vector<std::string> fens = read_lines(QUILLON_TEST_DATA_DIR "/bench.epd", 100);
    ASSERT_EQ(fens.size(), 46u) << "bench positions missing";
    std::vector<std::string> more = read_lines(QUILLON_TEST_DATA_DIR "/wac.epd", 120);
    ASSERT_EQ(more.size(), 120u) << "Win At Chess positions missing";
    fens.insert(fens.end(), more.begin(), more.end());
    const char* endings[] = {
        "6k1/6pp/8/8/8/8/P5PP/4K3 w - -",
        "6k1/6pp/8/8/8/8/P5PP/4K3 b - -",
        "k7/8/8/7P/p7/8/8/7K w - -",
        "k7/8/8/8/p6P/8/8/7K b - -",
        "8/3kPK2/8/8/8/8/8/8 w - -",
        "r3k2r/p7/8/8/8/8/PP6/R3K2R w - -",
        "4k3/2b5/8/4N3/3P4/8/8/4K3 w - -",
        "8/5pk1/6p1/8/2B5/6P1/5PK1/4b3 w - -",
        "8/5pk1/6p1/8/2B5/6P1/1r3PK1/1Rb5 b - -",
        "k7/8/8/8/P7/8/8/1B2K3 w - -",
        "8/8/4k3/8/8/4K3/2P5/8 b - -",
        "4k3/8/8/3p1p2/8/4P3/3P4/4K3 w - -",
    };
    for (const char* e : endings)
        fens.push_back(e);
    EXPECT_EQ(expect_flips_score_alike(fens), 46 + 120 + 12);
}

// The same over every position of the large EPD suites beside the clone, when they are there.
TEST_F(Evaluation, ColourFlipKeepsTheScoreOverTheSharedSuites) {
    const std::string dir = QUILLON_SHARED_DATA_DIR "/epd";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no shared EPD suites at " << dir;
    int checked = 0;
    for (const char* suite : {"wac", "bk", "ecm", "arasan2024", "kaufman", "sts"}) {
        std::vector<std::string> fens = read_lines(dir + "/" + suite + ".epd", 100000);
        EXPECT_FALSE(fens.empty()) << suite << ".epd missing";
        // Some suites start with a comment line naming their source.
        std::erase_if(fens, [](const std::string& line) { return line[0] == '#'; });
        checked += expect_flips_score_alike(fens);
    }
    EXPECT_GE(checked, 2900);
}

TEST(EvalTool, PrintsTheScoreForBothViews) {
    struct Case {
        std::vector<std::string> args;
        std::string last_line;
    } cases[] = {
        {{"eval", "4k3/8/8/8/8/8/8/B3K2B", "b", "-", "-"}, "eval -782 white 782 phase 3"},
        {{"eval", "4k3/8/8/8/8/8/8/B3K2B w - -"}, "eval 782 white 782 phase 3"},
        {{"eval", "4k3/8/8/8/8/8/8/4K1N1 w - -"}, "eval 0 white 0 phase 3"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run_program(QTOOL_BINARY, c.args, ".", "");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string out = r.out;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        std::string last =
            out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
        EXPECT_EQ(last, c.last_line);
    }
    // The start position without a FEN: equal material, phase 0, both views agree for White.
    ProgramResult start = run_program(QTOOL_BINARY, {"eval"}, ".", "");
    EXPECT_EQ(start.status, 0);
    int s = 99999, w = 99999, phase = -1;
    const char* line = strstr(start.out.c_str(), "eval ");
    ASSERT_NE(line, nullptr) << start.out;
    ASSERT_EQ(sscanf(line, "eval %d white %d phase %d", &s, &w, &phase), 3);
    EXPECT_EQ(s, w);
    EXPECT_EQ(phase, 0);

    ProgramResult bad = run_program(QTOOL_BINARY, {"eval", "this is no position"}, ".", "");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not a position"), std::string::npos);
}

TEST(EvalTool, BenchReportsItsCounts) {
    ProgramResult r =
        run_program(QTOOL_BINARY, {"eval-bench", QUILLON_TEST_DATA_DIR "/bench.epd", "3"}, ".", "");
    EXPECT_EQ(r.status, 0) << r.err;
    const char* line = strstr(r.out.c_str(), "evals ");
    ASSERT_NE(line, nullptr) << r.out;
    long long evals = 0, ms = -1, eps = -1;
    ASSERT_EQ(sscanf(line, "evals %lld time_ms %lld eps %lld", &evals, &ms, &eps), 3);
    EXPECT_EQ(evals, 46 * 3);
    EXPECT_GE(ms, 0);

    EXPECT_EQ(run_program(QTOOL_BINARY, {"eval-bench", "/nonexistent/file.epd"}, ".", "").status,
              1);
    EXPECT_EQ(run_program(QTOOL_BINARY, {"eval-bench"}, ".", "").status, 2);
}

} // namespace
