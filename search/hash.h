// The transposition table: two-slot buckets of 16-byte entries, and the division of the hash
// memory between it and the evaluation's pawn cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/move.h"
#include "search/search.h"

// What a probe tells the node.
constexpr int HASH_CUTOFF = 0;     // the score to return is in alpha
constexpr int HASH_CONTINUE = 1;   // search the node
constexpr int HASH_AVOID_NULL = 2; // search the node, but a null move would not reach beta

// Kinds of stored score.
constexpr int BOUND_EXACT = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_UPPER = 3;

constexpr int HASH_ENTRY_BYTES = 16;
constexpr int PAWN_ENTRY_BYTES = 30;
// The draft field holds 10 bits of depth units.
constexpr int MAX_DRAFT = 1023;
// Ages run 1..7; 0 marks an entry never written.
constexpr int HASH_AGES = 8;

// flags: bit 0 mate threat, bits 1-2 bound, bits 3-12 draft, bits 13-15 age.
// score: side to move's view; exact mate scores are relative to this position.
// Every searcher reads and writes the table without a lock. An entry is two 64-bit words, each
// read and written whole: the key word (key_low, key_high) holds the position's key XOR the data
// word (move, flags, score), so that an entry whose two words come from two different stores
// matches no position. The move of a matching entry is still only a hint: it is searched only
// when the position's own move generator produces it.
struct HashEntry {
    uint32_t key_low;
    uint32_t key_high;
    Move move;
    uint16_t flags;
    int16_t score;
};
static_assert(sizeof(HashEntry) == HASH_ENTRY_BYTES, "a bucket of two entries is 32 bytes");
static_assert(offsetof(HashEntry, move) == 8, "the data word is the entry's second half");

inline int entry_mate_threat(const HashEntry& e) {
    return e.flags & 1;
}
inline int entry_bound(const HashEntry& e) {
    return (e.flags >> 1) & 3;
}
inline int entry_draft(const HashEntry& e) {
    return (e.flags >> 3) & MAX_DRAFT;
}
inline int entry_age(const HashEntry& e) {
    return e.flags >> 13;
}
inline bool entry_used(const HashEntry& e) {
    return e.key_low != 0 || e.key_high != 0;
}
inline uint64_t entry_key_word(const HashEntry& e) {
    return uint64_t(e.key_high) << 32 | e.key_low;
}
inline uint64_t entry_data_word(const HashEntry& e) {
    uint64_t word;
    std::memcpy(&word, &e.move, sizeof word);
    return word;
}
inline bool entry_matches(const HashEntry& e, uint64_t key) {
    return (entry_key_word(e) ^ entry_data_word(e)) == key;
}

// entries[2b] is the depth-preferred slot of bucket b, entries[2b + 1] the always-replace slot.
struct TranspositionTable {
    HashEntry* entries;
    uint32_t entry_count; // a power of two, at least 2
    uint32_t bucket_mask; // entry_count / 2 - 1
    // The counts, which the first searcher writes on every probe, on a cache line of their own:
    // the other searchers read the two words above on every probe.
    alignas(64) uint32_t probe_count;
    uint32_t hit_count;            // probes that found an entry deep enough
    int32_t used_count[HASH_AGES]; // entries per age written this search, net of overwrites
    // Set by every store: while it is clear the whole table is still zero, as the system handed
    // it out, and emptying it again would only touch every page for nothing.
    bool written;
    // Every page has been written since the table was allocated (touched or emptied).
    bool resident;
};

// Written by resize_hash and clear_hash, filled by the search.
extern TranspositionTable hash_table;

// Entry counts chosen by split_hash_memory for the two tables sized from the hash memory.
struct HashSplit {
    uint32_t table_entries;
    uint32_t pawn_entries;
};

// Written by split_hash_memory at start-up and when the hash size changes.
extern HashSplit hash_split;

// Looks the current position up for a node of depth units at ply; sets hash_move[ply] (0 when
// absent) and mate_threat[ply + 1] (the entry's flag, 0 when absent). On HASH_CUTOFF the score to
// return is in alpha, as a mate distance from ply for exact mate scores.
int probe_hash(Engine& engine, int depth, int ply, int& alpha, int beta);
// Starts loading the bucket of a position whose probe comes soon, so that the probe does not wait
// for memory.
inline void prefetch_hash(uint64_t key) {
    __builtin_prefetch(hash_table.entries + 2 * (uint32_t(key) & hash_table.bucket_mask));
}
// Stores the result of a search of depth units at ply with mate_threat[ply + 1] as the position's
// threat flag; a 0 move keeps the move already stored for the position.
void store_hash(Engine& engine, Move move, int depth, int ply, int score, int bound);

// Chooses both entry counts from the hash memory in bytes, prints "Total hash size", and leaves
// them in hash_split; allocates nothing.
HashSplit split_hash_memory(int64_t total_bytes);
// Replaces the table by an empty one of entry_count entries (rounded down to a power of two, at
// least one bucket), in memory that comes zeroed and is not cleared again; fatal "malloc: ran out
// of memory" when it cannot be allocated.
void resize_hash(uint32_t entry_count);
// Empties every entry and zeroes the probe, hit and used counts; a table nothing was stored in
// since it was last emptied is left as it is.
void clear_hash();
// Brings the whole table into memory, its entries kept, once after each allocation; for the
// moments an interface waits for the engine, so that the first search does not pay for it.
void touch_hash_table();
// The transposition table and the engine record's pawn cache brought into memory where they are new
// ("new", "ucinewgame", "isready", a test suite's first position), so that the system's first touch
// of their pages falls outside a timed search.
void touch_search_tables(Engine& engine);
// Zeroes the probe, hit and used counts at the start of a search.
void reset_hash_statistics();
// Moves the age of new entries (search.tt_age) on by one, from 7 back to 1.
void advance_hash_age();
// Entries written with the current age per thousand entries, truncated.
int hash_full_per_mille();
// The hash lines of the search summary.
void print_hash_statistics();
