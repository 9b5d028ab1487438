// Making and taking back moves, the game's move list and the repetition tests.
#include "board/move.h"

#include <cstring>

#include "board/tables.h"

// Castling right lost when a rook of the colour leaves or is captured on the square.
struct RookCornerRights {
    int8_t right[2][64];
};
static constexpr RookCornerRights make_rook_corner_rights() {
    RookCornerRights t{};
    t.right[WHITE_SIDE][A1] = WHITE_OOO;
    t.right[WHITE_SIDE][H1] = WHITE_OO;
    t.right[BLACK_SIDE][A8] = BLACK_OOO;
    t.right[BLACK_SIDE][H8] = BLACK_OO;
    return t;
}
static constexpr RookCornerRights rook_corner = make_rook_corner_rights();

static constexpr int king_rights[2] = {WHITE_OO | WHITE_OOO, BLACK_OO | BLACK_OOO};

// Bits of a square in the three rotated occupancies.
static inline void set_rotated(Position& pos, int s) {
    pos.occupied_r90 |= r90_bit[s];
    pos.occupied_a1h8 |= a1h8_bit[s];
    pos.occupied_h1a8 |= h1a8_bit[s];
}
static inline void clear_rotated(Position& pos, int s) {
    pos.occupied_r90 &= ~r90_bit[s];
    pos.occupied_a1h8 &= ~a1h8_bit[s];
    pos.occupied_h1a8 &= ~h1a8_bit[s];
}
static inline void toggle_rotated(Position& pos, int a, int b) {
    pos.occupied_r90 ^= r90_bit[a] | r90_bit[b];
    pos.occupied_a1h8 ^= a1h8_bit[a] | a1h8_bit[b];
    pos.occupied_h1a8 ^= h1a8_bit[a] | h1a8_bit[b];
}

// Where each kind but the king is kept, by piece type (PAWN to QUEEN): its bitboard, the count
// it adds to (knights, bishops, or major units: 1 a rook, 2 a queen) and its piece units.
struct KindFields {
    Bitboard (Position::*board)[2];
    int32_t (Position::*count)[2];
    int8_t count_weight;
    int8_t units;
};
static constexpr KindFields kind_fields[KING] = {
    {nullptr, nullptr, 0, 0},
    {&Position::pawns, nullptr, 0, 0},
    {&Position::knights, &Position::knight_count, 1, 3},
    {&Position::bishops, &Position::bishop_count, 1, 3},
    {&Position::rooks, &Position::major_units, 1, 5},
    {&Position::queens, &Position::major_units, 2, 10},
};

// Colour's bitboard of a pawn, knight, bishop, rook or queen.
static inline Bitboard& kind_board(Position& pos, int type, int colour) {
    return (pos.*kind_fields[type].board)[colour];
}

// A knight, bishop, rook or queen of a side arriving on (sign +1) or leaving (sign -1) the square
// of bit: its bitboard and the side's counts.
static inline void toggle_piece(Position& pos, int type, int colour, Bitboard bit, int sign) {
    const KindFields& kind = kind_fields[type];
    (pos.*kind.board)[colour] ^= bit;
    (pos.*kind.count)[colour] += kind.count_weight * sign;
    pos.piece_units[colour] += kind.units * sign;
}

// The rook's journey of a castling move, by the king's destination.
static inline void castle_rook_squares(int king_to, int& rook_from, int& rook_to) {
    switch (king_to) {
    case G1:
        rook_from = H1, rook_to = F1;
        break;
    case C1:
        rook_from = A1, rook_to = D1;
        break;
    case G8:
        rook_from = H8, rook_to = F8;
        break;
    default:
        rook_from = A8, rook_to = D8;
        break;
    }
}

// The Zobrist keys of a piece code on each square.
static inline const uint64_t* key_row(int code) {
    return piece_key[piece_key_index(code)];
}

// Each move is made and taken back by a routine of the moving colour, and the rarer kinds of move
// (en passant, promotion, castling) in routines of their own, so that the usual move keeps its
// values in registers. The stacks are read and written only at the end of make_move; the changes
// to the keys and rights are gathered on the way. The castling, pawn-key and fifty cursors always
// stand together, and so do the key and en-passant cursors (a null move moves only those two).

