// The position record, its encodings, the Zobrist keys and the random generator.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;

// Squares: rank * 8 + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A2 = 8, B2 = 9, C2 = 10, D2 = 11, E2 = 12, F2 = 13, G2 = 14, H2 = 15;
constexpr int A3 = 16, E3 = 20, H3 = 23;
constexpr int A6 = 40, E6 = 44, H6 = 47;
constexpr int A7 = 48, B7 = 49, G7 = 54, H7 = 55;
constexpr int A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

inline int rank_of(int s) { return s >> 3; }
inline int file_of(int s) { return s & 7; }
inline int make_square(int file, int rank) { return rank * 8 + file; }

// Colours index every two-element field.
constexpr int WHITE_SIDE = 0;
constexpr int BLACK_SIDE = 1;

// Rank 0..7 of s counted from colour c's own side: its first rank is 0.
inline int relative_rank(int c, int s) { return c == WHITE_SIDE ? rank_of(s) : 7 - rank_of(s); }
// Square difference of one step forward for colour c's pawns.
constexpr int pawn_step(int c) { return c == WHITE_SIDE ? 8 : -8; }

// Piece code = colour flag | type; 0 is an empty square.
constexpr int WHITE = 16;
constexpr int BLACK = 32;
constexpr int PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6;
constexpr int WHITE_PAWN = 17, WHITE_KNIGHT = 18, WHITE_BISHOP = 19, WHITE_ROOK = 20,
              WHITE_QUEEN = 21, WHITE_KING = 22;
constexpr int BLACK_PAWN = 33, BLACK_KNIGHT = 34, BLACK_BISHOP = 35, BLACK_ROOK = 36,
              BLACK_QUEEN = 37, BLACK_KING = 38;

inline int piece_type(int code) { return code & 7; }
// Colour index 0 or 1 of a non-empty piece code.
inline int piece_colour(int code) { return (code & BLACK) ? 1 : 0; }
constexpr int colour_flag(int colour) { return colour ? BLACK : WHITE; }
// The same piece in the other colour; 0 stays 0.
inline int colour_flipped(int code) { return code ? code ^ (WHITE | BLACK) : 0; }
inline bool is_piece_code(int code) {
    return (code >= WHITE_PAWN && code <= WHITE_KING) || (code >= BLACK_PAWN && code <= BLACK_KING);
}

// Castling rights, a 4-bit set.
constexpr int WHITE_OO = 1, WHITE_OOO = 2, BLACK_OO = 4, BLACK_OOO = 8;

// Per-ply stacks hold this many entries; the game and the search share them.
constexpr int STACK_SIZE = 1000;
// The search goes at most this many plies deep.
constexpr int MAX_PLY = 64;

// The engine's one board. The five cursors are indices of the current entry of their stack, not
// values: read the value through current_key and its siblings below.
struct Position {
    int32_t board[64];
    int32_t material[2];
    int32_t king_square[2];
    Bitboard occupied_by[2];
    Bitboard pawns[2];
    Bitboard knights[2];
    Bitboard bishops[2];
    Bitboard rooks[2];
    Bitboard queens[2];
    Bitboard occupied;
    Bitboard occupied_r90;
    Bitboard occupied_a1h8;
    Bitboard occupied_h1a8;
    int32_t bishop_count[2];
    int32_t knight_count[2];
    int32_t major_units[2];
    int32_t pawn_count[2];
    int32_t piece_units[2];
    uint64_t key_stack[STACK_SIZE];
    uint64_t pawn_key_stack[STACK_SIZE];
    int32_t castling_stack[STACK_SIZE];
    int32_t fifty_stack[STACK_SIZE];
    int32_t ep_stack[STACK_SIZE];
    int32_t castling;  // cursor into castling_stack
    int32_t key;       // cursor into key_stack
    int32_t pawn_key;  // cursor into pawn_key_stack
    int32_t fifty;     // cursor into fifty_stack
    int32_t ep_square; // cursor into ep_stack (the square is ep_stack[ep_square])
    int32_t side_to_move;
};

inline uint64_t current_key(const Position& pos) { return pos.key_stack[pos.key]; }
inline uint64_t current_pawn_key(const Position& pos) { return pos.pawn_key_stack[pos.pawn_key]; }
inline int current_castling(const Position& pos) { return pos.castling_stack[pos.castling]; }
inline int current_fifty(const Position& pos) { return pos.fifty_stack[pos.fifty]; }
inline int current_ep(const Position& pos) { return pos.ep_stack[pos.ep_square]; }

// Value of each piece type (index PAWN..QUEEN; 0 and KING unused) in the material sums that
// make_move keeps up to date; the playing level changes knight to queen.
extern int32_t material_value[7];

// Zobrist keys, drawn once by init_hash_keys. piece_key is indexed by piece_key_index(code).
extern uint64_t piece_key[12][64];
extern uint64_t ep_key[64];
extern uint64_t side_key;
inline int piece_key_index(int code) { return (code & 7) - 1 + ((code & BLACK) ? 6 : 0); }
inline uint64_t piece_key_of(int code, int s) { return piece_key[piece_key_index(code)][s]; }

// The additive lagged-Fibonacci generator (lags 24 and 55) that every random draw uses.
uint32_t random32();
uint64_t random64();
// Puts the generator back to its state before the first draw (tests only).
void reset_random();

// Draws the Zobrist keys; the first draws of the process.
void init_hash_keys();

uint64_t compute_key(const Position& pos);
uint64_t compute_pawn_key(const Position& pos);
// Rebuilds bitboards, rotated occupancies, counts and piece_units from board.
void recompute_position(Position& pos);
// Rebuilds material from board with the current material values.
void recompute_material(Position& pos);
// Recomputes material and ends the process with "material" if it differed.
void check_material(Position& pos);

// Sets up a whole position: board, side, castling, en-passant square and fifty counter,
// cursors at the first entry, derived data and both keys computed.
void setup_position(Position& pos, const int board[64], int side, int castling, int ep, int fifty);
void setup_start_position(Position& pos);

// True when every derived field and both keys agree with a fresh computation.
bool position_is_ok(const Position& pos);

// Reports a failed check and aborts; checked builds only.
[[noreturn]] void position_check_failed(const char* file, int line);

#ifdef QUILLON_CHECKED
#define ASSERT_POSITION_OK(pos)                                                                    \
    do {                                                                                           \
        if (!position_is_ok(pos))                                                                  \
            position_check_failed(__FILE__, __LINE__);                                             \
    } while (0)
#else
#define ASSERT_POSITION_OK(pos) ((void)0)
#endif
