// The bench positions, built into qtool so that an installed binary runs the same bench as the
// source tree: the start position and 45 positions sampled from fast engine games, one EPD line
// each. The search's node-count fingerprint depends on these lines and their order.
#pragma once

// clang-format off
inline constexpr const char* BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - id \"start\";",
    "5k2/5ppp/1P2p3/3p4/3PnP2/7P/4qnK1/1R6 w - - id \"pos000\";",
    "r3k2r/1bq2p2/pp3p2/3pb3/3Qp2p/1NN1P2P/PnP1BPP1/R3K2R w KQkq - id \"pos001\";",
    "2r1k2r/1b3p2/p4p2/1p1qb3/1QnNp2p/4P2P/P1P1BPP1/1R3RK1 w k - id \"pos002\";",
    "1r6/1k6/1R6/8/p2RP2P/1r3P2/6P1/6K1 b - - id \"pos003\";",
    "r1b1kbr1/pp1p1pPp/4p3/q7/5Q2/5N2/PPn2PPP/RNBK1B1R w q - id \"pos004\";",
    "8/p2pk3/1p1N2Qp/2r1pp2/8/3B1N2/PP5P/R2K2R1 w - - id \"pos005\";",
    "r2qk2r/1pp1b3/1n2b2n/p5pp/P2P1p2/2P1pP2/1PBNQBPP/R3K2R w KQkq - id \"pos006\";",
    "7q/2p5/k1r5/pR5p/P6P/2P2P2/1P4P1/2K5 w - - id \"pos007\";",
    "8/2p5/1kr2q2/p6p/P5PP/1PP2P2/1K6/8 w - - id \"pos008\";",
    "r1b3k1/1p2qppp/4pn2/p7/2B1P3/P1P1B3/4QPPP/3R2K1 b - - id \"pos009\";",
    "4r1k1/5ppp/Q2Bp3/4P3/2P5/5B2/p4PPP/1q1R2K1 w - - id \"pos010\";",
    "8/5p1p/4p1pk/4P2P/8/6P1/2r1qP2/5K2 w - - id \"pos011\";",
    "r1bqk2r/pppp1ppp/5n2/4P3/1bN1P3/2P5/PP3PPP/R1BQK1NR b KQkq - id \"pos012\";",
    "r1bqk3/2pp1r1p/4n2B/pp2P1NQ/2N2p2/2P5/P4PPP/R4RK1 b q - id \"pos013\";",
    "r1bqkbnr/pp1n1p1p/2pp2p1/8/3pP3/3B1N2/PPP1QPPP/RNB2RK1 w kq - id \"pos014\";",
    "r1b1k1nr/ppq2pbp/2pp2p1/4n3/2NpPB2/3B1N1P/PPP1QPP1/R4RK1 b kq - id \"pos015\";",
    "r2qr1k1/1p1bbppp/p2p1n2/4n3/P3P3/1NNB3P/1PP3P1/R2Q1RBK b - - id \"pos016\";",
    "2q2r1k/1p3pn1/p4Np1/P3p1Pp/4P3/1B1R2QP/2r5/5R1K w - - id \"pos017\";",
    "2q2r1k/1p3pn1/p4Np1/P5Pp/4P3/1B1R2QP/8/2r2R1K w - - id \"pos018\";",
    "r1bqkb1r/1p3ppp/p1np1n2/2p1p3/P1B1P3/2NP4/1PP2PPP/R1BQK1NR w KQkq - id \"pos019\";",
    "6k1/8/1R6/6pP/P3pN2/8/4K3/3r4 b - - id \"pos020\";",
    "4k3/8/4N1R1/6pP/P3p3/8/3K4/4r3 b - - id \"pos021\";",
    "2rn2k1/4rpp1/3b3p/1Q1P4/p7/6P1/5P1P/R5K1 b - - id \"pos022\";",
    "6k1/1n1r1pp1/7p/3P4/7P/Q5P1/5PK1/4r3 w - - id \"pos023\";",
    "8/5ppk/7p/5K1P/4QP2/3r2P1/3r4/8 b - - id \"pos024\";",
    "r1bk1b1r/1p2pp1p/1p1p1np1/1N6/2P1P3/3n1P1P/PP2N1P1/R2B1K1R b - - id \"pos025\";",
    "rR6/2kbpp2/3p1b2/P1nP2p1/2P2N1p/5P1P/2B2KP1/1R6 b - - id \"pos026\";",
    "2rr2k1/pp1q1ppp/n3bp2/b2P4/4P3/P2QB2P/1P1NBPP1/R3K2R b KQ - id \"pos027\";",
    "2r3k1/pp3pp1/5q1p/5P2/1P6/P6P/Q3BPP1/n3K2R w - - id \"pos028\";",
    "8/5Pk1/8/7p/4r2P/1B4P1/5P2/5K2 w - - id \"pos029\";",
    "r1b1k2r/2qn1pb1/pp1ppnp1/7p/P1PNP3/1P6/2Q1BPPP/RNBR2K1 w kq - id \"pos030\";",
    "r5k1/1b4N1/3p2p1/Rp5p/4n3/2r1B2P/5PP1/R5K1 b - - id \"pos031\";",
    "8/2r2k2/2bp2p1/Rp5p/4n3/4B2P/5PPK/8 w - - id \"pos032\";",
    "3q1rk1/3n1ppp/p1bQ4/2n1P3/1p2P3/5N2/PP2BPPP/R1B1R1K1 b - - id \"pos033\";",
    "1n2r1k1/2Q2pp1/p1n4p/2B1P3/1p2P3/5NP1/PP3P1P/4RBK1 b - - id \"pos034\";",
    "rn1qkbnr/1p1b1p1p/p3p1p1/3pP3/2pP4/N1P2N2/PP2BPPP/R1BQ1RK1 w kq - id \"pos035\";",
    "3n4/2kbqp1p/4p2P/p2pP3/2pP2Q1/8/1r2BRP1/6K1 w - - id \"pos036\";",
    "8/2k2p1p/4p3/1b1pn1P1/8/6K1/p7/3r4 b - - id \"pos037\";",
    "r3kbnr/2q2pp1/p1p1p2p/2ppP3/Q1PP4/3b1N1P/PP3PP1/RNB1R1K1 b kq - id \"pos038\";",
    "r7/4npk1/4p2p/2BpP1p1/6P1/7P/2R5/5K2 b - - id \"pos039\";",
    "8/R3B1k1/4p3/3pP2p/2r2np1/3K4/8/8 w - - id \"pos040\";",
    "r1b1kbr1/pp2pp1p/6p1/Q7/1n6/3B1N2/PPP2PPP/RN3RK1 b q - id \"pos041\";",
    "8/6p1/4p1kp/p1P1B3/P1r2p2/5BP1/1R2KP1P/8 b - - id \"pos042\";",
    "2Q5/8/4p2p/4k1pB/8/1p2B1P1/4KP1P/8 b - - id \"pos043\";",
    "8/2k1Q3/7p/4p1p1/8/1p2BBP1/4KP1P/8 b - - id \"pos044\";",
};
// clang-format on

inline constexpr int BENCH_POSITION_COUNT = int(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);
