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

// The bitboard of a kind other than the king.
static inline Bitboard& kind_bitboard(Position& pos, int type, int colour) {
    switch (type) {
    case PAWN:
        return pos.pawns[colour];
    case KNIGHT:
        return pos.knights[colour];
    case BISHOP:
        return pos.bishops[colour];
    case ROOK:
        return pos.rooks[colour];
    default:
        return pos.queens[colour];
    }
}

// Counts of a knight, bishop, rook or queen joining (+1) or leaving (-1) a side.
static inline void count_piece(Position& pos, int type, int colour, int sign) {
    switch (type) {
    case KNIGHT:
        pos.knight_count[colour] += sign;
        pos.piece_units[colour] += 3 * sign;
        break;
    case BISHOP:
        pos.bishop_count[colour] += sign;
        pos.piece_units[colour] += 3 * sign;
        break;
    case ROOK:
        pos.major_units[colour] += sign;
        pos.piece_units[colour] += 5 * sign;
        break;
    case QUEEN:
        pos.major_units[colour] += 2 * sign;
        pos.piece_units[colour] += 10 * sign;
        break;
    }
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

void make_move(Position& pos, Move m) {
    const int to = move_to(m), from = move_from(m), promotion = move_promotion(m);
    const int captured = move_captured(m), piece = move_piece(m);
    const int us = pos.side_to_move, them = us ^ 1;
    const Bitboard from_to = square_bit[from] | square_bit[to];
    const int ep = current_ep(pos);

    uint64_t key = current_key(pos);
    uint64_t pawn_key = current_pawn_key(pos);
    int castling = current_castling(pos);
    int fifty = current_fifty(pos) + 1;
    int new_ep = 0;
    int arriving = piece;

    set_rotated(pos, to);
    clear_rotated(pos, from);

    if (captured) {
        fifty = 0;
        const int type = piece_type(captured);
        pos.material[them] -= material_value[type];
        if (type == PAWN) {
            pos.pawn_count[them]--;
            int victim = to;
            // a1 is never an en-passant square: 0 there means none.
            if (ep != 0 && to == ep) {
                victim = captured == WHITE_PAWN ? to + 8 : to - 8;
                pos.board[victim] = 0;
                clear_rotated(pos, victim);
            }
            pos.pawns[them] &= ~square_bit[victim];
            pos.occupied_by[them] &= ~square_bit[victim];
            key ^= piece_key_of(captured, victim);
            pawn_key ^= piece_key_of(captured, victim);
        } else {
            key ^= piece_key_of(captured, to);
            kind_bitboard(pos, type, them) &= ~square_bit[to];
            pos.occupied_by[them] &= ~square_bit[to];
            count_piece(pos, type, them, -1);
            if (type == ROOK)
                castling &= ~rook_corner.right[them][to];
        }
    }

    if (ep)
        key ^= ep_key[ep];

    if (promotion) {
        fifty = 0;
        const int type = promotion + 1;
        arriving = colour_flag(us) | type;
        pos.occupied_by[us] ^= from_to;
        pos.pawns[us] &= ~square_bit[from];
        key ^= piece_key_of(piece, from);
        pawn_key ^= piece_key_of(piece, from);
        pos.pawn_count[us]--;
        count_piece(pos, type, us, +1);
        pos.material[us] += material_value[type] - material_value[PAWN];
        key ^= piece_key_of(arriving, to);
        kind_bitboard(pos, type, us) |= square_bit[to];
    } else {
        const int type = piece_type(piece);
        pos.occupied_by[us] ^= from_to;
        key ^= piece_key_of(piece, from) ^ piece_key_of(piece, to);
        switch (type) {
        case PAWN:
            pos.pawns[us] ^= from_to;
            pawn_key ^= piece_key_of(piece, from) ^ piece_key_of(piece, to);
            fifty = 0;
            // The en-passant square is kept only when an enemy pawn could use it.
            if ((to ^ from) == 16 && (pos.pawns[them] & rank_neighbours[to])) {
                new_ep = (from + to) / 2;
                key ^= ep_key[new_ep];
            }
            break;
        case KING:
            pos.king_square[us] = to;
            castling &= ~king_rights[us];
            if (is_castle(m)) {
                int rook_from, rook_to;
                castle_rook_squares(to, rook_from, rook_to);
                const int rook = colour_flag(us) | ROOK;
                const Bitboard rook_squares = square_bit[rook_from] | square_bit[rook_to];
                key ^= piece_key_of(rook, rook_from) ^ piece_key_of(rook, rook_to);
                pos.occupied_by[us] ^= rook_squares;
                pos.rooks[us] ^= rook_squares;
                toggle_rotated(pos, rook_from, rook_to);
                pos.board[rook_to] = rook;
                pos.board[rook_from] = 0;
            }
            break;
        case ROOK:
            pos.rooks[us] ^= from_to;
            castling &= ~rook_corner.right[us][from];
            break;
        default:
            kind_bitboard(pos, type, us) ^= from_to;
            break;
        }
    }

    pos.castling_stack[++pos.castling] = castling;
    pos.fifty_stack[++pos.fifty] = fifty;
    pos.ep_stack[++pos.ep_square] = new_ep;
    pos.pawn_key_stack[++pos.pawn_key] = pawn_key;
    pos.key_stack[++pos.key] = key ^ side_key;

    pos.side_to_move = them;
    pos.occupied = pos.occupied_by[0] | pos.occupied_by[1];
    pos.board[to] = arriving;
    pos.board[from] = 0;
    ASSERT_POSITION_OK(pos);
}

void unmake_move(Position& pos, Move m) {
    const int to = move_to(m), from = move_from(m), promotion = move_promotion(m);
    const int captured = move_captured(m), piece = move_piece(m);
    const int them = pos.side_to_move, us = them ^ 1;
    const Bitboard from_to = square_bit[from] | square_bit[to];

    pos.castling--;
    pos.key--;
    pos.pawn_key--;
    pos.fifty--;
    pos.ep_square--;

    set_rotated(pos, from);

    if (captured) {
        const int type = piece_type(captured);
        pos.board[to] = captured;
        pos.material[them] += material_value[type];
        if (type == PAWN) {
            pos.pawn_count[them]++;
            int victim = to;
            if (current_ep(pos) != 0 && to == current_ep(pos)) {
                victim = captured == WHITE_PAWN ? to + 8 : to - 8;
                pos.board[victim] = captured;
                pos.board[to] = 0;
                set_rotated(pos, victim);
                clear_rotated(pos, to);
            }
            pos.pawns[them] |= square_bit[victim];
            pos.occupied_by[them] |= square_bit[victim];
        } else {
            kind_bitboard(pos, type, them) |= square_bit[to];
            pos.occupied_by[them] |= square_bit[to];
            count_piece(pos, type, them, +1);
        }
    } else {
        clear_rotated(pos, to);
        pos.board[to] = 0;
    }

    pos.board[from] = piece;
    pos.occupied_by[us] ^= from_to;

    if (promotion) {
        const int type = promotion + 1;
        pos.pawns[us] |= square_bit[from];
        pos.pawn_count[us]++;
        kind_bitboard(pos, type, us) &= ~square_bit[to];
        count_piece(pos, type, us, -1);
        pos.material[us] -= material_value[type] - material_value[PAWN];
    } else {
        const int type = piece_type(piece);
        if (type == KING) {
            pos.king_square[us] = from;
            if (is_castle(m)) {
                int rook_from, rook_to;
                castle_rook_squares(to, rook_from, rook_to);
                const Bitboard rook_squares = square_bit[rook_from] | square_bit[rook_to];
                pos.occupied_by[us] ^= rook_squares;
                pos.rooks[us] ^= rook_squares;
                toggle_rotated(pos, rook_from, rook_to);
                pos.board[rook_from] = colour_flag(us) | ROOK;
                pos.board[rook_to] = 0;
            }
        } else {
            kind_bitboard(pos, type, us) ^= from_to;
        }
    }

    pos.side_to_move = us;
    pos.occupied = pos.occupied_by[0] | pos.occupied_by[1];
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
