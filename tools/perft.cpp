// Perft: the number of leaves of the legal move tree, counted with the engine's own generators,
// make and unmake and attack tests. Every node takes its legal moves as the engine does: the
// evasions when in check (legal by construction), otherwise all moves through filter_legal
// (gen_legal); the last ply is counted in bulk from that list.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "tools/qtool.h"

// Deepest perft the tools accept; the move lists of all plies live in one array.
static constexpr int MAX_PERFT_DEPTH = 20;

// One board and one history serve every command here. Setting up a position overwrites the board,
// and perft_node undoes each move it makes, so one suite line can count several depths from a
// single read.
static Position position;
static GameHistory game;

// Leaves below pos at depth >= 1; list has room for MAX_MOVES moves per remaining ply.
static uint64_t perft_node(Position& pos, int depth, Move* list) {
    const int n = gen_legal(pos, list);
    if (depth == 1)
        return uint64_t(n);
    uint64_t nodes = 0;
    for (int i = 0; i < n; i++) {
        make_move(pos, list[i]);
        // This node's moves stay in list[0..n-1] and the child writes from list + n on, so list[i]
        // is still intact when unmake_move needs it.
        nodes += perft_node(pos, depth - 1, list + n);
        unmake_move(pos, list[i]);
    }
    return nodes;
}

static uint64_t perft(Position& pos, int depth, std::vector<Move>& stack) {
    // perft_node ends its recursion only at depth 1, so depth 0, the position itself as one leaf,
    // is answered here. qtool_divide relies on this: with DEPTH 1 it asks for depth 0 after each
    // root move and prints 1 for each.
    if (depth == 0)
        return 1;
    // The resize must come before the pointer is taken, since it may move the storage; nothing
    // resizes it during the recursion. Depth 5 gives 6 * MAX_MOVES entries for at most five lists.
    stack.resize(size_t(depth + 1) * MAX_MOVES);
    return perft_node(pos, depth, stack.data());
}

static uint64_t milliseconds_since(std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

static void print_summary(uint64_t nodes, uint64_t ms) {
    // 197281 nodes in 50 ms give 3945620 per second; 0 ms is replaced by 1 to avoid a division by
    // zero.
    uint64_t nps = nodes * 1000 / (ms ? ms : 1);
    printf("nodes %" PRIu64 " time_ms %" PRIu64 " nps %" PRIu64 "\n", nodes, ms, nps);
}

int qtool_perft(int argc, char** argv) {
    int depth;
    if (argc < 1 || !qtool_parse_int(argv[0], 0, MAX_PERFT_DEPTH, depth))
        return qtool_usage("perft");
    qtool_init_engine_tables();
    if (!qtool_setup_position(position, game, argc, argv, 1))
        return qtool_usage("perft");
    std::vector<Move> stack;
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = perft(position, depth, stack);
    print_summary(nodes, milliseconds_since(start));
    return 0;
}

int qtool_divide(int argc, char** argv) {
    int depth;
    if (argc < 1 || !qtool_parse_int(argv[0], 1, MAX_PERFT_DEPTH, depth))
        return qtool_usage("divide");
    qtool_init_engine_tables();
    if (!qtool_setup_position(position, game, argc, argv, 1))
        return qtool_usage("divide");
    std::vector<Move> stack;
    // The root moves need an array of their own, because each perft call below fills stack from
    // its start again.
    Move root[MAX_MOVES];
    auto start = std::chrono::steady_clock::now();
    const int n = gen_legal(position, root);
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        make_move(position, root[i]);
        uint64_t nodes = perft(position, depth - 1, stack);
        unmake_move(position, root[i]);
        printf("%s: %" PRIu64 "\n", move_text(root[i], true), nodes);
        total += nodes;
    }
    print_summary(total, milliseconds_since(start));
    return 0;
}

int qtool_key(int argc, char** argv) {
    qtool_init_engine_tables();
    if (!qtool_setup_position(position, game, argc, argv, 0))
        return qtool_usage("key");
    printf("%skey %016" PRIx64 " pawnkey %016" PRIx64 "\n", fen_text(position),
           current_key(position), current_pawn_key(position));
    return 0;
}

// Checks one line "FEN ;D1 n ;D2 n ..." up to max_depth; adds to the two counters.
static void check_suite_line(const std::string& line, int line_number, int max_depth,
                             std::vector<Move>& stack, int& passed, int& failed) {
    const size_t first = line.find(';');
    const std::string fen = line.substr(0, first);
    // Without a ';' the substr above takes the whole line as fen, and the npos test refuses it
    // before read_fen is tried.
    if (first == std::string::npos || !read_fen(position, game, fen.c_str())) {
        printf("line %d: cannot read \"%s\"\n", line_number, line.c_str());
        failed++;
        return;
    }
    if (const char* problem = qtool_position_problem(position)) {
        printf("line %d: %s\n", line_number, problem);
        failed++;
        return;
    }
    // at stands on the ';' that opens a field, next on the following one or npos after the last.
    // "FEN ;D1 20 ;D2 400" gives the fields "D1 20 " and "D2 400". at moves on before the tests,
    // so a continue cannot repeat a field.
    size_t at = first;
    while (at != std::string::npos && at < line.size()) {
        const size_t next = line.find(';', at + 1);
        const std::string field =
            line.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        at = next;
        int depth;
        char number[32];
        unsigned long long expected;
        char extra;
        // The first sscanf must yield exactly 2 items, as a third means text after the count. The
        // count is read as a word so that the second sscanf can refuse a tail: "20x" yields 2
        // items instead of 1. An empty field, as after a closing ';', counts as a failure.
        if (sscanf(field.c_str(), " D%d %31s %c", &depth, number, &extra) != 2 || depth < 1 ||
            depth > MAX_PERFT_DEPTH || sscanf(number, "%llu%c", &expected, &extra) != 1) {
            printf("line %d: cannot read the count \"%s\"\n", line_number, field.c_str());
            failed++;
            continue;
        }
        // Counts deeper than the limit are neither passed nor failed.
        if (depth > max_depth)
            continue;
        const uint64_t nodes = perft(position, depth, stack);
        if (nodes == expected) {
            passed++;
        } else {
            printf("%s;D%d expected %llu got %" PRIu64 "\n", fen.c_str(), depth, expected, nodes);
            failed++;
        }
    }
}

int qtool_perft_suite(int argc, char** argv) {
    int max_depth = 4;
    if (argc < 1 || argc > 2 ||
        (argc == 2 && !qtool_parse_int(argv[1], 1, MAX_PERFT_DEPTH, max_depth)))
        return qtool_usage("perft-suite");
    FILE* in = fopen(argv[0], "r");
    if (in == nullptr) {
        fprintf(stderr, "qtool: cannot open \"%s\"\n", argv[0]);
        return qtool_usage("perft-suite");
    }
    qtool_init_engine_tables();
    std::vector<Move> stack;
    int passed = 0, failed = 0, line_number = 0;
    std::string line;
    // An int, so that EOF differs from every byte. End of file takes the same path as a line end,
    // so a last line without a newline is checked too; after a final newline the line is empty and
    // skipped.
    int c;
    do {
        c = fgetc(in);
        if (c != EOF && c != '\n') {
            line += char(c);
            continue;
        }
        line_number++;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            check_suite_line(line, line_number, max_depth, stack, passed, failed);
        line.clear();
    } while (c != EOF);
    fclose(in);
    printf("%d passed, %d failed\n", passed, failed);
    // Status 1 means that a line or a count failed; unusable arguments or a file that cannot be
    // opened give QTOOL_USAGE instead.
    return failed ? 1 : 0;
}
