// The arbiter of engine games in the tests: checks every move with the engine's own board code
// and says when the game is over.
#pragma once

#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"

enum class Verdict {
    Playing,
    WhiteMates,
    BlackMates,
    Stalemate,
    Repetition,
    FiftyMoves,
    NoMaterial
};

struct Referee {
    Position pos;
    GameHistory game;
    std::vector<uint64_t> keys;     // key of every position of the game, the current one last
    std::vector<std::string> moves; // the moves played, in coordinate form (e2e4, e7e8q)
};

// Board tables and keys, once per process.
void init_board_for_tests();
// The start position, or the FEN text when given.
void referee_start(Referee& r, const char* fen = nullptr);
// The legal move whose coordinate text is text (e2e4, e7e8q; also e7e8=q), or 0.
Move referee_find_move(Referee& r, const std::string& text);
// Plays a move returned by referee_find_move.
void referee_play(Referee& r, Move m);
// Mate, stalemate, the third occurrence of a position, fifty moves, or bare kings (and a lone
// minor piece), otherwise Playing.
Verdict referee_verdict(Referee& r);
// "1-0", "0-1" or "1/2-1/2" of a finished game.
const char* verdict_result(Verdict v);
const char* verdict_name(Verdict v);
// Coordinate text of every legal move of the position.
std::vector<std::string> legal_move_texts(Referee& r);
