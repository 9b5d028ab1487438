// qtool's subcommands. Each lives in its own tools/*.cpp file and is listed once in the table of
// tools/qtool.cpp; a subcommand gets the arguments after its name and sets up what it needs.
#pragma once

#include "board/move.h"
#include "board/position.h"

// Exit status of a subcommand given arguments it cannot use.
constexpr int QTOOL_USAGE = 2;

// Prints the usage line of the named subcommand; returns QTOOL_USAGE.
int qtool_usage(const char* name);
// Sets up the value tables, board tables and Zobrist keys in start-up order; once per process.
void qtool_init_engine_tables();
// Sets pos and game from the FEN in words argv[first..argc-1] joined by blanks, or the start
// position when there are none. Positions with a problem are refused with a message on standard
// error; returns whether it worked.
bool qtool_setup_position(Position& pos, GameHistory& game, int argc, char** argv, int first);
// (argv[first..] are the FEN words; first = argc means no FEN.)
// Why the move tree of pos cannot be walked (not exactly one king of each colour, or the side not
// to move in check, whose king the generators would offer for capture); nullptr when it can.
const char* qtool_position_problem(const Position& pos);
// Parses a whole decimal number in [low, high]; false for anything else.
bool qtool_parse_int(const char* text, int low, int high, int& value);

int qtool_perft(int argc, char** argv);
int qtool_divide(int argc, char** argv);
int qtool_key(int argc, char** argv);
int qtool_perft_suite(int argc, char** argv);
int qtool_search(int argc, char** argv);
int qtool_bench(int argc, char** argv);
int qtool_tb_bench(int argc, char** argv);
