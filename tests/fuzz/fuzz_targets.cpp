// The fuzz targets' shared code: the engine set up once as start-up sets it up, and one entry
// function per reader of outside input with the properties it must keep.
#include "tests/fuzz/fuzz_targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "core/settings.h"
#include "driver/config.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/play.h"
#include "driver/poll.h"
#include "driver/protocol.h"
#include "driver/winboard.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"
#include "tests/same_position.h"
#include "testsuite/testsuite.h"

namespace {

// Hash memory of the fuzzed engine: small, so that clearing it between inputs costs little.
constexpr int FUZZ_HASH_BYTES = 1 << 20;
// Largest "Hash" in megabytes a fuzzed line may ask for; larger values are lowered to it, since
// a table of gigabytes per input is the interface's right and no fault.
constexpr int FUZZ_HASH_MEGABYTES = 2;
// Every search of the interpreter targets stops after about this many nodes.
constexpr uint64_t FUZZ_NODE_CEILING = 300;
// The engine's clock at start-up, centiseconds.
constexpr uint32_t FUZZ_START_CLOCK = 30000;
// Move texts the move target reads from one input.
constexpr int FUZZ_MOVE_LINES = 64;

struct LevelState {
    int32_t material[7];
    EvalSettings eval;
    PlayingLevel level;
};

Engine* engine = nullptr;
LevelState start_level;
HashSplit start_split;
int null_output = -1;

char failure[1024];

// The input is a file, so the next line always waits; in play it comes a while later. The
// driver's poll is asked only once a search has run this many nodes, so that every search gets
// some way before a line stops it, and the poll's own answers are exercised as well.
constexpr uint64_t FUZZ_LINE_ARRIVAL_NODES = 150;

int poll_after_line_arrival(Engine& engine) {
    return engine.searcher.node_count >= FUZZ_LINE_ARRIVAL_NODES ? poll_input(engine) : 0;
}

const char* fail(const char* format, const char* detail = "", const char* more = "") {
    snprintf(failure, sizeof failure, format, detail, more);
    return failure;
}

// Start-up's own order: tables, keys, a small hash, the pawn cache, an engine record.
void setup_once() {
    if (engine)
        return;
    reset_options();
    reset_search_state();
    options.hash_size = FUZZ_HASH_BYTES;
    init_evaluation_tables();
    split_hash_memory(options.hash_size);
    init_hash_keys();
    resize_hash(hash_split.table_entries);
    start_split = hash_split;
    // The search looks at the input through the driver's poll, as the program's own does, once
    // it has run as far as the next line takes to arrive.
    search_host.poll_input = poll_after_line_arrival;
    engine = create_engine_record();
    allocate_pawn_cache(engine->eval.pawn_cache,
                        size_t(hash_split.pawn_entries) * sizeof(PawnHashEntry));
    memcpy(start_level.material, material_value, sizeof material_value);
    start_level.eval = eval_settings;
    start_level.level = playing_level;
    setvbuf(stdin, nullptr, _IONBF, 0);
    null_output = open("/dev/null", O_WRONLY);
}

// Everything an earlier input may have changed, back to its start-up value.
void reset_engine() {
    reset_options();
    reset_search_state();
    options.hash_size = FUZZ_HASH_BYTES;
    // A "Hash" line sized the tables again: back to the start-up size.
    if (hash_split.table_entries != start_split.table_entries ||
        hash_split.pawn_entries != start_split.pawn_entries) {
        split_hash_memory(options.hash_size);
        resize_hash(hash_split.table_entries);
        allocate_pawn_cache(engine->eval.pawn_cache,
                            size_t(hash_split.pawn_entries) * sizeof(PawnHashEntry));
    }
    memcpy(material_value, start_level.material, sizeof material_value);
    eval_settings = start_level.eval;
    playing_level = start_level.level;
    clear_search_memory(*engine);
    clear_pawn_cache(engine->eval.pawn_cache);
    new_game(*engine);
    // Start-up's clock until the interface sets one.
    game_clock = {};
    ponder_memory = {};
    game_clock.engine_clock = FUZZ_START_CLOCK;
}

// Standard output goes nowhere while an input is handled, and comes back afterwards.
struct QuietOutput {
    int saved;
    QuietOutput() {
        fflush(stdout);
        saved = dup(1);
        dup2(null_output, 1);
    }
    ~QuietOutput() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// The same for standard error, where the book builder says why it refused an input.
struct QuietErrors {
    int saved;
    QuietErrors() {
        fflush(stderr);
        saved = dup(2);
        dup2(null_output, 2);
    }
    ~QuietErrors() {
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
};

// A file in memory holding the bytes, read from its start; -1 when none can be made.
int memory_file(const void* data, size_t size) {
    int fd = memfd_create("fuzz-input", 0);
    if (fd < 0)
        return -1;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        p += n;
        size -= size_t(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string memory_file_name(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::vector<std::string> input_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; i++) {
        const char c = char(data[i]);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Scratch records on the heap: the stacks make a position large.
Position& scratch_position(int i) {
    static Position* records[3] = {new Position(), new Position(), new Position()};
    return *records[i];
}

GameHistory& scratch_game() {
    static GameHistory* game = new GameHistory();
    return *game;
}

int legal_moves(Position& pos, Move* list) {
    return filter_legal(pos, list, gen_all(pos, list));
}

bool in_list(const Move* list, int n, Move m) {
    for (int i = 0; i < n; i++)
        if (list[i] == m)
            return true;
    return false;
}

// Every legal move made and taken back keeps the record consistent and restores it exactly, and
// the evaluation copes with the position and each one after a move.
const char* check_moves_of(Position& pos) {
    Position& before = scratch_position(2);
    memcpy(&before, &pos, sizeof(Position));
    prepare_evaluation(engine->eval, pos.side_to_move);
    evaluate(engine->eval, pos, -MATE_SCORE, MATE_SCORE);
    Move list[MAX_MOVES];
    const int n = legal_moves(pos, list);
    for (int i = 0; i < n; i++) {
        make_move(pos, list[i]);
        if (!position_is_ok(pos))
            return fail("the position after %s is inconsistent", move_text(list[i], true));
        if (in_check(pos, pos.side_to_move ^ 1))
            return fail("the legal move %s leaves its king attacked", move_text(list[i], true));
        evaluate(engine->eval, pos, -MATE_SCORE, MATE_SCORE);
        unmake_move(pos, list[i]);
        if (!same_position(pos, before))
            return fail("taking back %s does not restore the position", move_text(list[i], true));
    }
    return nullptr;
}

// The interpreter's input: the dialect's opening, then the fuzzed lines with "Hash" sizes held
// small and no "quit" (it ends the process, as it should), then a closing ".".
std::string interpreter_script(const char* opening, const uint8_t* data, size_t size) {
    std::string script = opening;
    CommandWords& words = *new CommandWords;
    for (const std::string& line : input_lines(data, size)) {
        std::string kept = line.substr(0, LINE_BUFFER_SIZE / 2);
        split_words(kept.c_str(), words);
        if (words.count >= 5 && strcmp(words.word[0], "setoption") == 0 &&
            strcasecmp(words.word[2], "Hash") == 0 && atoi(words.word[4]) > FUZZ_HASH_MEGABYTES) {
            kept = "setoption name Hash value " + std::to_string(FUZZ_HASH_MEGABYTES);
        }
        script += kept;
        script += '\n';
    }
    // "quit" must never be a command, however the readers trim the lines (a line end of bytes
    // that do not print is cut off).
    for (size_t at = script.find("quit"); at != std::string::npos; at = script.find("quit", at))
        script[at + 3] = 'T';
    // Input that ends in the middle of an edit leaves the board half set up, and the process ends
    // there; a last "." closes such an edit (anywhere else it is a command that does nothing).
    script += ".\n";
    delete &words;
    return script;
}

// The lines of the interpreter targets' book, each the moves from the start position to a
// position the book holds.
const char* const INTERPRETER_BOOK_LINES[] = {
    "e2e4", "d2d4", "g1f3", "e2e4 e7e5", "e2e4 c7c5", "d2d4 d7d5", "e2e4 e7e5 g1f3",
};

// A small book of the engine's own format: every line's position once, with a few won, lost and
// drawn games, sorted by key.
std::string interpreter_book_bytes() {
    Position& pos = scratch_position(0);
    GameHistory& game = scratch_game();
    std::vector<BookRecord> records;
    uint32_t games = 3;
    for (const char* line : INTERPRETER_BOOK_LINES) {
        read_fen(pos, game, START_FEN);
        std::string moves = line;
        for (size_t at = 0; at < moves.size(); at += 5)
            make_move(pos, read_move(pos, moves.substr(at, 4).c_str()));
        const uint64_t key = current_key(pos);
        records.push_back({uint32_t(key), uint32_t(key >> 32), games + 2, games, 1, 1,
                           BOOK_LEARN_UNIT, BOOK_RESULT_NONE});
        games++;
    }
    std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) {
        return book_record_key(a) < book_record_key(b);
    });
    BookHeader header = {};
    snprintf(header.version, sizeof header.version, "%s", BOOK_VERSION);
    snprintf(header.created, sizeof header.created, "Tue Dec 22 08:00:00 2026");
    header.record_count = int32_t(records.size());
    header.depth = 6;
    std::string bytes(BOOK_HEADER_SIZE + records.size() * BOOK_RECORD_SIZE, '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(bytes.data());
    encode_book_header(header, out);
    for (size_t i = 0; i < records.size(); i++)
        encode_book_record(records[i], out + BOOK_HEADER_SIZE + i * BOOK_RECORD_SIZE);
    return bytes;
}

// The interpreter targets play with a book, as the program does when one is there, so that the
// book's commands, its moves and learning are reached: a fresh copy for every input, since
// learning writes to it. The descriptor of the copy, or -1 when none could be made.
int open_interpreter_book() {
    static const std::string bytes = interpreter_book_bytes();
    const int fd = memory_file(bytes.data(), bytes.size());
    if (fd >= 0)
        open_book(memory_file_name(fd).c_str(), options.book_enabled);
    return fd;
}

const char* run_interpreter(const char* opening, const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_engine();
    search.node_ceiling = FUZZ_NODE_CEILING;
    const std::string script = interpreter_script(opening, data, size);
    const int fd = memory_file(script.data(), script.size());
    if (fd < 0)
        return nullptr;
    const int book_fd = open_interpreter_book();
    const int saved_input = dup(0);
    dup2(fd, 0);
    close(fd);
    clearerr(stdin);
    main_loop(*engine);
    dup2(saved_input, 0);
    close(saved_input);
    clearerr(stdin);
    search.node_ceiling = 0;
    close_book();
    if (book_fd >= 0)
        close(book_fd);
    if (!position_is_ok(engine->pos))
        return fail("the board is inconsistent after the commands");
    return nullptr;
}

// The board and side fields of a FEN text read by the format's own rule, apart from the engine's
// reader: the 64 squares from a8 to h1 rank by rank ('.' for an empty one) and the side word.
// False unless the placement is eight ranks that each cover eight squares in piece letters and
// digits 1 to 8, and the side is "w" or "b".
bool well_formed_fields(const char* text, std::string& squares, char& side) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string> fields;
    for (const char* p = text; *p;) {
        if (blank(*p)) {
            p++;
            continue;
        }
        const char* end = p;
        while (*end && !blank(*end))
            end++;
        fields.emplace_back(p, end);
        p = end;
    }
    if (fields.size() < 2 || (fields[1] != "w" && fields[1] != "b"))
        return false;
    side = fields[1][0];
    squares.clear();
    std::string rank;
    const std::string placement = fields[0] + "/";
    int ranks = 0;
    for (char c : placement) {
        if (c == '/') {
            if (rank.size() != 8)
                return false;
            squares += rank;
            rank.clear();
            ranks++;
        } else if (c >= '1' && c <= '8') {
            rank.append(size_t(c - '0'), '.');
        } else if (c && strchr("PNBRQKpnbrqk", c)) {
            rank += c;
        } else {
            return false;
        }
        if (rank.size() > 8)
            return false;
    }
    return ranks == 8;
}

// The board as the same 64 characters.
std::string squares_of(const Position& pos) {
    std::string squares;
    for (int rank = 7; rank >= 0; rank--)
        for (int file = 0; file < 8; file++) {
            const int code = pos.board[make_square(file, rank)];
            const char letter = code ? " PNBRQK"[piece_type(code)] : '.';
            squares += (code & BLACK) ? char(tolower(letter)) : letter;
        }
    return squares;
}

} // namespace

const char* fuzz_fen(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Position& pos = scratch_position(0);
    Position& copy = scratch_position(1);
    GameHistory& game = scratch_game();
    read_fen(pos, game, START_FEN);
    memcpy(&copy, &pos, sizeof(Position));

    if (!read_fen(pos, game, text.c_str())) {
        if (!same_position(pos, copy))
            return fail("a refused text changed the position");
        if (!fen_refusal()[0])
            return fail("a refused text left no complaint");
        if (read_playable_fen_quietly(pos, game, text.c_str()))
            return fail("a text the reader refuses reads as playable");
        return nullptr;
    }
    if (!position_is_ok(pos))
        return fail("the position read is inconsistent");
    // Only well-formed board and side fields are taken, and taken as they stand.
    std::string squares;
    char side = 0;
    if (!well_formed_fields(text.c_str(), squares, side))
        return fail("a malformed text was accepted");
    if (squares != squares_of(pos) || (side == 'w') != (pos.side_to_move == WHITE_SIDE))
        return fail("the board read is not the one the text describes");
    const std::string written = fen_text(pos);
    if (!read_fen(copy, game, written.c_str()))
        return fail("the written FEN \"%s\" does not read", written.c_str());
    if (!same_position(pos, copy))
        return fail("the written FEN \"%s\" reads to another position", written.c_str());
    if (written != fen_text(copy))
        return fail("the written FEN \"%s\" writes back as \"%s\"", written.c_str(),
                    fen_text(copy));

    const bool playable = position_problem(pos) == nullptr;
    memcpy(&copy, &pos, sizeof(Position));
    if (read_playable_fen_quietly(copy, game, text.c_str()) != playable)
        return fail("the playable reader and the board's own problem disagree");
    if (!playable)
        return nullptr;
    return check_moves_of(pos);
}

const char* fuzz_move(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_engine();
    Position& pos = engine->pos;
    GameHistory& game = *engine->history;
    const std::vector<std::string> lines = input_lines(data, size);
    if (lines.empty() || !read_playable_fen_quietly(pos, game, lines[0].c_str()))
        read_fen(pos, game, START_FEN);
    Position& before = scratch_position(0);
    Move list[MAX_MOVES];
    const int last = std::min<int>(int(lines.size()), FUZZ_MOVE_LINES + 1);
    for (int i = 1; i < last; i++) {
        const char* text = lines[i].c_str();
        memcpy(&before, &pos, sizeof(Position));
        const Move m = read_move(pos, text);
        if (!same_position(pos, before))
            return fail("reading \"%s\" changed the position", text);
        const int n = legal_moves(pos, list);
        const bool legal = in_list(list, n, m);
        if (is_legal_move(*engine, m) != legal)
            return fail("the legality test and the generator disagree on \"%s\" (%s)", text,
                        move_text(m, true));
        if ((m != 0 && move_is_valid(pos, m) && is_legal_move(*engine, m)) != legal)
            return fail("the protocol's move test and the generator disagree on \"%s\"", text);
        if (!same_position(pos, before))
            return fail("testing \"%s\" changed the position", text);
        const std::string san = move_to_san(pos, m, false);
        if (!same_position(pos, before))
            return fail("writing \"%s\" as SAN changed the position", text);
        if (!legal)
            continue;
        if (read_move(pos, san.c_str()) != m)
            return fail("the SAN \"%s\" of \"%s\" reads as another move", san.c_str(), text);
        const std::string coordinate = move_text(m, true);
        if (read_move(pos, coordinate.c_str()) != m)
            return fail("the coordinate text \"%s\" of \"%s\" reads as another move",
                        coordinate.c_str(), text);
        if (!game_has_room(pos, game))
            break;
        push_game_move(pos, game, m);
        if (!position_is_ok(pos))
            return fail("the position after \"%s\" is inconsistent", text);
    }
    return nullptr;
}

namespace {

// What print_config writes, as text.
std::string config_print_out() {
    fflush(stdout);
    const int fd = memfd_create("fuzz-config", 0);
    if (fd < 0)
        return "";
    const int saved = dup(1);
    dup2(fd, 1);
    print_config();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

bool read_config_bytes(const void* data, size_t size) {
    const int fd = memory_file(data, size);
    if (fd < 0)
        return false;
    read_config(memory_file_name(fd).c_str(), true);
    close(fd);
    return true;
}

bool text_field_ok(const char* field) {
    return strnlen(field, FILE_NAME_SIZE) < size_t(FILE_NAME_SIZE);
}

} // namespace

const char* fuzz_config(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_options();
    if (!read_config_bytes(data, size))
        return nullptr;
    if (!text_field_ok(options.log_file_name) || !text_field_ok(options.book_file_name) ||
        !text_field_ok(options.tb_path))
        return fail("a text setting runs past its field");
    if (options.hash_size < 0 || options.tb_cache_size < 0)
        return fail("a size setting is negative");
    const std::string first = config_print_out();
    reset_options();
    if (!read_config_bytes(first.data(), first.size()))
        return nullptr;
    const std::string second = config_print_out();
    reset_options();
    if (first != second)
        return fail("the print-out \"%s\" reads back as \"%s\"", first.c_str(), second.c_str());
    return nullptr;
}

const char* fuzz_uci(const uint8_t* data, size_t size) {
    return run_interpreter("uci\n", data, size);
}

const char* fuzz_winboard(const uint8_t* data, size_t size) {
    return run_interpreter("xboard\nprotover 2\n", data, size);
}

const char* fuzz_console(const uint8_t* data, size_t size) {
    return run_interpreter("", data, size);
}

const char* fuzz_epd(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_engine();
    Position& pos = engine->pos;
    GameHistory& game = *engine->history;
    Position& before = scratch_position(0);
    TestLine& test = *new TestLine;
    const char* problem = nullptr;
    int number = 0;
    for (std::string line : input_lines(data, size)) {
        // As the runner takes its lines: comments skipped, the line end cut off.
        if (line.empty() || line[0] == '*')
            continue;
        while (!line.empty() && !isprint((unsigned char)line.back()) && line.back() != ' ')
            line.pop_back();
        if (line.empty())
            continue;
        memcpy(&before, &pos, sizeof(Position));
        memset(&test, 0x5a, sizeof test);
        const int status = read_test_line(pos, game, line.c_str(), ++number, test);
        if (status < TEST_LINE_OK || status > TEST_LINE_LONG_WORD) {
            problem = fail("unknown status for \"%s\"", line.c_str());
            break;
        }
        if (strnlen(test.id, TEST_ID_SIZE) >= size_t(TEST_ID_SIZE) || !test.id[0]) {
            problem = fail("the id of \"%s\" is not a text", line.c_str());
            break;
        }
        if ((status == TEST_LINE_NO_OPERATION || status == TEST_LINE_BAD_POSITION) &&
            !same_position(pos, before)) {
            problem = fail("a line not set up changed the position: \"%s\"", line.c_str());
            break;
        }
        if (status == TEST_LINE_BAD_MOVE &&
            strnlen(test.bad_word, sizeof test.bad_word) >= sizeof test.bad_word) {
            problem = fail("the bad word of \"%s\" is not a text", line.c_str());
            break;
        }
        if (status != TEST_LINE_OK)
            continue;
        if (!position_is_ok(pos) || position_problem(pos)) {
            problem = fail("the position of \"%s\" is not playable", line.c_str());
            break;
        }
        if (test.solution_count < 1 || test.solution_count > MAX_SOLUTIONS) {
            problem = fail("\"%s\" has a solution count out of range", line.c_str());
            break;
        }
        memcpy(&before, &pos, sizeof(Position));
        for (int i = 0; i < test.solution_count && !problem; i++) {
            move_to_san(pos, test.solutions[i], false);
            if (!same_position(pos, before))
                problem =
                    fail("printing the solutions of \"%s\" changed the position", line.c_str());
        }
        if (problem)
            break;
    }
    delete &test;
    return problem;
}

namespace {

// Plies the book target walks from the start position with the book's own moves.
constexpr int FUZZ_BOOK_PLIES = 12;
// The builder's settings for fuzzed PGN: a pool this small spills and merges after a few moves.
constexpr int FUZZ_PGN_DEPTH = 16;
constexpr int FUZZ_PGN_POOL = 8;

} // namespace

const char* fuzz_book(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_engine();
    const int fd = memory_file(data, size);
    if (fd < 0)
        return nullptr;
    int enabled = 1;
    Position& pos = engine->pos;
    GameHistory& game = *engine->history;
    Position& before = scratch_position(0);
    Move list[MAX_MOVES];
    const char* problem = nullptr;
    if (open_book(memory_file_name(fd).c_str(), enabled) == 0) {
        for (int ply = 0; ply < FUZZ_BOOK_PLIES && book_is_open() && !problem; ply++) {
            memcpy(&before, &pos, sizeof(Position));
            const Move m = choose_book_move(*engine);
            if (!same_position(pos, before))
                problem = fail("choosing a book move changed the position");
            else if (m != 0 && !in_list(list, legal_moves(pos, list), m))
                problem = fail("the book move %s is not legal", move_text(m, true));
            else if (m == 0)
                break;
            else
                push_game_move(pos, game, m);
        }
        for (int side = WHITE_SIDE; side <= BLACK_SIDE && !problem; side++) {
            game.game_result = RESULT_WHITE_WINS;
            memcpy(&before, &pos, sizeof(Position));
            learn_from_game(*engine, side);
            if (!same_position(pos, before))
                problem = fail("learning from the game changed the position");
        }
        close_book();
    }
    close(fd);
    return problem;
}

namespace {

// A new folder for the files of one input (the PGN file and the book, or the Polyglot book),
// removed with what is in it by drop_folder; empty when none can be made. The builder's
// temporary files go into a folder of its own beside the book.
std::string new_folder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/quillon-fuzz-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void drop_folder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> folder_entries(const char* folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

bool write_file(const char* name, const void* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// The written book as the format has it: the version, a record count the file holds exactly,
// keys strictly increasing, and every record played in at least min_played games.
const char* check_built_book(const char* name, int min_played) {
    FILE* f = fopen(name, "rb");
    if (!f)
        return fail("the builder wrote no book");
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    fclose(f);
    if (bytes.size() < size_t(BOOK_HEADER_SIZE))
        return fail("the book has no whole header");
    BookHeader header;
    decode_book_header(reinterpret_cast<const unsigned char*>(bytes.data()), header);
    if (memcmp(header.version, BOOK_VERSION, strlen(BOOK_VERSION) + 1) != 0)
        return fail("the book's version is not the format's");
    if (header.record_count < 0 ||
        bytes.size() !=
            size_t(BOOK_HEADER_SIZE) + size_t(header.record_count) * size_t(BOOK_RECORD_SIZE))
        return fail("the book's record count does not match its size");
    uint64_t previous = 0;
    for (int i = 0; i < header.record_count; i++) {
        BookRecord r;
        decode_book_record(reinterpret_cast<const unsigned char*>(bytes.data()) + BOOK_HEADER_SIZE +
                               size_t(i) * BOOK_RECORD_SIZE,
                           r);
        if (i > 0 && book_record_key(r) <= previous)
            return fail("the book's keys are not strictly increasing");
        if (r.played < uint32_t(min_played))
            return fail("the book keeps a position played too few times");
        if (r.white_wins + uint64_t(r.black_wins) + r.draws > r.played)
            return fail("a book record has more results than games");
        previous = book_record_key(r);
    }
    return nullptr;
}

} // namespace

const char* fuzz_pgn(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    QuietErrors quiet_errors;
    reset_engine();
    const std::string folder = new_folder();
    if (folder.empty())
        return nullptr;
    const std::string pgn = folder + "/games.pgn";
    const std::string book_name = folder + "/fuzz.bok";
    const char* problem = nullptr;
    const int min_played = 1 + int(size % 2);
    if (write_file(pgn.c_str(), data, size)) {
        // Text without a game that can be counted is refused and writes no book.
        if (build_book(pgn.c_str(), book_name.c_str(), FUZZ_PGN_DEPTH, min_played, FUZZ_PGN_POOL))
            problem = check_built_book(book_name.c_str(), min_played);
        else if (access(book_name.c_str(), F_OK) == 0)
            problem = fail("a refused build wrote a book");
        for (const std::string& name : folder_entries(folder.c_str()))
            if (!problem && name != "games.pgn" && name != "fuzz.bok")
                problem = fail("the builder left \"%s\" behind", name.c_str());
    }
    drop_folder(folder);
    return problem;
}

const char* fuzz_polyglot(const uint8_t* data, size_t size) {
    setup_once();
    QuietOutput quiet;
    reset_engine();
    const std::string folder = new_folder();
    if (folder.empty())
        return nullptr;
    const std::string name = folder + "/fuzz.bin";
    if (!write_file(name.c_str(), data, size)) {
        drop_folder(folder);
        return nullptr;
    }
    int enabled = 1;
    Position& pos = engine->pos;
    Position& before = scratch_position(0);
    Move list[MAX_MOVES];
    PolyglotMove* found = new PolyglotMove[MAX_MOVES];
    const char* problem = nullptr;
    if (open_book(name.c_str(), enabled) == 0) {
        for (int ply = 0; ply < FUZZ_BOOK_PLIES && book_is_open() && !problem; ply++) {
            memcpy(&before, &pos, sizeof(Position));
            const int n = polyglot_book_moves(book.polyglot, pos, found);
            const int legal = legal_moves(pos, list);
            for (int i = 0; i < n && !problem; i++)
                if (!in_list(list, legal, found[i].move))
                    problem =
                        fail("the Polyglot move %s is not legal", move_text(found[i].move, true));
            const Move m = problem ? 0 : choose_book_move(*engine);
            if (!problem && !same_position(pos, before))
                problem = fail("choosing a Polyglot book move changed the position");
            else if (m != 0 && !in_list(list, legal, m))
                problem = fail("the Polyglot book move %s is not legal", move_text(m, true));
            else if (m == 0)
                break;
            else
                push_game_move(pos, *engine->history, m);
        }
        close_book();
    }
    delete[] found;
    drop_folder(folder);
    return problem;
}

const FuzzTarget fuzz_targets[] = {
    {"fen", fuzz_fen},           {"move", fuzz_move},         {"config", fuzz_config},
    {"uci", fuzz_uci},           {"winboard", fuzz_winboard}, {"console", fuzz_console},
    {"epd", fuzz_epd},           {"book", fuzz_book},         {"pgn", fuzz_pgn},
    {"polyglot", fuzz_polyglot},
};
const int fuzz_target_count = int(sizeof fuzz_targets / sizeof fuzz_targets[0]);
