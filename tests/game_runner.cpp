/*
 * Plays one whole game between two engine processes, over UCI or the xboard protocol, with a
 * referee position kept here as the authority on legality and on when the game is over. Each pass
 * of a game loop asks the referee whether play goes on, sends the mover its clocks and the
 * position or the last move, waits for the reply, charges the time and only then offers the move
 * to the referee. What happens is gathered in one GameReport: its ply count picks the side to
 * move, and a first entry among its problems ends the loop. A game stopped by a problem keeps an
 * empty result, which the closing steps and the text summary test for.
 */
#include "tests/game_runner.h"

#include <signal.h>

#include <cstdio>
#include <sstream>

#include "tests/engine_process.h"

namespace {

// One side's time, indexed by colour with 0 for White. left_ms may fall below zero, since an
// overrun within the grace is tolerated and carried forward; moves_made counts this side's own
// moves, not plies.
struct Clock {
    long long left_ms;
    int moves_made;
};

// Moves still to play in the current control.
int moves_to_go(const Clock& c, int control_moves) {
    // Runs from control_moves down to 1 and never gives 0: with 40 moves to a control, 39 made
    // gives 1 and 40 made gives 40 again. control_moves must not be zero.
    return control_moves - c.moves_made % control_moves;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    // compare clips the range to the length of s, so a line shorter than the prefix is simply
    // unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Charges the move's time to the clock and reports a late move; a new control refills it.
void charge(GameReport& report, Clock& c, long long spent_ms, const GameSettings& settings,
            const char* side) {
    if (spent_ms > report.longest_move_ms)
        report.longest_move_ms = int(spent_ms);
    c.left_ms -= spent_ms;
    // Tested before the increment and refill are added, which would otherwise hide an overrun.
    // With 100 ms left, 250 ms spent and a grace of 100 ms, the clock stands at -150 and the move
    // is late. The ply is reported as plies + 1 because the move has not been played yet.
    if (c.left_ms < -settings.grace_ms) {
        report.late_moves++;
        report.problems.push_back(std::string(side) + " overstepped its clock at ply " +
                                  std::to_string(report.plies + 1) + " by " +
                                  std::to_string(-c.left_ms) + " ms");
    }
    c.moves_made++;
    c.left_ms += settings.increment_ms;
    // Counted after this move, so the refill comes with the last move of a control: with 40 moves
    // to a control, on the 40th, the 80th and so on.
    if (c.moves_made % settings.control_moves == 0)
        c.left_ms += settings.base_ms;
}

// Plays the text as the side to move's move; false (with the problem noted) when illegal.
bool referee_accepts(GameReport& report, Referee& referee, const std::string& text,
                     const char* side) {
    Move m = referee_find_move(referee, text);
    // A zero move means that the text matched no legal move; the position and the ply count then
    // stay as they were.
    if (m == 0) {
        report.illegal_moves++;
        report.problems.push_back(std::string(side) + " played the illegal move " + text +
                                  " at ply " + std::to_string(report.plies + 1));
        return false;
    }
    referee_play(referee, m);
    // Takes the referee's own text of the move it has just played, not the engine's spelling, so
    // this must follow referee_play.
    report.moves.push_back(referee.moves.back());
    report.plies++;
    return true;
}

// Verdict or ply limit: true when the game is over, with result and ending filled in.
bool game_over(GameReport& report, Referee& referee, const GameSettings& settings) {
    // The verdict comes before the ply limit, so a game decided on the last permitted ply gets its
    // real result and not the draw.
    report.verdict = referee_verdict(referee);
    if (report.verdict != Verdict::Playing) {
        report.result = verdict_result(report.verdict);
        report.ending = verdict_name(report.verdict);
        return true;
    }
    if (report.plies >= settings.max_plies) {
        report.result = "1/2-1/2";
        report.ending = "ply limit";
        return true;
    }
    return false;
}

const char* side_name(int side) {
    return side == 0 ? "White" : "Black";
}

std::string moves_line(const Referee& referee, const std::string& start_fen) {
    // UCI engines are given the whole game anew each turn: the starting position, then the moves
    // so far. An empty start_fen means the usual start position.
    std::string line = start_fen.empty() ? "position startpos" : "position fen " + start_fen;
    if (!referee.moves.empty()) {
        line += " moves";
        for (const std::string& m : referee.moves)
            line += " " + m;
    }
    return line;
}

} // namespace

GameReport play_uci_game(const PlayerSpec players[2], const GameSettings& settings) {
    GameReport report;
    Referee referee;
    referee_start(referee, settings.start_fen.empty() ? nullptr : settings.start_fen.c_str());
    // A start FEN may have Black to move. Then first_side is 1, and ply 0 gives side 1, ply 1 side
    // 0; clocks and engines stay indexed by colour.
    const int first_side = referee.pos.side_to_move;
    Session engine[2];
    Clock clock[2] = {{settings.base_ms, 0}, {settings.base_ms, 0}};
    std::string line;
    for (int side = 0; side < 2; side++) {
        if (!start_session(engine[side], players[side].program, players[side].args,
                           settings.work_dir)) {
            report.problems.push_back(std::string(side_name(side)) + " did not start");
            return report;
        }
        send_line(engine[side], "uci");
        // A missing answer is noted but the setup carries on; the game loop then never starts, and
        // both engines still get their quit.
        if (!read_line_starting(engine[side], "uciok", line, 5000))
            report.problems.push_back(std::string(side_name(side)) + " sent no uciok");
        for (const std::string& option : players[side].options)
            send_line(engine[side], "setoption " + option);
        send_line(engine[side], "isready");
        if (!read_line_starting(engine[side], "readyok", line, 5000))
            report.problems.push_back(std::string(side_name(side)) + " sent no readyok");
    }
    while (report.problems.empty() && !game_over(report, referee, settings)) {
        const int side = (report.plies + first_side) % 2;
        Session& e = engine[side];
        send_line(e, moves_line(referee, settings.start_fen));
        char go[160];
        if (settings.increment_ms > 0)
            snprintf(go, sizeof go, "go wtime %lld btime %lld winc %d binc %d", clock[0].left_ms,
                     clock[1].left_ms, settings.increment_ms, settings.increment_ms);
        else
            snprintf(go, sizeof go, "go wtime %lld btime %lld movestogo %d", clock[0].left_ms,
                     clock[1].left_ms, moves_to_go(clock[side], settings.control_moves));
        const long long start = monotonic_ms();
        send_line(e, go);
        // Waits 2 seconds beyond clock and grace, so that a late move still arrives and is
        // reported with its overrun rather than as no move. With 5000 ms left and 100 ms grace the
        // wait is 7100 ms.
        const int wait_ms = int(clock[side].left_ms) + settings.grace_ms + 2000;
        std::vector<std::string> seen;
        if (!read_line_starting(e, "bestmove", line, wait_ms, &seen)) {
            report.problems.push_back(std::string(side_name(side)) + " sent no best move at ply " +
                                      std::to_string(report.plies + 1));
            break;
        }
        charge(report, clock[side], monotonic_ms() - start, settings, side_name(side));
        std::string score;
        // Later lines overwrite earlier ones, leaving the last score sent before the best move.
        // The string stays empty when there was none and is pushed all the same, so the scores
        // keep step with the side's best moves.
        for (const std::string& l : seen)
            if (starts_with(l, "info") && l.find(" score ") != std::string::npos)
                score = l;
        report.scores[side].push_back(score);
        std::istringstream words(line);
        std::string keyword, move;
        words >> keyword >> move;
        if (!referee_accepts(report, referee, move, side_name(side)))
            break;
    }
    for (int side = 0; side < 2; side++) {
        send_line(engine[side], "quit");
        report.exit_status[side] = finish_session(engine[side], 5000).status;
    }
    return report;
}

GameReport play_winboard_game(const PlayerSpec players[2], const GameSettings& settings) {
    GameReport report;
    Referee referee;
    referee_start(referee);
    Session engine[2];
    Clock clock[2] = {{settings.base_ms, 0}, {settings.base_ms, 0}};
    std::string line;
    char level[64];
    // The level command takes minutes and seconds, so a fraction of a second is dropped: 61500 ms
    // becomes 1:01.
    const int base_seconds = settings.base_ms / 1000;
    snprintf(level, sizeof level, "level %d %d:%02d 0", settings.control_moves, base_seconds / 60,
             base_seconds % 60);
    for (int side = 0; side < 2; side++) {
        if (!start_session(engine[side], players[side].program, players[side].args,
                           settings.work_dir)) {
            report.problems.push_back(std::string(side_name(side)) + " did not start");
            return report;
        }
        send_line(engine[side], "xboard");
        send_line(engine[side], "protover 2");
        // Protocol 2 engines end their feature list with done=1.
        std::vector<std::string> seen;
        // The 3000 ms limit applies to each line, not to the whole list. An engine that sends no
        // done=1 is not a problem: the setup goes on once a read fails.
        for (;;) {
            if (!read_line(engine[side], line, 3000))
                break;
            if (line.find("done=1") != std::string::npos)
                break;
        }
        send_line(engine[side], "new");
        send_line(engine[side], players[side].ponder ? "hard" : "easy");
        send_line(engine[side], level);
    }
    // White's engine starts with "go"; every later move reaches an engine as the opponent's move.
    std::string last_move;
    while (report.problems.empty() && !game_over(report, referee, settings)) {
        // Parity alone is enough here, as the referee was started without a FEN and White has the
        // first ply.
        const int side = report.plies % 2;
        Session& e = engine[side];
        char clocks[96];
        // The protocol counts in centiseconds, so 1234 ms is sent as 123. The mover's own time
        // goes first, its opponent's second, as two commands in one string.
        snprintf(clocks, sizeof clocks, "time %lld\notim %lld", clock[side].left_ms / 10,
                 clock[1 - side].left_ms / 10);
        // Taken before the interrupt, so the time an engine needs to stop pondering is charged to
        // it.
        const long long start = monotonic_ms();
        // xboard interrupts a pondering engine before it sends the opponent's move.
        if (report.plies > 0 && players[side].ponder && players[side].interrupt)
            kill(e.pid, SIGINT);
        send_line(e, clocks);
        send_line(e, report.plies == 0 ? std::string("go") : last_move);
        // One deadline covers the whole reply: each read gets only what remains, so an engine
        // printing other lines cannot prolong its turn.
        const long long deadline = start + clock[side].left_ms + settings.grace_ms + 2000;
        bool moved = false, resigned = false;
        std::string claimed;
        // Lines of no known kind are skipped. A move ends the loop at once, so a result line
        // printed after a mating move is not taken for a claim; the referee's verdict ends that
        // game.
        while (!moved && !resigned && claimed.empty()) {
            if (!read_line(e, line, int(deadline - monotonic_ms())))
                break;
            if (starts_with(line, "move "))
                moved = true;
            else if (starts_with(line, "resign") || line.find("resigns}") != std::string::npos)
                resigned = true;
            else if (starts_with(line, "1-0") || starts_with(line, "0-1") ||
                     starts_with(line, "1/2-1/2"))
                claimed = line;
            else if (starts_with(line, "Illegal move"))
                report.problems.push_back(std::string(side_name(side)) + " refused " + last_move +
                                          ": " + line);
            if (!report.problems.empty())
                break;
        }
        if (!report.problems.empty())
            break;
        // Resigning is a proper ending, not a problem: the other side gets the point and the
        // problem list stays empty.
        if (resigned) {
            report.result = side == 0 ? "0-1" : "1-0";
            report.ending = std::string(side_name(side)) + " resigned";
            break;
        }
        if (!claimed.empty()) {
            // An engine may end the game itself instead of moving; the referee had not.
            report.problems.push_back(std::string(side_name(side)) + " claimed " + claimed +
                                      " at ply " + std::to_string(report.plies + 1));
            break;
        }
        if (!moved) {
            report.problems.push_back(std::string(side_name(side)) + " sent no move at ply " +
                                      std::to_string(report.plies + 1));
            break;
        }
        charge(report, clock[side], monotonic_ms() - start, settings, side_name(side));
        // Skips the five characters of "move ", which the prefix test has shown to be there; "move
        // e2e4\r" leaves "e2e4" once the tail is trimmed.
        std::string move = line.substr(5);
        while (!move.empty() && (move.back() == ' ' || move.back() == '\r'))
            move.pop_back();
        if (!referee_accepts(report, referee, move, side_name(side)))
            break;
        // The opponent's next turn sends this text, as the referee wrote it.
        last_move = referee.moves.back();
    }
    for (int side = 0; side < 2; side++) {
        // Engines are told a result only when there is one, as in "result 0-1 {White resigned}";
        // after a problem they get just the quit.
        if (!report.result.empty())
            send_line(engine[side], "result " + report.result + " {" + report.ending + "}");
        send_line(engine[side], "quit");
        report.exit_status[side] = finish_session(engine[side], 5000).status;
    }
    return report;
}

// Gives one line such as "200 plies, 1/2-1/2 (ply limit), longest move 812 ms", with the problems
// appended after semicolons.
std::string describe(const GameReport& report) {
    std::string text = std::to_string(report.plies) + " plies, " +
                       (report.result.empty() ? std::string("no result") : report.result) + " (" +
                       report.ending + "), longest move " + std::to_string(report.longest_move_ms) +
                       " ms";
    for (const std::string& p : report.problems)
        text += "; " + p;
    return text;
}
