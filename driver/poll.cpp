#include "driver/poll.h"

#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "driver/line_input.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/protocol.h"
#include "driver/report.h"
#include "driver/termination.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timing.h"

static void print_status_line(const Engine& engine);

// The poll's own line and word table, apart from the main loop's. The line grows only for a line
// longer than any before it.
static LineBuffer poll_line;
static CommandWords busy_words;

bool input_is_waiting() {
    // Standard input is unbuffered, so nothing can hide in the stream's buffer: the descriptor
    // tells the whole truth. A closed pipe reports POLLHUP, and the read then meets end of input.
    pollfd fd = {0, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return false;
    return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int poll_input(Engine& engine) {
    if (stop_requested())
        return 0;
    // The engine is to end: the search stops, and the main loop reads what waits.
    if (termination_requested) {
        request_stop();
        return 0;
    }
    // A line read earlier still waits for the interpreter: a search started meanwhile stops at
    // once, and no later line may take its place.
    if (driver.has_pending_line) {
        request_stop();
        return 0;
    }
    if (!input_is_waiting())
        return 0;
    // A line too long to be read is reported and dropped; the search goes on.
    const int result = read_protocol_line(poll_line);
    if (result == LINE_REFUSED)
        return 0;
    if (result == LINE_END) {
        // Nobody is left to stop a ponder search or an analysis, which would run on for good. An
        // interface that has gone reads no move either, and its last clock may be one of days:
        // every WinBoard and UCI search ends. Console input may be a script that ends with its
        // last command, whose search still runs to its end.
        if (feof(stdin) &&
            (driver.pondering || driver.analyse_mode || driver.protocol != PROTOCOL_CONSOLE))
            request_stop();
        return 0;
    }
    return handle_line_while_busy(engine, poll_line.text);
}

// "stat01: time nodes depth moves-left moves [current move]" for the WinBoard "." command.
static void print_status_line(const Engine& engine) {
    if (!options.output_enabled)
        return;
    const SearchProgress p = search_progress(engine, engine.searcher.iteration_depth);
    int left = p.move_count - p.move_index - 1;
    printf("stat01: %d %" PRIu64 " %d %d %d", int(p.elapsed), p.nodes, p.depth, left, p.move_count);
    if (driver.protover_version >= 2)
        printf(" %s", current_move_text);
    printf("\n");
    fflush(stdout);
}

int handle_line_while_busy(Engine& engine, char* line) {
    trim_line_end(line);
    if (!line[0])
        return 0;
    if (strcmp(line, ".") == 0) {
        print_status_line(engine);
        return 0;
    }
    print_and_log("{%s}\n", line);
    // Blanks only: nothing to carry out, so no reason to stop the search.
    if (split_words(line, busy_words) == 0)
        return 0;
    const char* command = busy_words.word[0];
    if (strcmp(command, "draw") == 0) {
        driver.draw_offer_received = 1;
        return 0;
    }
    if (strcmp(command, "ponderhit") == 0) {
        driver.pondering = 0;
        end_pondering();
        return 0;
    }
    if (strcmp(command, "ping") == 0 && driver.pondering) {
        printf("pong %s\n", word_at(busy_words, 1));
        fflush(stdout);
        return 0;
    }
    // UCI interfaces check liveness with isready in the middle of searches; the search goes on.
    if (strcmp(command, "isready") == 0 && driver.protocol == PROTOCOL_UCI) {
        printf("readyok\n");
        fflush(stdout);
        return 0;
    }
    if (strcmp(command, "accepted") == 0 || strcmp(command, "rejected") == 0)
        return 0;
    // A hint never stops the search: a ponder search answers it with the move it thinks about;
    // any other search has none to give (the engine is on move, or analyses).
    if (strcmp(command, "hint") == 0) {
        const char* reply = driver.pondering ? expected_reply_text(engine) : nullptr;
        if (reply)
            print_always("Hint: %s\n", reply);
        return 0;
    }
    if (strcmp(command, "post") == 0) {
        options.post_thinking = 1;
        return 0;
    }
    if (strcmp(command, "nopost") == 0) {
        options.post_thinking = 0;
        return 0;
    }
    copy_line(driver.pending_line, line);
    driver.has_pending_line = 1;
    request_stop();
    return 1;
}
