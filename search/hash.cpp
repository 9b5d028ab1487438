#include "search/hash.h"

#include <cstring>

#include "core/output.h"
#include "core/settings.h"
#include "eval/pawns.h"
#include "search/threads.h"

TranspositionTable hash_table{};
HashSplit hash_split{};

// Plies of draft by which an entry must be deeper than a helper's bound to be kept.
static constexpr int HELPER_KEEPS_DEEPER = 3 * ONE_PLY;

static uint32_t power_of_two_floor(uint64_t n);
static HashEntry* bucket_of(uint64_t key);
static int score_to_table(int score, int ply);
static int score_from_table(int score, int ply);
static bool settles_with_mate(int score, int bound, int alpha, int beta);

// Largest power of two not above n; 0 for 0.
static uint32_t power_of_two_floor(uint64_t n) {
    if (n == 0)
        return 0;
    uint64_t p = 1;
    // Stopping at 2^31 keeps the result within 32 bits. For n = 100 the loop ends at 64.
    while (p * 2 <= n && p < 0x80000000u)
        p *= 2;
    return uint32_t(p);
}

// A mate score is kept as the distance from the stored position, whatever its bound: a bound
// found at one ply and read at another must still count the plies from where it is read, or a
// mate would be claimed closer (or a defence shorter) than it is. The infinite bounds stay.
static int score_to_table(int score, int ply) {
    if (score > MATE_THRESHOLD && score < MATE_SCORE)
        return score + ply < MATE_SCORE ? score + ply : MATE_SCORE - 1;
    if (score < -MATE_THRESHOLD && score > -MATE_SCORE)
        return score - ply > -MATE_SCORE ? score - ply : -(MATE_SCORE - 1);
    return score;
}

// The stored score counted from a position at this ply.
static int score_from_table(int score, int ply) {
    if (score > MATE_THRESHOLD && score < MATE_SCORE)
        return score - ply;
    if (score < -MATE_THRESHOLD && score > -MATE_SCORE)
        return score + ply;
    return score;
}

// A mate the table holds was proven whatever the depth: a win is the least the side to move
// gets, a loss the most; a deeper search may find it nearer, never farther away. Whether such a
// score settles the window: a win at beta or above, a loss at alpha or below.
static bool settles_with_mate(int score, int bound, int alpha, int beta) {
    if (score > MATE_THRESHOLD)
        return bound != BOUND_UPPER && score >= beta;
    if (score < -MATE_THRESHOLD)
        return bound != BOUND_LOWER && score <= alpha;
    return false;
}

static HashEntry* bucket_of(uint64_t key) {
    // The low key bits choose the bucket and the factor 2 steps over whole buckets. With 8 entries
    // the mask is 3, so a low half of 13 gives bucket 1, entries 2 and 3.
    return hash_table.entries + 2 * (uint32_t(key) & hash_table.bucket_mask);
}

// The entry's two words as they stand, each read whole while other searchers may write them.
using EntryWord = uint64_t __attribute__((may_alias));
static HashEntry load_entry(const HashEntry* slot) {
    const EntryWord* words = reinterpret_cast<const EntryWord*>(slot);
    const uint64_t key_word = __atomic_load_n(&words[0], __ATOMIC_RELAXED);
    const uint64_t data_word = __atomic_load_n(&words[1], __ATOMIC_RELAXED);
    HashEntry e;
    e.key_low = uint32_t(key_word);
    e.key_high = uint32_t(key_word >> 32);
    std::memcpy(&e.move, &data_word, sizeof data_word);
    return e;
}

// Writes the entry word by word, as load_entry reads it; its key word is already mixed.
static void write_entry(HashEntry* slot, const HashEntry& e) {
    EntryWord* words = reinterpret_cast<EntryWord*>(slot);
    __atomic_store_n(&words[0], entry_key_word(e), __ATOMIC_RELAXED);
    __atomic_store_n(&words[1], entry_data_word(e), __ATOMIC_RELAXED);
}

// The statistics are the first searcher's: helpers writing the same words on every probe would
// make every searcher wait for one cache line. Read while the first searcher writes them (atomic
// words, as cheap as plain ones).
template <class Count> static void count_up(Count& n, int by = 1) {
    __atomic_store_n(&n, Count(__atomic_load_n(&n, __ATOMIC_RELAXED) + by), __ATOMIC_RELAXED);
}
template <class Count> static Count count_of(const Count& n) {
    return __atomic_load_n(&n, __ATOMIC_RELAXED);
}

