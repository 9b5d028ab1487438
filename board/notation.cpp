// Moves as text: coordinate notation (e2e4, e7e8q) and standard algebraic notation (Nf3, exd6,
// O-O, e8=Q+), read into move words and written from them.
#include "board/notation.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "core/settings.h"

// A move text is copied into a buffer of this size; longer texts are refused.
static constexpr int MOVE_TEXT_BUFFER = 52;

static const char* const square_names[64] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8",
};

const char* square_name(int s) {
    return s >= 0 && s < 64 ? square_names[s] : "??";
}

static bool is_file_letter(char c) {
    return c >= 'a' && c <= 'h';
}
static bool is_rank_digit(char c) {
    return c >= '1' && c <= '8';
}
static int square_at(const char* text) {
    return (text[0] - 'a') + 8 * (text[1] - '1');
}
static bool is_last_rank(int s) {
    return rank_of(s) == 0 || rank_of(s) == 7;
}

// Promotion field for a promotion letter, -1 for a letter that names no promotion piece.
static int promotion_of_letter(char c) {
    switch (c) {
    case 'N':
    case 'n':
        return PROMOTE_KNIGHT;
    case 'B':
    case 'b':
        return PROMOTE_BISHOP;
    case 'R':
    case 'r':
        return PROMOTE_ROOK;
    case 'Q':
    case 'q':
        return PROMOTE_QUEEN;
    default:
        return -1;
    }
}

// Coordinate form: the piece on the origin decides what the word carries.
static Move read_coordinate(const Position& pos, const char* text, int promotion) {
    const int rights = current_castling(pos);
    if (strcmp(text, "e1g1") == 0 && (rights & WHITE_OO))
        return WHITE_SHORT_CASTLE;
    if (strcmp(text, "e1c1") == 0 && (rights & WHITE_OOO))
        return WHITE_LONG_CASTLE;
    if (strcmp(text, "e8g8") == 0 && (rights & BLACK_OO))
        return BLACK_SHORT_CASTLE;
    if (strcmp(text, "e8c8") == 0 && (rights & BLACK_OOO))
        return BLACK_LONG_CASTLE;
    const int from = square_at(text);
    const int to = square_at(text + 2);
    const int piece = pos.board[from];
    if (piece_type(piece) != PAWN || !is_piece_code(piece))
        return make_move_word(from, to, piece, pos.board[to], promotion);
    if (file_of(from) != file_of(to) && pos.board[to] == 0)
        return make_move_word(from, to, piece, piece == WHITE_PAWN ? BLACK_PAWN : WHITE_PAWN);
    if (promotion == 0 && is_last_rank(to))
        promotion = PROMOTE_QUEEN;
    return make_move_word(from, to, piece, pos.board[to], promotion);
}

// Pawn move in algebraic form: a capture (exd5, ed5) or a push (e4); the target is last.
static Move read_pawn_san(const Position& pos, const char* text, int len, int promotion) {
    const int to = square_at(text + len - 2);
    const int us = pos.side_to_move;
    const bool white = us == WHITE_SIDE;
    const int pawn = colour_flag(us) | PAWN;
    int from;
    int captured = 0;
    if (text[1] == 'x' || is_file_letter(text[1])) {
        const int origin_file = text[0] - 'a';
        if (white)
            from = file_of(to) >= origin_file ? to - 9 : to - 7;
        else
            from = file_of(to) > origin_file ? to + 7 : to + 9;
        captured = pos.board[to];
        if (captured == 0)
            captured = colour_flag(us ^ 1) | PAWN;
    } else {
        const int back = -pawn_step(us);
        from = to + back;
        if (from >= 0 && from < 64 && pos.board[from] == 0)
            from += back;
    }
    if (from < 0 || from > 63)
        return 0;
    if (promotion == 0 && is_last_rank(to))
        promotion = PROMOTE_QUEEN;
    return make_move_word(from, to, pawn, captured, promotion);
}

// Keeps the candidates on the file or rank a disambiguation character names.
// The knights, bishops, rooks or queens (kind) of the colour that attack square to.
static Bitboard pieces_attacking(const Position& pos, int kind, int colour, int to) {
    switch (kind) {
    case KNIGHT:
        return knight_attacks[to] & pos.knights[colour];
    case BISHOP:
        return bishop_attack(pos, to) & pos.bishops[colour];
    case ROOK:
        return rook_attack(pos, to) & pos.rooks[colour];
    default:
        return queen_attack(pos, to) & pos.queens[colour];
    }
}

static Bitboard narrow_candidates(Bitboard candidates, char c) {
    if (is_file_letter(c))
        return candidates & file_mask[c - 'a'];
    if (is_rank_digit(c))
        return candidates & rank_mask[8 * (c - '1')];
    return candidates;
}

