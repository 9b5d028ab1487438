// A board header ending .hpp.
#pragma once
#include "core/output.h"
#include "search/search.h" // wrong
