// Move generation. The white and black generators are twins that differ in colour, pawn direction
// and scan order; the orders are fixed because the search breaks ties between equal scores by them.
#include "board/movegen.h"

#include "board/attacks.h"
#include "board/tables.h"

static constexpr Bitboard RANK_2 = 0x000000000000ff00ULL;
static constexpr Bitboard RANK_7 = 0x00ff000000000000ULL;
static constexpr Bitboard FILE_A = 0x0101010101010101ULL;
static constexpr Bitboard FILE_H = 0x8080808080808080ULL;

// Promotions are written queen, rook, bishop, knight.
static inline Move* add_promotions(Move* out, Move base) {
    out[0] = base | (Move(PROMOTE_QUEEN) << 12);
    out[1] = base | (Move(PROMOTE_ROOK) << 12);
    out[2] = base | (Move(PROMOTE_BISHOP) << 12);
    out[3] = base | (Move(PROMOTE_KNIGHT) << 12);
    return out + 4;
}

static inline Move piece_bits(int code) {
    return Move(code) << 25;
}
static inline Move captured_bits(int code) {
    return Move(code) << 16;
}
static inline Move from_to(int from, int to) {
    return Move(from << 6 | to);
}

// The en-passant square is trusted only when the pawn that crossed it stands behind it and the
// square itself is empty; a square given by text that fails this yields no capture, so making one
// can never remove a piece that is not there.
static inline bool white_can_take_ep(const Position& pos, int e) {
    return rank_of(e) == 5 && pos.board[e] == 0 && pos.board[e - 8] == BLACK_PAWN;
}
static inline bool black_can_take_ep(const Position& pos, int e) {
    return rank_of(e) == 2 && pos.board[e] == 0 && pos.board[e + 8] == WHITE_PAWN;
}

// Squares a piece of one kind on s attacks with the current occupancy.
template <int KIND> static inline Bitboard piece_targets(const Position& pos, int s) {
    if constexpr (KIND == KNIGHT)
        return knight_attacks[s];
    else if constexpr (KIND == BISHOP)
        return bishop_attack(pos, s);
    else if constexpr (KIND == ROOK)
        return rook_attack(pos, s);
    else if constexpr (KIND == QUEEN)
        return queen_attack(pos, s);
    else
        return king_attacks[s];
}

// Non-captures of one piece kind: pieces up or down, targets the same way.
template <int KIND, bool UP>
static inline Move* quiet_moves(const Position& pos, Bitboard pieces, int code, Move* out) {
    const Bitboard empty = ~pos.occupied;
    const Move piece = piece_bits(code);
    while (pieces) {
        int s = UP ? pop_lowest(pieces) : pop_highest(pieces);
        Bitboard targets = piece_targets<KIND>(pos, s) & empty;
        while (targets) {
            int t = UP ? pop_lowest(targets) : pop_highest(targets);
            *out++ = piece | from_to(s, t);
        }
    }
    return out;
}

// Captures of one piece kind: pieces in PIECES_UP order, targets in TARGETS_UP order.
template <int KIND, bool PIECES_UP, bool TARGETS_UP>
static inline Move* capture_moves(const Position& pos, Bitboard pieces, int code, Bitboard enemy,
                                  Move* out) {
    const Move piece = piece_bits(code);
    while (pieces) {
        int s = PIECES_UP ? pop_lowest(pieces) : pop_highest(pieces);
        Bitboard targets = piece_targets<KIND>(pos, s) & enemy;
        while (targets) {
            int t = TARGETS_UP ? pop_lowest(targets) : pop_highest(targets);
            *out++ = piece | captured_bits(pos.board[t]) | from_to(s, t);
        }
    }
    return out;
}

// The king of colour c as a one-square set; empty when a position set from text has none, so that
// no move of a missing king is ever produced.
static inline Bitboard own_king(const Position& pos, int c) {
    const int k = pos.king_square[c];
    return pos.board[k] == (colour_flag(c) | KING) ? square_bit[k] : 0;
}

