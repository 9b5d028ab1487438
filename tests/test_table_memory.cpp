// New tables are brought into memory where an interface waits for the engine ("isready",
// "ucinewgame", "new"), so that the system's first touch of their pages does not fall into the
// first timed search; a table in use keeps its entries.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "core/settings.h"
#include "driver/line_input.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/protocol.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/search.h"
#include "tests/e2e.h"
#include "tests/engine_process.h"
#include "testsuite/testsuite.h"

namespace {

// Tables of 2 MB and more come straight from the system, page aligned, as the engine's do.
constexpr uint32_t TABLE_ENTRIES = 1 << 20; // 16 MB
constexpr size_t PAWN_CACHE_BYTES = size_t(8) << 20;

// The share of the block's pages that are in memory, by the system's own account.
double resident_share(const void* block, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(block), bytes, pages.data()) != 0)
        return -1;
    size_t in = 0;
    for (unsigned char p : pages)
        in += p & 1;
    return double(in) / double(pages.size());
}

double table_share() {
    return resident_share(hash_table.entries, size_t(hash_table.entry_count) * HASH_ENTRY_BYTES);
}

double pawn_cache_share(const Engine& engine) {
    const PawnHashTable& cache = engine.eval.pawn_cache;
    return resident_share(cache.entries, size_t(cache.size) * sizeof(PawnHashEntry));
}

class TableMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        init_board_tables();
        init_evaluation_tables();
        init_hash_keys();
        reset_options();
        reset_search_state();
        engine = create_engine_record();
        ASSERT_TRUE(read_fen(engine->pos, *engine->history,
                             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"));
    }
    void TearDown() override {
        set_protocol(PROTOCOL_CONSOLE);
        free_engine_record(engine);
    }
    // Fresh tables, as start-up and a new "Hash" leave them: not yet in memory.
    void new_tables() {
        // The split start-up makes, which a test-suite runner's own pawn cache is sized from.
        hash_split.table_entries = TABLE_ENTRIES;
        hash_split.pawn_entries = uint32_t(PAWN_CACHE_BYTES / sizeof(PawnHashEntry));
        resize_hash(TABLE_ENTRIES);
        allocate_pawn_cache(engine->eval.pawn_cache, PAWN_CACHE_BYTES);
        ASSERT_LT(table_share(), 0.5);
        ASSERT_LT(pawn_cache_share(*engine), 0.5);
    }
    // The line as the main loop hands it to the interpreter; what it prints is dropped.
    void run(int protocol, const char* line) {
        set_protocol(protocol);
        copy_line(driver.pending_line, line);
        testing::internal::CaptureStdout();
        command_interpreter(*engine);
        testing::internal::GetCapturedStdout();
    }
    Engine* engine = nullptr;
};

TEST_F(TableMemory, WholeTablesAreInMemoryAfterTheLinesAnInterfaceWaitsFor) {
    struct Case {
        int protocol;
        const char* line;
    } cases[] = {
        {PROTOCOL_UCI, "isready"}, {PROTOCOL_UCI, "ucinewgame"}, {PROTOCOL_WINBOARD, "new"},
        {PROTOCOL_CONSOLE, "new"}, {PROTOCOL_UCI, "isready"}, // again: each new table is brought
                                                              // in, not the first alone
    };
    for (const Case& c : cases) {
        new_tables();
        run(c.protocol, c.line);
        EXPECT_EQ(table_share(), 1.0) << c.line;
        EXPECT_EQ(pawn_cache_share(*engine), 1.0) << c.line;
    }
}

// A search may have run before the first "isready" (an interface that never asked): bringing the
// tables in then keeps what the search stored.
TEST_F(TableMemory, IsreadyKeepsWhatTheTablesHold) {
    new_tables();
    store_hash(*engine, 0, 5 * ONE_PLY, 0, 77, BOUND_EXACT);
    const PawnHashEntry* pawns = probe_pawn_structure(engine->eval, engine->pos, 1);
    const PawnHashEntry stored = *pawns;
    ASSERT_NE(stored.key_low | stored.key_high, 0u);
    run(PROTOCOL_UCI, "isready");
    EXPECT_EQ(table_share(), 1.0);
    EXPECT_EQ(pawn_cache_share(*engine), 1.0);
    int alpha = -32767;
    EXPECT_EQ(probe_hash(*engine, 5 * ONE_PLY, 0, alpha, 32767), HASH_CUTOFF);
    EXPECT_EQ(alpha, 77);
    EXPECT_EQ(pawns->key_low, stored.key_low);
    EXPECT_EQ(pawns->key_high, stored.key_high);
    EXPECT_EQ(pawns->score, stored.score);
    EXPECT_EQ(pawns->passed_pawns[0], stored.passed_pawns[0]);
}

