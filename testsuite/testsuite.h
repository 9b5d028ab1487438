// EPD test suites: every position of a file searched for a fixed time, its best move checked
// against the listed solutions, and the results reported per position and in total.
#pragma once

#include <climits>
#include <cstdint>

#include "board/move.h"
#include "board/position.h"

struct Engine;

// Solution moves one test line may list, and the longest move word it may use.
constexpr int MAX_SOLUTIONS = 20;
constexpr int MAX_SOLUTION_WORD = 19;
// Room for the id shown in the report; a longer id is cut.
constexpr int TEST_ID_SIZE = 128;

// What read_test_line made of a line.
constexpr int TEST_LINE_OK = 0;
constexpr int TEST_LINE_NO_OPERATION = 1; // neither "bm" nor "am": nothing to test
constexpr int TEST_LINE_BAD_POSITION = 2; // the position reader refused it (and said why)
constexpr int TEST_LINE_NO_LEGAL_MOVE = 3;
constexpr int TEST_LINE_BAD_MOVE = 4; // a solution word is not a move (bad_word)
constexpr int TEST_LINE_TOO_MANY_MOVES = 5;
constexpr int TEST_LINE_LONG_WORD = 6; // a solution word longer than MAX_SOLUTION_WORD

// One test position as read from its line.
struct TestLine {
    char id[TEST_ID_SIZE];
    int avoid_mode; // "am": the listed moves are to be avoided; "bm": one of them is to be found
    int solution_count;
    Move solutions[MAX_SOLUTIONS];
    char bad_word[MAX_SOLUTION_WORD + 2]; // the word that is not a move, cut to fit
};

// Reads one line of a suite (without its line end): the id ("test NUMBER" when it has none), the
// position set up in pos and game, and the solution moves. Returns a TEST_LINE_* code; on
// TEST_LINE_NO_OPERATION the position is left as it was.
int read_test_line(Position& pos, GameHistory& game, const char* line, int number, TestLine& out);

// The results file ("quillon.test", appended to) and the failures file ("failed.epd",
// rewritten) are kept in this folder: $TMPDIR, or /tmp when it is unset or empty. Either is
// written only as a regular file of our own, never through a symbolic link, and by one run at a
// time; a run that cannot use one says why and goes on without it.
const char* test_file_folder();

// Puts an engine record at the start of a game; the driver hands over its own routine.
using StartGame = void (*)(Engine& engine);

// Runs every position of the EPD file for seconds each; a search stops early once the solution
// has been the best move at extra_plies iteration ends in a row. Returns the exit status: 0, or 1
// when the suite could not be opened or read to its end, or a report file could not be used or
// written.
int run_test_suite(const char* file, int seconds, int extra_plies, StartGame start_game);

// The search's solution check while a suite runs: iteration_end 1 after a completed iteration,
// 0 after a new best root move or a fail high. Sets stop_search when the streak is complete.
void check_test_solution(Engine& engine, int iteration_end);
