// qtool tb-bench: the probing speed of the endgame tables on random positions with a warm cache.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"
#include "tools/qtool.h"

namespace {

// Four-piece materials, White's pieces then Black's besides the kings.
const char* const MATERIALS[][2] = {{"q", "r"}, {"r", "p"}, {"bn", ""}, {"p", "p"},
                                    {"q", "p"}, {"r", "b"}, {"pp", ""}, {"rr", ""}};
// Few enough that the blocks they need stay in the cache.
constexpr int POSITIONS = 1024;

uint64_t dice_state = 12345;
int roll(int n) {
    dice_state = dice_state * 6364136223846793005ull + 1442695040888963407ull;
    return int((dice_state >> 33) % uint64_t(n));
}

int piece_of(char c) {
    return c == 'p' ? PAWN : c == 'n' ? KNIGHT : c == 'b' ? BISHOP : c == 'r' ? ROOK : QUEEN;
}

void random_position(Position& pos, const char* const material[2]) {
    for (;;) {
        int board[64] = {};
        auto place = [&](int code) {
            for (;;) {
                int s = roll(64);
                if (!board[s] && !(piece_type(code) == PAWN && (s < 8 || s >= 56))) {
                    board[s] = code;
                    return;
                }
            }
        };
        place(WHITE_KING);
        place(BLACK_KING);
        for (int side = 0; side < 2; side++)
            for (const char* p = material[side]; *p; p++)
                place(colour_flag(side) | piece_of(*p));
        int side = roll(2);
        setup_position(pos, board, side, 0, 0, 0);
        if (!in_check(pos, side ^ 1))
            return;
    }
}

} // namespace

// qtool tb-bench PATH [ROUNDS]: probes random four-piece positions of the tables at PATH, once to
// fill the cache and then ROUNDS times over; "probes N hits H time_ms T probes_per_s R".
int qtool_tb_bench(int argc, char** argv) {
    int rounds = 10;
    if (argc < 1 || (argc > 1 && !qtool_parse_int(argv[1], 1, 100000, rounds)))
        return qtool_usage("tb-bench");
    qtool_init_engine_tables();
    if (tb_initialise(argv[0]) < 4) {
        fprintf(stderr, "no four-piece tables at %s\n", argv[0]);
        return 1;
    }
    tb_set_cache(size_t(64) << 20);
    static Position positions[POSITIONS];
    for (int i = 0; i < POSITIONS; i++)
        random_position(positions[i], MATERIALS[i % (sizeof MATERIALS / sizeof MATERIALS[0])]);
    int score = 0;
    SearcherState counts = {};
    for (const Position& p : positions)
        probe_tablebase(p, score, counts);
    counts.tb_probes = counts.tb_hits = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++)
        for (const Position& p : positions)
            probe_tablebase(p, score, counts);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("probes %u hits %u time_ms %.0f probes_per_s %.0f\n", counts.tb_probes, counts.tb_hits,
           ms, ms > 0 ? counts.tb_probes * 1000.0 / ms : 0.0);
    tb_release();
    return 0;
}