int probe_hash(Engine& engine, int depth, int ply, int& alpha, int beta) {
    const uint64_t key = current_key(engine.pos);
    Move& hash_move = engine.stack.hash_move[ply];
    int32_t& mate_threat = engine.stack.mate_threat[ply + 1];
    const bool counted = !engine.searcher.helper;
    if (counted)
        count_up(hash_table.probe_count);
    const HashEntry* bucket = bucket_of(key);
    HashEntry found = load_entry(&bucket[0]);
    const HashEntry* e = &found;
    if (!entry_matches(found, key)) {
        found = load_entry(&bucket[1]);
        if (!entry_matches(found, key))
            e = nullptr;
    }
    if (!e) {
        hash_move = 0;
        mate_threat = 0;
        return HASH_CONTINUE;
    }
    hash_move = e->move;
    mate_threat = entry_mate_threat(*e);

    // The stored result shows whether a null-move search at its reduced depth would fail low.
    const int draft = entry_draft(*e);
    const int bound = entry_bound(*e);
    int score = score_from_table(e->score, ply);
    const int verdict = draft >= null_move_depth(depth) && score < beta &&
                                (bound == BOUND_EXACT || bound == BOUND_UPPER)
                            ? HASH_AVOID_NULL
                            : HASH_CONTINUE;
    // Below its draft an entry ends the node only with a mate it proves (as the bounds below do).
    if (draft < depth && !settles_with_mate(score, bound, alpha, beta))
        return verdict;

    if (counted)
        count_up(hash_table.hit_count);
    switch (bound) {
    case BOUND_EXACT:
        alpha = score;
        return HASH_CUTOFF;
    case BOUND_LOWER:
        if (score < beta)
            return verdict;
        alpha = score;
        return HASH_CUTOFF;
    case BOUND_UPPER:
        if (score > alpha)
            return verdict;
        alpha = score;
        return HASH_CUTOFF;
    default:
        return verdict;
    }
}

void store_hash(Engine& engine, Move move, int depth, int ply, int score, int bound) {
    const uint64_t key = current_key(engine.pos);
    const int mate_threat = engine.stack.mate_threat[ply + 1];
    score = score_to_table(score, ply);
    // Depths beyond the field would spill into the age bits.
    if (depth < 0)
        depth = 0;
    else if (depth > MAX_DRAFT)
        depth = MAX_DRAFT;

    const bool counted = !engine.searcher.helper;
    HashEntry* bucket = bucket_of(key);
    const HashEntry first = load_entry(&bucket[0]);
    const int age = search.tt_age;
    HashEntry* slot;
    HashEntry old;
    if (entry_matches(first, key)) {
        // A helper's bound does not replace a much deeper result for the same position: the
        // helpers search shallower iterations than the first searcher now and then, and their
        // stores would take away what its iteration needs.
        if (engine.searcher.helper && bound != BOUND_EXACT &&
            entry_draft(first) > depth + HELPER_KEEPS_DEEPER)
            return;
        slot = &bucket[0];
        old = first;
    } else if (entry_draft(first) > depth && entry_age(first) == age) {
        slot = &bucket[1];
        old = load_entry(slot);
    } else {
        // The old first entry moves to the always-replace slot, displacing what was there.
        if (entry_used(first)) {
            const HashEntry second = load_entry(&bucket[1]);
            if (counted)
                count_up(hash_table.used_count[entry_age(first)]);
            if (counted && entry_used(second))
                count_up(hash_table.used_count[entry_age(second)], -1);
        }
        write_entry(&bucket[1], first);
        slot = &bucket[0];
        old = first;
    }

    if (counted && entry_used(old))
        count_up(hash_table.used_count[entry_age(old)], -1);
    if (move == 0 && entry_matches(old, key))
        move = old.move;
    HashEntry e;
    e.move = move;
    e.score = int16_t(score);
    e.flags = uint16_t((mate_threat & 1) | bound * 2 | depth * 8 | age * 8192);
    const uint64_t key_word = key ^ entry_data_word(e);
    e.key_low = uint32_t(key_word);
    e.key_high = uint32_t(key_word >> 32);
    write_entry(slot, e);
    if (counted)
        count_up(hash_table.used_count[age]);
    // Written once: a store on every call would keep the line moving between the searchers.
    if (!__atomic_load_n(&hash_table.written, __ATOMIC_RELAXED))
        __atomic_store_n(&hash_table.written, true, __ATOMIC_RELAXED);
}

