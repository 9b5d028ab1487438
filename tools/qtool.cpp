// qtool: the developer's tool. main finds the subcommand in the table and hands it the arguments
// after the subcommand's name; each subcommand sets up the tables it needs.
#include "tools/qtool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/eval.h"

// Dispatches a command line to one developer subcommand and supplies helpers for reading their
// arguments. The command table drives both the lookup in main and the usage texts, so a new row is
// enough to make a subcommand reachable and listed. The helpers report failure through their
// return value, and the caller turns that into an exit status.
int eval_command(int argc, char** argv);
int eval_bench_command(int argc, char** argv);

struct ToolCommand {
    const char* name;
    const char* arguments;
    int (*run)(int argc, char** argv); // arguments after the command name
};

static const ToolCommand commands[] = {
    {"eval", "[FEN]", eval_command},
    {"eval-bench", "FILE [REPEATS]", eval_bench_command},
    {"perft", "DEPTH [FEN]", qtool_perft},
    {"divide", "DEPTH [FEN]", qtool_divide},
    {"key", "[FEN]", qtool_key},
    {"perft-suite", "FILE [MAXDEPTH]", qtool_perft_suite},
    {"search", "[-t TBPATH] FEN DEPTH", qtool_search},
    {"bench", "[DEPTH] [--multipv N | --threads N,M,...]", qtool_bench},
    {"tb-bench", "TBPATH [ROUNDS]", qtool_tb_bench},
};

static void print_usage() {
    fprintf(stderr, "usage: qtool COMMAND [ARGS]\n");
    for (const ToolCommand& c : commands)
        fprintf(stderr, "  qtool %s %s\n", c.name, c.arguments);
}

// A name that matches no row prints nothing, yet the status is the same, so callers can return
// this call directly.
int qtool_usage(const char* name) {
    for (const ToolCommand& c : commands)
        if (strcmp(c.name, name) == 0)
            fprintf(stderr, "usage: qtool %s %s\n", c.name, c.arguments);
    return QTOOL_USAGE;
}

void qtool_init_engine_tables() {
    init_evaluation_tables();
    init_hash_keys();
}

bool qtool_parse_int(const char* text, int low, int high, int& value) {
    if (text == nullptr || *text == 0)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // "12x" stops at the x and is refused; value is written only after these tests, so a caller's
    // default survives bad input.
    if (errno != 0 || *end != 0 || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

const char* qtool_position_problem(const Position& pos) {
    int kings[2] = {0, 0};
    for (int s = 0; s < 64; s++)
        if (piece_type(pos.board[s]) == KING)
            kings[piece_colour(pos.board[s])]++;
    if (kings[0] != 1 || kings[1] != 1)
        return "the position needs exactly one king of each colour";
    // Flipping the side with ^ 1 asks about the player who has just moved.
    if (in_check(pos, pos.side_to_move ^ 1))
        return "the side not to move is in check";
    return nullptr;
}

bool qtool_setup_position(Position& pos, GameHistory& game, int argc, char** argv, int first) {
    if (first >= argc) {
        setup_start_position(pos);
        game.move_count = 0;
        return true;
    }
    std::string fen;
    // A quoted FEN and one split by the shell into six words give the same string.
    for (int i = first; i < argc; i++) {
        if (!fen.empty())
            fen += ' ';
        fen += argv[i];
    }
    if (!read_fen(pos, game, fen.c_str())) {
        fprintf(stderr, "qtool: cannot read the position \"%s\"\n", fen.c_str());
        return false;
    }
    if (const char* problem = qtool_position_problem(pos)) {
        fprintf(stderr, "qtool: %s\n", problem);
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const ToolCommand& c : commands)
            if (strcmp(argv[1], c.name) == 0)
                return c.run(argc - 2, argv + 2);
        fprintf(stderr, "qtool: unknown command \"%s\"\n", argv[1]);
    }
    print_usage();
    return QTOOL_USAGE;
}
