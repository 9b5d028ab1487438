// The engine record, the search's per-ply arrays and the process-wide search state.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>

#include "board/move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval.h"

// Depths are in twelfths of a ply.
constexpr int ONE_PLY = 12;
// Default depth limit: 64 plies. Probes that must find whatever is stored use it as their depth.
constexpr int DEFAULT_MAX_DEPTH = 768;
// Every root move is searched this many depth units deeper than the iteration's depth.
constexpr int ROOT_DEPTH_BONUS = 3;

// Depth units the null move leaves its reply at a node of depth units: two plies less up to a
// depth of six plies, three above, and the ply of the null move itself. A stored result at least
// this deep tells the table's probe how a null move would fare.
inline int null_move_depth(int depth) {
    return depth - (depth <= 6 * ONE_PLY ? 2 * ONE_PLY : 3 * ONE_PLY) - ONE_PLY;
}

// Scores are centipawns for the side to move. Mate at ply p is MATE_SCORE - p; +-MATE_SCORE
// are the infinite bounds; beyond +-MATE_THRESHOLD a score is a mate or tablebase result.
constexpr int MATE_SCORE = 32767;
constexpr int MATE_THRESHOLD = 30000;

// Alpha-beta nodes between two looks at the clock and the input. Checked builds validate the
// whole position after every make and take-back and search many times slower per node; they look
// more often, so that they answer and keep to the clock as quickly as the release build.
#ifdef QUILLON_CHECKED
constexpr int POLL_INTERVAL = 1000;
#else
constexpr int POLL_INTERVAL = 8000;
#endif

// The shared move stack holds this many moves for all plies of the current line. The array
// itself has MAX_MOVES spare slots so that a generator may write a full list past the end;
// whatever lies beyond MOVE_STACK_SIZE is dropped before it is searched.
constexpr int MOVE_STACK_SIZE = 4095;
// Keys of the selection sort, one per move of a single generation; a position set up from text
// can have more moves than any game reaches.
constexpr int SORT_KEY_COUNT = MAX_MOVES;
constexpr int MAX_ROOT_MOVES = 256;

// Slots per ply array: plies 0..63 and the child slot of ply 63.
constexpr int STACK_SLOTS = MAX_PLY + 2;

// Bits of extension_flags: why the move that led to a ply was extended.
constexpr int EXTEND_MATE_THREAT = 1;
constexpr int EXTEND_CHECK = 4;
constexpr int EXTEND_SINGLE_REPLY = 8;
constexpr int EXTEND_RECAPTURE = 0x10;
constexpr int EXTEND_PAWN_SEVENTH = 0x20;

// Bits of RootMove::flags.
constexpr uint32_t ROOT_FAILED_HIGH = 1;
constexpr uint32_t ROOT_FAILED_LOW = 2;
constexpr uint32_t ROOT_SEARCHED = 4;  // searched in the current pass of the iteration
constexpr uint32_t ROOT_TABLEBASE = 8; // resolved by the endgame tables in this iteration

// Picker stages, in the order the moves are handed out.
constexpr int STAGE_EVASIONS = 0;
constexpr int STAGE_HASH_MOVE = 1;
constexpr int STAGE_GOOD_CAPTURES = 2;
constexpr int STAGE_KILLER1 = 3;
constexpr int STAGE_KILLER2 = 4;
constexpr int STAGE_QUIET = 5;
constexpr int STAGE_BAD_CAPTURES = 6;
constexpr int STAGE_END = 7;

// The move picker's state for one ply; positions are indices into the MoveStack.
struct MovePicker {
    int32_t stage;
    int32_t list_start;    // this ply's capture or evasion list
    int32_t cursor;        // next move to hand out
    int32_t capture_count; // captures and promotions generated
    int32_t remaining;     // moves still to hand out from the current sorted segment
    int32_t good_end;      // first capture with a negative order score
};

// Per-ply arrays; the node at ply p writes slot p+1 for the child it is about to search.
struct SearchStack {
    int32_t ply_in_check[STACK_SLOTS];
    int32_t extension_flags[STACK_SLOTS]; // slot 0 counts nested quiescence levels
    int32_t mate_threat[STACK_SLOTS];
    Move hash_move[STACK_SLOTS];
    Move current_move[STACK_SLOTS];
    Move killer1[STACK_SLOTS];
    Move killer2[STACK_SLOTS];
    int32_t later_child[STACK_SLOTS];
    int32_t pv_length[STACK_SLOTS];
    int32_t move_stack_start[STACK_SLOTS];
    // Row p holds the best line from ply p in columns p .. pv_length[p]-1.
    Move pv_table[MAX_PLY + 1][MAX_PLY + 1];
    MovePicker picker[STACK_SLOTS];
};

struct MoveStack {
    Move moves[MOVE_STACK_SIZE + MAX_MOVES];
};

// History counters by side to move and the from-to bits of the move.
struct HistoryTable {
    int32_t counts[2][4096];
};

struct RootMove {
    Move move;
    uint32_t flags;
    int32_t score;
};

