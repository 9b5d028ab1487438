/*
 * Gives the process-wide options and driver flags their start-up values, then lets the command
 * line change them. reset_options has to run before parse_command_line, since it would wipe
 * whatever the parser has stored. Settings with a lasting effect go straight into options or
 * driver, some of them by way of set_config_key, while values that only start-up needs are handed
 * back in CommandLine.
 */
#include "driver/options.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "driver/config.h"
#include "driver/line_input.h"
#include "driver/numbers.h"
#include "search/multipv.h"
#include "search/search.h"
#include "search/syzygy_file.h"

DriverState driver;

void reset_options() {
    // Everything not assigned below starts at zero, so only the settings with another default are
    // listed.
    memset(&options, 0, sizeof options);
    options.hash_size = 33554432;
    options.output_enabled = 1;
    options.multipv = 1;
    options.ponder_enabled = 1;
    options.resign_threshold = 700;
    options.book_enabled = 1;
    strcpy(options.book_file_name, "quillon.bok");
    options.tb_enabled = 1;
    // No tables folder until the configuration or an interface names one.
    options.tb_cache_size = 1048576;
    options.threads = 1;
    options.syzygy_enabled = 1;
    options.syzygy_probe_depth = 1;
    options.syzygy_50_move_rule = 1;
    options.syzygy_probe_limit = SYZYGY_MAX_PIECES;
    options.max_depth = DEFAULT_MAX_DEPTH;
    options.control_moves = 40;
    options.control_seconds = 300;
    // The flags start afresh; so does the line buffer, which is freed rather than lost.
    release_line(driver.pending_line);
    memset(&driver, 0, sizeof driver);
    // Runs after the memset because it also sets output_dialect, which lies outside both records
    // and would otherwise keep the flags of an earlier protocol.
    set_protocol(PROTOCOL_CONSOLE);
    driver.ponder_blocked = 1;
    reset_config();
}

// WinBoard has no flag of its own: with PROTOCOL_WINBOARD both dialect flags end up 0. Assigning
// driver.protocol directly would leave the output in the old dialect.
void set_protocol(int protocol) {
    driver.protocol = protocol;
    output_dialect.console = protocol == PROTOCOL_CONSOLE;
    output_dialect.uci = protocol == PROTOCOL_UCI;
}

// The limits are divided by 12 before the multiplication, so the product cannot overflow: "8"
// gives 96, and an oversized number stops at 178956970 plies, or 2147483640.
int depth_from_plies_text(const char* text) {
    return int_in_range(text, INT_MIN / 12, INT_MAX / 12) * 12;
}

void print_usage() {
    static const char* const lines[] = {
        "usage: quillon [options]\n",
        "   Book options:\n",
        "   -B FILE       Use FILE as opening book\n",
        "   -I PGN-file   Build opening book from PGN-file\n",
        "   -D DEPTH      Cut book lines at DEPTH\n",
        "   -P MINPLAYED  Add moves played more then n-times\n",
        "   -o            Disable opening book\n",
        "\n   Output options:\n",
        "   -v            Print the version number and exit\n",
        "   -d            Print diagram\n",
        "   -n            Print move number before whites move\n",
        "   -H            Print hash usage\n",
        "   -q            Suppress all output\n",
        "   -l FILE       Send log output to FILE\n",
        "\n   Search options:\n",
        "   -a            Start in analyze mode\n",
        "   -N MOVES      Start in analyze mode and analyze N-best moves\n",
        "   -e            Disable Pondering\n",
        "   -m DEPTH      Max depth\n",
        "\n   Other options:\n",
        "   -c FILE       Configuration file\n",
        "   -C            Print default configuration\n",
        "   -h SIZE       Hash size (xxM, xxK or bytes)\n",
        "   -b FEN        Load FEN position\n",
        "   -x            Disable endgame tables\n",
        "\n   Test suite:\n",
        "   -T FILE       Run an epd test suite from FILE\n",
        "   -t SEC        Test time (default 10 seconds)\n",
        "   -p PLY        Extra test ply (default 3)\n",
    };
    for (const char* line : lines)
        printf("%s", line);
}

