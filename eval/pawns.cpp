// Pawn structure: the cached static terms, the pawn race and the passed-pawn terms that depend on
// pieces and kings.
#include "eval/pawns.h"

#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "core/output.h"
#include "eval/eval.h"

// Mixed into the key while Black is the root side. A fixed number rather than a fifth draw from
// the generator, so that the generator's later numbers stay what they were.
static constexpr uint64_t PAWN_ROOT_BLACK_KEY = 0x9e3779b97f4a7c15ull;

// Tables by rank counted from the colour's own side (0 = its first rank), centipawns.
// clang-format off
static const int passed_bonus[4][8] = {
    {0, 10, 10, 30, 50,  80, 120, 0},
    {0, 10, 10, 30, 50,  80, 120, 0},
    {0, 20, 20, 30, 50,  90, 140, 0},
    {0, 20, 20, 30, 60, 100, 140, 0},
};
static const int connected_passer_bonus[8] = {0, 0, 0, 10, 20, 30, 40, 0};
static const int blocked_passer_penalty[8] = {0, 10, 10, 15, 30, 50, 70, 0};
static const int free_passer_bonus[8] = {0, 14, 14, 22, 30, 40, 54, 0};
static const int king_supported_passer_bonus[8] = {0, 0, 0, 0, 0, 50, 100, 0};
// By file a to h; halved when an enemy pawn stands ahead on the file.
static const int isolated_penalty[8] = {10, 12, 14, 16, 16, 14, 12, 10};
// By the number of isolated pawns of one colour; a position from text may hold more than eight,
// and those read the last entry.
static const int isolated_count_penalty[9] = {0, 0, 2, 8, 22, 36, 41, 46, 0};
// clang-format on

static int file_distance(int a, int b) {
    int d = file_of(a) - file_of(b);
    return d < 0 ? -d : d;
}

// Squares on s's file behind s as seen by colour c.
static Bitboard file_behind(int c, int s) {
    return file_ahead(1 - c, s);
}

static bool holds_pawn(const Position& pos, int s) {
    return ((pos.pawns[0] | pos.pawns[1]) & square_bit[s]) != 0;
}

void allocate_pawn_cache(PawnHashTable& cache, size_t bytes) {
    release_pawn_cache(cache);
    size_t wanted = bytes / sizeof(PawnHashEntry);
    uint32_t size = 1;
    while (size <= 0x40000000u && size * 2 <= wanted)
        size *= 2;
    cache.entries =
        static_cast<PawnHashEntry*>(alloc_table_or_die(size_t(size) * sizeof(PawnHashEntry)));
    cache.size = size;
    cache.written = false;
    cache.resident = false;
    for (int phase = 0; phase < 4; phase++)
        cache.phase_key[phase] = random64();
}

void release_pawn_cache(PawnHashTable& cache) {
    release_table(cache.entries, size_t(cache.size) * sizeof(PawnHashEntry));
    cache.entries = nullptr;
    cache.size = 0;
}

void clear_pawn_cache(PawnHashTable& cache) {
    if (cache.entries && cache.written) {
        memset(cache.entries, 0, cache.size * sizeof(PawnHashEntry));
        cache.resident = true;
    }
    cache.written = false;
}

void touch_pawn_cache(PawnHashTable& cache) {
    if (!cache.entries || cache.resident)
        return;
    touch_table(cache.entries, size_t(cache.size) * sizeof(PawnHashEntry));
    cache.resident = true;
}

