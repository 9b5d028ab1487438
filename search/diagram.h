// The board of an engine record shown as a diagram or as FEN, where the output routines write.
#pragma once

#include <cstdio>

#include "search/search.h"

// The board diagram to out when print_diagram is on; flushes out.
void print_diagram_to(FILE* out, const Engine& engine);
// The board diagram where print_and_log would write it, when print_diagram is on.
void print_diagram_and_log(const Engine& engine);
// The position as one FEN line where print_and_log would write it.
void print_fen_and_log(const Engine& engine);
