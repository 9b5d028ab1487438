// The position record: the random generator, the Zobrist keys, set-up and the from-scratch
// routines that rebuild and check the incrementally kept fields.
#include "board/position.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "board/tables.h"
#include "core/output.h"

// Builds a complete position from a plain 64-square board and can later prove that the
// incrementally kept fields still match it. Set-up puts the cursors on entry 0 and stores the
// state there, then derives material, bitboards and counts from the board, and finally computes
// both keys. The same rebuild routines serve the consistency check, which runs them on a scratch
// copy and compares. The Zobrist keys come from one process-wide generator, so the order of draws
// decides their values. The hash keys and the board tables must be filled before the first
// position is set up.
int32_t material_value[7] = {0, 100, 300, 300, 500, 970, 0};

// Zero until init_hash_keys has run; a position set up earlier would get key 0 whatever stands on
// the board.
uint64_t piece_key[12][64];
uint64_t ep_key[64];
uint64_t side_key;

// clang-format off
// Initial state of the generator, y[0] first.
static constexpr uint32_t random_seed_table[55] = {
    0x5414d5f4, 0xb3935330, 0xd0773e27, 0xac62a182, 0x5db20c92, 0xc1e618ac, 0xd003926a,
    0x171fa3b3, 0x9ad12101, 0x762172c1, 0xbc5d9dc3, 0x07b72a70, 0x6e5ac890, 0xf7be54d1,
    0x0d6332fa, 0x56ba8fbe, 0xeba585ec, 0x571421c5, 0x96b3c079, 0x12eb9b92, 0xc07c0978,
    0x0700c5bd, 0x31a43513, 0x74eba4aa, 0x4ec55db5, 0x2c91c2e9, 0x208771f6, 0x304ee204,
    0x1e004673, 0xf3ac22f9, 0xa8561feb, 0xded13435, 0xd03e7513, 0xdae66bc2, 0x01c20be1,
    0x46638997, 0xfb26ce62, 0x01f87fc3, 0xc0016099, 0x44429270, 0xb04f4481, 0xf31b8ad7,
    0x86dd7a46, 0x03e72091, 0x96a22589, 0x74dcb7d4, 0x12d0fc03, 0x474a16e8, 0x2ff5717c,
    0x54bded92, 0x783a9487, 0xe767978c, 0x3052d5cd, 0x16eca191, 0x8eaf6d15,
};
// clang-format on

// The generator's state; filled from the seed table at the first draw.
static uint32_t random_state[55];
static int random_j, random_k;
static bool random_started = false;

// Adds two entries of the state modulo 2^32 and stores the sum back as both the result and new
// state. The first draw is y[54] += y[23], the next y[53] += y[22].
uint32_t random32() {
    if (!random_started) {
        std::memcpy(random_state, random_seed_table, sizeof random_state);
        random_j = 23;
        random_k = 54;
        random_started = true;
    }
    random_state[random_k] += random_state[random_j];
    uint32_t result = random_state[random_k];
    // The indices walk down and wrap separately, which keeps their distance. After 24 draws
    // random_j is back at 54 while random_k is 30, so y[30] then takes in the value made by the
    // first draw.
    if (--random_j < 0)
        random_j = 54;
    if (--random_k < 0)
        random_k = 54;
    return result;
}

// Eight draws, shifted by 56, 48, ... 0 bits and added with carries.
uint64_t random64() {
    // Bits shifted past the top are lost: the first draw gives only its low 8 bits, the second its
    // low 16, while the last four fit whole. Neighbouring draws overlap, so replacing the sum by
    // XOR or OR would change the keys.
    uint64_t result = 0;
    for (int shift = 56; shift >= 0; shift -= 8)
        result += uint64_t(random32()) << shift;
    return result;
}

void reset_random() {
    // Clearing the flag is enough, because the next draw copies the seed table again and resets
    // both indices.
    random_started = false;
}

void init_hash_keys() {
    static constexpr int codes[12] = {WHITE_PAWN,   WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK,
                                      WHITE_QUEEN,  WHITE_KING,   BLACK_PAWN,   BLACK_KNIGHT,
                                      BLACK_BISHOP, BLACK_ROOK,   BLACK_QUEEN,  BLACK_KING};
    // Squares run outside and piece codes inside, and this order is part of the key values. Book
    // records are found by position key, so another order would no longer match an existing book.
    for (int s = 0; s < 64; s++)
        for (int code : codes)
            piece_key[piece_key_index(code)][s] = random64();
    for (int s = 0; s < 64; s++) {
        // This draw is thrown away but still advances the generator; without it the en-passant
        // keys and side_key would come out different.
        random64();
        ep_key[s] = random64();
    }
    side_key = random64();
}