// The pawn taken en passant, behind to: off the board, its bitboards and the rotated
// occupancies. Returns the key change.
[[gnu::noinline]] static uint64_t take_en_passant(Position& pos, int to, int captured, int them) {
    const int victim = to + pawn_step(them);
    const Bitboard victim_bit = square_bit[victim];
    pos.board[victim] = 0;
    clear_rotated(pos, victim);
    pos.pawns[them] &= ~victim_bit;
    pos.occupied_by[them] &= ~victim_bit;
    return key_row(captured)[victim];
}

// The changes a promotion makes to the two keys.
struct KeyChanges {
    uint64_t key, pawn_key;
};

// The pawn of colour Us on from becomes the promoted piece on to.
template <int Us> [[gnu::noinline]] static KeyChanges promote(Position& pos, Move m) {
    const int from = move_from(m), to = move_to(m);
    const int type = move_promotion(m) + 1;
    const int arriving = colour_flag(Us) | type;
    const uint64_t pawn_from = key_row(move_piece(m))[from];
    pos.pawns[Us] &= ~square_bit[from];
    pos.pawn_count[Us]--;
    toggle_piece(pos, type, Us, square_bit[to], +1);
    pos.material[Us] += material_value[type] - material_value[PAWN];
    pos.board[to] = arriving;
    return {pawn_from ^ key_row(arriving)[to], pawn_from};
}

// The rook's part of a castling move of colour Us, made or taken back; returns the key change.
template <int Us>
[[gnu::noinline]] static uint64_t move_castling_rook(Position& pos, int king_to, bool making) {
    int rook_from, rook_to;
    castle_rook_squares(king_to, rook_from, rook_to);
    const int rook = colour_flag(Us) | ROOK;
    const Bitboard rook_squares = square_bit[rook_from] | square_bit[rook_to];
    pos.occupied_by[Us] ^= rook_squares;
    pos.rooks[Us] ^= rook_squares;
    toggle_rotated(pos, rook_from, rook_to);
    pos.board[making ? rook_to : rook_from] = rook;
    pos.board[making ? rook_from : rook_to] = 0;
    return key_row(rook)[rook_from] ^ key_row(rook)[rook_to];
}

template <int Us> static inline void make_move_of(Position& pos, Move m) {
    constexpr int Them = Us ^ 1;
    const int to = move_to(m), from = move_from(m), promotion = move_promotion(m);
    const int captured = move_captured(m), piece = move_piece(m);
    const Bitboard from_bit = square_bit[from], to_bit = square_bit[to];
    const Bitboard from_to = from_bit | to_bit;
    const int k = pos.key;
    const int ep = pos.ep_stack[k];

    uint64_t key_change = side_key;
    uint64_t pawn_key_change = 0;
    int rights_lost = 0;
    bool irreversible = captured != 0 || promotion != 0;
    int new_ep = 0;

    set_rotated(pos, to);
    clear_rotated(pos, from);
    pos.occupied_by[Us] ^= from_to;

    if (captured) {
        const int type = piece_type(captured);
        pos.material[Them] -= material_value[type];
        if (type == PAWN) {
            pos.pawn_count[Them]--;
            // a1 is never an en-passant square: 0 there means none.
            if (ep != 0 && to == ep) {
                pawn_key_change = take_en_passant(pos, to, captured, Them);
            } else {
                pawn_key_change = key_row(captured)[to];
                pos.pawns[Them] &= ~to_bit;
                pos.occupied_by[Them] &= ~to_bit;
            }
            key_change ^= pawn_key_change;
        } else {
            toggle_piece(pos, type, Them, to_bit, -1);
            if (type == ROOK)
                rights_lost = rook_corner.right[Them][to];
            key_change ^= key_row(captured)[to];
            pos.occupied_by[Them] &= ~to_bit;
        }
    }

    if (ep)
        key_change ^= ep_key[ep];

    pos.board[to] = piece;
    if (promotion) {
        const KeyChanges changes = promote<Us>(pos, m);
        key_change ^= changes.key;
        pawn_key_change ^= changes.pawn_key;
    } else {
        const uint64_t* row = key_row(piece);
        const uint64_t change = row[from] ^ row[to];
        key_change ^= change;
        const int type = piece_type(piece);
        if (type == KING) {
            pos.king_square[Us] = to;
            rights_lost |= king_rights[Us];
            if (is_castle(m))
                key_change ^= move_castling_rook<Us>(pos, to, true);
        } else {
            kind_board(pos, type, Us) ^= from_to;
            if (type == PAWN) {
                pawn_key_change ^= change;
                irreversible = true;
                // The en-passant square is kept only when an enemy pawn could use it.
                if ((to ^ from) == 16 && (pos.pawns[Them] & rank_neighbours[to])) {
                    new_ep = (from + to) / 2;
                    key_change ^= ep_key[new_ep];
                }
            } else if (type == ROOK) {
                rights_lost |= rook_corner.right[Us][from];
            }
        }
    }

    pos.side_to_move = Them;
    pos.occupied = pos.occupied_by[0] | pos.occupied_by[1];
    pos.board[from] = 0;

    const int c = pos.castling;
    pos.castling_stack[c + 1] = pos.castling_stack[c] & ~rights_lost;
    pos.fifty_stack[c + 1] = irreversible ? 0 : pos.fifty_stack[c] + 1;
    pos.pawn_key_stack[c + 1] = pos.pawn_key_stack[c] ^ pawn_key_change;
    pos.castling = pos.pawn_key = pos.fifty = c + 1;
    pos.ep_stack[k + 1] = new_ep;
    pos.key_stack[k + 1] = pos.key_stack[k] ^ key_change;
    pos.key = pos.ep_square = k + 1;
}

