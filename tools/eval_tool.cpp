// qtool eval and eval-bench: the static score of one position, and the evaluation's speed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "core/output.h"
#include "eval/eval.h"
#include "eval/pawns.h"

// The tool's pawn cache: small, the positions are few.
constexpr size_t TOOL_PAWN_CACHE_BYTES = 1 << 20;

// The tool evaluates as one searcher does, with an evaluation record of its own.
static Evaluator evaluator;

static void set_up_evaluation() {
    init_evaluation_tables();
    init_hash_keys();
    allocate_pawn_cache(evaluator.pawn_cache, TOOL_PAWN_CACHE_BYTES);
}

// qtool eval [FEN]: the start position without a FEN. The FEN may come as one or several words.
int eval_command(int argc, char** argv) {
    set_up_evaluation();
    Position* pos = static_cast<Position*>(alloc_or_die(sizeof(Position)));
    GameHistory* game = static_cast<GameHistory*>(alloc_or_die(sizeof(GameHistory)));
    if (argc < 1) {
        setup_start_position(*pos);
    } else {
        std::string text;
        for (int i = 0; i < argc; i++) {
            if (i)
                text += ' ';
            text += argv[i];
        }
        if (!read_fen(*pos, *game, text.c_str())) {
            fprintf(stderr, "eval: not a position: %s\n", text.c_str());
            return 1;
        }
    }
    prepare_evaluation(evaluator, pos->side_to_move);
    int score = evaluate(evaluator, *pos, -32767, 32767);
    int white = pos->side_to_move == WHITE_SIDE ? score : -score;
    printf("fen %s\n", fen_text(*pos));
    printf("eval %d white %d phase %d\n", score, white, game_phase(*pos));
    release(game);
    release(pos);
    return 0;
}

// qtool eval-bench FILE [REPEATS]: every position of an EPD file evaluated REPEATS times (10000
// by default) with the full window.
int eval_bench_command(int argc, char** argv) {
    if (argc < 1) {
        fprintf(stderr, "usage: qtool eval-bench FILE [REPEATS]\n");
        return 2;
    }
    long repeats = 10000;
    if (argc >= 2) {
        char* end = nullptr;
        repeats = strtol(argv[1], &end, 10);
        if (*argv[1] == '\0' || *end != '\0' || repeats < 1 || repeats > 100000000) {
            fprintf(stderr, "eval-bench: bad repeat count: %s\n", argv[1]);
            return 2;
        }
    }
    FILE* in = fopen(argv[0], "r");
    if (!in) {
        fprintf(stderr, "eval-bench: cannot open %s\n", argv[0]);
        return 1;
    }
    set_up_evaluation();
    GameHistory* game = static_cast<GameHistory*>(alloc_or_die(sizeof(GameHistory)));
    std::vector<Position*> positions;
    char line[4096];
    int line_number = 0;
    while (fgets(line, sizeof line, in)) {
        line_number++;
        line[strcspn(line, "\r\n")] = '\0';
        if (strspn(line, " \t") == strlen(line))
            continue;
        Position* pos = static_cast<Position*>(alloc_or_die(sizeof(Position)));
        if (!read_fen(*pos, *game, line)) {
            fprintf(stderr, "eval-bench: line %d is not a position\n", line_number);
            release(pos);
            continue;
        }
        positions.push_back(pos);
    }
    fclose(in);
    if (positions.empty()) {
        fprintf(stderr, "eval-bench: no positions in %s\n", argv[0]);
        release(game);
        return 1;
    }

    long long checksum = 0, evals = 0;
    auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < repeats; r++) {
        for (Position* pos : positions) {
            prepare_evaluation(evaluator, pos->side_to_move);
            checksum += evaluate(evaluator, *pos, -32767, 32767);
            evals++;
        }
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    long long per_second = ms > 0 ? evals * 1000 / ms : evals * 1000;
    printf("positions %zu repeats %ld checksum %lld\n", positions.size(), repeats, checksum);
    printf("evals %lld time_ms %lld eps %lld\n", evals, ms, per_second);
    for (Position* pos : positions)
        release(pos);
    release(game);
    return 0;
}