struct AnalysisLine;

// What one searcher writes while it runs, apart from its stacks: its counters, its iteration and
// what it will hand back. A second searcher beside the first has a record of its own.
struct SearcherState {
    int poll_countdown;  // alpha-beta nodes until the next look at the clock and the input
    int extend_time;     // while not 0 the clock lets the search run up to time_max
    int iteration_depth; // depth units
    int root_window_alpha;
    int root_window_beta;
    int current_root_index;
    int side_draw_score[2];
    int quiesce_limit;   // nested quiescence levels allowed below the first
    int selective_depth; // deepest ply the quiescence search entered
    int tb_min_depth;    // depth above which the tree probes the tablebases
    uint64_t node_count; // 64 bits: a long analysis passes four billion nodes
    Move ponder_move;    // the running search's expected reply
    int tablebase_win;   // see SearchResult
    // tablebase statistics of this search
    uint32_t tb_probes;
    uint32_t tb_hits;
    // Syzygy probes and hits of this search (every searcher probes them)
    uint32_t syzygy_probes;
    uint32_t syzygy_hits;
    // 0 for the first searcher, which owns the clock, the input, the output and the answer; a
    // helper's number from 1 otherwise. Helpers report nothing and stop only on the stop flag.
    int helper;
    // A helper's node count as it last published it, read by the first searcher while it runs
    // (atomic loads and stores only).
    uint64_t published_nodes;
};

// A helper's last iteration searched to its end, which the first searcher may answer with.
struct CompletedIteration {
    int depth; // depth units; 0 while the helper has completed none in this search
    int score;
    int length;
    Move line[MAX_PLY];
};

// One engine record per game being played: the board, the game, and the search's per-ply data;
// it is the searcher's own record, passed to everything the search calls.
struct Engine {
    Position pos;
    GameHistory* history; // the game record: its moves and header, not the move-ordering history
    RootMove* root_moves; // MAX_ROOT_MOVES entries
    int root_move_count;
    int game_active;
    Move best_move;
    int root_score;
    int resign_count;
    int draw_count;
    int book_misses;
    SearchStack stack;
    MoveStack move_stack;
    int32_t sort_keys[SORT_KEY_COUNT];
    HistoryTable history_table; // move-ordering history counters
    SearcherState searcher;
    CompletedIteration completed; // a helper's, written while it searches
    Evaluator eval;               // the evaluation's lazy margin, root side and pawn cache
    // The multi-line analysis: one line per root move, kept from one analysis to the next so
    // that the last one can be looked at; MAX_ROOT_MOVES entries.
    AnalysisLine* lines;
    int line_count;
    int single_reply; // the last next_move call handed out the only evasion of its node
    // On the test-suite runner's own record only: the early stop rules are off, and the root
    // search calls solution_check after every new best root move and fail high (iteration_end
    // 0) and after every iteration (1); it may set stop_search. The game's record has neither.
    int test_suite_mode;
    void (*solution_check)(Engine& engine, int iteration_end);
};

// Moves a "searchmoves" list holds, with room for its terminator.
constexpr int MAX_SEARCHMOVES = 255;

// What the driver asks of one search, filled by the protocol layer before it calls the search and
// only read by the search. Centiseconds unless noted.
struct SearchLimits {
    uint32_t time[2];   // the clocks, by colour: the side to move's sets the budget
    int inc[2];         // increments, by colour
    int moves_to_go;    // 0: none given, the time control or the clock's share decides
    uint32_t move_time; // a fixed time for the move; 0 none
    // The budget of this move (allot_time works it out from the above, or UNLIMITED_TIME): the
    // search stops past time_allotted, or past time_max while it has reason to go on.
    uint32_t time_allotted;
    uint32_t time_max;
    int depth;      // depth units; the first iteration runs whatever the limit
    uint64_t nodes; // "go nodes": the first poll at or past it stops the search; 0 none
    bool infinite;  // analysis: neither the clock nor the early stop rules end it
    bool ponder;    // a search on the opponent's time
    // The score of the engine's previous search in this game, which the stop rules compare with.
    int previous_score;
    Move searchmoves[MAX_SEARCHMOVES + 1]; // 0-terminated; empty means every move
};

// What a search hands back to its caller.
struct SearchResult {
    Move best_move;   // 0 when the root had no move to search
    Move ponder_move; // the reply the line expects, 0 none
    int score;        // centipawns for the side to move at the root
    uint64_t nodes;
    uint32_t start_time; // wall clock when the search started, centiseconds
    bool tablebase_win;  // a root move the endgame tables call a win: nothing to ponder after it
};

