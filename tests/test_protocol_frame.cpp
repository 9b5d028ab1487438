/*
 * Checks how a command line is split into words, which words look like moves, and that the console
 * help agrees with the command names. split_words fills a CommandWords and returns the number it
 * also stores in count; word_at reads by index and gives an empty string at count. The caller's
 * line is not changed, so the words are not ended in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/help.h"
#include "driver/protocol.h"

TEST(CommandWords, SplitAtWhiteSpace) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"go", {"go"}},
        {"go  ", {"go"}},
        {"  level 40 5 0", {"level", "40", "5", "0"}},
        {"setboard\t\tfen\v\fx\r\ny", {"setboard", "fen", "x", "y"}},
        {"", {}},
        {"   \t ", {}},
    };
    for (const Case& c : cases) {
        CommandWords words;
        int n = split_words(c.line, words);
        // A wrong count must end the test here, since the loop below indexes the expected words up
        // to n.
        ASSERT_EQ(n, int(c.words.size())) << '"' << c.line << '"';
        ASSERT_EQ(words.count, n);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(words.word[i], c.words[i]) << '"' << c.line << '"';
        EXPECT_STREQ(word_at(words, n), "");
    }
}

TEST(CommandWords, LineIsLeftIntact) {
    char line[] = "ping   7";
    CommandWords words;
    split_words(line, words);
    EXPECT_STREQ(line, "ping   7");
    EXPECT_STREQ(word_at(words, 1), "7");
}

TEST(CommandWords, KeepsAtMost1024Words) {
    std::string line;
    // The first 1024 words with their blanks take 30 + 360 + 4500 + 144 = 5034 characters; the
    // line buffer has to hold them for the word limit to be what cuts.
    for (int i = 0; i < 1500; i++)
        line.append("w").append(std::to_string(i)).append(" ");
    static CommandWords words;
    EXPECT_EQ(split_words(line.c_str(), words), MAX_WORDS);
    EXPECT_STREQ(words.word[0], "w0");
    EXPECT_STREQ(words.word[MAX_WORDS - 1], "w1023");
    // The last kept word ends at its own blank, not at the end of the line.
    EXPECT_STREQ(word_at(words, MAX_WORDS), "");
}

TEST(CommandWords, OverlongLineIsCut) {
    std::string line(LINE_BUFFER_SIZE + 500, 'a');
    static CommandWords words;
    ASSERT_EQ(split_words(line.c_str(), words), 1);
    EXPECT_EQ(std::string(words.word[0]).size(), size_t(LINE_BUFFER_SIZE - 1));
}

TEST(CommandWords, MoveWords) {
    struct Case {
        const char* word;
        bool move;
    } cases[] = {{"e2e4", true}, {"e7e8q", true}, {"a1h8", true}, {"z9z9", true},
                 {"Nf3", false}, {"e2", false},   {"e2e", false}, {"e2-e4", false},
                 {"", false},    {"quit", false}, {"1e2e", false}};
    // Only the shape counts: z9z9 passes though no board has such a square, while 1e2e has letters
    // and digits the wrong way round.
    for (const Case& c : cases)
        EXPECT_EQ(is_move_word(c.word), c.move) << c.word;
}

// Every line of the console's help names a command the interpreter carries out, and shows it
// the way it is typed.
TEST(ConsoleHelp, NamesCommandsOfTheInterpreter) {
    // With an empty table the loop would check nothing and the test would pass.
    ASSERT_GT(console_help_lines, 0);
    for (int i = 0; i < console_help_lines; i++) {
        const HelpLine& h = console_help[i];
        if (!h.command)
            continue;
        EXPECT_TRUE(is_command_name(h.command)) << h.command;
        const std::string usage = h.usage;
        // A usage without a blank makes find return npos, and substr then takes the whole text.
        EXPECT_EQ(usage.substr(0, usage.find(' ')), h.command) << usage;
    }
    EXPECT_FALSE(is_command_name("Nf3"));
}
