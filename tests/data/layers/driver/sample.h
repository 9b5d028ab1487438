// The driver may include every layer's headers, but not their source files, nor the tools and
// tests above it.
#pragma once
#include "book/book.h"
#include "testsuite/testsuite.h"
#include "core/settings.h"
#include "search/root.cpp" // wrong
#include "tools/qtool.h" // wrong
#include "tests/e2e.h" // wrong
