/*
 * Plays out captures and queen promotions below the main search and estimates what a series of
 * exchanges on one square is worth. quiesce takes the static evaluation as a floor, drops captures
 * that cannot reach alpha or that static_exchange finds losing, sorts the rest and calls itself on
 * them. static_exchange recurses without make_move, changing only the target square and the
 * occupancies. Both work on the engine's one Position and put it back before they return.
 */
#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/alphabeta.h"
#include "search/ordering.h"

// Must equal exchange_value of a king, because quiesce recognises a king capture by this value.
static constexpr int KING_EXCHANGE_VALUE = 10000;

static void toggle_occupancy(Position& pos, int square);
template <int Us>
[[gnu::noinline]] static int least_valuable_attacker_of(const Position& pos, int square);

// Flips square in the normal and the three rotated occupancies.
static void toggle_occupancy(Position& pos, int square) {
    // XOR undoes itself, so a second call with the same square restores all four boards. The piece
    // bitboards stay as they were.
    pos.occupied ^= square_bit[square];
    pos.occupied_r90 ^= Bitboard(1) << rot90_map[square];
    pos.occupied_a1h8 ^= Bitboard(1) << a1h8_map[square];
    pos.occupied_h1a8 ^= Bitboard(1) << h1a8_map[square];
}

// Square of the cheapest piece of colour Us that attacks square (pawns, knights, bishops, rooks,
// queens, the lowest square of the first kind found, then the king), 64 when there is none. Kept
// out of line so that static_exchange, which recurses, stays small.
template <int Us>
[[gnu::noinline]] static int least_valuable_attacker_of(const Position& pos, int square) {
    // static_exchange removes used pieces from the occupancy only, so every piece set is masked
    // with it. Sliders behind a departed piece then come into view.
    Bitboard occupied = pos.occupied;
    Bitboard b = pawn_attackers(pos, Us, square) & occupied;
    if (b)
        return lowest_square(b);
    if ((b = knight_attacks[square] & pos.knights[Us] & occupied))
        return lowest_square(b);
    Bitboard diagonal = bishop_attack(pos, square);
    if ((b = diagonal & pos.bishops[Us] & occupied))
        return lowest_square(b);
    Bitboard straight = rook_attack(pos, square);
    if ((b = straight & pos.rooks[Us] & occupied))
        return lowest_square(b);
    if ((b = (diagonal | straight) & pos.queens[Us] & occupied))
        return lowest_square(b);
    // A king takes part only where it stands: an edited board may lack one.
    const int k = pos.king_square[Us];
    if (pos.board[k] == (colour_flag(Us) | KING) && (king_attacks[square] & square_bit[k]))
        return k;
    return 64;
}

int least_valuable_white_attacker(const Position& pos, int square) {
    return least_valuable_attacker_of<WHITE_SIDE>(pos, square);
}

int least_valuable_black_attacker(const Position& pos, int square) {
    return least_valuable_attacker_of<BLACK_SIDE>(pos, square);
}

int static_exchange(Position& pos, int from, int to) {
    int victim = pos.board[to];
    int mover = pos.board[from];
    if (piece_type(victim) == KING)
        return MATE_SCORE;
    int gain = exchange_value[victim];
    if (victim == 0 && piece_type(mover) == PAWN && file_of(from) != file_of(to))
        gain = exchange_value[WHITE_PAWN]; // en passant

    // The mover stands on to and no longer blocks or attacks from its square.
    pos.board[to] = mover;
    toggle_occupancy(pos, from);

    int result = gain;
    int attacker = least_valuable_attacker(pos, to, piece_colour(mover) ^ 1);
    if (attacker != 64) {
        // What the opponent nets by recapturing even if the attacker is lost in turn. Once that
        // exceeds gain, the exchange loses and needs no recursion: if a pawn counted 100 and a
        // queen 900, queen takes a pawn guarded by a pawn gives gain 100, risk 800, result -700.
        int risk = exchange_value[mover] - exchange_value[pos.board[attacker]];
        if (risk > gain) {
            result = gain - risk;
        } else {
            int reply = static_exchange(pos, attacker, to);
            // The opponent need not recapture, so a reply that gains nothing leaves gain as it is.
            if (reply > 0)
                result = gain - reply;
        }
    }

    toggle_occupancy(pos, from);
    pos.board[to] = victim;
    return result;
}

