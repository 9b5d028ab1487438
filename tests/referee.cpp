/*
 * Keeps the game on a board of its own, built on the engine's move generator, and rules on
 * legality and the end of the game. referee_start must come first; then each move text goes
 * through referee_find_move, and the move found through referee_play, before referee_verdict is
 * asked. keys holds one more entry than moves, as the starting position is counted too.
 */
#include "tests/referee.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/tables.h"

void init_board_for_tests() {
    static bool done = false;
    if (done)
        return;
    done = true;
    init_board_tables();
    init_hash_keys();
}

void referee_start(Referee& r, const char* fen) {
    init_board_for_tests();
    setup_start_position(r.pos);
    r.game = GameHistory{};
    if (fen)
        read_fen(r.pos, r.game, fen);
    // The starting position is the first occurrence for the repetition count.
    r.keys.assign(1, current_key(r.pos));
    r.moves.clear();
}

std::vector<std::string> legal_move_texts(Referee& r) {
    Move list[MAX_MOVES];
    const int n = filter_legal(r.pos, list, gen_all(r.pos, list));
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++)
        texts.push_back(move_text(list[i], true));
    return texts;
}

Move referee_find_move(Referee& r, const std::string& text) {
    std::string wanted = text;
    // Accepts promotions written with '=', which the generator's texts are compared without.
    wanted.erase(std::remove(wanted.begin(), wanted.end(), '='), wanted.end());
    Move list[MAX_MOVES];
    const int n = filter_legal(r.pos, list, gen_all(r.pos, list));
    for (int i = 0; i < n; i++)
        if (wanted == move_text(list[i], true))
            return list[i];
    return 0;
}

void referee_play(Referee& r, Move m) {
    r.moves.push_back(move_text(m, true));
    // A game longer than the board's stacks keeps only what the draw rules read; the referee's
    // own key list remembers the whole game.
    make_room_for_game_move(r.pos, r.game);
    make_move(r.pos, m);
    // Taken after the move, so that keys.back() is the current position when the verdict counts
    // repetitions.
    r.keys.push_back(current_key(r.pos));
}

// Neither side can mate: bare kings, or one knight or bishop against a bare king.
static bool no_mating_material(const Position& pos) {
    if (pos.pawns[0] | pos.pawns[1] | pos.rooks[0] | pos.rooks[1] | pos.queens[0] | pos.queens[1])
        return false;
    const int minors =
        __builtin_popcountll(pos.knights[0] | pos.knights[1] | pos.bishops[0] | pos.bishops[1]);
    // Two minors of any kind play on, even bishop against bishop.
    return minors <= 1;
}

Verdict referee_verdict(Referee& r) {
    Position& pos = r.pos;
    // Mate and stalemate come before the draw rules, so a mating move that also brings the
    // fifty-move count to 100 half-moves still wins.
    if (count_legal_moves(pos) == 0) {
        if (!in_check(pos, pos.side_to_move))
            return Verdict::Stalemate;
        return pos.side_to_move == WHITE_SIDE ? Verdict::BlackMates : Verdict::WhiteMates;
    }
    if (std::count(r.keys.begin(), r.keys.end(), r.keys.back()) >= 3)
        return Verdict::Repetition;
    if (current_fifty(pos) >= 100)
        return Verdict::FiftyMoves;
    if (no_mating_material(pos))
        return Verdict::NoMaterial;
    return Verdict::Playing;
}

// Playing also falls into the default and gives a draw, so callers must rule it out first, as
// game_over does.
const char* verdict_result(Verdict v) {
    switch (v) {
    case Verdict::WhiteMates:
        return "1-0";
    case Verdict::BlackMates:
        return "0-1";
    default:
        return "1/2-1/2";
    }
}

const char* verdict_name(Verdict v) {
    switch (v) {
    case Verdict::Playing:
        return "playing";
    case Verdict::WhiteMates:
        return "white mates";
    case Verdict::BlackMates:
        return "black mates";
    case Verdict::Stalemate:
        return "stalemate";
    case Verdict::Repetition:
        return "repetition";
    case Verdict::FiftyMoves:
        return "fifty moves";
    case Verdict::NoMaterial:
        return "no mating material";
    }
    return "?";
}