int gen_white_quiet(const Position& pos, Move* list) {
    Move* out = list;
    const Bitboard empty = ~pos.occupied;
    const Move pawn = piece_bits(WHITE_PAWN);
    Bitboard pawns = pos.pawns[0] & ~RANK_7 & (empty >> 8);
    while (pawns) {
        int s = pop_lowest(pawns);
        *out++ = pawn | from_to(s, s + 8);
        if ((square_bit[s] & RANK_2) && (empty & square_bit[s + 16]))
            *out++ = pawn | from_to(s, s + 16);
    }
    out = quiet_moves<KNIGHT, true>(pos, pos.knights[0], WHITE_KNIGHT, out);
    out = quiet_moves<BISHOP, true>(pos, pos.bishops[0], WHITE_BISHOP, out);
    out = quiet_moves<ROOK, true>(pos, pos.rooks[0], WHITE_ROOK, out);
    out = quiet_moves<QUEEN, true>(pos, pos.queens[0], WHITE_QUEEN, out);
    out = quiet_moves<KING, true>(pos, own_king(pos, 0), WHITE_KING, out);
    int rights = current_castling(pos);
    if ((rights & WHITE_OO) && !(pos.occupied & castle_empty_white_oo) &&
        !attacked_by_black(pos, E1) && !attacked_by_black(pos, F1))
        *out++ = WHITE_SHORT_CASTLE;
    if ((rights & WHITE_OOO) && !(pos.occupied & castle_empty_white_ooo) &&
        !attacked_by_black(pos, E1) && !attacked_by_black(pos, D1))
        *out++ = WHITE_LONG_CASTLE;
    return int(out - list);
}

int gen_black_quiet(const Position& pos, Move* list) {
    Move* out = list;
    const Bitboard empty = ~pos.occupied;
    const Move pawn = piece_bits(BLACK_PAWN);
    Bitboard pawns = pos.pawns[1] & ~RANK_2 & (empty << 8);
    while (pawns) {
        int s = pop_highest(pawns);
        *out++ = pawn | from_to(s, s - 8);
        if ((square_bit[s] & RANK_7) && (empty & square_bit[s - 16]))
            *out++ = pawn | from_to(s, s - 16);
    }
    out = quiet_moves<KNIGHT, false>(pos, pos.knights[1], BLACK_KNIGHT, out);
    out = quiet_moves<BISHOP, false>(pos, pos.bishops[1], BLACK_BISHOP, out);
    out = quiet_moves<ROOK, false>(pos, pos.rooks[1], BLACK_ROOK, out);
    out = quiet_moves<QUEEN, false>(pos, pos.queens[1], BLACK_QUEEN, out);
    out = quiet_moves<KING, false>(pos, own_king(pos, 1), BLACK_KING, out);
    int rights = current_castling(pos);
    if ((rights & BLACK_OO) && !(pos.occupied & castle_empty_black_oo) &&
        !attacked_by_white(pos, E8) && !attacked_by_white(pos, F8))
        *out++ = BLACK_SHORT_CASTLE;
    if ((rights & BLACK_OOO) && !(pos.occupied & castle_empty_black_ooo) &&
        !attacked_by_white(pos, E8) && !attacked_by_white(pos, D8))
        *out++ = BLACK_LONG_CASTLE;
    return int(out - list);
}

