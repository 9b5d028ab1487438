/*
 * Checks that starting a new game wipes what the last one left behind. A helper builds an engine
 * record with another position and non-zero counters, new_game runs on it, and the tests read the
 * fields back. The playing level is global, so the test that changes it also puts it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "search/search.h"
#include "search/timing.h"

// A record in the middle of a finished game: another position, moves played, counters raised.
static Engine* engine_after_a_game() {
    init_board_tables();
    init_hash_keys();
    Engine* engine = create_engine_record();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(read_fen(engine->pos, *engine->history, "4k3/8/8/8/8/8/8/4K2R b K -"));
    GameHistory& game = *engine->history;
    game.move_count = 79;
    game.own_rating = 2600;
    game.opponent_rating = 2400;
    game.draw_score = -30;
    game.game_result = 1;
    engine->book_misses = 3;
    engine->game_active = 0;
    engine->resign_count = 2;
    engine->draw_count = 5;
    return engine;
}

TEST(NewGame, BackToTheStartPosition) {
    reset_options();
    Engine* engine = engine_after_a_game();
    new_game(*engine);
    // The text carries no move counters, so the fifty-move count is checked by itself below.
    EXPECT_EQ(std::string(fen_text(engine->pos)),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
    EXPECT_EQ(engine->pos.side_to_move, WHITE_SIDE);
    EXPECT_EQ(current_castling(engine->pos), 15);
    EXPECT_EQ(current_fifty(engine->pos), 0);
    EXPECT_TRUE(position_is_ok(engine->pos));
    const GameHistory& game = *engine->history;
    EXPECT_EQ(game.move_count, 0);
    EXPECT_EQ(game.own_rating, 0);
    EXPECT_EQ(game.opponent_rating, 0);
    EXPECT_EQ(game.draw_score, 0);
    EXPECT_EQ(game.game_result, NO_RESULT);
    EXPECT_EQ(engine->book_misses, 0);
    EXPECT_EQ(engine->game_active, 1);
    EXPECT_EQ(engine->resign_count, 0);
    EXPECT_EQ(engine->draw_count, 0);
    free_engine_record(engine);
}

// The new game's draw score is the one of the playing level in force, not a fixed 0.
TEST(NewGame, DrawScoreOfThePlayingLevel) {
    reset_options();
    const PlayingLevel kept = playing_level;
    // None of the three values equals the -30 left by the helper, so a stale score cannot pass.
    for (int draw_score : {-25, 0, 40}) {
        Engine* engine = engine_after_a_game();
        playing_level.draw_score = draw_score;
        new_game(*engine);
        EXPECT_EQ(engine->history->draw_score, draw_score);
        free_engine_record(engine);
    }
    playing_level = kept;
}