void make_move(Position& pos, Move m) {
    if (pos.side_to_move == 0)
        make_move_of<0>(pos, m);
    else
        make_move_of<1>(pos, m);
    ASSERT_POSITION_OK(pos);
}

// The pawn of colour them taken en passant back behind to, and to empty again.
[[gnu::noinline]] static void restore_en_passant(Position& pos, int to, int captured, int them) {
    const int victim = to + pawn_step(them);
    pos.board[victim] = captured;
    pos.board[to] = 0;
    set_rotated(pos, victim);
    clear_rotated(pos, to);
}

template <int Us> [[gnu::noinline]] static void unpromote(Position& pos, Move m) {
    const int type = move_promotion(m) + 1;
    pos.pawns[Us] |= square_bit[move_from(m)];
    pos.pawn_count[Us]++;
    toggle_piece(pos, type, Us, square_bit[move_to(m)], -1);
    pos.material[Us] -= material_value[type] - material_value[PAWN];
}

template <int Us> static inline void unmake_move_of(Position& pos, Move m) {
    constexpr int Them = Us ^ 1;
    const int to = move_to(m), from = move_from(m);
    const int captured = move_captured(m), piece = move_piece(m);
    const Bitboard from_bit = square_bit[from], to_bit = square_bit[to];
    const Bitboard from_to = from_bit | to_bit;

    const int c = pos.castling - 1, k = pos.key - 1;
    pos.castling = pos.pawn_key = pos.fifty = c;
    pos.key = pos.ep_square = k;

    set_rotated(pos, from);
    pos.board[from] = piece;
    pos.occupied_by[Us] ^= from_to;

    if (captured) {
        const int type = piece_type(captured);
        pos.board[to] = captured;
        pos.material[Them] += material_value[type];
        if (type == PAWN) {
            pos.pawn_count[Them]++;
            const int ep = pos.ep_stack[k];
            Bitboard victim_bit = to_bit;
            if (ep != 0 && to == ep) {
                restore_en_passant(pos, to, captured, Them);
                victim_bit = square_bit[to + pawn_step(Them)];
            }
            pos.pawns[Them] |= victim_bit;
            pos.occupied_by[Them] |= victim_bit;
        } else {
            toggle_piece(pos, type, Them, to_bit, +1);
            pos.occupied_by[Them] |= to_bit;
        }
    } else {
        clear_rotated(pos, to);
        pos.board[to] = 0;
    }

    if (move_promotion(m)) {
        unpromote<Us>(pos, m);
    } else {
        const int type = piece_type(piece);
        if (type == KING) {
            pos.king_square[Us] = from;
            if (is_castle(m))
                move_castling_rook<Us>(pos, to, false);
        } else {
            kind_board(pos, type, Us) ^= from_to;
        }
    }

    pos.side_to_move = Us;
    pos.occupied = pos.occupied_by[0] | pos.occupied_by[1];
}