uint64_t compute_key(const Position& pos) {
    uint64_t key = 0;
    for (int s = 0; s < 64; s++)
        if (pos.board[s])
            key ^= piece_key_of(pos.board[s], s);
    // Square 0 means no en-passant square, which is unambiguous because a1 can never be one.
    if (current_ep(pos))
        key ^= ep_key[current_ep(pos)];
    // The side key goes in when White is to move. Castling rights and the fifty counter do not
    // enter the key.
    if (pos.side_to_move == WHITE_SIDE)
        key ^= side_key;
    return key;
}

uint64_t compute_pawn_key(const Position& pos) {
    uint64_t key = 0;
    // An empty square has type 0 and fails the test. A board without pawns gives key 0, and the
    // side to move plays no part.
    for (int s = 0; s < 64; s++)
        if (piece_type(pos.board[s]) == PAWN)
            key ^= piece_key_of(pos.board[s], s);
    return key;
}

// Leaves material, the stacks and the cursors alone. king_square is written only where a king is
// found, so the caller must have given it a valid value beforehand.
void recompute_position(Position& pos) {
    for (int c = 0; c < 2; c++) {
        pos.occupied_by[c] = pos.pawns[c] = pos.knights[c] = pos.bishops[c] = 0;
        pos.rooks[c] = pos.queens[c] = 0;
        pos.bishop_count[c] = pos.knight_count[c] = pos.major_units[c] = pos.pawn_count[c] = 0;
        pos.piece_units[c] = 0;
    }
    pos.occupied = pos.occupied_r90 = pos.occupied_a1h8 = pos.occupied_h1a8 = 0;
    for (int s = 0; s < 64; s++) {
        int code = pos.board[s];
        if (!code)
            continue;
        int c = piece_colour(code);
        pos.occupied |= square_bit[s];
        // The rotated boards hold the same men under other bit numbers, so that the squares of a
        // file or diagonal lie side by side and file_attack and its siblings can read them with
        // one shift and mask.
        pos.occupied_r90 |= square_bit[rot90_map[s]];
        pos.occupied_a1h8 |= square_bit[a1h8_map[s]];
        pos.occupied_h1a8 |= square_bit[h1a8_map[s]];
        pos.occupied_by[c] |= square_bit[s];
        switch (piece_type(code)) {
        case PAWN:
            pos.pawns[c] |= square_bit[s];
            pos.pawn_count[c]++;
            break;
        case KNIGHT:
            pos.knights[c] |= square_bit[s];
            pos.knight_count[c]++;
            pos.piece_units[c] += 3;
            break;
        case BISHOP:
            pos.bishops[c] |= square_bit[s];
            pos.bishop_count[c]++;
            pos.piece_units[c] += 3;
            break;
        case ROOK:
            pos.rooks[c] |= square_bit[s];
            // Rooks count 1 and queens 2 here, so a full set gives 4. In piece_units the same army
            // makes 4 * 3 + 2 * 5 + 10 = 32, pawns left out.
            pos.major_units[c] += 1;
            pos.piece_units[c] += 5;
            break;
        case QUEEN:
            pos.queens[c] |= square_bit[s];
            pos.major_units[c] += 2;
            pos.piece_units[c] += 10;
            break;
        case KING:
            // Kings have no bitboard of their own; they appear in the occupancies and in this
            // square.
            pos.king_square[c] = s;
            break;
        }
    }
}

// Uses material_value as it stands now, so the sums go stale when those values change. With the
// initial values a full army is 800 + 600 + 600 + 1000 + 970 = 3970.
void recompute_material(Position& pos) {
    pos.material[0] = pos.material[1] = 0;
    for (int s = 0; s < 64; s++) {
        int code = pos.board[s];
        if (code && piece_type(code) != KING)
            pos.material[piece_colour(code)] += material_value[piece_type(code)];
    }
}

void check_material(Position& pos) {
    // The old sums are saved first because the recomputation overwrites them in place.
    int32_t white = pos.material[0], black = pos.material[1];
    recompute_material(pos);
    if (white != pos.material[0] || black != pos.material[1])
        fatal_error("material");
}

void setup_position(Position& pos, const int board[64], int side, int castling, int ep, int fifty) {
    // These are stack indices, not values. They must be 0 before the keys are computed, since
    // compute_key reads the en-passant square through its cursor.
    pos.castling = pos.key = pos.pawn_key = pos.fifty = pos.ep_square = 0;
    for (int s = 0; s < 64; s++)
        pos.board[s] = board[s];
    pos.side_to_move = side;
    pos.castling_stack[0] = castling;
    pos.ep_stack[0] = ep;
    pos.fifty_stack[0] = fifty;
    // A board without a king of some colour still gets a square on the board.
    pos.king_square[0] = pos.king_square[1] = A1;
    recompute_material(pos);
    recompute_position(pos);
    pos.key_stack[0] = compute_key(pos);
    pos.pawn_key_stack[0] = compute_pawn_key(pos);
    ASSERT_POSITION_OK(pos);
}

