// Syzygy endgame tables (win/draw/loss and distance to zeroing) through Debian's probing library
// libfathom: the folders' tables, the win/draw/loss probe of the tree and the ranking of the
// root moves.
#pragma once

#include "board/move.h"
#include "board/position.h"
#include "search/search.h"
#include "search/syzygy_file.h"

// Win/draw/loss for the side to move, as the tables give it with the fifty-move rule in mind.
constexpr int SYZYGY_LOSS = -2;
constexpr int SYZYGY_BLESSED_LOSS = -1; // lost, but the fifty-move rule saves it
constexpr int SYZYGY_DRAW = 0;
constexpr int SYZYGY_CURSED_WIN = 1; // won, but the fifty-move rule draws it
constexpr int SYZYGY_WIN = 2;

// A table win in the tree scores just below the mate range, so that a mate the search has found
// always ranks above it.
constexpr int SYZYGY_WIN_SCORE = MATE_THRESHOLD - 1;

// What the tables in use hold; written by start_syzygy and stop_syzygy only, read by the search.
struct SyzygyTables {
    int largest;    // pieces (kings included) of the largest win/draw/loss table; 0 none
    int wdl_tables; // materials with a win/draw/loss table
    int dtz_tables; // materials with a distance-to-zeroing table
};
extern SyzygyTables syzygy_tables;

// What the running search does with the tables; set by prepare_search from the options, read by
// every searcher.
struct SyzygySearch {
    int probe_pieces; // probes positions of at most this many pieces; 0: no probes
    int probe_depth;  // depth units a node must have left to probe
    bool rule50;      // cursed wins and blessed losses count as draws
};
extern SyzygySearch syzygy_search;

// Opens the tables of the folders in paths (separated by ':'), in place of those in use: every
// whole table file is used, every other one is left out with a message through say, and a
// folder that cannot be read is reported there too. Every table is brought into memory here, so
// that the probes of the search only read and may run on several threads at once. Returns the
// pieces of the largest table found, 0 for none (said too).
int start_syzygy(const char* paths, void (*say)(const char* text));
// Closes the tables in use: the search probes none until the next start_syzygy.
void stop_syzygy();

// The position's win/draw/loss for the side to move; false when the tables cannot answer
// (castling rights, a fifty-move count, too many pieces, no table).
bool syzygy_probe_wdl(const Position& pos, int& wdl);
// The position's win/draw/loss for the side to move and its distance to zeroing (plies to the next
// capture or pawn move with best play, 0 for a draw), as the distance-to-zeroing table ranks the
// root: with the position's fifty-move count, a win it turns into a draw is a cursed win. False
// when the tables cannot answer (castling rights, too many pieces, no such table, no legal move).
bool syzygy_probe_dtz(const Position& pos, int& wdl, int& dtz);
// The tree's score of a probe's answer for the side to move: cursed wins and blessed losses are
// draws with the fifty-move rule.
int syzygy_score(int wdl, bool rule50);

// Ranks the count legal moves of the position by what the tables make of them, with the
// position's fifty-move count: rank[i] for moves[i], higher is better, rank / 1000 the result
// class (0 loss, 1 draw, 2 win). Among wins the move that zeroes the count sooner ranks higher,
// among losses the one that holds out longer. With rule50 a cursed win and a blessed loss are
// draws (the cursed win first, the blessed loss last); without, a win and a loss. best_class
// receives the best class of the moves. False when the position is not in the tables.
bool syzygy_rank_root_moves(const Position& pos, bool rule50, const Move* moves, int count,
                            int* rank, int& best_class);
// The result class of a rank.
inline int syzygy_rank_class(int rank) {
    return rank / 1000;
}
