// A tool may use every layer and the tools' own headers, even without their folder, but neither the
// tests above it nor a layer's source file.
#include "driver/options.h"
#include "search/search.h"
#include "tools/qtool.h"
#include "qtool.h"
#include "tests/e2e.h" // wrong
#include "search/root.cpp" // wrong