// Piece move in algebraic form (Nf3, Nbd7, R1e2, Qh4e1, Kxe2).
static Move read_piece_san(Position& pos, const char* text, int len) {
    const int us = pos.side_to_move;
    const int to = square_at(text + len - 2);
    int kind;
    switch (text[0]) {
    case 'N':
        kind = KNIGHT;
        break;
    case 'B':
        kind = BISHOP;
        break;
    case 'R':
        kind = ROOK;
        break;
    case 'Q':
        kind = QUEEN;
        break;
    case 'K':
        kind = KING;
        break;
    default:
        return 0;
    }
    const int code = colour_flag(us) | kind;
    if (kind == KING)
        return make_move_word(pos.king_square[us], to, code, pos.board[to]);
    Bitboard candidates = pieces_attacking(pos, kind, us, to);
    if (!candidates)
        return 0;
    if (bit_count(candidates) > 1 && len >= 4)
        candidates = narrow_candidates(candidates, text[1]);
    if (bit_count(candidates) > 1 && len >= 5)
        candidates = narrow_candidates(candidates, text[2]);
    if (bit_count(candidates) > 1) {
        // Drop the candidates that are pinned to their own king. A target holding one of our own
        // pieces or a king can never be a legal move, and such a word cannot be made and taken
        // back cleanly, so the text stays ambiguous.
        const int target = pos.board[to];
        if (target != 0 && (piece_colour(target) == us || piece_type(target) == KING))
            return 0;
        Bitboard free = 0;
        for (Bitboard left = candidates; left;) {
            int s = pop_lowest(left);
            Move m = make_move_word(s, to, code, pos.board[to]);
            make_move(pos, m);
            if (!in_check(pos, us))
                free |= square_bit[s];
            unmake_move(pos, m);
        }
        candidates = free;
    }
    if (bit_count(candidates) != 1)
        return 0;
    return make_move_word(lowest_square(candidates), to, code, pos.board[to]);
}

Move read_move(Position& pos, const char* text) {
    if (text == nullptr)
        return 0;
    const size_t length = strnlen(text, MOVE_TEXT_BUFFER);
    if (length >= size_t(MOVE_TEXT_BUFFER))
        return 0;
    char buf[MOVE_TEXT_BUFFER];
    memcpy(buf, text, length + 1);

    bool has_letter = false;
    char letter = 0;
    if (char* equals = strchr(buf, '=')) {
        letter = equals[1];
        has_letter = true;
        *equals = 0;
    }
    int len = int(strlen(buf));
    while (len > 0 && strchr("+#?!", buf[len - 1]))
        buf[--len] = 0;
    if (len > 0 && strchr("QRBNqrbn", buf[len - 1])) {
        letter = buf[len - 1];
        has_letter = true;
        buf[--len] = 0;
    }
    int promotion = 0;
    if (has_letter) {
        promotion = promotion_of_letter(letter);
        if (promotion < 0)
            return 0;
    }
    if (char* ep = strstr(buf, "ep")) {
        *ep = 0;
        len = int(ep - buf);
    }
    if (len == 0)
        return 0;

    if (buf[0] == 'O' || buf[0] == '0') {
        const bool white = pos.side_to_move == 0;
        if (strcmp(buf, "O-O") == 0 || strcmp(buf, "0-0") == 0)
            return white ? WHITE_SHORT_CASTLE : BLACK_SHORT_CASTLE;
        if (strcmp(buf, "O-O-O") == 0 || strcmp(buf, "0-0-0") == 0)
            return white ? WHITE_LONG_CASTLE : BLACK_LONG_CASTLE;
        return 0;
    }
    if (len >= 4 && is_file_letter(buf[0]) && is_rank_digit(buf[1]) && is_file_letter(buf[2]) &&
        is_rank_digit(buf[3]))
        return read_coordinate(pos, buf, promotion);
    // Both algebraic forms end with the target square.
    if (len < 2 || !is_file_letter(buf[len - 2]) || !is_rank_digit(buf[len - 1]))
        return 0;
    if (is_file_letter(buf[0]))
        return read_pawn_san(pos, buf, len, promotion);
    return read_piece_san(pos, buf, len);
}

// True for a word written as a move in standard algebraic notation, legal here or not: castling
// (O-O, 0-0-0), a piece move (Nf3, Nbd7, R1e2, Qh4xe1) or a pawn move (e4, exd5, ed5, e8=Q, e8q,
// exd6ep), with any check and comment marks after it.
bool reads_as_algebraic_move(const char* word) {
    char text[16];
    size_t n = strlen(word);
    if (n == 0 || n >= sizeof text)
        return false;
    memcpy(text, word, n + 1);
    while (n > 0 && strchr("+#!?", text[n - 1]))
        text[--n] = '\0';
    for (const char* castling : {"O-O", "O-O-O", "0-0", "0-0-0"})
        if (!strcmp(text, castling))
            return true;
    if (n > 0 && strchr("KQRBN", text[0])) {
        // The piece, what tells it from its twins (a file, a rank, both), a capture, the target.
        if (n < 3 || !is_file_letter(text[n - 2]) || !is_rank_digit(text[n - 1]))
            return false;
        size_t at = 1;
        const size_t target = n - 2;
        if (at < target && is_file_letter(text[at]))
            at++;
        if (at < target && is_rank_digit(text[at]))
            at++;
        if (at < target && text[at] == 'x')
            at++;
        return at == target;
    }
    if (n == 0 || !is_file_letter(text[0]))
        return false;
    if (n >= 2 && text[n - 2] == 'e' && text[n - 1] == 'p')
        n -= 2;
    if (n >= 1 && strchr("QRBNqrbn", text[n - 1])) {
        n--;
        if (n >= 1 && text[n - 1] == '=')
            n--;
    }
    if (n == 2)
        return is_rank_digit(text[1]);
    if (n == 3)
        return is_file_letter(text[1]) && is_rank_digit(text[2]);
    return n == 4 && text[1] == 'x' && is_file_letter(text[2]) && is_rank_digit(text[3]);
}

