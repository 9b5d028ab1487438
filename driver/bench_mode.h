// One-shot searches outside the main loop: the bench as engine testers run it (`quillon bench`),
// and the set-up that it and qtool's searches share.
#pragma once

struct Engine;

// The program's start-up for one-shot searches: default settings (no configuration file), the
// value and board tables, the Zobrist keys, the hash table and pawn cache, the input poll and an
// engine record. Standard input is cut off so that the polls of the search never wait for or
// react to a terminal. Once per process.
Engine* set_up_bench_engine();

// quillon bench [DEPTH] (the words after "bench"): the bench at DEPTH plies, 8 by default; the
// exit status (1 with the usage line for a depth that is no whole number from 1 to 64).
int bench_mode(int argc, char** argv);
