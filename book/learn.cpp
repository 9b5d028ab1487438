// Learning from a decided game: the book records of the engine's own moves get a higher learned
// weight after a win and a lower one after a loss, written back into the file in place.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "board/notation.h"
#include "book/book.h"
#include "core/output.h"

// A rating difference above this in the expected direction teaches nothing.
constexpr int LEARN_RATING_MARGIN = 150;
// Learning stops for good once this many more own moves missed the book than were found.
constexpr int LEARN_MISS_LIMIT = 3;

static bool game_can_be_replayed(const Position& pos, const GameHistory& game);

// The game's moves can be taken back to its first position: the stacks hold them all and the
// sides alternate back from the side to move (a side set by hand breaks the chain).
static bool game_can_be_replayed(const Position& pos, const GameHistory& game) {
    if (game.move_count < 0 || game.move_count > pos.key || game.move_count > pos.castling)
        return false;
    int side = pos.side_to_move;
    for (int k = game.move_count - 1; k >= 0; k--) {
        side ^= 1;
        if (piece_colour(move_piece(game.moves[k])) != side)
            return false;
    }
    return true;
}

void learn_from_game(Engine& engine, int engine_side) {
    Position& pos = engine.pos;
    const GameHistory& game = *engine.history;
    if (book.read_only) {
        print_and_log("Book learning disabled\n");
        return;
    }
    if (!book.file)
        return;
    print_and_log("Learning from result\n");
    if (game.game_result == NO_RESULT) {
        print_and_log("Ignoring result\n");
        return;
    }
    if (game.game_result == RESULT_DRAW) {
        print_and_log("Ignoring draw\n");
        return;
    }
    const bool won = (game.game_result == RESULT_WHITE_WINS && engine_side == WHITE_SIDE) ||
                     (game.game_result != RESULT_WHITE_WINS && engine_side == BLACK_SIDE);
    if (won && game.own_rating > game.opponent_rating + LEARN_RATING_MARGIN) {
        print_and_log("Ignore learning weak opponent\n");
        return;
    }
    if (!won && game.own_rating + LEARN_RATING_MARGIN < game.opponent_rating) {
        print_and_log("Ignore learning strong opponent\n");
        return;
    }
    BookHeader header;
    if (!read_book_header(header)) {
        print_and_log("Reading book header: %s\n", strerror(errno));
        return;
    }
    if (!game_can_be_replayed(pos, game))
        return;

    for (int k = game.move_count - 1; k >= 0; k--)
        unmake_move(pos, game.moves[k]);
    print_and_log("Learning:");
    int misses = 0;
    bool learning = true;
    for (int k = 0; k < game.move_count; k++) {
        const Move m = game.moves[k];
        const bool own = pos.side_to_move == engine_side;
        char san[32];
        snprintf(san, sizeof san, "%s", move_to_san(pos, m, output_dialect.uci));
        make_move(pos, m);
        // Past the third net miss, or once the book failed, the rest of the game is only
        // replayed, so that the final position stands again at the end.
        if (!learning || misses >= LEARN_MISS_LIMIT)
            continue;
        if (!own) {
            print_and_log(" %s", san);
            continue;
        }
        misses++;
        const int i = find_book_record(pos, 0, header.record_count);
        if (i < 0) {
            learning = book.file != nullptr;
            continue;
        }
        BookRecord r;
        if (!read_book_record(i, r)) {
            learning = false;
            continue;
        }
        if (book_record_key(r) != current_key(pos)) {
            print_and_log("Book failure\n");
            close_book();
            learning = false;
            continue;
        }
        r.flags &= ~BOOK_RESULT_MASK;
        const uint64_t old = r.learn;
        uint64_t updated;
        if (won) {
            r.flags |= BOOK_RESULT_WON;
            updated = old * 110 / 100;
            if (updated >= BOOK_LEARN_MAX)
                updated = BOOK_LEARN_MAX;
            print_and_log("%s! (%.02f==>%.02f)", san, double(old) / BOOK_LEARN_UNIT,
                          double(updated) / BOOK_LEARN_UNIT);
        } else {
            r.flags |= BOOK_RESULT_LOST;
            updated = old * 90 / 100;
            if (updated <= BOOK_LEARN_MIN)
                updated = BOOK_LEARN_MIN;
            print_and_log("%s? (%.02f==>%.02f)", san, double(old) / BOOK_LEARN_UNIT,
                          double(updated) / BOOK_LEARN_UNIT);
        }
        r.learn = uint32_t(updated);
        if (!write_book_record(i, r)) {
            learning = false;
            continue;
        }
        misses--;
    }
    print_and_log("\n");
    if (book.file)
        fflush(book.file);
}
