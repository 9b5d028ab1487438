// Clocks, the time budget of a move, the clock check during the search, and the playing levels.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "search/search.h"

// Pondering and analysis run with this many centiseconds allotted: practically unlimited.
constexpr uint32_t UNLIMITED_TIME = 10000000;
// The smallest budget of a move, centiseconds, as long as the clock holds it.
constexpr uint32_t MIN_MOVE_TIME = 5;
// A search never runs closer than this to the end of the engine's clock (centiseconds): it covers
// the way of "go" and of the move through the pipes, the process being scheduled late, the
// coarseness of the centisecond clock and the nodes between two looks at it.
constexpr uint32_t CLOCK_MARGIN = 5;
// Increments are held within this many centiseconds (over eleven days), so the budget's sums stay
// within the 32-bit centisecond count.
constexpr int MAX_INCREMENT = 100000000;

// Centiseconds since search_start.
uint32_t elapsed();
// The searcher's nodes per second since search_start, 0 when no time has passed.
int nodes_per_second(const Engine& engine);

// Sets the limits' time_allotted and time_max from the clock of the side to move, its increment,
// the moves to go or the time control, and the fixed move time.
void allot_time(const Engine& engine, SearchLimits& limits);
// Raises stop_search when the budget, the node limit (the nodes of every searcher) or the node
// ceiling (the first searcher's) is spent; in UCI prints the status line at most every three
// seconds. Under a node limit or ceiling it brings the next
// poll nearer as the limit nears.
void check_time(Engine& engine);
// A helper's look at the node limit, at its polls: once the helpers' own nodes reach it the search
// stops, so that the limit holds while the first searcher waits for a processor.
void check_helper_nodes();
// Alpha-beta nodes until the next poll when nodes_left (of all kinds) remain under a node limit.
int poll_gap_before(uint64_t nodes_left);

// end - start as "s.cc" below a minute, else "m:ss"; a static buffer the next call overwrites.
const char* time_text(uint32_t start, uint32_t end);

// One playing level: material values, the king safety weight, the depth limit in plies, the
// random range of root scores and the draw score of the next game.
struct LevelRow {
    int knight, bishop, rook, queen;
    int king_safety_weight;
    int depth;
    int random_range;
    int draw_score;
};

constexpr int LEVEL_COUNT = 11;
// Rows for levels 1..11; level 11 is full strength.
extern const LevelRow level_table[LEVEL_COUNT];

// The level in force and the draw score that the next new game takes from it.
struct PlayingLevel {
    int level;
    int draw_score;
};
// Written by set_level only.
extern PlayingLevel playing_level;

// Prints "Level %d"; for 1..11 takes the level's row, clears the transposition table and the
// pawn cache and recomputes the material sums of the position; otherwise changes nothing and
// says "level out of range".
void set_level(Engine& engine, int n);
