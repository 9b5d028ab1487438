// The endgame-table probing component: finds the distance-to-mate tables in a folder, names each
// material by a table number, and answers the value of one position of a table.
#pragma once

#include <cstddef>
#include <cstdint>

// Values of tb_probe_table, for the side to move: 0 a draw, TB_WIN - n a win in n moves,
// -(TB_WIN - n) a loss in n moves, TB_UNKNOWN when the table cannot answer.
constexpr int TB_WIN = 32767;
constexpr int TB_UNKNOWN = 32767;

// Square lists: slots 0-2 pawns, 3-5 knights, 6-8 bishops, 9-11 rooks, 12-14 queens (each kind in
// rising square order), slot 15 the king. Slots without a piece hold TB_NO_SQUARE.
constexpr int TB_SLOTS = 16;
constexpr int TB_KING_SLOT = 15;
constexpr int TB_NO_SQUARE = 127;
// The en-passant argument when there is none.
constexpr int TB_NO_EP = 127;
// Count lists: White's pawns, knights, bishops, rooks, queens, then Black's.
constexpr int TB_COUNTS = 10;
// Tables of more pieces than this (kings included) are not registered.
constexpr int TB_LARGEST_TABLE = 5;

// Maps a position, given by the first side's and the second side's square lists, to its index in
// a table. With invert set the lists are the colour-swapped position (the first side is Black)
// and the board is mirrored so that the table sees its first side moving up the board.
using TbIndexFunction = uint32_t (*)(const int* first, const int* second, int ep_square,
                                     int invert);

// Registers the tables found in the folder at path, after freeing what an earlier call held.
// Returns the largest number of pieces (kings included) of a registered table; 0 for none.
int tb_initialise(const char* path);
// Number of tables (one per material) the last initialisation registered.
int tb_table_count();
// Gives the tables a cache of this many bytes (the probing library keeps its own buffer).
// Returns false when no tables are registered or the cache cannot be made.
bool tb_set_cache(size_t bytes);
// The table of this material: positive with White as its first side, negative when the table
// holds the colour-swapped material, 0 when none is registered.
int tb_find_table(const int counts[TB_COUNTS]);
// Whether the half of table for this side to move (0 the first side, 1 the second) is on disk.
bool tb_is_registered(int table, int side);
TbIndexFunction tb_index_function(int table, int side);
// The value of the position at index in table with this side to move.
int tb_probe_table(int table, int side, uint32_t index);
// Frees everything the last initialisation held.
void tb_release();
