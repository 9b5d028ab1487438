#include "driver/protocol.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver/output.h"
#include "search/search.h"

static void run_quit(Engine& engine, const CommandWords& words, const char* line);
static const Command* find_command(const CommandWords& words, bool& name_known);

// The interpreter's word table; one line at a time.
static CommandWords line_words;

// Commands by name; rows with the same name differ in their word counts.
static const Command commands[] = {
    {"quit", 1, ANY_WORDS, run_quit},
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

void trim_line_end(char* line) {
    size_t n = strlen(line);
    while (n > 0 && !isprint((unsigned char)line[n - 1]))
        line[--n] = '\0';
}

bool is_move_word(const char* word) {
    return isalpha((unsigned char)word[0]) && word[1] && isdigit((unsigned char)word[1]) &&
           word[2] && isalpha((unsigned char)word[2]) && word[3] && isdigit((unsigned char)word[3]);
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
    const char* line = driver.pending_line;
    print_and_log("[%s]\n", line);
    // A line of blanks only carries no command.
    if (split_words(line, line_words) == 0)
        return;
    // Moves typed as coordinates (is_move_word) are taken before the command table.
    bool name_known;
    const Command* c = find_command(line_words, name_known);
    if (c)
        c->run(engine, line_words, line);
    else if (!name_known)
        print_and_log("Unknown command, %s\n", line);
}