// Index 0 is a1, so the table reads from White's back rank upwards, the reverse of a printed
// diagram.
void setup_start_position(Position& pos) {
    // clang-format off
    static constexpr int start[64] = {
        WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP, WHITE_QUEEN, WHITE_KING, WHITE_BISHOP, WHITE_KNIGHT, WHITE_ROOK,
        WHITE_PAWN, WHITE_PAWN,   WHITE_PAWN,   WHITE_PAWN,  WHITE_PAWN, WHITE_PAWN,   WHITE_PAWN,   WHITE_PAWN,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        BLACK_PAWN, BLACK_PAWN,   BLACK_PAWN,   BLACK_PAWN,  BLACK_PAWN, BLACK_PAWN,   BLACK_PAWN,   BLACK_PAWN,
        BLACK_ROOK, BLACK_KNIGHT, BLACK_BISHOP, BLACK_QUEEN, BLACK_KING, BLACK_BISHOP, BLACK_KNIGHT, BLACK_ROOK,
    };
    // clang-format on
    setup_position(pos, start, WHITE_SIDE, WHITE_OO | WHITE_OOO | BLACK_OO | BLACK_OOO, 0, 0);
}

// The cursors stand together, except that each null move in progress has moved the key and
// en-passant cursors one entry further than the other three.
static bool cursors_are_ok(const Position& pos) {
    for (int cursor : {pos.castling, pos.key, pos.pawn_key, pos.fifty, pos.ep_square})
        if (cursor < 0 || cursor >= STACK_SIZE)
            return false;
    // With one null move in progress the key and en-passant cursors may stand at 8 and the other
    // three at 7; the reverse is refused.
    return pos.castling == pos.pawn_key && pos.castling == pos.fifty && pos.key == pos.ep_square &&
           pos.key >= pos.castling;
}

// The cheap range checks come first because the later steps index arrays with these values:
// cursors into the stacks, piece codes into the key table.
bool position_is_ok(const Position& pos) {
    if (!cursors_are_ok(pos))
        return false;
    if (pos.side_to_move != WHITE_SIDE && pos.side_to_move != BLACK_SIDE)
        return false;
    int ep = current_ep(pos);
    int castling = current_castling(pos);
    if (ep < 0 || ep > 63 || castling < 0 || castling > 15 || current_fifty(pos) < 0)
        return false;
    for (int s = 0; s < 64; s++)
        if (pos.board[s] != 0 && !is_piece_code(pos.board[s]))
            return false;
    for (int c = 0; c < 2; c++) {
        int k = pos.king_square[c];
        if (k < 0 || k > 63)
            return false;
    }

    // Everything derived from the board, rebuilt in a fresh copy and compared field by field.
    // One per thread: every searcher validates its own positions.
    thread_local Position fresh;
    std::memcpy(fresh.board, pos.board, sizeof fresh.board);
    // Copied so that a colour without a king compares equal. Where a king exists the rebuild
    // overwrites the copy, and a wrong square still shows up.
    fresh.king_square[0] = pos.king_square[0];
    fresh.king_square[1] = pos.king_square[1];
    recompute_position(fresh);
    recompute_material(fresh);
    for (int c = 0; c < 2; c++) {
        if (fresh.occupied_by[c] != pos.occupied_by[c] || fresh.pawns[c] != pos.pawns[c] ||
            fresh.knights[c] != pos.knights[c] || fresh.bishops[c] != pos.bishops[c] ||
            fresh.rooks[c] != pos.rooks[c] || fresh.queens[c] != pos.queens[c])
            return false;
        if (fresh.bishop_count[c] != pos.bishop_count[c] ||
            fresh.knight_count[c] != pos.knight_count[c] ||
            fresh.major_units[c] != pos.major_units[c] ||
            fresh.pawn_count[c] != pos.pawn_count[c] ||
            fresh.piece_units[c] != pos.piece_units[c] || fresh.material[c] != pos.material[c])
            return false;
        if (fresh.king_square[c] != pos.king_square[c])
            return false;
    }
    if (fresh.occupied != pos.occupied || fresh.occupied_r90 != pos.occupied_r90 ||
        fresh.occupied_a1h8 != pos.occupied_a1h8 || fresh.occupied_h1a8 != pos.occupied_h1a8)
        return false;
    // Both keys are recomputed from pos itself, as the stacks, cursors and side of the scratch
    // copy are never filled.
    return current_key(pos) == compute_key(pos) && current_pawn_key(pos) == compute_pawn_key(pos);
}

void position_check_failed(const char* file, int line) {
    fprintf(stderr, "%s:%d: position check failed\n", file, line);
    // abort need not flush buffered streams, so pending standard output is written out first.
    fflush(stdout);
    abort();
}