// The table gets the largest power of two of entries within three quarters of the memory, and the
// pawn cache the same share of what remains. For 16777216 bytes that is 524288 entries, leaving
// 8388608 bytes and so 131072 pawn entries.
HashSplit split_hash_memory(int64_t total_bytes) {
    char text[32];
    print_and_log("Total hash size %s\n", size_text(text, total_bytes));
    if (total_bytes < 0)
        total_bytes = 0;
    // The smallest table is one bucket and the smallest pawn cache one entry, whatever is left.
    uint32_t entries = power_of_two_floor(uint64_t(total_bytes / 4 * 3) / HASH_ENTRY_BYTES);
    if (entries < 2)
        entries = 2;
    int64_t rest = total_bytes - int64_t(entries) * HASH_ENTRY_BYTES;
    if (rest < 0)
        rest = 0;
    uint32_t pawn_entries = power_of_two_floor(uint64_t(rest / 4 * 3) / PAWN_ENTRY_BYTES);
    if (pawn_entries < 1)
        pawn_entries = 1;
    hash_split.table_entries = entries;
    hash_split.pawn_entries = pawn_entries;
    return hash_split;
}

void resize_hash(uint32_t entry_count) {
    entry_count = power_of_two_floor(entry_count);
    if (entry_count < 2)
        entry_count = 2;
    release_table(hash_table.entries, size_t(hash_table.entry_count) * HASH_ENTRY_BYTES);
    hash_table.entries = nullptr;
    hash_table.entries =
        static_cast<HashEntry*>(alloc_table_or_die(size_t(entry_count) * HASH_ENTRY_BYTES));
    hash_table.entry_count = entry_count;
    hash_table.bucket_mask = entry_count / 2 - 1;
    // alloc_table_or_die hands the block out zeroed, its pages not yet given.
    hash_table.written = false;
    hash_table.resident = false;
    reset_hash_statistics();
}

void clear_hash() {
    if (hash_table.entries && hash_table.written) {
        memset(static_cast<void*>(hash_table.entries), 0,
               size_t(hash_table.entry_count) * HASH_ENTRY_BYTES);
        hash_table.resident = true;
    }
    hash_table.written = false;
    reset_hash_statistics();
}

void touch_hash_table() {
    if (!hash_table.entries || hash_table.resident)
        return;
    touch_table(hash_table.entries, size_t(hash_table.entry_count) * HASH_ENTRY_BYTES);
    hash_table.resident = true;
}

void touch_search_tables(Engine& engine) {
    touch_hash_table();
    touch_pawn_cache(engine.eval.pawn_cache);
}

void reset_hash_statistics() {
    hash_table.probe_count = 0;
    hash_table.hit_count = 0;
    // Older entries stay in the table, so overwriting them later can take the count of their age
    // below zero; hence the signed type.
    for (int32_t& n : hash_table.used_count)
        n = 0;
}

void advance_hash_age() {
    search.tt_age++;
    // Skips 0, which is the age read from an entry never written.
    if (search.tt_age >= HASH_AGES)
        search.tt_age = 1;
}

// Entries of the current age per thousand among the first ones: the used counts are exact for
// one searcher only, since several lose each other's additions.
static int sampled_per_mille() {
    const uint32_t sample = hash_table.entry_count < 2000 ? hash_table.entry_count : 2000;
    uint32_t current = 0;
    for (uint32_t i = 0; i < sample; i++)
        current += entry_age(load_entry(&hash_table.entries[i])) == search.tt_age;
    return int(uint64_t(current) * 1000 / sample);
}

int hash_full_per_mille() {
    if (hash_table.entry_count == 0)
        return 0;
    if (searcher_count() > 1)
        return sampled_per_mille();
    return int(int64_t(count_of(hash_table.used_count[search.tt_age])) * 1000 /
               hash_table.entry_count);
}

void print_hash_statistics() {
    const uint32_t buckets = hash_table.entry_count / 2;
    if (options.print_hash_usage && buckets > 0) {
        uint32_t used1 = 0, used2 = 0;
        for (uint32_t b = 0; b < buckets; b++) {
            if (entry_age(load_entry(&hash_table.entries[2 * b])) == search.tt_age)
                used1++;
            if (entry_age(load_entry(&hash_table.entries[2 * b + 1])) == search.tt_age)
                used2++;
        }
        print_and_log("Hash usage: used1 %2.2f%%, used2 %2.2f%%\n", used1 * 100.0 / buckets,
                      used2 * 100.0 / buckets);
    }
    char text[32];
    const double hits =
        hash_table.probe_count ? hash_table.hit_count * 100.0 / hash_table.probe_count : 0.0;
    print_and_log("Hash: %s, used %d%%, hits %2.0f%%\n",
                  size_text(text, int64_t(hash_table.entry_count) * HASH_ENTRY_BYTES),
                  hash_full_per_mille() / 10, hits);
}
