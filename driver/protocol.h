// The command interpreter: one table of commands for the console, WinBoard and UCI dialects.
#pragma once

#include "driver/options.h"

struct Engine;

// A line keeps at most this many words; later words are dropped.
constexpr int MAX_WORDS = 1024;

// A copy of one input line cut into words at white space; the line itself stays intact.
struct CommandWords {
    char text[LINE_BUFFER_SIZE];
    char* word[MAX_WORDS];
    int count;
};

// Splits a copy of line (its first LINE_BUFFER_SIZE - 1 characters) into words; returns the
// count.
int split_words(const char* line, CommandWords& words);
// Word i, or "" when the line has fewer words.
inline const char* word_at(const CommandWords& words, int i) {
    return i >= 0 && i < MAX_WORDS && i < words.count ? words.word[i] : "";
}

// True for a word that starts letter, digit, letter, digit: it is taken as a move (e2e4, e7e8q).
bool is_move_word(const char* word);

// Any number of words.
constexpr int ANY_WORDS = 0;

// One row of the command table: the handler runs when word 0 equals name and the line has
// between min_words and max_words words (ANY_WORDS for max_words: no upper limit). A name that
// matches with the wrong number of words does nothing.
struct Command {
    const char* name;
    int min_words;
    int max_words;
    void (*run)(Engine& engine, const CommandWords& words, const char* line);
};

// Carries out driver.pending_line: echoes it as "[line]", then runs its command.
void command_interpreter(Engine& engine);
// "Unknown command, LINE" for a person, and in WinBoard the interface's error reply.
void report_unknown_command(const char* line);
// True when name is word 0 of some command of the interpreter.
bool is_command_name(const char* name);
