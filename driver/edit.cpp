#include "driver/edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "driver/line_input.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/protocol.h"
#include "search/diagram.h"

// Edit lines are short: a piece letter and a square, or a castling switch. Only this much of a
// line is looked at.
constexpr int EDIT_LINE_SIZE = 64;

// The line read in edit mode, whole.
static LineBuffer edit_line;

static int piece_type_of_letter(char letter);
static bool edit_castling(Position& pos, const char* line);
static void place_piece(Position& pos, const char* line, int colour);
static void finish_edit(Engine& engine);

// PAWN..KING for a piece letter of either case, 0 for "X" (an empty square), -1 otherwise.
static int piece_type_of_letter(char letter) {
    switch (letter) {
    case 'P':
    case 'p':
        return PAWN;
    case 'N':
    case 'n':
        return KNIGHT;
    case 'B':
    case 'b':
        return BISHOP;
    case 'R':
    case 'r':
        return ROOK;
    case 'Q':
    case 'q':
        return QUEEN;
    case 'K':
    case 'k':
        return KING;
    case 'X':
    case 'x':
        return 0;
    default:
        return -1;
    }
}

// "+w00", "-b000" and the like switch one castling right; false for any other line.
static bool edit_castling(Position& pos, const char* line) {
    static const struct {
        const char* on;
        const char* off;
        int right;
    } switches[] = {
        {"+w00", "-w00", WHITE_OO},
        {"+w000", "-w000", WHITE_OOO},
        {"+b00", "-b00", BLACK_OO},
        {"+b000", "-b000", BLACK_OOO},
    };
    int& castling = pos.castling_stack[pos.castling];
    for (const auto& s : switches) {
        if (!strcmp(line, s.on)) {
            castling |= s.right;
            return true;
        }
        if (!strcmp(line, s.off)) {
            castling &= ~s.right;
            return true;
        }
    }
    return false;
}

// A piece letter and a square name. A square off the board (a file past h wraps onto the next
// rank, so file and rank are checked apart) is reported with its line, and the board stays.
static void place_piece(Position& pos, const char* line, int colour) {
    const int type = piece_type_of_letter(line[0]);
    const int file = line[1] - 'a', rank = line[1] ? line[2] - '1' : -1;
    if (file < 0 || file > 7 || rank < 0 || rank > 7) {
        printf("Edit outside board: %s\n", line);
        fflush(stdout);
        return;
    }
    pos.board[file + 8 * rank] = type == 0 ? 0 : colour_flag(colour) | type;
}

// Castling rights the board cannot have go, and every derived field and key is rebuilt.
static void finish_edit(Engine& engine) {
    Position& pos = engine.pos;
    int castling = current_castling(pos);
    if (pos.board[E1] != WHITE_KING)
        castling &= ~(WHITE_OO | WHITE_OOO);
    if (pos.board[E8] != BLACK_KING)
        castling &= ~(BLACK_OO | BLACK_OOO);
    if (pos.board[A1] != WHITE_ROOK)
        castling &= ~WHITE_OOO;
    if (pos.board[H1] != WHITE_ROOK)
        castling &= ~WHITE_OO;
    if (pos.board[A8] != BLACK_ROOK)
        castling &= ~BLACK_OOO;
    if (pos.board[H8] != BLACK_ROOK)
        castling &= ~BLACK_OO;
    int board[64];
    for (int s = 0; s < 64; s++)
        board[s] = pos.board[s];
    setup_position(pos, board, pos.side_to_move, castling, 0, current_fifty(pos));
    start_set_up_game(engine);
    print_diagram_and_log(engine);
}

void edit_mode(Engine& engine) {
    Position& pos = engine.pos;
    pos.ep_stack[pos.ep_square] = 0;
    engine.history->move_count = 0;
    pos.castling_stack[pos.castling] = WHITE_OO | WHITE_OOO | BLACK_OO | BLACK_OOO;
    int colour = WHITE_SIDE;
    for (;;) {
        if (driver.protocol != PROTOCOL_WINBOARD) {
            printf("Edit> ");
            fflush(stdout);
        }
        // Each line is read whole, so the tail of a long one is never an edit line of its own.
        const int result = read_protocol_line(edit_line);
        if (result == LINE_END)
            return;
        if (result == LINE_REFUSED)
            continue;
        trim_line_end(edit_line.text);
        // A short line reads as ending in blanks, never in old text: the piece placement looks
        // at three characters.
        char line[EDIT_LINE_SIZE] = {};
        snprintf(line, sizeof line, "%s", edit_line.text);
        if (!strcmp(line, ".")) {
            finish_edit(engine);
            return;
        }
        if (!strcmp(line, "#")) {
            for (int s = 0; s < 64; s++)
                pos.board[s] = 0;
        } else if (!strcmp(line, "c")) {
            colour = BLACK_SIDE;
        } else if (edit_castling(pos, line)) {
        } else if (piece_type_of_letter(line[0]) >= 0) {
            place_piece(pos, line, colour);
        } else {
            printf("Uknown edit command\n");
            fflush(stdout);
        }
    }
}
