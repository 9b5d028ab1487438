// Positions from and to FEN text.
#include "board/fen.h"

#include <cstdarg>
#include <cstring>

#include "board/attacks.h"

static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One blank-separated word of the text: [begin, end).
struct Word {
    const char* begin;
    const char* end;
};

static const char* skip_blanks(const char* p) {
    while (*p && is_blank(*p))
        p++;
    return p;
}

// The next word at or after p, or an empty word at the end of the text.
static Word next_word(const char*& p) {
    p = skip_blanks(p);
    Word w{p, p};
    while (*w.end && !is_blank(*w.end))
        w.end++;
    p = w.end;
    return w;
}

static bool word_is(const Word& w, const char* text) {
    size_t n = strlen(text);
    return size_t(w.end - w.begin) == n && strncmp(w.begin, text, n) == 0;
}

static int piece_of_letter(char c) {
    switch (c) {
    case 'P':
        return WHITE_PAWN;
    case 'N':
        return WHITE_KNIGHT;
    case 'B':
        return WHITE_BISHOP;
    case 'R':
        return WHITE_ROOK;
    case 'Q':
        return WHITE_QUEEN;
    case 'K':
        return WHITE_KING;
    case 'p':
        return BLACK_PAWN;
    case 'n':
        return BLACK_KNIGHT;
    case 'b':
        return BLACK_BISHOP;
    case 'r':
        return BLACK_ROOK;
    case 'q':
        return BLACK_QUEEN;
    case 'k':
        return BLACK_KING;
    default:
        return 0;
    }
}

static char letter_of_piece(int code) {
    static const char letters[] = " PNBRQK";
    char c = letters[piece_type(code)];
    return (code & BLACK) ? char(c - 'A' + 'a') : c;
}

// Fills board from the placement, rank 8 first: eight ranks separated by "/", each of piece
// letters and digits 1 to 8 (runs of empty squares) that together cover its eight squares.
// False for anything else: a rank of more or fewer squares, too many or too few ranks, or a
// character that is neither a piece letter nor such a digit.
static bool read_placement(const Word& w, int board[64]) {
    int rank_start = 56, square = 56;
    for (const char* p = w.begin; p < w.end; p++) {
        char c = *p;
        if (c == '/') {
            if (square != rank_start + 8 || rank_start == 0)
                return false;
            rank_start -= 8;
            square = rank_start;
        } else if (c >= '1' && c <= '8') {
            square += c - '0';
            if (square > rank_start + 8)
                return false;
        } else if (int code = piece_of_letter(c)) {
            if (square >= rank_start + 8)
                return false;
            board[square++] = code;
        } else {
            return false;
        }
    }
    return rank_start == 0 && square == 8;
}

// An en-passant square is kept only where a capture onto it can be nothing but en passant:
// empty, on the sixth (third) rank with White (Black) to move and the enemy pawn in front.
static int usable_ep_square(const int board[64], int side, int ep) {
    const bool usable = relative_rank(side, ep) == 5 && !board[ep] &&
                        board[ep - pawn_step(side)] == (colour_flag(side ^ 1) | PAWN);
    return usable ? ep : 0;
}

// Why no search could start from the board, or nullptr when it is playable: each side needs one
// king, and the side that has just moved cannot still be in check (its king would be taken).
const char* setup_problem(const int board[64], int side) {
    int kings[2] = {0, 0};
    for (int s = 0; s < 64; s++) {
        if (board[s] == WHITE_KING)
            kings[0]++;
        else if (board[s] == BLACK_KING)
            kings[1]++;
    }
    if (kings[0] != 1 || kings[1] != 1)
        return "each side needs exactly one king";
    static Position scratch;
    setup_position(scratch, board, side, 0, 0, 0);
    if (in_check(scratch, side ^ 1))
        return "the side not to move is in check";
    return nullptr;
}

// The complaint about the last refused text, without its line feed (a long text is cut short
// here, never in the printed complaint).
static char refusal[512];

// Keeps the complaint and, when the reader speaks for itself, prints it; always false.
static bool refuse(bool report, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(refusal, sizeof refusal, format, args);
    va_end(args);
    if (report) {
        va_start(args, format);
        vprintf(format, args);
        va_end(args);
        printf("\n");
        fflush(stdout);
    }
    return false;
}

