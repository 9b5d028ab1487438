// A search is reproducible: the same game played twice in one process, each after "ucinewgame",
// searches the same nodes move for move. Whatever a game leaves behind (the hash table, the move
// ordering's tables, the scores kept for the next search) must be gone after "ucinewgame", or the
// second game's counts drift from the first's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using ReproSearch = EngineConversation;

// What a search line says that does not depend on the clock: every word but the speed, the time,
// the processor load and the table's fill. Lines the search writes only once it has run for a
// while (the root move being searched, a fail high or low) are left out, "" for them.
std::string timeless(const std::string& line) {
    static const std::vector<std::string> clocked = {"nps", "time", "cpuload", "hashfull"};
    if (line.find(" currmove ") != std::string::npos || line.find("bound") != std::string::npos)
        return "";
    std::istringstream words(line);
    std::string word, kept;
    while (words >> word) {
        bool drop = false;
        for (const std::string& key : clocked)
            drop = drop || word == key;
        if (drop) {
            words >> word;
            continue;
        }
        kept += kept.empty() ? word : " " + word;
    }
    return kept == "info" ? "" : kept;
}

// Plays the game from "ucinewgame" on, a search to a fixed depth after each line of moves; the
// timeless lines of every search and its best move, in order.
std::vector<std::string> play_game(Session& engine, const std::vector<std::string>& lines) {
    std::vector<std::string> record;
    send_line(engine, "ucinewgame");
    for (const std::string& moves : lines) {
        send_line(engine, "position startpos" + (moves.empty() ? "" : " moves " + moves));
        send_line(engine, "go depth 8");
        std::vector<std::string> seen;
        std::string best;
        EXPECT_TRUE(read_line_starting(engine, "bestmove", best, 120000, &seen)) << engine.out;
        for (const std::string& line : seen) {
            const std::string kept = timeless(line);
            if (!kept.empty())
                record.push_back(moves + ": " + kept);
        }
    }
    return record;
}

TEST_F(ReproSearch, SameGameAfterUcinewgameSearchesTheSameNodes) {
    const std::vector<std::string> game = {
        "",
        "e2e4 c7c5",
        "e2e4 c7c5 g1f3 d7d6",
        "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4",
    };
    start();
    send("uci");
    expect_line("uciok");
    const std::vector<std::string> first = play_game(engine, game);
    const std::vector<std::string> second = play_game(engine, game);
    // Each search reported its iterations with their node counts and its summary.
    int summaries = 0;
    for (const std::string& line : first)
        summaries += line.find(": info nodes ") != std::string::npos;
    EXPECT_EQ(summaries, int(game.size())) << engine.out;
    size_t same = 0;
    while (same < first.size() && same < second.size() && first[same] == second[same])
        same++;
    EXPECT_TRUE(same == first.size() && same == second.size())
        << "the games part at line " << same + 1
        << ":\n  first:  " << (same < first.size() ? first[same] : "(no more lines)")
        << "\n  second: " << (same < second.size() ? second[same] : "(no more lines)");
    EXPECT_EQ(quit(), 0);
}

} // namespace
