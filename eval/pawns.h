// Pawn structure, the pawn cache, the pawn race and the passed-pawn terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"

// One cached pawn configuration in one game phase; 30 bytes, no padding.
#pragma pack(push, 1)
struct PawnHashEntry {
    uint32_t key_low; // halves of pawn key XOR the phase key (XOR the root-side key)
    uint32_t key_high;
    uint64_t passed_pawns[2]; // squares of each colour's passed pawns
    uint8_t weak_files[2];    // bit f: an isolated or backward pawn on file f
    uint8_t pawn_files[2];    // bit f: a pawn on file f
    int16_t score;            // White's structure score minus Black's, centipawns
};
#pragma pack(pop)
static_assert(sizeof(PawnHashEntry) == 30, "pawn cache entries are 30 bytes");

// The cache: a power of two of entries, always replaced, zero after allocation and clearing.
// Each searcher has its own, in its evaluation record; allocate_pawn_cache and clear_pawn_cache
// write it, the evaluation fills it.
struct PawnHashTable {
    PawnHashEntry* entries;
    uint32_t size;
    bool written;  // an entry was stored since the cache was allocated or last zeroed
    bool resident; // every page has been written since the cache was allocated
    // One key per game phase, mixed into the pawn key so that each phase gets its own entries.
    uint64_t phase_key[4];
};

struct Evaluator;

// Replaces the cache with one of the largest power of two of entries that fits in bytes (at
// least one entry), zeroed, and draws the four phase keys. Fatal when memory runs out.
void allocate_pawn_cache(PawnHashTable& cache, size_t bytes);
// Gives the cache's memory back; the cache is then empty.
void release_pawn_cache(PawnHashTable& cache);
// Zeroes every entry (nothing to do when none was stored since the last time); the keys stay.
void clear_pawn_cache(PawnHashTable& cache);
// Brings the whole cache into memory, its entries kept, once after each allocation (see
// touch_hash_table).
void touch_pawn_cache(PawnHashTable& cache);

// The cache entry for the position's pawns in this phase and for the root side of the
// evaluation, computed and stored on a miss. The pawn key must not be 0.
const PawnHashEntry* probe_pawn_structure(Evaluator& ev, const Position& pos, int phase);
// Structure score of colour c's pawns (centipawns, positive is good for c) in a search whose
// root side is root_side; fills c's passed pawns, weak files and pawn files in the entry.
int evaluate_pawns(const Position& pos, int c, int phase, PawnHashEntry& entry, int root_side);
// Race of unstoppable passers in a pawn ending, White's view.
int pawn_race(const Position& pos, const PawnHashEntry& entry);
// Blocked passers in every phase and, in phase 3, free, king-supported and rook-backed passers;
// White's view.
int passed_pawn_terms(const Position& pos, const PawnHashEntry& entry, int phase);

// True when colour c has a pawn at least two files beyond all of the other side's pawns.
bool has_outside_pawn(const PawnHashEntry& entry, int c);