static bool read_fen_text(Position& pos, GameHistory& game, const char* text, bool playable_only,
                          bool report) {
    refusal[0] = 0;
    if (!text)
        text = "";
    const char* start = skip_blanks(text);
    const char* p = start;
    Word placement = next_word(p);
    Word side_word = next_word(p);
    Word castle_word = next_word(p);
    Word ep_word = next_word(p);
    if (side_word.begin == side_word.end) {
        return refuse(report, "Bad epd format: %s", start);
    }

    int board[64] = {};
    if (!read_placement(placement, board)) {
        return refuse(report, "Bad epd format: %s", start);
    }
    // The side to move is "w" or "b"; any other word is no side.
    if (!word_is(side_word, "w") && !word_is(side_word, "b")) {
        return refuse(report, "Bad epd format: %s", start);
    }
    int side = word_is(side_word, "w") ? WHITE_SIDE : BLACK_SIDE;

    int castling = 0;
    for (const char* c = castle_word.begin; c < castle_word.end; c++) {
        switch (*c) {
        case '-':
            break;
        case 'K':
            castling |= WHITE_OO;
            break;
        case 'Q':
            castling |= WHITE_OOO;
            break;
        case 'k':
            castling |= BLACK_OO;
            break;
        case 'q':
            castling |= BLACK_OOO;
            break;
        default:
            return refuse(report, "Setboard: Bad castle info");
        }
    }

    int ep = 0;
    if (ep_word.begin != ep_word.end && !word_is(ep_word, "-")) {
        const char* e = ep_word.begin;
        if (ep_word.end - e != 2 || e[0] < 'a' || e[0] > 'h' || e[1] < '1' || e[1] > '8') {
            return refuse(report, "Bad epd format: %s", start);
        }
        ep = usable_ep_square(board, side, make_square(e[0] - 'a', e[1] - '1'));
    }

    // Rights the board cannot have any more.
    if (board[E1] != WHITE_KING)
        castling &= ~(WHITE_OO | WHITE_OOO);
    if (board[E8] != BLACK_KING)
        castling &= ~(BLACK_OO | BLACK_OOO);
    if (board[A1] != WHITE_ROOK)
        castling &= ~WHITE_OOO;
    if (board[H1] != WHITE_ROOK)
        castling &= ~WHITE_OO;
    if (board[A8] != BLACK_ROOK)
        castling &= ~BLACK_OOO;
    if (board[H8] != BLACK_ROOK)
        castling &= ~BLACK_OO;

    const char* problem = playable_only ? setup_problem(board, side) : nullptr;
    if (problem)
        return refuse(report, "Illegal position (%s): %s", problem, start);

    setup_position(pos, board, side, castling, ep, 0);
    game.move_count = 0;
    game.moves_dropped = 0;
    return true;
}

const char* position_problem(const Position& pos) {
    return setup_problem(pos.board, pos.side_to_move);
}

bool read_fen(Position& pos, GameHistory& game, const char* text) {
    return read_fen_text(pos, game, text, false, true);
}

bool read_playable_fen(Position& pos, GameHistory& game, const char* text) {
    return read_fen_text(pos, game, text, true, true);
}

bool read_playable_fen_quietly(Position& pos, GameHistory& game, const char* text) {
    return read_fen_text(pos, game, text, true, false);
}

const char* fen_refusal() {
    return refusal;
}

const char* fen_text(const Position& pos) {
    static char text[128];
    char* out = text;
    for (int rank = 7; rank >= 0; rank--) {
        if (rank != 7)
            *out++ = '/';
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = pos.board[make_square(file, rank)];
            if (!code) {
                empty++;
                continue;
            }
            if (empty)
                *out++ = char('0' + empty);
            empty = 0;
            *out++ = letter_of_piece(code);
        }
        if (empty)
            *out++ = char('0' + empty);
    }
    *out++ = ' ';
    *out++ = pos.side_to_move == WHITE_SIDE ? 'w' : 'b';
    *out++ = ' ';
    int castling = current_castling(pos);
    if (!castling)
        *out++ = '-';
    if (castling & WHITE_OO)
        *out++ = 'K';
    if (castling & WHITE_OOO)
        *out++ = 'Q';
    if (castling & BLACK_OO)
        *out++ = 'k';
    if (castling & BLACK_OOO)
        *out++ = 'q';
    *out++ = ' ';
    int ep = current_ep(pos);
    if (ep) {
        *out++ = char('a' + file_of(ep));
        *out++ = char('1' + rank_of(ep));
    } else {
        *out++ = '-';
    }
    *out++ = ' ';
    *out = 0;
    return text;
}

void write_fen(FILE* out, const Position& pos) {
    fputs(fen_text(pos), out);
}
