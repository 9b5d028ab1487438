// A core header whose include paths go into a folder and out of it again.
#pragma once
#include "core/./output.h"
#include "core/../core/clock.h"
#include "core/../search/search.h" // wrong
#include "core/../../core/clock.h" // wrong
