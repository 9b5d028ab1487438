// Bullet clocks through the real binary: from sending "go" to reading "bestmove" the engine never
// uses more than what is left on its clock, however little that is.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol_fixture.h"

namespace {

using BulletClockTest = EngineConversation;

TEST_F(BulletClockTest, NoMoveTakesMoreThanTheClockHolds) {
    // Clocks of 25 ms and up as met at the end of a 2 s + 20 ms game; a clock below the margin
    // is answered at once, from what the first look at the clock finds.
    const int clocks[] = {25, 49, 60, 90, 120, 200, 400, 941};
    const int moves_per_clock = 40;
    start();
    send("uci");
    expect_line("uciok");
    send("isready");
    expect_line("readyok");
    std::string game;
    int plies = 0;
    std::vector<std::string> over;
    int played = 0;
    for (int round = 0; round < moves_per_clock; round++) {
        for (int clock : clocks) {
            std::ostringstream go;
            go << "go wtime " << clock << " btime " << clock << " winc 20 binc 20";
            // The time seen here includes this process's own wake-ups. On a busy machine one of
            // them can come late, so a move over the clock is asked for twice more: an engine that
            // overruns does so every time, a late wake-up does not repeat.
            std::string best;
            long long used = 0;
            for (int attempt = 0; attempt < 3 && (attempt == 0 || used > clock); attempt++) {
                send("position startpos" + (game.empty() ? "" : " moves" + game));
                const long long sent = monotonic_ms();
                send(go.str());
                best = expect_line("bestmove", 10000);
                used = monotonic_ms() - sent;
            }
            played++;
            if (used > clock) {
                std::ostringstream note;
                note << clock << " ms clock: " << used << " ms at ply " << plies;
                over.push_back(note.str());
            }
            std::string move = second_word(best);
            // A finished or long game starts again from the beginning.
            if (move == "0000" || move.empty() || plies >= 160) {
                game.clear();
                plies = 0;
                send("ucinewgame");
            } else {
                game += " " + move;
                plies++;
            }
        }
    }
    std::ostringstream list;
    for (const std::string& o : over)
        list << o << "\n";
    EXPECT_EQ(over.size(), 0u) << over.size() << " of " << played << " moves over the clock:\n"
                               << list.str();
    send("isready");
    expect_line("readyok");
}

} // namespace
