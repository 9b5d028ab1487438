// The multi-line analysis: its lines, their order, the tables it prints and its answer.
#include <set>
#include <string>

#include "driver/options.h"
#include "driver/report.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/report.h"
#include "test_search_support.h"

namespace {

using MultiPvTest = SearchTest;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Four pawn captures come first in the root list; the quiet Ra8 mates.
const char* const LATE_MATE = "6k1/5ppp/8/8/8/2p1p3/1P1P1P2/R5K1 w - - 0 1";

// Each pass handles one line, from at to the next newline. A newline at the end of the text starts
// no further line, because at then equals the size and the loop stops.
int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline; it then runs to the end of the text and still
        // counts.
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0)
            n++;
        at = end + 1;
    }
    return n;
}

// The rows of the last table of an analysis: the lines between the last separator and the "="
// line that ends it.
std::vector<std::string> last_table(const std::string& text) {
    // end is the newline in front of the "=" line, which is also the newline that closes the last
    // row.
    const size_t end = text.rfind("\n  ====");
    // Searching backwards from end finds the separator of that same table, not one printed for an
    // earlier iteration.
    const size_t start = text.rfind("  ----", end);
    std::vector<std::string> rows;
    // Output without a complete table gives no rows, so a caller's check on the row count fails
    // instead of reading at a bad offset.
    if (end == std::string::npos || start == std::string::npos)
        return rows;
    size_t at = text.find('\n', start) + 1;
    // The last row stops exactly at end, which moves at to end + 1 and finishes the loop. If the
    // "=" line follows the separator directly, at starts beyond end and no row is taken.
    while (at <= end) {
        const size_t stop = text.find('\n', at);
        rows.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return rows;
}

TEST_F(MultiPvTest, ThreeBestLinesAreSortedLegalDistinctAndPlayable) {
    set_fen(START);
    limits.depth = 4 * ONE_PLY;
    Position before = pos();
    analyse_multipv(*engine, limits, 3);
    // The analysis makes moves on the engine's own position, so every one must have been taken
    // back, and the stored key must agree with one computed from the board.
    EXPECT_TRUE(same_position(before, pos()));
    EXPECT_EQ(current_key(pos()), compute_key(pos()));

    int count = 0;
    const AnalysisLine* lines = analysis_lines(*engine, count);
    // The start position has 16 pawn moves and 4 knight moves. The array holds all 20 root moves,
    // although only three lines were asked for.
    ASSERT_EQ(count, 20);
    std::set<Move> moves;
    for (int i = 0; i < count; i++) {
        moves.insert(lines[i].move);
        // Equal neighbours are allowed; only a rise in score from one entry to the next breaks the
        // order.
        if (i > 0) {
            EXPECT_GE(lines[i - 1].score, lines[i].score) << i;
        }
    }
    // The set drops duplicates, so 20 entries mean that no root move is listed twice.
    EXPECT_EQ(moves.size(), 20u);
    // Only the three lines asked for are held to the full depth and to a playable line; nothing is
    // claimed here about the other 17.
    for (int i = 0; i < 3; i++) {
        const AnalysisLine& line = lines[i];
        EXPECT_EQ(line.depth, 4 * ONE_PLY) << i;
        ASSERT_GE(line.line_length, 1) << i;
        EXPECT_EQ(line.line[0], line.move) << i;
        // The whole line is a game that can be played out from the root.
        int made = 0;
        // Each move is made before the next is tested, since its legality depends on the position
        // the earlier ones lead to.
        for (; made < line.line_length; made++) {
            ASSERT_TRUE(is_legal_move(*engine, line.line[made])) << i << " move " << made;
            make_move(pos(), line.line[made]);
        }
        // Moves come back in reverse order, which returns the board to the root before the next
        // line is played.
        while (made > 0)
            unmake_move(pos(), line.line[--made]);
    }
    // The answer is the best line's first move alone.
    EXPECT_EQ(engine->best_move, lines[0].move);
    EXPECT_EQ(engine->root_score, lines[0].score);
    // A length of 1 leaves no second move in the line, which agrees with the ponder move of 0
    // checked below.
    EXPECT_EQ(stack().pv_length[0], 1);
    EXPECT_EQ(stack().pv_table[0][0], lines[0].move);
    EXPECT_EQ(engine->searcher.ponder_move, 0u);
}

TEST_F(MultiPvTest, ALateMoveThatBeatsTheThirdLineEntersTheTable) {
    set_fen(LATE_MATE);
    limits.depth = 3 * ONE_PLY;
    options.output_enabled = 1;
    set_protocol(PROTOCOL_UCI);
    testing::internal::CaptureStdout();
    analyse_multipv(*engine, limits, 3);
    const std::string out = testing::internal::GetCapturedStdout();
    // The protocol is shared state, so it is set back before the first ASSERT, which could leave
    // the test early.
    set_protocol(PROTOCOL_CONSOLE);

    const Move mate = move("a1a8");
    int index = 0;
    while (index < engine->root_move_count && engine->root_moves[index].move != mate)
        index++;
    // Searched from the fourth line on, at first with a null window at the third line's score.
    EXPECT_GE(index, 3);
    int count = 0;
    const AnalysisLine* lines = analysis_lines(*engine, count);
    ASSERT_GE(count, 3);
    EXPECT_EQ(lines[0].move, mate);
    // The mate falls one ply from the root, and each ply takes one point off MATE_SCORE.
    EXPECT_EQ(lines[0].score, MATE_SCORE - 1);
    EXPECT_NE(lines[1].move, mate);
    EXPECT_NE(lines[2].move, mate);
    EXPECT_NE(lines[1].move, lines[2].move);
    // A mate is written in moves in UCI, as the ordinary info lines write it.
    EXPECT_NE(out.find("info multipv 1 depth 3 seldepth"), std::string::npos) << out;
    EXPECT_NE(out.find(" score mate 1 nodes "), std::string::npos) << out;
    EXPECT_EQ(out.find("score cp 3276"), std::string::npos) << out;
    // The newline straight after the move shows that the line ends with the mate.
    EXPECT_NE(out.find(" pv a1a8\n"), std::string::npos) << out;
}

TEST_F(MultiPvTest, TablesStartWithTheSecondIteration) {
    set_fen(START);
    options.output_enabled = 1;
    set_protocol(PROTOCOL_CONSOLE);
    struct Case {
        int plies;
        int ends; // "=" lines: one per iteration from the second on
    } cases[] = {{1, 0}, {2, 1}, {3, 2}};
    for (const Case& c : cases) {
        // Without this, the deeper runs could draw on entries stored by the shallower ones.
        clear_hash();
        limits.depth = c.plies * ONE_PLY;
        testing::internal::CaptureStdout();
        analyse_multipv(*engine, limits, 3);
        const std::string out = testing::internal::GetCapturedStdout();
        // The heading is printed once for the whole analysis, even when one ply gives no table
        // below it.
        EXPECT_EQ(count_lines_starting(out, "  Depth   Time  Score    Best line"), 1) << out;
        EXPECT_EQ(count_lines_starting(out, "  ====="), c.ends) << out;
        EXPECT_EQ(count_lines_starting(out, "   1/"), 0) << out;
        EXPECT_NE(out.find("\n\nTime: "), std::string::npos) << out;
        if (c.ends == 0) {
            EXPECT_EQ(count_lines_starting(out, "  -----"), 0) << out;
            continue;
        }
        const std::vector<std::string> rows = last_table(out);
        ASSERT_EQ(rows.size(), 3u) << out;
        // A row opens with the depth of its iteration: at 3 plies all three rows must start with "
        // 3/", so the last table belongs to the last iteration.
        for (const std::string& row : rows)
            EXPECT_EQ(row.compare(0, 5, "   " + std::to_string(c.plies) + "/"), 0) << row;
    }
}

// The lone king on h8 has just three moves: g8, g7 and h7.
TEST_F(MultiPvTest, FewerRootMovesThanLinesListsThemAll) {
    options.output_enabled = 1;
    set_protocol(PROTOCOL_CONSOLE);
    struct Case {
        const char* fen;
        int k;
        int moves;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7 b - - 0 1", 5, 3},
        {"7k/8/8/8/8/8/8/K7 b - - 0 1", 20, 3},
        // Fewer than one line asked for: one line.
        {START, 0, 20},
        {START, -4, 20},
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        clear_hash();
        // Two plies is the least depth that prints a table for last_table to read.
        limits.depth = 2 * ONE_PLY;
        testing::internal::CaptureStdout();
        analyse_multipv(*engine, limits, c.k);
        const std::string out = testing::internal::GetCapturedStdout();
        int count = 0;
        const AnalysisLine* lines = analysis_lines(*engine, count);
        ASSERT_EQ(count, c.moves) << c.fen;
        // The request is held between one line and the number of legal moves: 5 and 20 give 3 with
        // the lone king, while 0 and -4 give 1 from the start position.
        const size_t shown = c.k < 1 ? 1 : size_t(c.k < c.moves ? c.k : c.moves);
        const std::vector<std::string> rows = last_table(out);
        EXPECT_EQ(rows.size(), shown) << c.fen << " " << c.k << "\n" << out;
        std::set<Move> moves;
        for (int i = 0; i < count; i++)
            moves.insert(lines[i].move);
        EXPECT_EQ(int(moves.size()), c.moves);
        EXPECT_EQ(engine->best_move, lines[0].move);
    }
}

// Mate and stalemate both leave an empty list and no best move; only the root score tells them
// apart.
TEST_F(MultiPvTest, APositionWithoutMovesAnswersNoMove) {
    options.output_enabled = 1;
    set_protocol(PROTOCOL_CONSOLE);
    struct Case {
        const char* fen;
        int score;
    } cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -MATE_SCORE}, // mated
        {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", 0},            // stalemate
    };
    for (const Case& c : cases) {
        set_fen(c.fen);
        limits.depth = 4 * ONE_PLY;
        engine->best_move = 1; // anything but no move
        testing::internal::CaptureStdout();
        analyse_multipv(*engine, limits, 3);
        const std::string out = testing::internal::GetCapturedStdout();
        // Starting at -1 shows that the 0 expected below was really written by analysis_lines.
        int count = -1;
        analysis_lines(*engine, count);
        EXPECT_EQ(count, 0) << c.fen;
        EXPECT_EQ(engine->best_move, 0u) << c.fen;
        EXPECT_EQ(engine->root_score, c.score) << c.fen;
        EXPECT_EQ(stack().pv_length[0], 0) << c.fen;
        EXPECT_EQ(count_lines_starting(out, "  ====="), 0) << out;
        // The summary still appears, although no table comes before it.
        EXPECT_NE(out.find("\n\nTime: "), std::string::npos) << out;
    }
}