int evaluate_pawns(const Position& pos, int c, int phase, PawnHashEntry& entry, int root_side) {
    const int them = 1 - c;
    const int up = pawn_step(c);
    const Bitboard own = pos.pawns[c];
    const Bitboard enemy = pos.pawns[them];
    int score = 0;
    if (root_side == c && pos.pawn_count[c] == 8)
        score -= 20;

    // Squares our pawns attack now or after advances the enemy pawns cannot punish.
    Bitboard covered = 0;
    for (Bitboard b = own; b;) {
        int q = pop_lowest(b);
        covered |= pawn_attacks(c, q);
        // A pawn set up on its last rank (positions from text may have one) goes no further.
        if (relative_rank(c, q) == 7)
            continue;
        int next = q + up;
        if (holds_pawn(pos, next))
            continue;
        if (bit_count(pawn_attackers(pos, c, next)) < bit_count(pawn_attackers(pos, them, next)))
            continue;
        covered |= pawn_attacks(c, next);
        score += 1;
        if (relative_rank(c, q) == 1) {
            int jump = next + up;
            if (holds_pawn(pos, jump))
                continue;
            if (bit_count(pawn_attackers(pos, c, jump)) >=
                bit_count(pawn_attackers(pos, them, jump)))
                covered |= pawn_attacks(c, jump);
        }
    }

    Bitboard passers = 0;
    uint8_t weak = 0, files = 0;
    int isolated_count = 0, doubled_count = 0;
    for (Bitboard b = own; b;) {
        int q = pop_lowest(b);
        int file = file_of(q), rank = relative_rank(c, q);
        files |= uint8_t(1 << file);
        score += piece_square[c][PAWN][phase][q];
        if (rank_neighbours[q] & own)
            score += 1;
        bool isolated = (adjacent_files[q] & own) == 0;
        if (isolated) {
            isolated_count++;
            weak |= uint8_t(1 << file);
        }
        if (file_mask[q] & own & ~square_bit[q]) {
            score -= isolated ? 9 : 5;
            doubled_count++;
        }
        Bitboard front_span = c == WHITE_SIDE ? passed_mask_white[q] : passed_mask_black[q];
        bool enemy_ahead = (file_ahead(c, q) & enemy) != 0;
        if ((front_span & enemy) == 0 && (file_ahead(c, q) & own) == 0) {
            score += passed_bonus[phase][rank];
            passers |= square_bit[q];
            if (pawn_attackers(pos, c, q))
                score += 5;
        }
        if (isolated) {
            score -= enemy_ahead ? isolated_penalty[file] / 2 : isolated_penalty[file];
            continue;
        }

        // Backward: it cannot advance safely and no neighbour can come up to guard it.
        if ((covered & square_bit[q]) || rank > 5 || enemy_ahead)
            continue;
        int next = q + up;
        int attackers = bit_count(pawn_attackers(pos, them, next));
        int lack = attackers - bit_count(pawn_attackers(pos, c, next));
        bool backward = false;
        if (attackers > 0 && lack >= 0) {
            backward = true;
        } else if (covered & square_bit[next]) {
            backward = false;
        } else if (rank != 1) {
            backward = true;
        } else {
            int jump = next + up;
            if (!(covered & square_bit[jump]) || holds_pawn(pos, jump)) {
                backward = true;
            } else {
                int jump_attackers = bit_count(pawn_attackers(pos, them, jump));
                int jump_lack = jump_attackers - bit_count(pawn_attackers(pos, c, jump));
                if (jump_attackers > 0 && jump_lack >= 0) {
                    backward = true;
                    lack = jump_lack;
                }
            }
        }
        if (backward) {
            weak |= uint8_t(1 << file);
            score -= lack == 2 ? 13 : lack == 1 ? 12 : lack == 0 ? 6 : 0;
        }
    }

    if (phase == 3 && (passers & files_f_to_h) && (passers & files_a_to_c))
        score += 50;
    entry.passed_pawns[c] = passers;
    entry.weak_files[c] = weak;
    entry.pawn_files[c] = files;
    for (Bitboard b = passers; b;) {
        int q = pop_lowest(b);
        if (passers & king_attacks[q] & adjacent_files[q])
            score += connected_passer_bonus[relative_rank(c, q)];
    }
    score -= isolated_count_penalty[isolated_count < 8 ? isolated_count : 8];
    if (doubled_count >= 3)
        score -= 5;
    return score;
}

// The entry's key: the pawn key of the phase; the eight-pawn term depends on the root side, so
// each root side has its own entries.
static inline uint64_t pawn_entry_key(const Evaluator& ev, const Position& pos, int phase) {
    uint64_t k = current_pawn_key(pos) ^ ev.pawn_cache.phase_key[phase];
    if (ev.root_side == BLACK_SIDE)
        k ^= PAWN_ROOT_BLACK_KEY;
    return k;
}

void prefetch_pawn_structure(const Evaluator& ev, const Position& pos) {
    const uint64_t k = pawn_entry_key(ev, pos, game_phase(pos));
    const PawnHashTable& cache = ev.pawn_cache;
    __builtin_prefetch(cache.entries + (uint32_t(k) & (cache.size - 1)));
}