// The share of both tables in memory when the search of a test position first polls.
double tables_at_first_poll = -1;

// A test suite's first position is searched on tables already in memory, like every later one.
TEST_F(TableMemory, ATestSuiteSearchesItsFirstPositionOnTablesInMemory) {
    new_tables();
    const std::string dir = make_temp_dir();
    const std::string suite = dir + "/one.epd";
    write_file(suite,
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"start\";\n");
    const char* saved_tmpdir = getenv("TMPDIR");
    const std::string kept_tmpdir = saved_tmpdir ? saved_tmpdir : "";
    setenv("TMPDIR", dir.c_str(), 1);
    const SearchHost saved_host = search_host;
    tables_at_first_poll = -1;
    // The runner searches on a record of its own, with its own pawn cache.
    search_host.poll_input = [](Engine& searching) {
        if (tables_at_first_poll < 0)
            tables_at_first_poll = table_share() < pawn_cache_share(searching)
                                       ? table_share()
                                       : pawn_cache_share(searching);
        search.stop_search = 1;
        return 0;
    };
    engine->searcher.poll_countdown = 0;
    testing::internal::CaptureStdout();
    run_test_suite(suite.c_str(), 1, 0, new_game);
    testing::internal::GetCapturedStdout();
    search_host = saved_host;
    if (saved_tmpdir)
        setenv("TMPDIR", kept_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    remove_temp_dir(dir);
    EXPECT_EQ(tables_at_first_poll, 1.0);
}

// Anonymous memory of a running process in kilobytes, from the system's account of it.
long resident_anonymous_kb(int pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("RssAnon:");
    return at == std::string::npos ? -1 : atol(status.c_str() + at + 8);
}

// The real engine, as an interface drives it: the tables of a new "Hash" (64 MB of table and
// 30 MB of pawn cache at 128 MB) come into memory with "isready", not before; in the WinBoard
// dialect the start-up tables (16 MB and 7.5 MB) with "new".
TEST(TableMemoryE2E, TheEngineBringsItsTablesInWhenTheInterfaceWaits) {
    const std::string dir = make_temp_dir();
    struct Case {
        std::vector<const char*> setup; // lines before the measure, the last one answered
        const char* answered_by;
        const char* line;
        const char* answer;
        long grown_kb; // at least
    } cases[] = {
        {{"setoption name Hash value 128", "uci"}, "uciok", "isready", "readyok", 90 * 1024},
        {{"xboard", "protover 2"}, "feature done=1", "new\nping 1", "pong 1", 22 * 1024},
        // xboard's memory setting sizes the tables as Hash does.
        {{"xboard", "protover 2", "memory 128"},
         "feature done=1",
         "new\nping 1",
         "pong 1",
         90 * 1024},
    };
    for (const Case& c : cases) {
        Session s{};
        ASSERT_TRUE(start_engine(s, {"-x", "-o"}, dir));
        for (const char* line : c.setup)
            send_line(s, line);
        std::string got;
        ASSERT_TRUE(read_line_starting(s, c.answered_by, got, 5000)) << s.out;
        const long before = resident_anonymous_kb(s.pid);
        send_line(s, c.line);
        ASSERT_TRUE(read_line_starting(s, c.answer, got, 5000)) << s.out;
        const long after = resident_anonymous_kb(s.pid);
        EXPECT_GE(before, 0);
        EXPECT_GE(after - before, c.grown_kb) << c.line << ": " << before << " kB, then " << after;
        send_line(s, "quit");
        EXPECT_EQ(finish_session(s, 5000).status, 0);
    }
    remove_temp_dir(dir);
}

} // namespace