// What every searcher shares: the limits and the clock of the running search, the stop flag, the
// interrupt, the node ceiling, the level noise and the age of the hash table; one process-wide
// record.
struct SearchState {
    SearchLimits limits; // of the running search, copied when it starts
    uint32_t search_start;
    uint32_t cpu_start;
    int64_t last_info_time; // calendar seconds
    // stop and polling; every searcher reads the flag while the first writes it
    std::atomic<int> stop_search;
    // Set by the interrupt handler and cleared by the search when it polls: the handler never
    // touches the countdown, whose decrement would otherwise overwrite it and lose the interrupt.
    std::atomic<int> interrupt_requested;
    int random_range; // the root's level noise, set by set_level
    // Every search, pondering and analysis included, stops at its first poll at or past this many
    // nodes; 0 none. Set only by test drivers that must keep any command sequence short.
    uint64_t node_ceiling;
    int tt_age;
};

static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler writes the flag");

// Written by the search only; the driver's controls below are its only way in.
extern SearchState search;

// The controls the driver, its poll and its signal handlers share with a running search.
inline void request_stop() {
    search.stop_search = 1;
}
inline void clear_stop_request() {
    search.stop_search = 0;
}
inline bool stop_requested() {
    return search.stop_search != 0;
}
// Safe in a signal handler: makes the next search node look at the clock and the input.
inline void request_interrupt() {
    search.interrupt_requested = 1;
}
// The opponent played the move a ponder search is on: it goes on as an ordinary search of the
// engine's move, under the clock and the stop rules. Written as an atomic word: the helpers read
// it (pondering_now) while they search.
inline void end_pondering() {
    __atomic_store_n(&search.limits.ponder, false, __ATOMIC_RELAXED);
}
// Whether the running search is still on the opponent's time; any searcher may ask.
inline bool pondering_now() {
    return __atomic_load_n(&search.limits.ponder, __ATOMIC_RELAXED);
}

// Moves a principal variation holds, and an analysed line with it.
constexpr int MAX_PV_MOVES = 64;

// One line of the multi-move analysis.
struct AnalysisLine {
    Move move;
    int32_t score;
    Move line[MAX_PV_MOVES];
    int32_t line_length;
    int32_t depth; // depth units of the iteration that produced it
    int32_t alpha;
    int32_t beta;
    uint32_t time; // centiseconds since the search started
};

// Where a running search stands when it reports; times in centiseconds.
struct SearchProgress {
    int depth; // plies of the iteration the report is about
    int selective_depth;
    uint64_t nodes;
    int nps;
    uint32_t start_time; // wall clock when the search started
    uint32_t elapsed;    // since then
    int move_index;      // the root move being searched, from 0
    int move_count;      // root moves
};

// A line the search reports: a new best line, the end of an iteration, or a root move that failed
// high or low (a line of that one move, the score then a bound).
struct LineReport {
    SearchProgress progress;
    int score; // centipawns for the side to move at the root
    const Move* pv;
    int pv_length;
};

// The best min(count, k) of count analysed lines, sorted best first; iteration_end: the table
// that closes an iteration, else one shown as the iteration goes.
struct MultiPvReport {
    SearchProgress progress;
    const AnalysisLine* lines;
    int count;
    int k;
    bool iteration_end;
};

// The figures of a finished search.
struct SearchSummary {
    uint32_t start_time;
    uint32_t elapsed;
    uint32_t cpu_time; // centiseconds of processor time the search used
    uint64_t nodes;
    int nps;
    uint32_t tb_probes;
    uint32_t tb_hits; // the Gaviota tables'
    // The Syzygy probes and hits of every searcher; both 0 when the search had no Syzygy tables.
    uint64_t syzygy_probes;
    uint64_t syzygy_hits;
    bool syzygy_used;
};

// What the search asks of the program around it, which installs it at start-up: the polls, and
// the reports it hands out as plain records for the program to turn into text. Any of them may
// be missing: the search then looks at the clock only and reports nothing.
struct SearchHost {
    // Called at every poll after the clock check: may take a waiting input line and raise
    // stop_search. Returns 1 when a line was left for the driver.
    int (*poll_input)(Engine& engine);
    // A search starts on the engine's position; multipv: the multi-line analysis.
    void (*on_search_start)(Engine& engine, bool multipv);
    // The root search is about to search move.
    void (*on_current_move)(Engine& engine, const SearchProgress& progress, Move move);
    void (*on_new_best)(Engine& engine, const LineReport& line);
    void (*on_iteration_end)(Engine& engine, const LineReport& line);
    // move is searched again with the full window.
    void (*on_research)(Engine& engine, const SearchProgress& progress, Move move);
    void (*on_fail_high)(Engine& engine, const LineReport& line);
    void (*on_fail_low)(Engine& engine, const LineReport& line);
    void (*on_multipv_table)(Engine& engine, const MultiPvReport& table);
    void (*on_summary)(const SearchSummary& summary);
    // Offered at a poll once the last status line is more than two seconds old; true when the
    // host showed one, which starts the next wait.
    bool (*on_status)(uint64_t nodes, int nps);
};
extern SearchHost search_host;

// Puts the search state back to its start-up values.
void reset_search_state();

// Allocates a record with its game and lists; fatal "malloc: ran out of memory" on failure.
Engine* create_engine_record();
void free_engine_record(Engine* engine);
