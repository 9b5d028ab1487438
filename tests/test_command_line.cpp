#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "driver/config.h"
#include "driver/options.h"

// Parses args (without the program name) from the built-in defaults.
static int parse(std::vector<std::string> args, CommandLine& line) {
    reset_options();
    // The values stay where optarg pointed until the next parse.
    static std::vector<std::string> keep;
    keep = args;
    keep.insert(keep.begin(), "quillon");
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int status = parse_command_line(int(argv.size()) - 1, argv.data(), line);
    testing::internal::GetCapturedStdout();
    return status;
}

TEST(CommandLineOptions, Defaults) {
    CommandLine line;
    ASSERT_EQ(parse({}, line), CONTINUE_START_UP);
    EXPECT_STREQ(line.config_file_name, "quillon.cfg");
    EXPECT_EQ(line.fen, nullptr);
    EXPECT_EQ(line.test_file, nullptr);
    EXPECT_EQ(line.pgn_file, nullptr);
    EXPECT_EQ(line.test_seconds, 10);
    EXPECT_EQ(line.test_extra_plies, 3);
    EXPECT_EQ(line.book_depth, 60);
    EXPECT_EQ(line.book_min_played, 2);
    EXPECT_EQ(options.max_depth, 768);
    EXPECT_EQ(driver.analyse_mode, 0);
}

// A file name longer than one directory entry: a path several directories deep.
static const std::string deep_path = std::string(200, 'd') + "/" + std::string(200, 'e') + "/x.log";

TEST(CommandLineOptions, EachOptionSetsItsValue) {
    struct Case {
        std::vector<std::string> args;
        bool (*holds)(const CommandLine& line);
    } cases[] = {
        {{"-q"}, [](const CommandLine&) { return options.output_enabled == 0; }},
        {{"-d"}, [](const CommandLine&) { return options.print_diagram == 1; }},
        {{"-n"}, [](const CommandLine&) { return options.print_move_numbers == 1; }},
        {{"-H"}, [](const CommandLine&) { return options.print_hash_usage == 1; }},
        {{"-m", "7"}, [](const CommandLine&) { return options.max_depth == 84; }},
        {{"-c", "other.cfg"},
         [](const CommandLine& l) { return std::string(l.config_file_name) == "other.cfg"; }},
        {{"-a"},
         [](const CommandLine&) {
             return driver.analyse_mode == 1 && driver.search_requested == 1 &&
                    options.multipv == 1;
         }},
        {{"-N", "3"},
         [](const CommandLine&) {
             return driver.analyse_mode == 1 && driver.search_requested == 1 &&
                    options.multipv == 3;
         }},
        {{"-b", "8/8/8/8/8/8/8/8 w - -"},
         [](const CommandLine& l) { return std::string(l.fen) == "8/8/8/8/8/8/8/8 w - -"; }},
        {{"-h", "2M"},
         [](const CommandLine&) {
             return options.hash_size == 2097152 && config_keys[1].set_from_command_line;
         }},
        {{"-e"}, [](const CommandLine&) { return options.ponder_enabled == 0; }},
        {{"-x"}, [](const CommandLine&) { return options.tb_enabled == 0; }},
        {{"-T", "wac.epd", "-t", "5", "-p", "1"},
         [](const CommandLine& l) {
             return std::string(l.test_file) == "wac.epd" && l.test_seconds == 5 &&
                    l.test_extra_plies == 1 && options.tb_enabled == 1;
         }},
        {{"-B", "my.bok"},
         [](const CommandLine&) {
             return std::string(options.book_file_name) == "my.bok" &&
                    config_keys[3].set_from_command_line;
         }},
        {{"-I", "games.pgn", "-D", "30", "-P", "5"},
         [](const CommandLine& l) {
             return std::string(l.pgn_file) == "games.pgn" && l.book_depth == 30 &&
                    l.book_min_played == 5 && options.tb_enabled == 0;
         }},
        {{"-o"}, [](const CommandLine&) { return options.book_enabled == 0; }},
        {{"-l", "q.log"},
         [](const CommandLine&) {
             return std::string(options.log_file_name) == "q.log" &&
                    config_keys[2].set_from_command_line;
         }},
        // Options take effect in their order: the later value wins.
        {{"-m", "3", "-m", "5"}, [](const CommandLine&) { return options.max_depth == 60; }},
        // File names are kept whole, never cut to another file's name.
        {{"-l", deep_path},
         [](const CommandLine&) { return std::string(options.log_file_name) == deep_path; }},
        {{"-B", deep_path},
         [](const CommandLine&) { return std::string(options.book_file_name) == deep_path; }},
        {{"-m", "-5"}, [](const CommandLine&) { return options.max_depth == -60; }},
        // A depth whose twelfths do not fit a count stays at the largest whole number of plies
        // that does, instead of wrapping around.
        {{"-m", "200000000"},
         [](const CommandLine&) { return options.max_depth == INT_MAX / 12 * 12; }},
        {{"-m", "-200000000"},
         [](const CommandLine&) { return options.max_depth == INT_MIN / 12 * 12; }},
        {{"-m", "99999999999"},
         [](const CommandLine&) { return options.max_depth == INT_MAX / 12 * 12; }},
    };
    for (const Case& c : cases) {
        CommandLine line;
        SCOPED_TRACE(c.args[0]);
        ASSERT_EQ(parse(c.args, line), CONTINUE_START_UP);
        EXPECT_TRUE(c.holds(line));
    }
}

// A name longer than any path the system takes is reported as opening it would be, and no file
// is used, neither the default nor one named by a cut of it; the file cannot set one later.
TEST(CommandLineOptions, OverlongFileNames) {
    const std::string name(PATH_MAX, 'n');
    for (const char* option : {"-l", "-B"}) {
        CommandLine line;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse({option, name}, line), CONTINUE_START_UP);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  name + ": " + strerror(ENAMETOOLONG) + "\n");
        EXPECT_STREQ(option[1] == 'l' ? options.log_file_name : options.book_file_name, "");
        EXPECT_TRUE(config_keys[option[1] == 'l' ? 2 : 3].set_from_command_line);
    }
    reset_options();
}

TEST(CommandLineOptions, OneShotAndBadOptionsEndStartUp) {
    const std::vector<std::string> cases[] = {
        {"-v"}, {"-C"}, {"-L", "x"}, {"-z"}, {"-m"}, {"-d", "-v", "-q"},
    };
    for (const std::vector<std::string>& args : cases) {
        CommandLine line;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(args, line), 0) << args[0];
        testing::internal::GetCapturedStderr();
    }
    reset_options();
}
