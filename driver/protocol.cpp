#include "driver/protocol.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "driver/help.h"
#include "driver/uci.h"
#include "driver/winboard.h"
#include "search/search.h"

static void run_quit(Engine& engine, const CommandWords& words, const char* line);
static const Command* find_command(const CommandWords& words, bool& name_known);

// The interpreter's word table; one line at a time.
static CommandWords line_words;

// Commands by name; rows with the same name differ in their word counts.
static const Command commands[] = {
    {"undo", 1, ANY_WORDS, undo_command},
    {"xboard", 1, ANY_WORDS, xboard_command},
    {"protover", 1, ANY_WORDS, protover_command},
    {"accepted", 1, ANY_WORDS, nothing_command},
    // The interface's answer to a feature it does not know; the engine needs none of them.
    {"rejected", 1, ANY_WORDS, nothing_command},
    {"remove", 1, ANY_WORDS, remove_command},
    {"hint", 1, ANY_WORDS, hint_command},
    {"ping", 1, ANY_WORDS, ping_command},
    {"memory", 2, 2, memory_command},
    {"cores", 2, 2, cores_command},
    {"option", 2, ANY_WORDS, option_command},
    {"egtpath", 3, ANY_WORDS, egtpath_command},
    {"fritz", 1, ANY_WORDS, fritz_command},
    {"level", 1, ANY_WORDS, level_command},
    {"force", 1, ANY_WORDS, force_command},
    {"go", 1, ANY_WORDS, go_command},
    {"reset", 1, ANY_WORDS, reset_command},
    {"new", 1, ANY_WORDS, new_command},
    {"name", 1, ANY_WORDS, name_command},
    {"rating", 1, ANY_WORDS, rating_command},
    {"ics", 1, ANY_WORDS, nothing_command},
    {"quit", 1, ANY_WORDS, run_quit},
    {"white", 1, ANY_WORDS, white_command},
    {"black", 1, ANY_WORDS, black_command},
    {"display", 1, ANY_WORDS, display_command},
    {"hard", 1, ANY_WORDS, hard_command},
    {"easy", 1, ANY_WORDS, easy_command},
    {"book", 1, 1, book_command},
    {"book", 2, 2, book_switch_command},
    {"book", 3, ANY_WORDS, book_state_command},
    {"bk", 1, ANY_WORDS, bk_command},
    {"post", 1, ANY_WORDS, post_command},
    {"nopost", 1, ANY_WORDS, nopost_command},
    {"time", 2, 2, time_command},
    {"otim", 2, 2, otim_command},
    {"sd", 2, 2, depth_command},
    {"depth", 2, 2, depth_command},
    {"st", 2, 2, st_command},
    {"edit", 1, ANY_WORDS, edit_command},
    {"setboard", 1, ANY_WORDS, setboard_command},
    {"analyze", 1, ANY_WORDS, analyze_command},
    {"best", 2, 2, best_command},
    {".", 1, ANY_WORDS, nothing_command},
    {"?", 1, ANY_WORDS, nothing_command},
    {"computer", 1, ANY_WORDS, nothing_command},
    {"ponder", 2, 2, ponder_command},
    {"draw", 1, ANY_WORDS, draw_command},
    {"result", 1, ANY_WORDS, result_command},
    {"exit", 1, ANY_WORDS, exit_command},
    {"random", 1, ANY_WORDS, nothing_command},
    {"uci", 1, ANY_WORDS, uci_command},
    {"setoption", 1, ANY_WORDS, uci_setoption},
    {"isready", 1, ANY_WORDS, uci_isready},
    {"ucinewgame", 1, ANY_WORDS, uci_newgame},
    {"position", 1, ANY_WORDS, uci_position},
    {"stop", 1, ANY_WORDS, nothing_command},
    {"ponderhit", 1, ANY_WORDS, ponderhit_command},
    {"help", 1, ANY_WORDS, help_command},
};

int split_words(const char* line, CommandWords& words) {
    snprintf(words.text, sizeof words.text, "%s", line);
    words.count = 0;
    char* p = words.text;
    while (words.count < MAX_WORDS) {
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p)
            break;
        words.word[words.count++] = p;
        while (*p && !isspace((unsigned char)*p))
            p++;
        if (!*p)
            break;
        *p++ = '\0';
    }
    return words.count;
}

bool is_move_word(const char* word) {
    return isalpha((unsigned char)word[0]) && word[1] && isdigit((unsigned char)word[1]) &&
           word[2] && isalpha((unsigned char)word[2]) && word[3] && isdigit((unsigned char)word[3]);
}

bool is_command_name(const char* name) {
    for (const Command& c : commands)
        if (strcmp(c.name, name) == 0)
            return true;
    return false;
}

static void run_quit(Engine&, const CommandWords&, const char*) {
    close_log();
    fflush(stdout);
    exit(0);
}

// The row for this line, or null; name_known tells whether word 0 named a command at all.
static const Command* find_command(const CommandWords& words, bool& name_known) {
    name_known = false;
    for (const Command& c : commands) {
        if (strcmp(c.name, words.word[0]) != 0)
            continue;
        name_known = true;
        if (words.count >= c.min_words && (c.max_words == ANY_WORDS || words.count <= c.max_words))
            return &c;
    }
    return nullptr;
}

void command_interpreter(Engine& engine) {
    const char* line = driver.pending_line.text;
    print_and_log("[%s]\n", line);
    // A line of blanks only carries no command.
    if (split_words(line, line_words) == 0)
        return;
    // Moves typed as coordinates are taken before the command table.
    if (is_move_word(line_words.word[0])) {
        move_command(engine, line_words, line);
        return;
    }
    bool name_known;
    const Command* c = find_command(line_words, name_known);
    if (c)
        c->run(engine, line_words, line);
    else if (!name_known) {
        // A person at the console may type moves as they are written on a score sheet; the
        // interfaces of the other dialects send coordinates.
        if (driver.protocol == PROTOCOL_CONSOLE && typed_move_command(engine, line_words, line))
            return;
        report_unknown_command(line);
    }
}

void report_unknown_command(const char* line) {
    print_and_log("Unknown command, %s\n", line);
    // The interface's own form, so that it can tell what the engine lacks.
    if (driver.protocol == PROTOCOL_WINBOARD) {
        printf("Error (unknown command): %s\n", line);
        fflush(stdout);
    }
}