TEST_F(MultiPvTest, ThinkHandsOverAboveOneLine) {
    set_fen(START);
    limits.depth = 3 * ONE_PLY;
    options.multipv = 1;
    const SearchResult single = think(*engine, limits);
    // The ordinary search leaves its whole line and the expected reply.
    EXPECT_GT(stack().pv_length[0], 1);
    EXPECT_NE(single.ponder_move, 0u);
    // The second search must do its own work instead of finding the first one's results in the
    // table.
    clear_hash();
    options.multipv = 2;
    think(*engine, limits);
    int count = 0;
    const AnalysisLine* lines = analysis_lines(*engine, count);
    ASSERT_EQ(count, 20);
    // The second line reaches the full depth too, which one line alone would not require.
    EXPECT_EQ(lines[1].depth, 3 * ONE_PLY);
    EXPECT_EQ(stack().pv_length[0], 1);
    EXPECT_EQ(engine->best_move, lines[0].move);
}

TEST_F(MultiPvTest, UciLinesWriteMatesInMoves) {
    set_fen(START);
    // A mate score counts plies, and UCI wants moves, rounded up for the winning side: 5 plies are
    // 3 moves. The losing side gets a negative count, so 4 plies become -2. A score exactly at the
    // threshold is still written in centipawns.
    struct Case {
        int score;
        const char* text;
    } cases[] = {
        {MATE_SCORE - 1, " score mate 1 "},     {MATE_SCORE - 5, " score mate 3 "},
        {-(MATE_SCORE - 2), " score mate -1 "}, {-(MATE_SCORE - 4), " score mate -2 "},
        {MATE_THRESHOLD, " score cp 30000 "},   {-MATE_THRESHOLD, " score cp -30000 "},
    };
    set_protocol(PROTOCOL_UCI);
    for (const Case& c : cases) {
        // The line is built by hand, so the report is tested without a search; the fields not set
        // here are zero.
        AnalysisLine line = {};
        line.move = line.line[0] = move("e2e4");
        line.line_length = 1;
        line.score = c.score;
        line.depth = 2 * ONE_PLY;
        testing::internal::CaptureStdout();
        report_multipv_table(*engine, 0, &line, 1, 3, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << c.score << ": " << out;
    }
    set_protocol(PROTOCOL_CONSOLE);
}

// Values outside the range are moved to its nearest end, not refused: 0 becomes 1 and 21 becomes
// 20. The last input is too large for a 32-bit int, which is why the inputs are held as long.
TEST(MultiPvRange, CountsAreHeldToOneToTwenty) {
    struct Case {
        long in;
        int out;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 3}, {20, 20}, {21, 20}, {99999999999L, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(multipv_in_range(c.in), c.out) << c.in;
}

} // namespace