void unmake_move(Position& pos, Move m) {
    if (pos.side_to_move == 0)
        unmake_move_of<1>(pos, m);
    else
        unmake_move_of<0>(pos, m);
    ASSERT_POSITION_OK(pos);
}

bool game_has_room(const Position& pos, const GameHistory& game) {
    // After the move the key cursor stands one higher, and the search may add MAX_PLY more.
    return game.move_count < MAX_GAME_MOVES && pos.key + 1 + MAX_PLY < STACK_SIZE;
}

void make_room_for_game_move(Position& pos, GameHistory& game) {
    if (game_has_room(pos, game))
        return;
    // Between game moves the five cursors stand together.
    const int cursor = pos.castling;
    int kept = current_fifty(pos);
    if (kept > DRAW_RULE_PLIES)
        kept = DRAW_RULE_PLIES;
    if (kept > cursor)
        kept = cursor;
    const int drop = cursor - kept;
    const size_t entries = size_t(kept) + 1;
    memmove(pos.key_stack, pos.key_stack + drop, entries * sizeof pos.key_stack[0]);
    memmove(pos.pawn_key_stack, pos.pawn_key_stack + drop, entries * sizeof pos.pawn_key_stack[0]);
    memmove(pos.castling_stack, pos.castling_stack + drop, entries * sizeof pos.castling_stack[0]);
    memmove(pos.fifty_stack, pos.fifty_stack + drop, entries * sizeof pos.fifty_stack[0]);
    memmove(pos.ep_stack, pos.ep_stack + drop, entries * sizeof pos.ep_stack[0]);
    pos.castling = pos.key = pos.pawn_key = pos.fifty = pos.ep_square = kept;

    // The record keeps the moves that lead to the kept entries, so "undo" still works there.
    int keep_moves = game.move_count < kept ? game.move_count : kept;
    const int dropped = game.move_count - keep_moves;
    memmove(game.moves, game.moves + dropped, size_t(keep_moves) * sizeof game.moves[0]);
    game.move_count = keep_moves;
    game.moves_dropped += dropped;
    ASSERT_POSITION_OK(pos);
}

bool push_game_move(Position& pos, GameHistory& game, Move m) {
    make_room_for_game_move(pos, game);
    make_move(pos, m);
    game.moves[game.move_count++] = m;
    return true;
}

Move pop_game_move(Position& pos, GameHistory& game) {
    // A position set up since the last move has nothing on its stacks to take back.
    if (game.move_count <= 0 || pos.castling <= 0)
        return 0;
    // Once the side to move has been set by hand, the last move may belong to the side now to
    // move; taking it back would give the piece to the other side.
    Move m = game.moves[game.move_count - 1];
    if (piece_colour(move_piece(m)) == pos.side_to_move)
        return 0;
    game.move_count--;
    unmake_move(pos, m);
    return m;
}

// Number of earlier positions with the same side to move inside the reversible window, never
// reaching below the first stack entry.
static int reversible_pairs(const Position& pos) {
    int n = current_fifty(pos) / 2;
    int available = pos.key / 2;
    return n < available ? n : available;
}

bool is_draw_by_rule(const Position& pos) {
    if (current_fifty(pos) / 2 >= 50)
        return true;
    const uint64_t key = current_key(pos);
    for (int i = 1, n = reversible_pairs(pos); i <= n; i++)
        if (pos.key_stack[pos.key - 2 * i] == key)
            return true;
    return false;
}

bool is_game_repetition(const Position& pos) {
    const uint64_t key = current_key(pos);
    int count = 0;
    for (int i = 1, n = reversible_pairs(pos); i <= n; i++)
        if (pos.key_stack[pos.key - 2 * i] == key)
            count++;
    return count == 3;
}