int gen_white_captures(const Position& pos, Move* list) {
    Move* out = list;
    const Bitboard enemy = pos.occupied_by[1];
    const Move pawn = piece_bits(WHITE_PAWN);
    // Pawns on the seventh rank, and pawns with a black piece diagonally ahead.
    Bitboard pawns = pos.pawns[0] & (RANK_7 | ((enemy & ~FILE_H) >> 7) | ((enemy & ~FILE_A) >> 9));
    while (pawns) {
        int s = pop_lowest(pawns);
        bool promoting = (square_bit[s] & RANK_7) != 0;
        if (promoting && !(pos.occupied & square_bit[s + 8]))
            out = add_promotions(out, pawn | from_to(s, s + 8));
        Bitboard targets = white_pawn_attacks[s] & enemy;
        while (targets) {
            int t = pop_highest(targets);
            Move m = pawn | captured_bits(pos.board[t]) | from_to(s, t);
            if (promoting)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
    }
    int e = current_ep(pos);
    if (e && white_can_take_ep(pos, e)) {
        Bitboard takers = black_pawn_attacks[e] & pos.pawns[0];
        while (takers)
            *out++ = pawn | captured_bits(BLACK_PAWN) | from_to(pop_lowest(takers), e);
    }
    out = capture_moves<KNIGHT, true, false>(pos, pos.knights[0], WHITE_KNIGHT, enemy, out);
    out = capture_moves<BISHOP, true, false>(pos, pos.bishops[0], WHITE_BISHOP, enemy, out);
    out = capture_moves<ROOK, true, false>(pos, pos.rooks[0], WHITE_ROOK, enemy, out);
    out = capture_moves<QUEEN, true, false>(pos, pos.queens[0], WHITE_QUEEN, enemy, out);
    out = capture_moves<KING, true, true>(pos, own_king(pos, 0), WHITE_KING, enemy, out);
    return int(out - list);
}

int gen_black_captures(const Position& pos, Move* list) {
    Move* out = list;
    const Bitboard enemy = pos.occupied_by[0];
    const Move pawn = piece_bits(BLACK_PAWN);
    // Pawns on the second rank, and pawns with a white piece diagonally ahead.
    Bitboard pawns = pos.pawns[1] & (RANK_2 | ((enemy & ~FILE_H) << 9) | ((enemy & ~FILE_A) << 7));
    while (pawns) {
        int s = pop_highest(pawns);
        bool promoting = (square_bit[s] & RANK_2) != 0;
        if (promoting && !(pos.occupied & square_bit[s - 8]))
            out = add_promotions(out, pawn | from_to(s, s - 8));
        Bitboard targets = black_pawn_attacks[s] & enemy;
        while (targets) {
            int t = pop_lowest(targets);
            Move m = pawn | captured_bits(pos.board[t]) | from_to(s, t);
            if (promoting)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
    }
    int e = current_ep(pos);
    if (e && black_can_take_ep(pos, e)) {
        Bitboard takers = white_pawn_attacks[e] & pos.pawns[1];
        while (takers)
            *out++ = pawn | captured_bits(WHITE_PAWN) | from_to(pop_lowest(takers), e);
    }
    out = capture_moves<KNIGHT, false, true>(pos, pos.knights[1], BLACK_KNIGHT, enemy, out);
    out = capture_moves<BISHOP, false, true>(pos, pos.bishops[1], BLACK_BISHOP, enemy, out);
    out = capture_moves<ROOK, false, true>(pos, pos.rooks[1], BLACK_ROOK, enemy, out);
    out = capture_moves<QUEEN, false, true>(pos, pos.queens[1], BLACK_QUEEN, enemy, out);
    out = capture_moves<KING, false, false>(pos, own_king(pos, 1), BLACK_KING, enemy, out);
    return int(out - list);
}

// The king on k may not step onto an attacked square, nor straight away from a sliding checker
// along its line: with the king still on k that square looks safe to the attack test.
static inline bool king_step_safe(const Position& pos, int k, int t, int us, int d1, int c, int d2,
                                  int h) {
    if (us == 0 ? attacked_by_black(pos, t) : attacked_by_white(pos, t))
        return false;
    int away = direction[t][k];
    if (away == d1 && piece_type(pos.board[c]) != PAWN)
        return false;
    if (away == d2 && piece_type(pos.board[h]) != PAWN)
        return false;
    return true;
}

// An en-passant capture removes the checking pawn from beside the king; a slider behind it on the
// same diagonal would then give check. Only a position set from text can hold this.
static inline bool ep_uncovers_king(const Position& pos, int k, int victim, int enemy) {
    int d = direction[k][victim];
    Bitboard beyond = ray[ray_index(d)][victim] & pos.occupied;
    if (!beyond)
        return false;
    int first = d > 0 ? lowest_square(beyond) : highest_square(beyond);
    return (square_bit[first] & (pos.bishops[enemy] | pos.queens[enemy])) != 0;
}

int gen_white_evasions(const Position& pos, Move* list) {
    Move* out = list;
    const int k = pos.king_square[0];
    const Bitboard checkers = attackers_of(pos, k, 1);
    if (!checkers || !own_king(pos, 0))
        return 0;
    const int c = lowest_square(checkers);
    const int h = highest_square(checkers);
    const int d1 = direction[k][c];
    const int d2 = direction[k][h];
    const bool single = c == h;
    const Move pawn = piece_bits(WHITE_PAWN);

    if (single) {
        const Move victim = captured_bits(pos.board[c]);
        Bitboard takers = black_pawn_attacks[c] & pos.pawns[0];
        while (takers) {
            int s = pop_lowest(takers);
            if (pinned_on_white_king(pos, s, k))
                continue;
            Move m = pawn | victim | from_to(s, c);
            if (square_bit[s] & RANK_7)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        int e = current_ep(pos);
        if (e && e == c + 8 && white_can_take_ep(pos, e) && !ep_uncovers_king(pos, k, c, 1)) {
            takers = black_pawn_attacks[e] & pos.pawns[0];
            while (takers) {
                int s = pop_lowest(takers);
                if (!pinned_on_white_king(pos, s, k))
                    *out++ = pawn | captured_bits(BLACK_PAWN) | from_to(s, e);
            }
        }
        const Bitboard diagonal = bishop_attack(pos, c);
        const Bitboard straight = rook_attack(pos, c);
        const Bitboard kinds[4] = {knight_attacks[c] & pos.knights[0], diagonal & pos.bishops[0],
                                   straight & pos.rooks[0], (diagonal | straight) & pos.queens[0]};
        for (int i = 0; i < 4; i++) {
            const Move piece = piece_bits(WHITE_KNIGHT + i);
            Bitboard pieces = kinds[i];
            while (pieces) {
                int s = pop_lowest(pieces);
                if (!pinned_on_white_king(pos, s, k))
                    *out++ = piece | victim | from_to(s, c);
            }
        }
    }

    const Move king = piece_bits(WHITE_KING);
    Bitboard targets = king_attacks[k] & pos.occupied_by[1];
    while (targets) {
        int t = pop_lowest(targets);
        if (king_step_safe(pos, k, t, 0, d1, c, d2, h))
            *out++ = king | captured_bits(pos.board[t]) | from_to(k, t);
    }

    const Bitboard block = single ? between(c, k) : 0;
    if (block) {
        const Bitboard empty = ~pos.occupied;
        Bitboard pawns = pos.pawns[0] & (block >> 8);
        while (pawns) {
            int s = pop_lowest(pawns);
            if (pinned_on_white_king(pos, s, k))
                continue;
            Move m = pawn | from_to(s, s + 8);
            if (square_bit[s] & RANK_7)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        pawns = pos.pawns[0] & RANK_2 & (empty >> 8) & (block >> 16);
        while (pawns) {
            int s = pop_lowest(pawns);
            if (!pinned_on_white_king(pos, s, k))
                *out++ = pawn | from_to(s, s + 16);
        }
        for (int kind = KNIGHT; kind <= QUEEN; kind++) {
            const int code = WHITE | kind;
            const Move piece = piece_bits(code);
            Bitboard pieces = kind == KNIGHT   ? pos.knights[0]
                              : kind == BISHOP ? pos.bishops[0]
                              : kind == ROOK   ? pos.rooks[0]
                                               : pos.queens[0];
            while (pieces) {
                int s = pop_lowest(pieces);
                Bitboard reach = kind == KNIGHT   ? knight_attacks[s]
                                 : kind == BISHOP ? bishop_attack(pos, s)
                                 : kind == ROOK   ? rook_attack(pos, s)
                                                  : queen_attack(pos, s);
                reach &= block;
                if (!reach || pinned_on_white_king(pos, s, k))
                    continue;
                while (reach)
                    *out++ = piece | from_to(s, pop_lowest(reach));
            }
        }
    }

    targets = king_attacks[k] & ~pos.occupied;
    while (targets) {
        int t = pop_lowest(targets);
        if (king_step_safe(pos, k, t, 0, d1, c, d2, h))
            *out++ = king | from_to(k, t);
    }
    return int(out - list);
}

int gen_black_evasions(const Position& pos, Move* list) {
    Move* out = list;
    const int k = pos.king_square[1];
    const Bitboard checkers = attackers_of(pos, k, 0);
    if (!checkers || !own_king(pos, 1))
        return 0;
    const int c = lowest_square(checkers);
    const int h = highest_square(checkers);
    const int d1 = direction[k][c];
    const int d2 = direction[k][h];
    const bool single = c == h;
    const Move pawn = piece_bits(BLACK_PAWN);

    if (single) {
        const Move victim = captured_bits(pos.board[c]);
        Bitboard takers = white_pawn_attacks[c] & pos.pawns[1];
        while (takers) {
            int s = pop_lowest(takers);
            if (pinned_on_black_king(pos, s, k))
                continue;
            Move m = pawn | victim | from_to(s, c);
            if (square_bit[s] & RANK_2)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        int e = current_ep(pos);
        if (e && e == c - 8 && black_can_take_ep(pos, e) && !ep_uncovers_king(pos, k, c, 0)) {
            takers = white_pawn_attacks[e] & pos.pawns[1];
            while (takers) {
                int s = pop_lowest(takers);
                if (!pinned_on_black_king(pos, s, k))
                    *out++ = pawn | captured_bits(WHITE_PAWN) | from_to(s, e);
            }
        }
        const Bitboard diagonal = bishop_attack(pos, c);
        const Bitboard straight = rook_attack(pos, c);
        const Bitboard kinds[4] = {knight_attacks[c] & pos.knights[1], diagonal & pos.bishops[1],
                                   straight & pos.rooks[1], (diagonal | straight) & pos.queens[1]};
        for (int i = 0; i < 4; i++) {
            const Move piece = piece_bits(BLACK_KNIGHT + i);
            Bitboard pieces = kinds[i];
            while (pieces) {
                int s = pop_lowest(pieces);
                if (!pinned_on_black_king(pos, s, k))
                    *out++ = piece | victim | from_to(s, c);
            }
        }
    }

    const Move king = piece_bits(BLACK_KING);
    Bitboard targets = king_attacks[k] & pos.occupied_by[0];
    while (targets) {
        int t = pop_lowest(targets);
        if (king_step_safe(pos, k, t, 1, d1, c, d2, h))
            *out++ = king | captured_bits(pos.board[t]) | from_to(k, t);
    }

    const Bitboard block = single ? between(c, k) : 0;
    if (block) {
        const Bitboard empty = ~pos.occupied;
        Bitboard pawns = pos.pawns[1] & (block << 8);
        while (pawns) {
            int s = pop_highest(pawns);
            if (pinned_on_black_king(pos, s, k))
                continue;
            Move m = pawn | from_to(s, s - 8);
            if (square_bit[s] & RANK_2)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        pawns = pos.pawns[1] & RANK_7 & (empty << 8) & (block << 16);
        while (pawns) {
            int s = pop_highest(pawns);
            if (!pinned_on_black_king(pos, s, k))
                *out++ = pawn | from_to(s, s - 16);
        }
        for (int kind = KNIGHT; kind <= QUEEN; kind++) {
            const int code = BLACK | kind;
            const Move piece = piece_bits(code);
            Bitboard pieces = kind == KNIGHT   ? pos.knights[1]
                              : kind == BISHOP ? pos.bishops[1]
                              : kind == ROOK   ? pos.rooks[1]
                                               : pos.queens[1];
            while (pieces) {
                int s = pop_highest(pieces);
                Bitboard reach = kind == KNIGHT   ? knight_attacks[s]
                                 : kind == BISHOP ? bishop_attack(pos, s)
                                 : kind == ROOK   ? rook_attack(pos, s)
                                                  : queen_attack(pos, s);
                reach &= block;
                if (!reach || pinned_on_black_king(pos, s, k))
                    continue;
                while (reach)
                    *out++ = piece | from_to(s, pop_highest(reach));
            }
        }
    }

    targets = king_attacks[k] & ~pos.occupied;
    while (targets) {
        int t = pop_highest(targets);
        if (king_step_safe(pos, k, t, 1, d1, c, d2, h))
            *out++ = king | from_to(k, t);
    }
    return int(out - list);
}

int gen_quiet(const Position& pos, Move* list) {
    return pos.side_to_move == 0 ? gen_white_quiet(pos, list) : gen_black_quiet(pos, list);
}

int gen_captures(const Position& pos, Move* list) {
    return pos.side_to_move == 0 ? gen_white_captures(pos, list) : gen_black_captures(pos, list);
}

int gen_evasions(const Position& pos, Move* list) {
    return pos.side_to_move == 0 ? gen_white_evasions(pos, list) : gen_black_evasions(pos, list);
}

int gen_all(const Position& pos, Move* list) {
    int n = gen_captures(pos, list);
    return n + gen_quiet(pos, list + n);
}

// Squares on the lines from the king of colour us toward an enemy slider that moves along that
// line: only a piece on one of them can be pinned.
static inline Bitboard pin_lines(const Position& pos, int us, int k) {
    const int them = us ^ 1;
    const Bitboard straight = pos.rooks[them] | pos.queens[them];
    const Bitboard diagonal = pos.bishops[them] | pos.queens[them];
    Bitboard lines = 0;
    for (int i = 0; i < 4; i++) {
        if (ray[i][k] & straight) // +1, -1, +8, -8
            lines |= ray[i][k];
        if (ray[i + 4][k] & diagonal) // +9, -9, +7, -7
            lines |= ray[i + 4][k];
    }
    return lines;
}

// Keeps the moves after which the mover's king is not attacked. Out of check most are decided
// without making them: the king may go where no enemy piece attacks (with the king out of check no
// line through its square is open, so its own square hides nothing), and any other piece may move
// unless it is pinned and leaves the line of the pin. En passant, which takes a second piece off
// the board, and every move of a side in check are made and tested.
int filter_legal(Position& pos, Move* list, int n) {
    const int us = pos.side_to_move;
    const int k = pos.king_square[us];
    const bool checked = in_check(pos, us);
    const Bitboard lines = checked ? 0 : pin_lines(pos, us, k);
    Bitboard tested = 0, pinned = 0; // origins already looked at, and those found pinned
    int kept = 0;
    for (int i = 0; i < n; i++) {
        const Move m = list[i];
        const int from = move_from(m), to = move_to(m);
        const int kind = piece_type(move_piece(m));
        bool legal;
        if (checked || (kind == PAWN && move_captured(m) && pos.board[to] == 0)) {
            make_move(pos, m);
            legal = !in_check(pos, us);
            unmake_move(pos, m);
        } else if (kind == KING) {
            legal = !(us == 0 ? attacked_by_black(pos, to) : attacked_by_white(pos, to));
        } else if (!(lines & square_bit[from])) {
            legal = true;
        } else {
            if (!(tested & square_bit[from])) {
                tested |= square_bit[from];
                if (us == 0 ? pinned_on_white_king(pos, from, k)
                            : pinned_on_black_king(pos, from, k))
                    pinned |= square_bit[from];
            }
            legal = !(pinned & square_bit[from]) || direction[k][to] == direction[k][from];
        }
        if (legal)
            list[kept++] = m;
    }
    return kept;
}

int count_legal_moves(Position& pos) {
    Move list[MAX_MOVES];
    int n = gen_all(pos, list);
    return filter_legal(pos, list, n);
}

bool move_is_valid(const Position& pos, Move m) {
    const int from = move_from(m);
    const int to = move_to(m);
    const int piece = move_piece(m);
    if (pos.board[from] != piece)
        return false;
    if (!is_piece_code(piece))
        return true;
    const Bitboard to_bit = square_bit[to];
    const int e = current_ep(pos);
    switch (piece) {
    case WHITE_PAWN:
        if (to - from == 8)
            return pos.board[to] == 0;
        if (rank_of(from) == 1 && to - from == 16)
            return pos.board[from + 8] == 0 && pos.board[to] == 0;
        if (rank_of(from) == 4 && e != 0 && to == e)
            return (e == from + 7 || e == from + 9) && white_can_take_ep(pos, e);
        return (pos.occupied_by[1] & to_bit) != 0;
    case BLACK_PAWN:
        if (from - to == 8)
            return pos.board[to] == 0;
        if (rank_of(from) == 6 && from - to == 16)
            return pos.board[from - 8] == 0 && pos.board[to] == 0;
        if (rank_of(from) == 3 && e != 0 && to == e)
            return (from == e + 7 || from == e + 9) && black_can_take_ep(pos, e);
        return (pos.occupied_by[0] & to_bit) != 0;
    case WHITE_BISHOP:
    case BLACK_BISHOP:
        return (bishop_attack(pos, from) & to_bit) != 0;
    case WHITE_ROOK:
    case BLACK_ROOK:
        return (rook_attack(pos, from) & to_bit) != 0;
    case WHITE_QUEEN:
    case BLACK_QUEEN:
        return (queen_attack(pos, from) & to_bit) != 0;
    case WHITE_KING:
    case BLACK_KING: {
        int dr = rank_of(to) - rank_of(from);
        int df = file_of(to) - file_of(from);
        if (dr >= -1 && dr <= 1 && df >= -1 && df <= 1)
            return true;
        int rights = current_castling(pos);
        if (m == WHITE_SHORT_CASTLE)
            return (rights & WHITE_OO) && !(pos.occupied & castle_empty_white_oo) &&
                   !attacked_by_black(pos, E1) && !attacked_by_black(pos, F1);
        if (m == WHITE_LONG_CASTLE)
            return (rights & WHITE_OOO) && !(pos.occupied & castle_empty_white_ooo) &&
                   !attacked_by_black(pos, E1) && !attacked_by_black(pos, D1);
        if (m == BLACK_SHORT_CASTLE)
            return (rights & BLACK_OO) && !(pos.occupied & castle_empty_black_oo) &&
                   !attacked_by_white(pos, E8) && !attacked_by_white(pos, F8);
        if (m == BLACK_LONG_CASTLE)
            return (rights & BLACK_OOO) && !(pos.occupied & castle_empty_black_ooo) &&
                   !attacked_by_white(pos, E8) && !attacked_by_white(pos, D8);
        return false;
    }
    default:
        return true; // knights: standing on the origin is all that is asked
    }
}
