// The whole static score: material, endgame knowledge, the cached pawn structure, the lazy exit
// and the piece and king terms.
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

EvalSettings eval_settings = {4};

void prepare_evaluation(Evaluator& ev, int root_side) {
    ev.lazy_margin = 100;
    ev.root_side = root_side;
}

int game_phase(const Position& pos) {
    if (pos.piece_units[WHITE_SIDE] + pos.piece_units[BLACK_SIDE] <= 22)
        return 3;
    if (pos.material[WHITE_SIDE] <= 2100 || pos.material[BLACK_SIDE] <= 2100)
        return 2;
    if (pos.material[WHITE_SIDE] <= 2700 || pos.material[BLACK_SIDE] <= 2700)
        return 1;
    return 0;
}

static int abs_value(int x) {
    return x < 0 ? -x : x;
}
static int file_distance(int a, int b) {
    return abs_value(file_of(a) - file_of(b));
}

static bool on_dark_square(int s) {
    return (dark_squares & square_bit[s]) != 0;
}

// True when every pawn of colour c stands on the a-file, or every one on the h-file.
static bool rook_pawns_only(const Position& pos, int c, bool* on_a_file) {
    Bitboard p = pos.pawns[c];
    if (p && (p & ~file_mask[A1]) == 0) {
        *on_a_file = true;
        return true;
    }
    if (p && (p & ~file_mask[H1]) == 0) {
        *on_a_file = false;
        return true;
    }
    return false;
}

// Colour c's most advanced pawn; c must have one.
static int most_advanced_pawn(const Position& pos, int c) {
    return c == WHITE_SIDE ? highest_square(pos.pawns[c]) : lowest_square(pos.pawns[c]);
}

// True when the other king stands in front of colour c's pawn p (on its rank or further up) and
// at most one file away.
static bool king_holds_corner(const Position& pos, int c, int p) {
    int defender = pos.king_square[1 - c];
    bool in_front = relative_rank(c, defender) >= relative_rank(c, p);
    return in_front && file_distance(defender, p) <= 1;
}

// Bishop and rook pawns where the bishop does not control the promotion square, against bare
// material, with the defending king in the corner.
static bool wrong_bishop_draw(const Position& pos, int c, int bishop_value) {
    if (pos.material[1 - c] > bishop_value || pos.piece_units[c] != 3 || pos.bishop_count[c] != 1 ||
        pos.pawn_count[c] < 1)
        return false;
    bool a_file;
    if (!rook_pawns_only(pos, c, &a_file))
        return false;
    bool dark = on_dark_square(lowest_square(pos.bishops[c]));
    // White promotes on a8 (light) or h8 (dark), Black on a1 (dark) or h1 (light).
    bool promotes_on_dark = (c == WHITE_SIDE) != a_file;
    if (dark == promotes_on_dark)
        return false;
    return king_holds_corner(pos, c, most_advanced_pawn(pos, c));
}

