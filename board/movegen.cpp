// Move generation. Each generator is one routine on the colour to move (Them = Us ^ 1); the colours
// differ in pawn direction and, where noted, scan order. The orders are fixed because the search
// breaks ties between equal scores by them.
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

// Scan order of colour Us's generators where the two colours differ: White runs up, Black down.
template <int Us> static inline int pop_scan(Bitboard& b) {
    return Us == 0 ? pop_lowest(b) : pop_highest(b);
}

// The squares one and two steps behind the squares of b, as seen by colour Us's pawns: where a pawn
// stands that would step onto b.
template <int Us> static inline Bitboard one_behind(Bitboard b) {
    return Us == 0 ? b >> 8 : b << 8;
}
template <int Us> static inline Bitboard two_behind(Bitboard b) {
    return Us == 0 ? b >> 16 : b << 16;
}

// Colour Us's pawns start on START_RANK and promote from PROMOTION_RANK.
template <int Us> static constexpr Bitboard START_RANK = Us == 0 ? RANK_2 : RANK_7;
template <int Us> static constexpr Bitboard PROMOTION_RANK = Us == 0 ? RANK_7 : RANK_2;

// The en-passant square is trusted only when the pawn that crossed it stands behind it and the
// square itself is empty; a square given by text that fails this yields no capture, so making one
// can never remove a piece that is not there.
template <int Us> static inline bool can_take_ep(const Position& pos, int e) {
    constexpr int Them = Us ^ 1;
    return rank_of(e) == (Us == 0 ? 5 : 2) && pos.board[e] == 0 &&
           pos.board[e - pawn_step(Us)] == (colour_flag(Them) | PAWN);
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

// Castling short and long for colour Us: the right is held, the squares between king and rook are
// empty, and neither the king's square nor the one it crosses is attacked. The destination is left
// to the legality test after the move is made.
template <int Us> static inline bool can_castle_short(const Position& pos, int rights) {
    constexpr int Them = Us ^ 1;
    constexpr int king = Us == 0 ? E1 : E8;
    return (rights & (Us == 0 ? WHITE_OO : BLACK_OO)) &&
           !(pos.occupied & (Us == 0 ? castle_empty_white_oo : castle_empty_black_oo)) &&
           !attacked_by<Them>(pos, king) && !attacked_by<Them>(pos, king + 1);
}
template <int Us> static inline bool can_castle_long(const Position& pos, int rights) {
    constexpr int Them = Us ^ 1;
    constexpr int king = Us == 0 ? E1 : E8;
    return (rights & (Us == 0 ? WHITE_OOO : BLACK_OOO)) &&
           !(pos.occupied & (Us == 0 ? castle_empty_white_ooo : castle_empty_black_ooo)) &&
           !attacked_by<Them>(pos, king) && !attacked_by<Them>(pos, king - 1);
}

// Non-captures of colour Us: pawns, pieces and the king's targets all in the colour's scan order,
// castling short then long.
template <int Us> static int quiet_of(const Position& pos, Move* list) {
    constexpr bool up = Us == 0;
    constexpr int step = pawn_step(Us);
    constexpr Bitboard start = START_RANK<Us>;
    Move* out = list;
    const Bitboard empty = ~pos.occupied;
    const Move pawn = piece_bits(colour_flag(Us) | PAWN);
    Bitboard pawns = pos.pawns[Us] & ~PROMOTION_RANK<Us> & one_behind<Us>(empty);
    while (pawns) {
        int s = pop_scan<Us>(pawns);
        *out++ = pawn | from_to(s, s + step);
        if ((square_bit[s] & start) && (empty & square_bit[s + 2 * step]))
            *out++ = pawn | from_to(s, s + 2 * step);
    }
    out = quiet_moves<KNIGHT, up>(pos, pos.knights[Us], colour_flag(Us) | KNIGHT, out);
    out = quiet_moves<BISHOP, up>(pos, pos.bishops[Us], colour_flag(Us) | BISHOP, out);
    out = quiet_moves<ROOK, up>(pos, pos.rooks[Us], colour_flag(Us) | ROOK, out);
    out = quiet_moves<QUEEN, up>(pos, pos.queens[Us], colour_flag(Us) | QUEEN, out);
    out = quiet_moves<KING, up>(pos, own_king(pos, Us), colour_flag(Us) | KING, out);
    int rights = current_castling(pos);
    if (can_castle_short<Us>(pos, rights))
        *out++ = Us == 0 ? WHITE_SHORT_CASTLE : BLACK_SHORT_CASTLE;
    if (can_castle_long<Us>(pos, rights))
        *out++ = Us == 0 ? WHITE_LONG_CASTLE : BLACK_LONG_CASTLE;
    return int(out - list);
}

int gen_white_quiet(const Position& pos, Move* list) {
    return quiet_of<0>(pos, list);
}

int gen_black_quiet(const Position& pos, Move* list) {
    return quiet_of<1>(pos, list);
}

// Captures and promotions of colour Us. Pawns run in the colour's scan order and their targets the
// other way; en-passant takers always run up; the pieces run in the scan order with their targets
// the other way, and the king's targets in the scan order.
template <int Us> static int captures_of(const Position& pos, Move* list) {
    constexpr int Them = Us ^ 1;
    constexpr bool up = Us == 0;
    Move* out = list;
    const Bitboard enemy = pos.occupied_by[Them];
    const Move pawn = piece_bits(colour_flag(Us) | PAWN);
    // Pawns about to promote, and pawns with an enemy piece diagonally ahead.
    const Bitboard takers_of_enemy = Us == 0 ? ((enemy & ~FILE_H) >> 7) | ((enemy & ~FILE_A) >> 9)
                                             : ((enemy & ~FILE_H) << 9) | ((enemy & ~FILE_A) << 7);
    Bitboard pawns = pos.pawns[Us] & (PROMOTION_RANK<Us> | takers_of_enemy);
    while (pawns) {
        int s = pop_scan<Us>(pawns);
        bool promoting = (square_bit[s] & PROMOTION_RANK<Us>) != 0;
        if (promoting && !(pos.occupied & square_bit[s + pawn_step(Us)]))
            out = add_promotions(out, pawn | from_to(s, s + pawn_step(Us)));
        Bitboard targets = pawn_attacks(Us, s) & enemy;
        while (targets) {
            int t = pop_scan<Them>(targets);
            Move m = pawn | captured_bits(pos.board[t]) | from_to(s, t);
            if (promoting)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
    }
    int e = current_ep(pos);
    if (e && can_take_ep<Us>(pos, e)) {
        Bitboard takers = pawn_attackers(pos, Us, e);
        while (takers)
            *out++ =
                pawn | captured_bits(colour_flag(Them) | PAWN) | from_to(pop_lowest(takers), e);
    }
    out =
        capture_moves<KNIGHT, up, !up>(pos, pos.knights[Us], colour_flag(Us) | KNIGHT, enemy, out);
    out =
        capture_moves<BISHOP, up, !up>(pos, pos.bishops[Us], colour_flag(Us) | BISHOP, enemy, out);
    out = capture_moves<ROOK, up, !up>(pos, pos.rooks[Us], colour_flag(Us) | ROOK, enemy, out);
    out = capture_moves<QUEEN, up, !up>(pos, pos.queens[Us], colour_flag(Us) | QUEEN, enemy, out);
    out = capture_moves<KING, up, up>(pos, own_king(pos, Us), colour_flag(Us) | KING, enemy, out);
    return int(out - list);
}

int gen_white_captures(const Position& pos, Move* list) {
    return captures_of<0>(pos, list);
}

int gen_black_captures(const Position& pos, Move* list) {
    return captures_of<1>(pos, list);
}

// The king of colour Us on k may not step onto an attacked square, nor straight away from a sliding
// checker along its line: with the king still on k that square looks safe to the attack test.
template <int Us>
static inline bool king_step_safe(const Position& pos, int k, int t, int d1, int c, int d2, int h) {
    if (attacked_by<Us ^ 1>(pos, t))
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

// Legal replies to a check on colour Us. Captures of a single checker and the king's captures run
// up for both colours; interpositions and the king's steps run in the colour's scan order.
template <int Us> static int evasions_of(const Position& pos, Move* list) {
    constexpr int Them = Us ^ 1;
    Move* out = list;
    const int k = pos.king_square[Us];
    const Bitboard checkers = attackers_of(pos, k, Them);
    if (!checkers || !own_king(pos, Us))
        return 0;
    const int c = lowest_square(checkers);
    const int h = highest_square(checkers);
    const int d1 = direction[k][c];
    const int d2 = direction[k][h];
    const bool single = c == h;
    const Move pawn = piece_bits(colour_flag(Us) | PAWN);

    if (single) {
        const Move victim = captured_bits(pos.board[c]);
        Bitboard takers = pawn_attackers(pos, Us, c);
        while (takers) {
            int s = pop_lowest(takers);
            if (pinned_on_king<Us>(pos, s, k))
                continue;
            Move m = pawn | victim | from_to(s, c);
            if (square_bit[s] & PROMOTION_RANK<Us>)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        int e = current_ep(pos);
        if (e && e == c + pawn_step(Us) && can_take_ep<Us>(pos, e) &&
            !ep_uncovers_king(pos, k, c, Them)) {
            takers = pawn_attackers(pos, Us, e);
            while (takers) {
                int s = pop_lowest(takers);
                if (!pinned_on_king<Us>(pos, s, k))
                    *out++ = pawn | captured_bits(colour_flag(Them) | PAWN) | from_to(s, e);
            }
        }
        const Bitboard diagonal = bishop_attack(pos, c);
        const Bitboard straight = rook_attack(pos, c);
        const Bitboard kinds[4] = {knight_attacks[c] & pos.knights[Us], diagonal & pos.bishops[Us],
                                   straight & pos.rooks[Us],
                                   (diagonal | straight) & pos.queens[Us]};
        for (int i = 0; i < 4; i++) {
            const Move piece = piece_bits((colour_flag(Us) | KNIGHT) + i);
            Bitboard pieces = kinds[i];
            while (pieces) {
                int s = pop_lowest(pieces);
                if (!pinned_on_king<Us>(pos, s, k))
                    *out++ = piece | victim | from_to(s, c);
            }
        }
    }

    const Move king = piece_bits(colour_flag(Us) | KING);
    Bitboard targets = king_attacks[k] & pos.occupied_by[Them];
    while (targets) {
        int t = pop_lowest(targets);
        if (king_step_safe<Us>(pos, k, t, d1, c, d2, h))
            *out++ = king | captured_bits(pos.board[t]) | from_to(k, t);
    }

    const Bitboard block = single ? between(c, k) : 0;
    if (block) {
        const Bitboard empty = ~pos.occupied;
        Bitboard pawns = pos.pawns[Us] & one_behind<Us>(block);
        while (pawns) {
            int s = pop_scan<Us>(pawns);
            if (pinned_on_king<Us>(pos, s, k))
                continue;
            Move m = pawn | from_to(s, s + pawn_step(Us));
            if (square_bit[s] & PROMOTION_RANK<Us>)
                out = add_promotions(out, m);
            else
                *out++ = m;
        }
        pawns = pos.pawns[Us] & START_RANK<Us> & one_behind<Us>(empty) & two_behind<Us>(block);
        while (pawns) {
            int s = pop_scan<Us>(pawns);
            if (!pinned_on_king<Us>(pos, s, k))
                *out++ = pawn | from_to(s, s + 2 * pawn_step(Us));
        }
        for (int kind = KNIGHT; kind <= QUEEN; kind++) {
            const int code = colour_flag(Us) | kind;
            const Move piece = piece_bits(code);
            Bitboard pieces = kind == KNIGHT   ? pos.knights[Us]
                              : kind == BISHOP ? pos.bishops[Us]
                              : kind == ROOK   ? pos.rooks[Us]
                                               : pos.queens[Us];
            while (pieces) {
                int s = pop_scan<Us>(pieces);
                Bitboard reach = kind == KNIGHT   ? knight_attacks[s]
                                 : kind == BISHOP ? bishop_attack(pos, s)
                                 : kind == ROOK   ? rook_attack(pos, s)
                                                  : queen_attack(pos, s);
                reach &= block;
                if (!reach || pinned_on_king<Us>(pos, s, k))
                    continue;
                while (reach)
                    *out++ = piece | from_to(s, pop_scan<Us>(reach));
            }
        }
    }

    targets = king_attacks[k] & ~pos.occupied;
    while (targets) {
        int t = pop_scan<Us>(targets);
        if (king_step_safe<Us>(pos, k, t, d1, c, d2, h))
            *out++ = king | from_to(k, t);
    }
    return int(out - list);
}

int gen_white_evasions(const Position& pos, Move* list) {
    return evasions_of<0>(pos, list);
}

int gen_black_evasions(const Position& pos, Move* list) {
    return evasions_of<1>(pos, list);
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

// The own pieces pinned on the king of colour Us on k: an enemy slider on one of the king's lines
// that moves along that line, with exactly one piece between them, and that piece one of ours.
template <int Us> static inline Bitboard pinned_pieces(const Position& pos, int k) {
    constexpr int Them = Us ^ 1;
    Bitboard snipers = (straight_lines[k] & (pos.rooks[Them] | pos.queens[Them])) |
                       (diagonal_lines[k] & (pos.bishops[Them] | pos.queens[Them]));
    Bitboard pinned = 0;
    while (snipers) {
        const Bitboard between_them = between(k, pop_lowest(snipers)) & pos.occupied;
        if (between_them && !(between_them & (between_them - 1)))
            pinned |= between_them & pos.occupied_by[Us];
    }
    return pinned;
}

// Keeps the moves after which the mover's king is not attacked. Out of check most are decided
// without making them: the king may go where no enemy piece attacks (with the king out of check no
// line through its square is open, so its own square hides nothing), and any other piece may move
// unless it is pinned and leaves the line of the pin. En passant, which takes a second piece off
// the board, and every move of a side in check are made and tested. Only a move from a square
// that needs a look (the king's, a pinned piece's, a pawn's that may take en passant) is looked
// at; the usual move is kept at once.
template <int Us> static int filter_legal_of(Position& pos, Move* list, int n, bool checked) {
    constexpr int Them = Us ^ 1;
    const int k = pos.king_square[Us];
    int kept = 0;
    if (checked) {
        for (int i = 0; i < n; i++) {
            const Move m = list[i];
            make_move(pos, m);
            const bool legal = !in_check(pos, Us);
            unmake_move(pos, m);
            list[kept] = m;
            kept += legal;
        }
        return kept;
    }
    const Bitboard pinned = pinned_pieces<Us>(pos, k);
    Bitboard suspects = pinned | square_bit[k];
    const int e = current_ep(pos);
    if (e)
        suspects |= pawn_attackers(pos, Us, e);
    for (int i = 0; i < n; i++) {
        const Move m = list[i];
        bool legal = true;
        const int from = move_from(m);
        if (suspects & square_bit[from]) {
            const int to = move_to(m);
            const int kind = piece_type(move_piece(m));
            if (kind == KING) {
                legal = !attacked_by<Them>(pos, to);
            } else if (kind == PAWN && move_captured(m) && pos.board[to] == 0) {
                make_move(pos, m);
                legal = !in_check(pos, Us);
                unmake_move(pos, m);
            } else {
                legal = !(pinned & square_bit[from]) || direction[k][to] == direction[k][from];
            }
        }
        // Written whatever the verdict: the slot is one already read.
        list[kept] = m;
        kept += legal;
    }
    return kept;
}

int filter_legal(Position& pos, Move* list, int n) {
    const int us = pos.side_to_move;
    const bool checked = in_check(pos, us);
    return us == 0 ? filter_legal_of<0>(pos, list, n, checked)
                   : filter_legal_of<1>(pos, list, n, checked);
}

int gen_legal(Position& pos, Move* list) {
    const int us = pos.side_to_move;
    if (in_check(pos, us))
        return gen_evasions(pos, list);
    const int n = gen_all(pos, list);
    return us == 0 ? filter_legal_of<0>(pos, list, n, false)
                   : filter_legal_of<1>(pos, list, n, false);
}

int count_legal_moves(Position& pos) {
    Move list[MAX_MOVES];
    int n = gen_all(pos, list);
    return filter_legal(pos, list, n);
}

// A pawn of colour Us steps one square onto an empty square, two from its start rank over two empty
// squares, takes en passant from beside the crossed square, or takes an enemy piece.
template <int Us> static inline bool pawn_move_is_valid(const Position& pos, int from, int to) {
    constexpr int step = pawn_step(Us);
    if (to - from == step)
        return pos.board[to] == 0;
    if (rank_of(from) == (Us == 0 ? 1 : 6) && to - from == 2 * step)
        return pos.board[from + step] == 0 && pos.board[to] == 0;
    const int e = current_ep(pos);
    if (rank_of(from) == (Us == 0 ? 4 : 3) && e != 0 && to == e)
        return (e == from + step - 1 || e == from + step + 1) && can_take_ep<Us>(pos, e);
    return (pos.occupied_by[Us ^ 1] & square_bit[to]) != 0;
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
    switch (piece) {
    case WHITE_PAWN:
        return pawn_move_is_valid<0>(pos, from, to);
    case BLACK_PAWN:
        return pawn_move_is_valid<1>(pos, from, to);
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
            return can_castle_short<0>(pos, rights);
        if (m == WHITE_LONG_CASTLE)
            return can_castle_long<0>(pos, rights);
        if (m == BLACK_SHORT_CASTLE)
            return can_castle_short<1>(pos, rights);
        if (m == BLACK_LONG_CASTLE)
            return can_castle_long<1>(pos, rights);
        return false;
    }
    default:
        return true; // knights: standing on the origin is all that is asked
    }
}
