/*
 * Checks how configuration text becomes engine settings: size words turned into bytes, a file read
 * word by word into the global options, and the settings printed back. The fixture writes text to
 * a temporary file, runs read_config on it and returns what went to stdout, so a test can compare
 * both the stored values and the exact warnings. Options and the config_keys table are shared
 * global state, so tests start from reset_options, and loops call it again where a value left by
 * one case could hide a failure in the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/output.h"
#include "driver/config.h"
#include "driver/options.h"
#include "search/threads.h"
#include "tests/e2e.h"

// Conversion alone, without the check that a word is a size: leading digits count and what follows
// is dropped unless it is a unit letter, so "12x" gives 12 and a word with no digits gives 0.
// Results are held to the ends of an int: "2g" is 2147483648, one too many, and becomes
// 2147483647.
TEST(ConfigSize, ParseSize) {
    struct Case {
        const char* word;
        int bytes;
    } cases[] = {
        {"64M", 67108864},
        {"64m", 67108864},
        {"512K", 524288},
        {"512k", 524288},
        {"1g", 1073741824},
        {"1G", 1073741824},
        {"1000", 1000},
        {"1536K", 1572864},
        {"0", 0},
        {"M", 0},
        {"abc", 0},
        {"", 0},
        {"12x", 12},
        {"2g", 2147483647},
        {"99999999999M", 2147483647},
        {"-1K", -1024},
        {"-99999999999M", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_size(c.word), c.bytes) << '"' << c.word << '"';
}

// Each case reads a file of its own in a fresh directory, from the built-in defaults.
class ConfigFile : public ::testing::Test {
  protected:
    // The reset also clears the marks in config_keys; a mark left from a command line value would
    // make the reader pass over that key in the file.
    void SetUp() override {
        reset_options();
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
        path = dir + "/quillon.cfg";
    }
    void TearDown() override {
        reset_options();
        remove_temp_dir(dir);
    }
    // Reads text as the configuration file; returns what it printed.
    std::string read(const std::string& text) {
        write_file(path, text);
        testing::internal::CaptureStdout();
        read_config(path.c_str());
        return testing::internal::GetCapturedStdout();
    }
    std::string dir, path;
};

TEST_F(ConfigFile, ValuesByType) {
    // The text has to name every row of config_keys, because the loop at the end expects each one
    // to be set; a new key needs a line here. Quoted values keep their spaces, and words after the
    // closing quote are dropped without a warning.
    std::string printed = read("RESIGN 450\n"
                               "HASH 64M\n"
                               "LOGFNAME \"engine log.txt\" trailing words\n"
                               "BOOK \"my book.bok\"\n"
                               "EGTB_HASH_SIZE 4m\n"
                               "TB_PATH \"/usr/share/tb\"\n"
                               "THREADS 1\n"
                               "SYZYGY_PATH \"/usr/share/syzygy:/tb 2\"\n");
    EXPECT_EQ(printed, "Loading configuration: " + path + "\n");
    EXPECT_EQ(options.resign_threshold, 450);
    EXPECT_EQ(options.hash_size, 67108864);
    EXPECT_STREQ(options.log_file_name, "engine log.txt");
    EXPECT_STREQ(options.book_file_name, "my book.bok");
    EXPECT_EQ(options.tb_cache_size, 4194304);
    EXPECT_STREQ(options.tb_path, "/usr/share/tb");
    EXPECT_STREQ(options.syzygy_path, "/usr/share/syzygy:/tb 2");
    for (const ConfigKey& k : config_keys) {
        EXPECT_TRUE(k.set) << k.key;
        EXPECT_FALSE(k.set_from_command_line) << k.key;
    }
}

TEST_F(ConfigFile, HashSizes) {
    struct Case {
        const char* line;
        int bytes;
    } cases[] = {{"HASH 64M\n", 67108864}, {"HASH 512K\n", 524288}, {"HASH 1g\n", 1073741824}};
    for (const Case& c : cases) {
        // Without this a line that failed to set anything could pass on the size the previous case
        // left.
        reset_options();
        read(c.line);
        EXPECT_EQ(options.hash_size, c.bytes) << c.line;
    }
}

TEST_F(ConfigFile, CommentsAndUnknownWords) {
    // An unknown key does not take its value with it: "blue" is looked up as a key too, hence two
    // warnings for one line.
    std::string printed = read("# HASH 1M is a comment\n"
                               "   #indented comment RESIGN 1\n"
                               "HASH 2M # a remark\n"
                               "COLOR blue\n"
                               "RESIGN 300\n");
    EXPECT_EQ(options.hash_size, 2097152);
    EXPECT_EQ(options.resign_threshold, 300);
    // A "#" after a value is read as the next word and runs to the end of its line.
    EXPECT_EQ(printed, "Loading configuration: " + path +
                           "\n"
                           "Warning: unknown symbol: COLOR\n"
                           "Warning: unknown symbol: blue\n");
}

TEST_F(ConfigFile, WindowsLineEnds) {
    // The exact output matters here: a carriage return left on a word or treated as a word of its
    // own would show up as a warning or a wrong value.
    std::string printed = read("# settings\r\nHASH 2M\r\nBOOK \"a b.bok\"\r\nRESIGN 650\r\n");
    EXPECT_EQ(printed, "Loading configuration: " + path + "\n");
    EXPECT_EQ(options.hash_size, 2097152);
    EXPECT_STREQ(options.book_file_name, "a b.bok");
    EXPECT_EQ(options.resign_threshold, 650);
}

TEST_F(ConfigFile, KeysAreCaseSensitive) {
    std::string printed = read("hash 1M\n");
    EXPECT_EQ(options.hash_size, 33554432);
    EXPECT_NE(printed.find("Warning: unknown symbol: hash\n"), std::string::npos);
    EXPECT_NE(printed.find("Warning: unknown symbol: 1M\n"), std::string::npos);
}

TEST_F(ConfigFile, CommandLineWinsOverFile) {
    // set_config_key marks the row as given on the command line, so it must run before the file is
    // read. The file's values for those keys are still consumed, or "64M" would be warned about as
    // an unknown key.
    ASSERT_TRUE(set_config_key("HASH", "16M"));
    ASSERT_TRUE(set_config_key("BOOK", "cmdline.bok"));
    std::string printed = read("HASH 64M\nBOOK \"file.bok\"\nRESIGN 500\n");
    EXPECT_EQ(options.hash_size, 16777216);
    EXPECT_STREQ(options.book_file_name, "cmdline.bok");
    EXPECT_EQ(options.resign_threshold, 500);
    EXPECT_EQ(printed, "Loading configuration: " + path + "\n");
    EXPECT_FALSE(set_config_key("NOSUCHKEY", "1"));
}

TEST_F(ConfigFile, BadValuesNeverOverrun) {
    std::string long_word(300, 'Z');
    std::string long_name(300, 'n');
    // Text that is too long or malformed costs only its own setting, and reading goes on with the
    // next line. A string key without a closing quote in the kept part of its line ends up empty,
    // not at its default, while RESIGN keeps 700 and "many" is then tried as a key.
    std::string printed = read(long_word + "\n" +                  // cut to 63 characters
                               "BOOK no quotes here\n" +           // empty value and a warning
                               "TB_PATH \"" + long_name + "\"\n" + // quote beyond the kept line
                               "RESIGN many\n" +                   // no number: default stays
                               "LOGFNAME \"unclosed\n");
    EXPECT_NE(printed.find("Warning: unknown symbol: " + std::string(63, 'Z') + "\n"),
              std::string::npos);
    EXPECT_EQ(printed.find(std::string(64, 'Z')), std::string::npos);
    EXPECT_STREQ(options.book_file_name, "");
    EXPECT_NE(printed.find("Warning: no quoted value for BOOK\n"), std::string::npos);
    EXPECT_STREQ(options.tb_path, "");
    EXPECT_NE(printed.find("Warning: no quoted value for TB_PATH\n"), std::string::npos);
    EXPECT_EQ(options.resign_threshold, 700);
    EXPECT_NE(printed.find("Warning: unknown symbol: many\n"), std::string::npos);
    EXPECT_STREQ(options.log_file_name, "");
    EXPECT_NE(printed.find("Warning: no quoted value for LOGFNAME\n"), std::string::npos);
}

// Numbers past an int are held to its ends rather than overflowing; the rest of the line after
// the digits is read on as words, as before.
TEST_F(ConfigFile, NumbersAreHeldToAnInt) {
    // The limit is on the value, not on the number of digits: the long run of zeros before 12
    // still reads as -12.
    struct Case {
        const char* text;
        int resign;
    } cases[] = {
        {"RESIGN 99999999999999999999999\n", INT_MAX},
        {"RESIGN -99999999999999999999999\n", INT_MIN},
        {"RESIGN -000000000000000000000000000012\n", -12},
        {"RESIGN +2147483647\n", INT_MAX},
    };
    for (const Case& c : cases) {
        read(c.text);
        EXPECT_EQ(options.resign_threshold, c.resign) << c.text;
    }
    // This is -(2^32 + 1), which would wrap to -1 in 32 bits, so INT_MIN shows it was held. It
    // comes last because it marks RESIGN as set from the command line, after which file values no
    // longer apply.
    EXPECT_TRUE(set_config_key("RESIGN", "-4294967297"));
    EXPECT_EQ(options.resign_threshold, INT_MIN);
}

// THREADS takes a whole number from 1 to the searchers the machine runs well; anything else is
// refused with a warning, the count keeps what it had, and the next word is read as a key.
TEST_F(ConfigFile, ThreadCountFromOneToTheMachinesSearchers) {
    // The upper limit depends on the machine, so the cases are built from it. With 8 searchers,
    // "THREADS 9" keeps 1 and warns that 9 is not a count from 1 to 8.
    const int most = hardware_searchers();
    const std::string limit = std::to_string(most);
    struct Case {
        std::string text;
        int threads;
        std::string refused; // the word warned about, "" none
        bool set;            // the row took a value
    } cases[] = {
        {"THREADS " + limit + "\n", most, "", true},
        {"THREADS 1\n", 1, "", true},
        {"THREADS 0\n", 1, "0", false},
        {"THREADS " + std::to_string(most + 1) + "\n", 1, std::to_string(most + 1), false},
        {"THREADS 99999999999999999999999\n", 1, "99999999999999999999999", false},
        {"THREADS -2\n", 1, "-2", false},
        {"THREADS +2\n", 1, "+2", false},
        {"THREADS 2x\n", 1, "2x", false},
        {"THREADS many\n", 1, "many", false},
        {"THREADS \"4\"\n", 1, "\"4\"", false},
        // A refused count leaves the one an earlier line gave.
        {"THREADS " + limit + "\nTHREADS 0\n", most, "0", true},
    };
    for (const Case& c : cases) {
        reset_options();
        // The added RESIGN line proves that a refused count does not swallow or stop what follows
        // it.
        const std::string printed = read(c.text + "RESIGN 650\n");
        EXPECT_EQ(options.threads, c.threads) << c.text;
        EXPECT_EQ(options.resign_threshold, 650) << c.text;
        std::string expected = "Loading configuration: " + path + "\n";
        if (!c.refused.empty())
            expected += "Warning: " + c.refused + " is not a count from 1 to " + limit +
                        " for THREADS, ignored\n";
        EXPECT_EQ(printed, expected) << c.text;
        EXPECT_EQ(config_key_is_set("THREADS"), c.set) << c.text;
    }
}

TEST_F(ConfigFile, MissingFileIsReported) {
    std::string missing = dir + "/none.cfg";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Both calls share one capture, so the expected text follows their order. The empty stdout
    // shows that the "Loading configuration" line is not printed for a file that cannot be opened.
    read_config(missing.c_str());
    read_config("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              missing + ": " + strerror(ENOENT) + "\nNo config file\n");
    EXPECT_EQ(options.hash_size, 33554432);
}

// Sizes print in whole M from 1048576 bytes up and in whole K below that, rounded down: 1536K
// shows as 1M, 1048575 bytes as 1023K and 1000 bytes as 0K. Printing can therefore lose part of a
// size.
TEST(ConfigPrint, SizeRowsInKOrM) {
    struct Case {
        const char* hash;
        const char* line;
    } cases[] = {{"64M", "HASH 64M\n"},
                 {"1536K", "HASH 1M\n"},
                 {"1000K", "HASH 1000K\n"},
                 {"1048575", "HASH 1023K\n"},
                 {"1000", "HASH 0K\n"}};
    for (const Case& c : cases) {
        reset_options();
        set_config_key("HASH", c.hash);
        testing::internal::CaptureStdout();
        print_config();
        std::string out = testing::internal::GetCapturedStdout();
        // The first "HASH" in the output is the wanted row only because it is printed before
        // EGTB_HASH_SIZE, which contains the same word.
        EXPECT_EQ(out.substr(out.find("HASH"), strlen(c.line)), c.line) << c.hash;
    }
    reset_options();
    testing::internal::CaptureStdout();
    print_config();
    // At the defaults there are no rows for THREADS and SYZYGY_PATH, and the full comparison also
    // fixes the order of the rows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "RESIGN 700\n"
                                                      "HASH 32M\n"
                                                      "LOGFNAME \"\"\n"
                                                      "BOOK \"quillon.bok\"\n"
                                                      "EGTB_HASH_SIZE 1M\n"
                                                      "TB_PATH \"\"\n");
}