const PawnHashEntry* probe_pawn_structure(Evaluator& ev, const Position& pos, int phase) {
    const uint64_t k = pawn_entry_key(ev, pos, phase);
    uint32_t low = uint32_t(k), high = uint32_t(k >> 32);
    PawnHashTable& cache = ev.pawn_cache;
    PawnHashEntry& entry = cache.entries[low & (cache.size - 1)];
    if (entry.key_low == low && entry.key_high == high)
        return &entry;
    int white = evaluate_pawns(pos, WHITE_SIDE, phase, entry, ev.root_side);
    int black = evaluate_pawns(pos, BLACK_SIDE, phase, entry, ev.root_side);
    entry.key_low = low;
    entry.key_high = high;
    entry.score = int16_t(white - black);
    cache.written = true;
    return &entry;
}

bool has_outside_pawn(const PawnHashEntry& entry, int c) {
    int flags = pawn_wing_flags[entry.pawn_files[0]][entry.pawn_files[1]];
    return (flags & (c == WHITE_SIDE ? 1 | 2 : 16 | 32)) != 0;
}

// Moves colour c's passer on p needs to promote, the double step counting as one.
static int moves_to_promote(int c, int p) {
    int rank = relative_rank(c, p);
    return rank == 1 ? 5 : 7 - rank;
}

// True when the defending king cannot catch colour c's pawn on p, with the side to move.
static bool king_out_of_reach(const Position& pos, int c, int p) {
    int defender = pos.king_square[1 - c];
    bool own_move = pos.side_to_move == c;
    Bitboard zone;
    if (c == WHITE_SIDE)
        zone = own_move ? pawn_race_white[p] : pawn_race_white_tempo[p];
    else
        zone = own_move ? pawn_race_black[p] : pawn_race_black_tempo[p];
    return (zone & square_bit[defender]) != 0;
}

// Best value colour c gains from a passer that queens unhindered: the queen less 100 per move.
static int fastest_queen(const Position& pos, const PawnHashEntry& entry, int c) {
    int best = 0;
    int king = pos.king_square[c];
    for (Bitboard b = entry.passed_pawns[c]; b;) {
        int p = pop_lowest(b);
        int moves = moves_to_promote(c, p);
        if (!king_out_of_reach(pos, c, p)) {
            int rank = relative_rank(c, p), king_rank = relative_rank(c, king);
            bool supported = ((rank == 5 && king_rank == 6) || (rank == 6 && king_rank >= 6)) &&
                             file_distance(king, p) <= 1;
            if (!supported)
                continue;
        }
        if (file_ahead(c, p) & square_bit[king])
            moves += 1;
        int gain = material_value[QUEEN] - 100 * moves;
        if (gain > best)
            best = gain;
    }
    return best;
}

int pawn_race(const Position& pos, const PawnHashEntry& entry) {
    int white = fastest_queen(pos, entry, WHITE_SIDE);
    int black = fastest_queen(pos, entry, BLACK_SIDE);
    if (pos.side_to_move == BLACK_SIDE) {
        if (white == black + 100)
            return 50;
        if (white != 0 && white == black)
            return -50;
    } else {
        if (white + 100 == black)
            return -50;
        if (white != 0 && white == black)
            return 50;
    }
    if (white > black)
        return white / 2;
    if (black > white)
        return -(black / 2);
    return 0;
}

// Colour c's share of the passed-pawn terms, positive is good for c.
static int passer_terms_of(const Position& pos, const PawnHashEntry& entry, int c, int phase) {
    const int up = pawn_step(c);
    const int king = pos.king_square[c];
    int score = 0;
    for (Bitboard b = entry.passed_pawns[c]; b;) {
        int p = pop_lowest(b);
        int rank = relative_rank(c, p);
        if (rank < 7 && (pos.occupied_by[1 - c] & square_bit[p + up]))
            score -= blocked_passer_penalty[rank];
        if (phase != 3)
            continue;
        if (king_out_of_reach(pos, c, p) && (file_ahead(c, p) & pos.occupied) == 0)
            score += free_passer_bonus[rank];
        if ((rank == 5 || rank == 6) && relative_rank(c, king) >= rank &&
            file_distance(king, p) == 1)
            score += king_supported_passer_bonus[rank];
        if (file_behind(c, p) & pos.rooks[c])
            score += 20;
    }
    return score;
}

int passed_pawn_terms(const Position& pos, const PawnHashEntry& entry, int phase) {
    return passer_terms_of(pos, entry, WHITE_SIDE, phase) -
           passer_terms_of(pos, entry, BLACK_SIDE, phase);
}