// The endgame rules of phase 3. Returns true when the position is a dead draw; otherwise adjusts
// the running score.
static bool endgame_rules(const Position& pos, int diff, int& score) {
    const int* pawns = pos.pawn_count;
    const int* units = pos.piece_units;
    const int* majors = pos.major_units;
    const int bishop_value = material_value[BISHOP];

    if (pawns[WHITE_SIDE] == 0) {
        if (pawns[BLACK_SIDE] == 0 && units[WHITE_SIDE] == units[BLACK_SIDE])
            return true;
        if (pawns[BLACK_SIDE] <= 2 && majors[WHITE_SIDE] == majors[BLACK_SIDE] && diff >= 0 &&
            diff <= 400)
            score = 0;
    }
    if (pawns[BLACK_SIDE] == 0 && pawns[WHITE_SIDE] <= 2 &&
        majors[WHITE_SIDE] == majors[BLACK_SIDE] && -diff >= 0 && -diff <= 400)
        score = 0;

    if (pos.material[WHITE_SIDE] <= bishop_value && pos.material[BLACK_SIDE] <= bishop_value &&
        ((units[WHITE_SIDE] == 3 && pawns[BLACK_SIDE] <= 2) ||
         (units[BLACK_SIDE] == 3 && pawns[WHITE_SIDE] <= 2)))
        return true;

    if (units[WHITE_SIDE] == units[BLACK_SIDE] && units[WHITE_SIDE] >= 1 &&
        units[WHITE_SIDE] <= 5) {
        const int wk = pos.king_square[WHITE_SIDE], bk = pos.king_square[BLACK_SIDE];
        if (pawns[WHITE_SIDE] == 1 && pawns[BLACK_SIDE] == 0) {
            int p = lowest_square(pos.pawns[WHITE_SIDE]);
            if (rank_of(bk) > rank_of(p) && file_of(bk) == file_of(p))
                return true;
        }
        if (pawns[BLACK_SIDE] == 1 && pawns[WHITE_SIDE] == 0) {
            int p = lowest_square(pos.pawns[BLACK_SIDE]);
            if (rank_of(wk) < rank_of(p) && file_of(wk) == file_of(p))
                return true;
        }
    }

    if (wrong_bishop_draw(pos, WHITE_SIDE, bishop_value) ||
        wrong_bishop_draw(pos, BLACK_SIDE, bishop_value))
        return true;

    // Steer the kings toward the pawns; with all pawns on one wing the ending is hard to win.
    const Bitboard all_pawns = pos.pawns[WHITE_SIDE] | pos.pawns[BLACK_SIDE];
    const int wk = pos.king_square[WHITE_SIDE], bk = pos.king_square[BLACK_SIDE];
    const bool one_wing_queen = (all_pawns & files_e_to_h) == 0 && (all_pawns & files_a_to_d);
    const bool one_wing_king = (all_pawns & files_a_to_d) == 0 && (all_pawns & files_e_to_h);
    if (one_wing_queen || one_wing_king) {
        int variant = one_wing_queen ? QUEEN_SIDE_PAWNS : KING_SIDE_PAWNS;
        score += king_endgame_table[variant][WHITE_SIDE][wk] -
                 king_endgame_table[variant][BLACK_SIDE][bk];
        if (units[WHITE_SIDE] == units[BLACK_SIDE] && units[WHITE_SIDE] != 0)
            score -= diff / 2;
        if (units[WHITE_SIDE] == 0 && units[BLACK_SIDE] == 0) {
            // A king cut off on the far wing loses the pawn ending.
            int wf = file_of(wk), bf = file_of(bk);
            if (one_wing_queen) {
                if (bf >= 4 && wf <= bf - 2)
                    score += 140;
                if (wf >= 4 && bf <= wf - 2)
                    score -= 140;
            } else {
                if (bf <= 3 && wf >= bf + 2)
                    score += 140;
                if (wf <= 3 && bf >= wf + 2)
                    score -= 140;
            }
        }
    } else {
        score += king_endgame_table[CENTRAL_PAWNS][WHITE_SIDE][wk] -
                 king_endgame_table[CENTRAL_PAWNS][BLACK_SIDE][bk];
    }
    return false;
}

// A lone rook pawn (or several on one rook file) with the defending king in the corner.
static bool rook_pawn_ending_draw(const Position& pos, int c) {
    bool a_file;
    if (pos.pawn_count[1 - c] != 0 || pos.pawn_count[c] == 0 || !rook_pawns_only(pos, c, &a_file))
        return false;
    return king_holds_corner(pos, c, most_advanced_pawn(pos, c));
}

// Own pawns on the colour of colour c's single bishop get in its way.
static int bishop_pawn_colour(const Position& pos, int c) {
    if (pos.bishop_count[c] != 1)
        return 0;
    Bitboard colour = on_dark_square(lowest_square(pos.bishops[c])) ? dark_squares : light_squares;
    return 5 * bit_count(pos.pawns[c] & colour);
}

static int minor_pieces(const Position& pos, int c) {
    return pos.bishop_count[c] + pos.knight_count[c];
}

