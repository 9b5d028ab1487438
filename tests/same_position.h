// Comparing two position records for the tests and the fuzz targets (no test framework needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/position.h"

// Byte-for-byte equality of two records in everything that makes the position: every field, and
// each stack up to its cursor. Entries above a cursor are left over from moves taken back.
inline bool same_position(const Position& a, const Position& b) {
    if (memcmp(&a, &b, offsetof(Position, key_stack)) != 0)
        return false;
    if (memcmp(&a.castling, &b.castling, sizeof(Position) - offsetof(Position, castling)) != 0)
        return false;
    return memcmp(a.key_stack, b.key_stack, sizeof(uint64_t) * (a.key + 1)) == 0 &&
           memcmp(a.pawn_key_stack, b.pawn_key_stack, sizeof(uint64_t) * (a.pawn_key + 1)) == 0 &&
           memcmp(a.castling_stack, b.castling_stack, sizeof(int32_t) * (a.castling + 1)) == 0 &&
           memcmp(a.fifty_stack, b.fifty_stack, sizeof(int32_t) * (a.fifty + 1)) == 0 &&
           memcmp(a.ep_stack, b.ep_stack, sizeof(int32_t) * (a.ep_square + 1)) == 0;
}
