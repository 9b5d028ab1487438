/*
 * Renders the board of an engine record as text and sends it, or the position's FEN line, to a
 * stream or to print_and_log. Both diagram printers hand a 1024-character stack buffer to one
 * shared formatter, so they differ in where the text goes and not in what it looks like.
 */
#include "search/diagram.h"

#include "board/fen.h"
#include "core/output.h"
#include "core/settings.h"

static int diagram_text(char* out, size_t room, const Engine& engine);

// Fills out with the diagram text; returns its length. room must hold 1024 characters.
static int diagram_text(char* out, size_t room, const Engine& engine) {
    // Indexed by piece type, with 0 the blank cell. Each string is four characters wide, so the
    // cells line up with the rule.
    static const char* const white_cells[7] = {"   |", " P |", " N |", " B |",
                                               " R |", " Q |", " K |"};
    static const char* const black_cells[7] = {"   |", " *p|", " *n|", " *b|",
                                               " *r|", " *q|", " *k|"};
    static const char* const rule = "      +---+---+---+---+---+---+---+---+\n";
    const Position& pos = engine.pos;
    // The number of the move to be played: 1 in the start position, 2 once both sides have moved.
    int n = snprintf(out, room, "(%d) %s to move:\n%s", game_ply_count(*engine.history) / 2 + 1,
                     pos.side_to_move ? "Black" : "White", rule);
    for (int rank = 7; rank >= 0; rank--) {
        // snprintf returns the length it wanted, so n is a valid offset only while everything
        // fits. Nine rules and eight rank rows of 40 characters make 680, well inside 1024.
        n += snprintf(out + n, room - n, "    %d |", rank + 1);
        for (int file = 0; file < 8; file++) {
            int code = pos.board[make_square(file, rank)];
            const char* cell = "   |";
            // Only a piece code may index the tables; other codes are drawn blank.
            if (is_piece_code(code))
                cell =
                    (code & BLACK) ? black_cells[piece_type(code)] : white_cells[piece_type(code)];
            n += snprintf(out + n, room - n, "%s", cell);
        }
        n += snprintf(out + n, room - n, "\n%s", rule);
    }
    n += snprintf(out + n, room - n, "        a   b   c   d   e   f   g   h\n\n");
    return n;
}

void print_diagram_to(FILE* out, const Engine& engine) {
    if (options.print_diagram) {
        char text[1024];
        diagram_text(text, sizeof text, engine);
        fputs(text, out);
    }
    fflush(out);
}

void print_diagram_and_log(const Engine& engine) {
    if (!options.print_diagram)
        return;
    char text[1024];
    diagram_text(text, sizeof text, engine);
    print_and_log("%s", text);
}

void print_fen_and_log(const Engine& engine) {
    print_and_log("%s\n", fen_text(engine.pos));
}