int quiesce(Engine& engine, int ply, int alpha, int beta) {
    Position& pos = engine.pos;
    SearchStack& st = engine.stack;
    // A child's beta is the parent's negated alpha, so returning beta here never raises the
    // parent's alpha: with a parent window of 10 to 50 the child gets -50 to -10, returns -10, and
    // the parent sees 10.
    if (poll_due_and_stopped(engine))
        return beta;
    if (ply >= MAX_PLY)
        return beta;
    if (ply > engine.searcher.selective_depth)
        engine.searcher.selective_depth = ply;
    engine.searcher.node_count++;
    // Slot 0 counts the nested quiesce levels. prepare_iteration sets the limit, 8 at iteration 12
    // (12 / 4 + 5).
    if (st.extension_flags[0] > engine.searcher.quiesce_limit)
        return beta;

    int stand_pat = evaluate(engine.eval, pos, alpha, beta);
    if (stand_pat > alpha) {
        if (stand_pat >= beta)
            return stand_pat;
        alpha = stand_pat;
        st.pv_length[ply] = ply;
    }

    // How far the captures must lift the material balance to reach alpha.
    int side = pos.side_to_move;
    // With alpha 0 and the side 500 behind, the shortfall is 400 and captures of anything worth
    // less are skipped. The 100 is a margin for gains other than material.
    int shortfall = alpha - (pos.material[side] - pos.material[side ^ 1]) - 100;
    int queen_value = material_value[QUEEN];
    if (shortfall > queen_value)
        return alpha;

    int start = st.move_stack_start[ply];
    Move* list = engine.move_stack.moves + start;
    int n = side ? gen_black_captures(pos, list) : gen_white_captures(pos, list);
    int room = MOVE_STACK_SIZE - start;
    if (n > room)
        n = room > 0 ? room : 0;
    if (n == 0)
        return alpha;

    int32_t* keys = engine.sort_keys;
    int kept = 0;
    for (int i = 0; i < n; i++) {
        Move m = list[i];
        int value = exchange_value[move_captured(m)];
        // The move that led here left its king attacked. The parent sees -MATE_SCORE, which cannot
        // raise its alpha, so the move drops out without a legality test.
        if (value == KING_EXCHANGE_VALUE)
            return MATE_SCORE;
        int key;
        if (move_promotion(m)) {
            if (move_promotion(m) != PROMOTE_QUEEN)
                continue;
            key = queen_value - 100 + value;
        } else {
            if (value < shortfall)
                continue;
            int difference = value - exchange_value[move_piece(m)];
            // Taking a dearer piece gains even if the capturer is lost, so no exchange is
            // computed. Even trades are worth trying only when there is no shortfall to make up.
            if (difference > 0 || (difference == 0 && shortfall <= 0)) {
                key = value;
            } else {
                int exchange = static_exchange(pos, move_from(m), move_to(m));
                if (!(exchange > 0 || (exchange == 0 && shortfall <= 0)))
                    continue;
                key = exchange;
            }
        }
        list[kept] = m;
        keys[kept] = key;
        kept++;
    }
    if (kept == 0)
        return alpha;
    // The children's lists start after the kept moves. The sort must come before the recursion,
    // since every ply shares sort_keys.
    st.move_stack_start[ply + 1] = start + kept;
    sort_by_keys(list, keys, kept);

    for (int i = 0; i < kept; i++) {
        Move m = list[i];
        make_move(pos, m);
        prefetch_pawn_structure(engine.eval, pos);
        st.extension_flags[0]++;
        int v = -quiesce(engine, ply + 1, -beta, -alpha);
        st.extension_flags[0]--;
        unmake_move(pos, m);
        // The move is already taken back, and v from an interrupted child means nothing.
        if (search.stop_search)
            return alpha;
        if (v > alpha) {
            if (v >= beta)
                return v;
            alpha = v;
            update_pv(engine, ply, m);
        }
    }
    return alpha;
}
