// A test may use every layer, the tools and the tests' own headers, but no layer's source file.
#include <gtest/gtest.h>
#include "board/move.h"
#include "tools/qtool.h"
#include "tests/e2e.h"
#include "e2e.h"
#include "board/move.cpp" // wrong
#include "../board/fen.cpp" // wrong
