// The test-suite runner sits beside the book, not above it.
#pragma once
#include "search/root.h"
#include "book/book.h" // wrong