int evaluate(Evaluator& ev, Position& pos, int alpha, int beta) {
    const int phase = game_phase(pos);
    const int diff = pos.material[WHITE_SIDE] - pos.material[BLACK_SIDE];
    const int* units = pos.piece_units;
    int score = diff;

    if (phase == 3 && endgame_rules(pos, diff, score))
        return 0;

    const PawnHashEntry* entry = nullptr;
    if (current_pawn_key(pos) != 0) {
        entry = probe_pawn_structure(ev, pos, phase);
        score += entry->score;
    }

    if (phase == 3 && entry && units[WHITE_SIDE] == 0 && units[BLACK_SIDE] == 0) {
        if (entry->passed_pawns[WHITE_SIDE])
            score += 70;
        if (entry->passed_pawns[BLACK_SIDE])
            score -= 70;
        if (has_outside_pawn(*entry, WHITE_SIDE))
            score += 60;
        if (has_outside_pawn(*entry, BLACK_SIDE))
            score -= 60;
        if (rook_pawn_ending_draw(pos, WHITE_SIDE) || rook_pawn_ending_draw(pos, BLACK_SIDE))
            return 0;
        score += pawn_race(pos, *entry);
    }

    if (entry) {
        static const int outside_pawn_bonus[4] = {10, 10, 20, 35};
        if (has_outside_pawn(*entry, WHITE_SIDE))
            score += outside_pawn_bonus[phase];
        if (has_outside_pawn(*entry, BLACK_SIDE))
            score -= outside_pawn_bonus[phase];
    }

    // Minor pieces are worth more than the pawns or the exchange they are traded for.
    const int white_minors = minor_pieces(pos, WHITE_SIDE);
    const int black_minors = minor_pieces(pos, BLACK_SIDE);
    const int minor_lead = pos.major_units[WHITE_SIDE] == pos.major_units[BLACK_SIDE] ? 0 : 1;
    if (white_minors > black_minors + minor_lead)
        score += 140;
    if (black_minors > white_minors + minor_lead)
        score -= 140;

    const int lazy = score;
    const int lazy_for_mover = pos.side_to_move == WHITE_SIDE ? lazy : -lazy;
    if (lazy_for_mover - ev.lazy_margin >= beta)
        return beta;
    if (lazy_for_mover + ev.lazy_margin <= alpha)
        return alpha;

    KingSafetyScratch scratch = {};
    score += piece_terms(pos, entry, phase, scratch);
    if (phase < 3)
        score += king_terms(pos, phase);
    const int pawns_on_board = pos.pawn_count[WHITE_SIDE] + pos.pawn_count[BLACK_SIDE];
    if (pos.bishop_count[WHITE_SIDE] == 2)
        score += 40 - 2 * pawns_on_board;
    if (pos.bishop_count[BLACK_SIDE] == 2)
        score -= 40 - 2 * pawns_on_board;
    if (phase < 3)
        score += king_safety(pos, scratch);
    if (entry)
        score += passed_pawn_terms(pos, *entry, phase);

    if (phase == 3 && entry) {
        score -= bishop_pawn_colour(pos, WHITE_SIDE);
        score += bishop_pawn_colour(pos, BLACK_SIDE);
        if (pos.bishop_count[WHITE_SIDE] == 1 && pos.bishop_count[BLACK_SIDE] == 1 &&
            on_dark_square(lowest_square(pos.bishops[WHITE_SIDE])) !=
                on_dark_square(lowest_square(pos.bishops[BLACK_SIDE]))) {
            // Bishops of opposite colours: hard to win whatever the pawns say.
            if (units[WHITE_SIDE] == 3 && units[BLACK_SIDE] == 3)
                score /= 2;
            else if (units[WHITE_SIDE] == 8 && units[BLACK_SIDE] == 8) {
                if (pos.material[WHITE_SIDE] > pos.material[BLACK_SIDE])
                    score -= 70;
                else if (pos.material[BLACK_SIDE] > pos.material[WHITE_SIDE])
                    score += 70;
            }
        }
    }

    const int margin = abs_value(score - lazy);
    if (margin > ev.lazy_margin)
        ev.lazy_margin = margin;
    return pos.side_to_move == WHITE_SIDE ? score : -score;
}
