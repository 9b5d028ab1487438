// The static evaluation and its value tables.
#pragma once

#include <cstdint>

#include "board/position.h"

// Value of each piece type (index PAWN..QUEEN; 0 and KING unused) in the material sums; the
// playing level changes knight to queen.
extern int32_t material_value[7];
// Value of each piece code for capture ordering and exchanges; fixed, 0 for non-pieces.
extern int32_t exchange_value[64];
// Sets exchange_value (and, as the evaluation grows, its tables).
void init_value_tables();
