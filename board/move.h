// The move word, making and taking back moves, the game history and the draw tests.
#pragma once

#include <cstdint>

#include "board/position.h"

// to in bits 0-5, from 6-11, promotion 12-15 (piece type - 1), captured code 16-21,
// moving piece code 25-30; 0 is no move.
using Move = uint32_t;

inline int move_to(Move m) { return m & 63; }
inline int move_from(Move m) { return (m >> 6) & 63; }
inline int move_promotion(Move m) { return (m >> 12) & 15; }
inline int move_captured(Move m) { return (m >> 16) & 63; }
inline int move_piece(Move m) { return (m >> 25) & 63; }
// The 12 bits from * 64 + to, the index of the history table.
inline int move_from_to(Move m) { return m & 4095; }
// Piece type a promotion makes (KNIGHT..QUEEN), 0 without promotion.
inline int promotion_type(Move m) { return move_promotion(m) ? move_promotion(m) + 1 : 0; }

inline Move make_move_word(int from, int to, int piece, int captured = 0, int promotion = 0) {
    return (Move(piece) << 25) | (Move(captured) << 16) | (Move(promotion) << 12) |
           (Move(from) << 6) | Move(to);
}

constexpr int PROMOTE_KNIGHT = 1, PROMOTE_BISHOP = 2, PROMOTE_ROOK = 3, PROMOTE_QUEEN = 4;

constexpr Move WHITE_SHORT_CASTLE = 0x2c000106; // e1g1
constexpr Move WHITE_LONG_CASTLE = 0x2c000102;  // e1c1
constexpr Move BLACK_SHORT_CASTLE = 0x4c000f3e; // e8g8
constexpr Move BLACK_LONG_CASTLE = 0x4c000f3a;  // e8c8

inline bool is_castle(Move m) {
    return m == WHITE_SHORT_CASTLE || m == WHITE_LONG_CASTLE || m == BLACK_SHORT_CASTLE ||
           m == BLACK_LONG_CASTLE;
}

constexpr int MAX_GAME_MOVES = 1000;

// Codes of GameHistory::game_result.
constexpr int RESULT_WHITE_WINS = 1, RESULT_BLACK_WINS = 2, RESULT_DRAW = 3;
constexpr int NO_RESULT = 4; // no result yet

struct GameHistory {
    int32_t own_rating;
    int32_t opponent_rating;
    int32_t draw_score;
    int32_t game_result;
    Move moves[MAX_GAME_MOVES];
    int32_t move_count;
    // Moves of a very long game dropped from the front of moves to make room; the game has
    // moves_dropped + move_count plies.
    int32_t moves_dropped;
};

// Plies played in the game, those dropped from the record included.
inline int game_ply_count(const GameHistory& game) {
    return game.moves_dropped + game.move_count;
}

// Plays m for the side to move; trusts the word (no legality test).
void make_move(Position& pos, Move m);
// Takes back m, the move made last.
void unmake_move(Position& pos, Move m);

// True when the stacks still have room for one more game move plus a full-depth search.
bool game_has_room(const Position& pos, const GameHistory& game);
// The draw rules never look further back than this many plies: past it the fifty-move rule has
// decided the game already.
constexpr int DRAW_RULE_PLIES = 100;
// Makes room on the stacks for one more move and a full-depth search above it. When they are
// full, only the entries the draw rules can still read (back to the last capture or pawn move,
// at most DRAW_RULE_PLIES) are kept, moved down to the bottom, and the game record keeps the
// moves that led to them. Called between game moves only, never during a search.
void make_room_for_game_move(Position& pos, GameHistory& game);
// make_room_for_game_move, make_move and the game record; always plays the move.
bool push_game_move(Position& pos, GameHistory& game, Move m);
// Takes back the last game move and returns it; 0 with an empty game.
Move pop_game_move(Position& pos, GameHistory& game);

// Draw for the search and the book: fifty moves or one earlier occurrence in the reversible window.
bool is_draw_by_rule(const Position& pos);
// Draw for the game: the fourth occurrence of the position within the reversible moves.
bool is_game_repetition(const Position& pos);
