// Bad Syzygy tables never reach the probing library: every table file of the tests' data is
// whole, damaged copies of them are found out, a folder with damaged files uses the rest, and
// the probes of several threads at once agree with the probes of one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include "board/fen.h"
#include "search/syzygy.h"
#include "search/syzygy_file.h"
#include "test_search_support.h"
#include "tests/e2e.h"

namespace {

const std::string SYZYGY = std::string(QUILLON_TEST_DATA_DIR) + "/syzygy";

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

int check_of(const std::string& path, const char* name) {
    SyzygyName n;
    EXPECT_TRUE(read_syzygy_name(name, n)) << name;
    return check_syzygy_file(path.c_str(), n);
}

// Every file of the tests' tables (pawnless, pawns on one side and on both, split and single
// tables, both kinds) is whole: the length its header implies is its own.
TEST(SyzygyFile, EveryTableOfTheTestsIsWhole) {
    DIR* dir = opendir(SYZYGY.c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (dirent* e = readdir(dir)) {
        SyzygyName n;
        if (!read_syzygy_name(e->d_name, n))
            continue;
        files++;
        EXPECT_EQ(check_syzygy_file((SYZYGY + "/" + e->d_name).c_str(), n), SYZYGY_FILE_WHOLE)
            << e->d_name;
    }
    closedir(dir);
    EXPECT_EQ(files, 70);
}

// Names: the standard tables up to seven pieces, nothing else.
TEST(SyzygyFile, Names) {
    struct Case {
        const char* name;
        bool table;
        int pieces;
    } cases[] = {{"KQvKR.rtbw", true, 4},     {"KPPvKP.rtbz", true, 5}, {"KvK.rtbw", true, 2},
                 {"KQvKR.atbw", false, 0},    {"kqvkr.rtbw", false, 0}, {"KQvKR", false, 0},
                 {"KQKR.rtbw", false, 0},     {"QKvK.rtbw", false, 0},  {"KQvKRvK.rtbw", false, 0},
                 {"KQQQvKRRR.rtbw", false, 0}};
    for (const Case& c : cases) {
        SyzygyName n;
        EXPECT_EQ(read_syzygy_name(c.name, n), c.table) << c.name;
        if (c.table) {
            EXPECT_EQ(n.pieces, c.pieces) << c.name;
        }
    }
}

// Damaged copies: each is found out for what is wrong with it.
TEST(SyzygyFile, DamagedCopiesAreFoundOut) {
    const std::string dir = make_temp_dir();
    const std::string wdl = read_bytes(SYZYGY + "/KQvKR.rtbw");
    const std::string dtz = read_bytes(SYZYGY + "/KPvKP.rtbz");
    ASSERT_GT(wdl.size(), 200u);
    std::string other_magic = wdl;
    other_magic[0] ^= 0x55;
    std::string header = wdl;
    for (size_t i = 6; i < 40; i++)
        header[i] = char(0xff);
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        // Cut at a whole 64 bytes, which keeps the length's remainder as whole files have it.
        {"KQvKR.rtbw", wdl.substr(0, wdl.size() - 64), SYZYGY_FILE_CUT_SHORT},
        {"KQvKR.rtbw", wdl.substr(0, wdl.size() - 1), SYZYGY_FILE_CUT_SHORT},
        {"KQvKR.rtbw", wdl.substr(0, 30), SYZYGY_FILE_CUT_SHORT},
        {"KQvKR.rtbw", "", SYZYGY_FILE_CUT_SHORT},
        {"KQvKR.rtbw", wdl + std::string(64, '\0'), SYZYGY_FILE_TOO_LONG},
        {"KPvKP.rtbz", dtz.substr(0, dtz.size() - 64), SYZYGY_FILE_CUT_SHORT},
        // Another variant's magic, and the other kind's.
        {"KQvKR.rtbw", other_magic, SYZYGY_FILE_NOT_STANDARD},
        {"KQvKR.rtbz", wdl, SYZYGY_FILE_NOT_STANDARD},
        // Another table under this name.
        {"KRvKQ.rtbw", read_bytes(SYZYGY + "/KQvK.rtbw"), SYZYGY_FILE_OTHER_MATERIAL},
        {"KPvKP.rtbz", read_bytes(SYZYGY + "/KNvKP.rtbz"), SYZYGY_FILE_OTHER_MATERIAL},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        write_bytes(path, c.bytes);
        EXPECT_EQ(check_of(path, c.name), c.expected) << c.name << " of " << c.bytes.size();
    }
    // Overwritten header bytes: not whole, whatever they make of it.
    write_bytes(dir + "/KQvKR.rtbw", header);
    EXPECT_NE(check_of(dir + "/KQvKR.rtbw", "KQvKR.rtbw"), SYZYGY_FILE_WHOLE);
    // A folder of the name.
    mkdir((dir + "/KQvK.rtbw").c_str(), 0755);
    EXPECT_EQ(check_of(dir + "/KQvK.rtbw", "KQvK.rtbw"), SYZYGY_FILE_UNREADABLE);
    remove_temp_dir(dir);
}

#ifdef QUILLON_HAVE_FATHOM

std::vector<std::string> said;
void collect(const char* text) {
    said.push_back(text);
}

struct SyzygyFolderTest : SearchTest {
    void TearDown() override {
        stop_syzygy();
        SearchTest::TearDown();
    }
    bool probe(const char* fen, int& wdl) {
        set_fen(fen);
        return syzygy_probe_wdl(pos(), wdl);
    }
};

// A folder with a cut table and a table of the wrong material uses the whole ones, and the
// damaged tables' material is not probed; the messages name each file left out.
TEST_F(SyzygyFolderTest, DamagedFilesAreLeftOutAndTheRestServes) {
    const std::string dir = make_temp_dir();
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbz"})
        write_bytes(dir + "/" + name, read_bytes(SYZYGY + "/" + name));
    const std::string krk = read_bytes(SYZYGY + "/KRvK.rtbw");
    write_bytes(dir + "/KRvK.rtbw", krk.substr(0, krk.size() - 64));
    write_bytes(dir + "/KPvK.rtbw", read_bytes(SYZYGY + "/KNvK.rtbw"));
    said.clear();
    EXPECT_EQ(start_syzygy(dir.c_str(), collect), 3);
    std::vector<std::string> expected = {"Syzygy table " + dir + "/KRvK.rtbw left out: cut short",
                                         "Syzygy table " + dir +
                                             "/KPvK.rtbw left out: holds another material",
                                         "1 Syzygy table found in " + dir + ", up to 3 pieces"};
    std::sort(said.begin(), said.end() - 1);
    std::sort(expected.begin(), expected.end() - 1);
    EXPECT_EQ(said, expected);
    int wdl = 9;
    EXPECT_TRUE(probe("8/8/8/8/8/2k5/8/1K4Q1 b - - 0 1", wdl));
    EXPECT_EQ(wdl, SYZYGY_LOSS);
    EXPECT_FALSE(probe("8/8/8/8/8/2k5/8/1K4R1 b - - 0 1", wdl));
    EXPECT_FALSE(probe("8/8/8/8/8/2k5/4P3/1K6 b - - 0 1", wdl));
    remove_temp_dir(dir);
}

// The probes of four threads at once, right after the tables were opened, answer what one
// thread answers: the tables were all set up when the folder was opened.
TEST_F(SyzygyFolderTest, ThreadsProbeTogether) {
    said.clear();
    ASSERT_EQ(start_syzygy(SYZYGY.c_str(), collect), 4);
    const char* fens[] = {
        "8/8/8/8/8/2k5/8/1K4Q1 b - - 0 1",   "8/8/8/8/8/2k5/8/1K4R1 b - - 0 1",
        "8/8/8/8/8/2k5/4P3/1K6 b - - 0 1",   "8/8/3k4/8/2n5/8/1R6/1K6 w - - 0 1",
        "8/8/3k4/8/8/8/1R2r3/1K6 w - - 0 1", "8/8/8/3pP3/8/8/8/K6k w - - 0 1",
        "4k3/8/8/8/8/8/8/3QK2r w - - 0 1",   "8/2p5/8/8/8/8/3P4/K6k b - - 0 1",
        "8/8/8/8/8/1k6/8/KNB5 w - - 0 1",    "8/8/8/8/8/1k6/8/KBB5 b - - 0 1",
    };
    constexpr int N = sizeof fens / sizeof fens[0];
    static Position positions[N];
    static GameHistory game;
    int serial[N];
    for (int i = 0; i < N; i++) {
        ASSERT_TRUE(read_fen(positions[i], game, fens[i])) << fens[i];
        serial[i] = 99;
        ASSERT_TRUE(syzygy_probe_wdl(positions[i], serial[i])) << fens[i];
    }
    // Open the folder again: its tables are new to the library, and the threads start at once.
    ASSERT_EQ(start_syzygy(SYZYGY.c_str(), collect), 4);
    int wrong[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; round++)
                for (int k = 0; k < N; k++) {
                    const int i = (k + t + round) % N;
                    int wdl = 99;
                    if (!syzygy_probe_wdl(positions[i], wdl) || wdl != serial[i])
                        wrong[t]++;
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(wrong[t], 0) << t;
}

#endif

} // namespace
