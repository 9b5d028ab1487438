// Whole games between two engines under a referee, through UCI or WinBoard, with real clocks.
#pragma once

#include <string>
#include <vector>

#include "tests/referee.h"

struct PlayerSpec {
    std::string program;           // path of the engine
    std::vector<std::string> args; // its arguments
    bool ponder;                   // WinBoard: let it think on the opponent's time
    bool interrupt;                // WinBoard: send SIGINT before a move, as xboard does
    // UCI: "setoption" lines sent after "uciok", as "name SyzygyPath value DIR".
    std::vector<std::string> options = {};
};

struct GameSettings {
    int base_ms;           // clock per control, milliseconds
    int control_moves;     // moves per control; the clock gets base_ms again after each
    int max_plies;         // the referee calls the game a draw after this many plies
    int grace_ms;          // how far past its clock a move may come before it counts as late
    std::string work_dir;  // where the engines run
    std::string start_fen; // UCI: the position the game starts from; the initial one when empty
    int increment_ms = 0;  // with an increment the clocks are given as wtime/btime/winc/binc
};

struct GameReport {
    int plies = 0;
    Verdict verdict = Verdict::Playing;
    std::string result;                // "1-0", "0-1", "1/2-1/2"
    std::string ending;                // how it ended, in words
    std::vector<std::string> problems; // illegal, late or missing moves; each a sentence
    int late_moves = 0;
    int illegal_moves = 0;
    int longest_move_ms = 0;
    std::vector<std::string> moves;
    // UCI: per side, the last "info" line with a score before each of its moves ("" for none).
    std::vector<std::string> scores[2];
    int exit_status[2] = {-1, -1};
};

// White is players[0]. The game ends on the referee's verdict, the ply limit, a resignation,
// or the first problem (an illegal, late or missing move).
GameReport play_uci_game(const PlayerSpec players[2], const GameSettings& settings);
GameReport play_winboard_game(const PlayerSpec players[2], const GameSettings& settings);

// One line with plies, result, ending and problems, for the test log.
std::string describe(const GameReport& report);
