// A header in a subfolder of the search belongs to the search.
#pragma once
#include "search/root.h"
#include "search/detail/window.h"
#include "book/book.h" // wrong