// The file names and the FEN are kept as pointers into argv, not as copies, so argv must outlive
// line. When an option is repeated, the last one stands: "-m 5 -m 8" leaves a depth of 96.
int parse_command_line(int argc, char** argv, CommandLine& line) {
    // The numbers follow the field order: 10 test seconds, 3 extra plies, book depth 60, 2 games
    // played, and no configuration file named.
    line = CommandLine{"quillon.cfg", nullptr, nullptr, nullptr, 10, 3, 60, 2, 0};
    optind = 0; // full restart of getopt, so that tests may parse more than once
    int option;
    while ((option = getopt(argc, argv, "qdnHL:m:c:CaN:b:h:exT:t:p:B:I:D:oP:l:v")) != -1) {
        switch (option) {
        case 'q':
            options.output_enabled = 0;
            break;
        case 'd':
            options.print_diagram = 1;
            break;
        case 'n':
            options.print_move_numbers = 1;
            break;
        case 'H':
            options.print_hash_usage = 1;
            break;
        case 'm':
            options.max_depth = depth_from_plies_text(optarg);
            break;
        case 'c':
            line.config_file_name = optarg;
            // Lets the caller tell a file the user asked for from the default name, even when both
            // names are the same.
            line.config_file_named = 1;
            break;
        // Returning here leaves the options after -C unread; -v and the usage text end the parsing
        // in the same way.
        case 'C':
            print_config();
            return 0;
        case 'a':
            driver.analyse_mode = 1;
            driver.search_requested = 1;
            break;
        // Does all that -a does and also sets the number of lines. The text is first held to the
        // int range, then passed through multipv_in_range.
        case 'N':
            driver.analyse_mode = 1;
            driver.search_requested = 1;
            options.multipv = multipv_in_range(int_in_range(optarg, INT_MIN, INT_MAX));
            break;
        case 'b':
            line.fen = optarg;
            break;
        case 'h':
            set_config_key("HASH", optarg);
            // Prints the stored setting rather than the text given, so the user sees the size that
            // resulted from the key.
            printf("Hash size %d\n", options.hash_size);
            break;
        case 'e':
            options.ponder_enabled = 0;
            break;
        // The two kinds of endgame tables have separate switches, and both must be cleared to turn
        // tables off.
        case 'x':
            options.tb_enabled = 0;
            options.syzygy_enabled = 0;
            break;
        case 'T':
            line.test_file = optarg;
            break;
        case 't':
            // Only the int range is enforced here: a word without digits gives 0, not the default
            // of 10, and negative numbers pass through. The same holds for -p, -D and -P.
            line.test_seconds = int_in_range(optarg, INT_MIN, INT_MAX);
            break;
        case 'p':
            line.test_extra_plies = int_in_range(optarg, INT_MIN, INT_MAX);
            break;
        case 'B':
            set_config_key("BOOK", optarg);
            break;
        // Also switches off both kinds of tables, as -x does, and parsing goes on, so -D and -P
        // may come before or after it.
        case 'I':
            line.pgn_file = optarg;
            options.tb_enabled = 0;
            options.syzygy_enabled = 0;
            break;
        case 'D':
            line.book_depth = int_in_range(optarg, INT_MIN, INT_MAX);
            break;
        case 'o':
            options.book_enabled = 0;
            break;
        case 'P':
            line.book_min_played = int_in_range(optarg, INT_MIN, INT_MAX);
            break;
        case 'l':
            set_config_key("LOGFNAME", optarg);
            break;
        case 'v':
            print_and_log("Quillon %s\n", QUILLON_VERSION);
            return 0;
        default: // -L, an unknown option or a missing value
            print_usage();
            return 0;
        }
    }
    // This is -1, which cannot be mistaken for the exit status 0 of the early returns.
    return CONTINUE_START_UP;
}