const char* move_text(Move m, bool uci) {
    static char text[16];
    if (m == 0)
        return "Nomove";
    static const char promotion_letters[5] = {0, 'n', 'b', 'r', 'q'};
    const int promotion = move_promotion(m);
    char* out = text;
    memcpy(out, square_name(move_from(m)), 2);
    out += 2;
    if (!uci)
        *out++ = '-';
    memcpy(out, square_name(move_to(m)), 2);
    out += 2;
    if (promotion >= 1 && promotion <= 4) {
        if (!uci)
            *out++ = '=';
        *out++ = promotion_letters[promotion];
    }
    *out = 0;
    return text;
}

// True when m is a word make_move can play and take back on this board: the piece of the side to
// move on its origin, the captured field what the target holds (or the pawn behind an en-passant
// square, never a king), promotions only for pawns reaching the last rank. Any other word would
// leave the position corrupted after the take-back.
static bool word_fits_board(const Position& pos, Move m) {
    const int from = move_from(m);
    const int to = move_to(m);
    const int piece = move_piece(m);
    const int captured = move_captured(m);
    const int us = pos.side_to_move;
    if (from == to || !is_piece_code(piece) || piece_colour(piece) != us)
        return false;
    if (!move_is_valid(pos, m))
        return false;
    if (move_promotion(m) != 0 &&
        (piece_type(piece) != PAWN || !is_last_rank(to) || move_promotion(m) > PROMOTE_QUEEN))
        return false;
    if (captured == pos.board[to])
        return captured == 0 || (piece_colour(captured) != us && piece_type(captured) != KING);
    // Only an en-passant capture names a piece the target does not hold.
    const int e = current_ep(pos);
    if (piece_type(piece) != PAWN || e == 0 || to != e || pos.board[to] != 0)
        return false;
    return us == 0 ? captured == BLACK_PAWN && pos.board[to - 8] == BLACK_PAWN
                   : captured == WHITE_PAWN && pos.board[to + 8] == WHITE_PAWN;
}

const char* move_to_san(Position& pos, Move m, bool uci) {
    static char text[64];
    const int from = move_from(m);
    const int to = move_to(m);
    const int piece = move_piece(m);
    const int kind = piece_type(piece);
    const int us = pos.side_to_move;

    if (m == 0 || !word_fits_board(pos, m)) {
        snprintf(text, sizeof text, "Illegal move: %s", move_text(m, uci));
        return text;
    }

    char* out = text;
    if (is_castle(m)) {
        const char* castle = file_of(to) == 6 ? "O-O" : "O-O-O";
        size_t n = strlen(castle);
        memcpy(out, castle, n);
        out += n;
    } else {
        if (kind != PAWN)
            *out++ = " PNBRQK"[kind];
        if (kind >= KNIGHT && kind <= QUEEN) {
            const int colour = piece_colour(piece);
            Bitboard same = pieces_attacking(pos, kind, colour, to);
            if (bit_count(same) > 1) {
                if (bit_count(same & file_mask[from]) > 1) {
                    if (bit_count(same & rank_mask[from]) > 1)
                        *out++ = char('a' + file_of(from));
                    *out++ = char('1' + rank_of(from));
                } else {
                    *out++ = char('a' + file_of(from));
                }
            }
        }
        if (move_captured(m)) {
            if (kind == PAWN)
                *out++ = char('a' + file_of(from));
            *out++ = 'x';
        }
        memcpy(out, square_name(to), 2);
        out += 2;
        if (move_promotion(m)) {
            *out++ = '=';
            *out++ = " NBRQ"[move_promotion(m)];
        }
    }

    make_move(pos, m);
    if (in_check(pos, us)) {
        unmake_move(pos, m);
        snprintf(text, sizeof text, "Illegal move: %s", move_text(m, uci));
        return text;
    }
    if (in_check(pos, pos.side_to_move)) {
        Move replies[MAX_MOVES];
        *out++ = gen_evasions(pos, replies) == 0 ? '#' : '+';
    }
    *out = 0;
    unmake_move(pos, m);
    return text;
}
