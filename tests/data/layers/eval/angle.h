// An evaluation header that reaches the search in angle brackets, where the system's headers stand
// too; the source root is on the include path.
#pragma once
#include <vector>
#include <sys/types.h>
#include <board/position.h>
#include <search/search.h> // wrong
#include <./book/book.h> // wrong
