// The Polyglot book reader: keys, the move field, and the search in the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board_setup.h"
#include "book/polyglot.h"
#include "tests/e2e.h"

namespace {

struct KeyCase {
    const char* moves; // from the start position, coordinates
    const char* fen;   // the position they lead to
    uint64_t key;
};

// The format's own examples: the start position and the positions after the listed moves.
const KeyCase key_cases[] = {
    {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cULL},
    {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
    {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
     0x0756b94461c50fb0ULL},
    {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
     0x662fafb965db29d4ULL},
    {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     0x22a48b5a8e47ff78ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
     0x652a607ca3f242c1ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     0x00fdd303c946bdd9ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     0x3c8123ea7b067637ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
     "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
};

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

TEST(PolyglotKey, FromTheTextOfThePosition) {
    for (const KeyCase& c : key_cases) {
        auto b = board_from_fen(c.fen);
        EXPECT_EQ(polyglot_key(*b->pos), c.key) << c.fen;
    }
}

// The same positions reached by making the moves: the castling rights the moves take away and the
// en-passant square a double step leaves behind count as the format counts them.
TEST(PolyglotKey, AfterTheMovesThatLeadThere) {
    for (const KeyCase& c : key_cases) {
        auto b = board_from_fen(START_FEN);
        for (const std::string& word : words_of(c.moves)) {
            const Move m = read_move(*b->pos, word.c_str());
            ASSERT_NE(m, 0u) << word;
            make_move(*b->pos, m);
        }
        EXPECT_EQ(polyglot_key(*b->pos), c.key) << c.moves;
    }
}

// The move field: squares in the engine's numbering, promotions 1 knight to 4 queen, castling
// as the king taking its rook, and fields that name no legal move.
TEST(PolyglotMove, ReadsTheMoveField) {
    auto field = [](const char* from, const char* to, int promotion) {
        return uint16_t(promotion << 12 | sq(from) << 6 | sq(to));
    };
    struct Case {
        const char* fen;
        uint16_t move;
        const char* expected; // coordinates, or "" for no move
    } cases[] = {
        {START_FEN, field("e2", "e4", 0), "e2e4"},
        {START_FEN, field("g1", "f3", 0), "g1f3"},
        {START_FEN, field("e2", "e5", 0), ""},
        {START_FEN, 0, ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", field("e1", "h1", 0), "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", field("e1", "a1", 0), "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", field("e8", "h8", 0), "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", field("e8", "a8", 0), "e8c8"},
        // The king's own form of castling is understood too; without the right neither is.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", field("e1", "g1", 0), "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", field("e1", "h1", 0), ""},
        // A king on e1 with a knight on h1 does not castle.
        {"4k3/8/8/8/8/8/8/4K2N w - -", field("e1", "h1", 0), ""},
        {"8/3P3k/8/8/8/8/8/4K3 w - -", field("d7", "d8", 1), "d7d8n"},
        {"8/3P3k/8/8/8/8/8/4K3 w - -", field("d7", "d8", 4), "d7d8q"},
        {"8/3P3k/8/8/8/8/8/4K3 w - -", field("d7", "d8", 0), ""},
    };
    for (const Case& c : cases) {
        auto b = board_from_fen(c.fen);
        const Move m = polyglot_move(*b->pos, c.move);
        EXPECT_EQ(m == 0 ? std::string() : std::string(move_text(m, true)), c.expected)
            << c.fen << " " << c.move;
    }
}

// Writes entries as a Polyglot book does: highest byte first.
std::string entry_bytes(uint64_t key, uint16_t move, uint16_t weight, uint32_t learn) {
    std::string bytes;
    for (int i = 7; i >= 0; i--)
        bytes += char(key >> (8 * i));
    bytes += char(move >> 8);
    bytes += char(move);
    bytes += char(weight >> 8);
    bytes += char(weight);
    for (int i = 3; i >= 0; i--)
        bytes += char(learn >> (8 * i));
    return bytes;
}

class PolyglotFile : public ::testing::Test {
  protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { remove_temp_dir(dir); }
    std::string dir;
};

// The binary search finds every run of equal keys, at the ends of the file and between others,
// and nothing for keys that fall between or outside them.
TEST_F(PolyglotFile, FindsEveryRunOfEqualKeys) {
    std::string bytes;
    std::vector<uint64_t> keys;
    // Keys 10, 20, ... 3000, with one entry each, but three entries for every seventh.
    for (uint64_t k = 1; k <= 300; k++) {
        const int copies = k % 7 == 0 ? 3 : 1;
        for (int c = 0; c < copies; c++)
            bytes += entry_bytes(k * 10, uint16_t(c + 1), uint16_t(k), 0);
        keys.push_back(k * 10);
    }
    // The largest key there is, last in the file.
    bytes += entry_bytes(~0ULL, 9, 9, 0);
    write_file(dir + "/book.bin", bytes);
    PolyglotBook book;
    ASSERT_TRUE(open_polyglot_book(book, (dir + "/book.bin").c_str()));
    PolyglotEntry found[8];
    for (uint64_t key : keys) {
        const int n = find_polyglot_entries(book, key, found, 8);
        ASSERT_EQ(n, key / 10 % 7 == 0 ? 3 : 1) << key;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(found[i].key, key);
            EXPECT_EQ(found[i].move, i + 1);
            EXPECT_EQ(found[i].weight, key / 10);
        }
        EXPECT_EQ(find_polyglot_entries(book, key + 1, found, 8), 0) << key + 1;
    }
    EXPECT_EQ(find_polyglot_entries(book, 0, found, 8), 0);
    EXPECT_EQ(find_polyglot_entries(book, ~0ULL, found, 8), 1);
    EXPECT_EQ(find_polyglot_entries(book, 70, found, 2), 2) << "at most max entries";
    close_polyglot_book(book);
}

// A file that is no whole number of entries is refused; an empty one is a book without moves.
TEST_F(PolyglotFile, RefusesFilesOfOddSize) {
    const std::string one = entry_bytes(0x463b96181691fc9cULL, 0x031c, 1, 0);
    struct Case {
        std::string bytes;
        bool opens;
        int64_t entries;
    } cases[] = {
        {one + one, true, 2},
        {"", true, 0},
        {one + one.substr(0, 15), false, 0},
        {one.substr(0, 1), false, 0},
    };
    for (const Case& c : cases) {
        write_file(dir + "/book.bin", c.bytes);
        PolyglotBook book;
        EXPECT_EQ(open_polyglot_book(book, (dir + "/book.bin").c_str()), c.opens) << c.bytes.size();
        EXPECT_EQ(book.file != nullptr, c.opens);
        EXPECT_EQ(book.entry_count, c.entries);
        close_polyglot_book(book);
    }
    PolyglotBook book;
    EXPECT_FALSE(open_polyglot_book(book, (dir + "/missing.bin").c_str()));
    EXPECT_EQ(book.file, nullptr);
}

TEST(PolyglotName, EndsInBin) {
    EXPECT_TRUE(is_polyglot_name("performance.bin"));
    EXPECT_TRUE(is_polyglot_name("/books/x.bin"));
    EXPECT_TRUE(is_polyglot_name("BOOK.BIN"));
    EXPECT_FALSE(is_polyglot_name("quillon.bok"));
    EXPECT_FALSE(is_polyglot_name("bin"));
    EXPECT_FALSE(is_polyglot_name("book.bin.bak"));
    EXPECT_FALSE(is_polyglot_name(""));
}

// The first plies and the result of every game of the fixture's PGN file (no comments or
// variations in it: move numbers, moves and the result).
struct OpeningOfGame {
    std::vector<std::string> moves; // standard algebraic notation
    int white_points;               // 2 for a White win, 1 for a draw, 0 for a loss
};

constexpr size_t OPENING_PLIES = 8;

std::vector<OpeningOfGame> fixture_openings() {
    std::ifstream in(QUILLON_TEST_DATA_DIR "/polyglot.pgn");
    std::stringstream text;
    text << in.rdbuf();
    const std::string pgn = text.str();
    std::vector<OpeningOfGame> games;
    const std::regex result_tag("\\[Result \"([^\"]+)\"\\]");
    const std::regex move_number("\\d+\\.");
    size_t at = 0;
    while ((at = pgn.find("[Event ", at)) != std::string::npos) {
        size_t end = pgn.find("[Event ", at + 1);
        const std::string game = pgn.substr(at, end == std::string::npos ? end : end - at);
        std::smatch result;
        EXPECT_TRUE(std::regex_search(game, result, result_tag)) << game;
        const std::string r = result[1];
        EXPECT_TRUE(r == "1-0" || r == "0-1" || r == "1/2-1/2") << r;
        const size_t body = game.find("\n\n");
        EXPECT_NE(body, std::string::npos) << game;
        std::istringstream words(std::regex_replace(game.substr(body), move_number, " "));
        OpeningOfGame g{{}, r == "1-0" ? 2 : r == "0-1" ? 0 : 1};
        for (std::string w; words >> w && g.moves.size() < OPENING_PLIES;)
            if (w != r)
                g.moves.push_back(w);
        games.push_back(g);
        at = end;
    }
    return games;
}

// Weights as the Polyglot book maker sets them, counted directly over the games that begin with
// the given moves (pos is the position they lead to): 2 for each game the mover won and 1 for each
// draw; moves that only lost weigh nothing and are not in the book.
std::map<std::string, uint32_t> direct_count(Position& pos, const std::vector<OpeningOfGame>& games,
                                             const std::vector<std::string>& prefix) {
    std::map<std::string, uint32_t> weights;
    const bool white_moves = prefix.size() % 2 == 0;
    for (const OpeningOfGame& g : games) {
        if (g.moves.size() <= prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), g.moves.begin()))
            continue;
        const std::string& san = g.moves[prefix.size()];
        const Move m = read_move(pos, san.c_str());
        EXPECT_NE(m, 0u) << san;
        weights[move_text(m, true)] += white_moves ? g.white_points : 2 - g.white_points;
    }
    for (auto it = weights.begin(); it != weights.end();)
        it = it->second == 0 ? weights.erase(it) : std::next(it);
    return weights;
}

std::map<std::string, uint32_t> book_weights(PolyglotBook& book, Position& pos) {
    PolyglotMove moves[MAX_MOVES];
    const int n = polyglot_book_moves(book, pos, moves);
    EXPECT_GE(n, 0);
    std::map<std::string, uint32_t> weights;
    for (int i = 0; i < n; i++)
        weights[move_text(moves[i].move, true)] = moves[i].weight;
    return weights;
}

// The book in tests/data, made by Debian's polyglot from the PGN beside it, gives the moves and
// weights of a count over the games: for the start position, after 1.e4 and 1.d4, and in a
// position where castling (written e1h1 in the file) is among the book moves.
TEST(PolyglotBookFixture, MatchesADirectCountOfThePgn) {
    const std::vector<OpeningOfGame> games = fixture_openings();
    ASSERT_EQ(games.size(), 60u);
    PolyglotBook book;
    ASSERT_TRUE(open_polyglot_book(book, QUILLON_TEST_DATA_DIR "/polyglot.bin"));
    const std::vector<std::vector<std::string>> prefixes = {
        {}, {"e4"}, {"d4"}, {"e4", "e5", "Nf3", "Nc6", "Bb5", "Nf6"}};
    for (const std::vector<std::string>& prefix : prefixes) {
        auto b = board_from_fen(START_FEN);
        for (const std::string& san : prefix)
            make_move(*b->pos, read_move(*b->pos, san.c_str()));
        const auto counted = direct_count(*b->pos, games, prefix);
        EXPECT_FALSE(counted.empty()) << prefix.size();
        EXPECT_EQ(book_weights(book, *b->pos), counted) << prefix.size();
        if (prefix.size() == 6) {
            EXPECT_EQ(counted.count("e1g1"), 1u);
        }
    }
    close_polyglot_book(book);
}

// The fixture book is what the command in tests/data/README.md makes, and a book made without a
// depth limit weighs the first moves alike.
TEST_F(PolyglotFile, FixtureBookIsWhatPolyglotMakes) {
    const char* polyglot = "/usr/games/polyglot";
    if (access(polyglot, X_OK) != 0)
        GTEST_SKIP() << "Debian's polyglot is not installed; the book in tests/data is used as is";
    for (const char* max_ply : {"8", "1024"}) {
        const std::string out = dir + "/made_" + max_ply + ".bin";
        ProgramResult r = run_program(polyglot,
                                      {"make-book", "-pgn", QUILLON_TEST_DATA_DIR "/polyglot.pgn",
                                       "-bin", out, "-min-game", "1", "-max-ply", max_ply},
                                      dir, "", 60000);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (std::string(max_ply) == "8") {
            EXPECT_EQ(read_file(out), read_file(QUILLON_TEST_DATA_DIR "/polyglot.bin"));
        }
        PolyglotBook book;
        ASSERT_TRUE(open_polyglot_book(book, out.c_str()));
        auto b = board_from_fen(START_FEN);
        EXPECT_EQ(book_weights(book, *b->pos), direct_count(*b->pos, fixture_openings(), {}));
        close_polyglot_book(book);
    }
}

} // namespace
