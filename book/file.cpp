// The book file: opening it, its little-endian layout, and the cached binary search over records.
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "book/book.h"
#include "core/output.h"
#include "search/timing.h"

// Keeps the open book and does its file work: open_book checks a file and publishes it in the
// shared state below, find_book_record searches it by position key, and the read and write methods
// move single records between file and structs. The native format and a Polyglot book share this
// state, but the record methods work on the native file alone. A seek error or failed record
// transfer closes the book, so a null book.file tells callers that it is gone. Indexes passed to
// the record methods are not checked against the record count.
BookState book = {nullptr, 0, nullptr, 0, 0, {nullptr, 0}};

static uint32_t get32(const unsigned char* p);
static void put32(unsigned char* p, uint32_t v);
static const char* last_error_text(FILE* file);
static void book_failure(const char* operation);
static bool seek_record(int i);
static bool file_holds_records(FILE* file, int32_t count);
static bool field_is_text(const char* field, size_t size);
static bool header_is_sound(const BookHeader& header, FILE* file);
static void stir_random_for_book();

// Each byte is widened to uint32_t before its shift, because a byte of 128 or more shifted by 24
// would not fit a signed int. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513 on a host of either byte
// order.
static uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The fields go to fixed offsets instead of the struct being written whole, so padding and host
// byte order never reach the file. decode_book_header must use the same offsets.
void encode_book_header(const BookHeader& header, unsigned char* bytes) {
    memcpy(bytes, header.version, sizeof header.version);
    memcpy(bytes + 32, header.created, sizeof header.created);
    put32(bytes + 60, uint32_t(header.record_count));
    put32(bytes + 64, uint32_t(header.depth));
}

void decode_book_header(const unsigned char* bytes, BookHeader& header) {
    memcpy(header.version, bytes, sizeof header.version);
    memcpy(header.created, bytes + 32, sizeof header.created);
    header.record_count = int32_t(get32(bytes + 60));
    header.depth = int32_t(get32(bytes + 64));
}

// The order of the array is the file layout, four bytes per field. find_book_record compares the
// key at offsets 0 and 4 without decoding, so moving the key fields means changing the search as
// well as decode_book_record.
void encode_book_record(const BookRecord& r, unsigned char* bytes) {
    const uint32_t fields[8] = {r.key_low,    r.key_high, r.played, r.white_wins,
                                r.black_wins, r.draws,    r.learn,  r.flags};
    for (int f = 0; f < 8; f++)
        put32(bytes + 4 * f, fields[f]);
}

void decode_book_record(const unsigned char* bytes, BookRecord& r) {
    r.key_low = get32(bytes);
    r.key_high = get32(bytes + 4);
    r.played = get32(bytes + 8);
    r.white_wins = get32(bytes + 12);
    r.black_wins = get32(bytes + 16);
    r.draws = get32(bytes + 20);
    r.learn = get32(bytes + 24);
    r.flags = get32(bytes + 28);
}

// The system's text for a failed stream operation; a read that met the end of the file has none.
static const char* last_error_text(FILE* file) {
    // A short read at the end of the file does not set the stream's error flag, and errno may then
    // hold something unrelated.
    if (file && !ferror(file))
        return "unexpected end of file";
    return strerror(errno);
}

// A book that cannot be read or written any more is closed: the engine plays on without it.
static void book_failure(const char* operation) {
    // The message has to come first: its text depends on the stream's error flag, which is gone
    // once close_book has closed the stream.
    print_and_log("book: %s: %s\n", operation, last_error_text(book.file));
    close_book();
}

static bool seek_record(int i) {
    // The product is formed in off_t, so it is not limited to the range of int. Seeking before
    // each transfer also meets the C rule that a stream opened for update needs a positioning call
    // between reading and writing.
    const off_t offset = off_t(BOOK_HEADER_SIZE) + off_t(BOOK_RECORD_SIZE) * i;
    if (fseeko(book.file, offset, SEEK_SET) != 0) {
        print_and_log("book: fseek: %s\n", strerror(errno));
        close_book();
        return false;
    }
    return true;
}

// A header that promises more records than the file holds belongs to a damaged file.
static bool file_holds_records(FILE* file, int32_t count) {
    // The count comes from the file and may be negative, which would make the size test pass. If
    // ftello fails, its -1 is below the required size and the file is refused too. Extra bytes
    // after the last record are accepted.
    if (count < 0 || fseeko(file, 0, SEEK_END) != 0)
        return false;
    const off_t size = ftello(file);
    return size >= off_t(BOOK_HEADER_SIZE) + off_t(BOOK_RECORD_SIZE) * count;
}

// A text field of the header: printable characters ended by a NUL inside the field.
static bool field_is_text(const char* field, size_t size) {
    for (size_t i = 0; i < size; i++) {
        const unsigned char c = uint8_t(field[i]);
        if (c == 0)
            return true;
        if (c < ' ' || c > '~')
            return false;
    }
    return false;
}

// Whether the header can be a book's at all: its texts are text, the records it counts are in
// the file and its depth is one a build can write. A header overwritten by other bytes fails,
// and nothing of it is shown.
static bool header_is_sound(const BookHeader& header, FILE* file) {
    return field_is_text(header.version, sizeof header.version) &&
           field_is_text(header.created, sizeof header.created) && header.depth >= 0 &&
           header.depth <= BOOK_MAX_DEPTH && file_holds_records(file, header.record_count);
}

int open_book(const char* name, int& book_enabled) {
    if (!name[0]) {
        print_and_log("Opening book disabled\n");
        book_enabled = 0;
        return -1;
    }
    print_and_log("Open book: %s\n", name);
    book.read_only = 0;
    if (is_polyglot_name(name)) {
        if (!open_polyglot_book(book.polyglot, name)) {
            book_enabled = 0;
            return -1;
        }
        // Learning never writes to a Polyglot book.
        book.read_only = 1;
        stir_random_for_book();
        return 0;
    }
    FILE* file = fopen(name, "r+b");
    if (!file) {
        file = fopen(name, "rb");
        if (!file) {
            book_enabled = 0;
            print_and_log("Cannot open opening book: %s: %s\n", name, strerror(errno));
            return -1;
        }
        print_and_log("Book open in read only mode\n");
        book.read_only = 1;
    }
    // Unbuffered: every record is read from and written to the file itself, so a record written
    // by learning (or by another engine sharing the file) is never answered from a stale buffer.
    setvbuf(file, nullptr, _IONBF, 0);
    unsigned char bytes[BOOK_HEADER_SIZE];
    if (fread(bytes, BOOK_HEADER_SIZE, 1, file) != 1) {
        print_and_log("Invalid book file: %s\n", name);
        fclose(file);
        book.read_only = 0;
        book_enabled = 0;
        return -1;
    }
    BookHeader header;
    decode_book_header(bytes, header);
    if (!header_is_sound(header, file)) {
        print_and_log("Invalid book file: %s\n", name);
        fclose(file);
        book.read_only = 0;
        book_enabled = 0;
        return -1;
    }
    print_and_log("Book version %s created %s\n", header.version, header.created);
    print_and_log("%d book moves, depth=%d\n", header.record_count, header.depth);
    if (memcmp(bytes, BOOK_VERSION, 4) != 0) {
        print_and_log("Fatal: cannot use book version %s, expecting %s\n", header.version,
                      BOOK_VERSION);
        fclose(file);
        book.read_only = 0;
        book_enabled = 0;
        return -1;
    }
    book.file = file;
    if (!book.cache)
        book.cache = static_cast<BookCacheSlot*>(
            alloc_or_die(sizeof(BookCacheSlot) * size_t(BOOK_CACHE_SLOTS)));
    memset(book.cache, 0, sizeof(BookCacheSlot) * size_t(BOOK_CACHE_SLOTS));
    book.cache_probes = 0;
    book.cache_hits = 0;
    stir_random_for_book();
    return 0;
}

// Book choices differ from run to run.
static void stir_random_for_book() {
    // The count runs from 1 to 25: a clock value of 1234567 leaves 17, and (17 + 2) / 2 gives 9
    // numbers drawn and thrown away.
    const uint32_t t = wall_clock();
    for (uint32_t n = ((t % 50) + 2) / 2; n > 0; n--)
        random32();
}

// May be called again on a closed book, as the pointer is cleared after fclose. The cache is kept
// for the next open_book.
void close_book() {
    if (book.file)
        fclose(book.file);
    book.file = nullptr;
    close_polyglot_book(book.polyglot);
    book.read_only = 0;
}

bool book_is_open() {
    return book.file != nullptr || book.polyglot.file != nullptr;
}

// Reads the header from the file on each call. Unlike the record methods it leaves the book open
// on failure, so closing it is up to the caller.
bool read_book_header(BookHeader& header) {
    unsigned char bytes[BOOK_HEADER_SIZE];
    if (!book.file || fseeko(book.file, 0, SEEK_SET) != 0 ||
        fread(bytes, BOOK_HEADER_SIZE, 1, book.file) != 1)
        return false;
    decode_book_header(bytes, header);
    return true;
}

bool read_book_record(int i, BookRecord& record) {
    if (!book.file || !seek_record(i))
        return false;
    unsigned char bytes[BOOK_RECORD_SIZE];
    if (fread(bytes, BOOK_RECORD_SIZE, 1, book.file) != 1) {
        book_failure("fread");
        return false;
    }
    decode_book_record(bytes, record);
    return true;
}

// Overwrites the record where it stands. The cache holds only index and key, so it stays valid as
// long as the caller leaves the record's key unchanged.
bool write_book_record(int i, const BookRecord& record) {
    if (!book.file || !seek_record(i))
        return false;
    unsigned char bytes[BOOK_RECORD_SIZE];
    encode_book_record(record, bytes);
    if (fwrite(bytes, BOOK_RECORD_SIZE, 1, book.file) != 1) {
        book_failure("fwrite");
        return false;
    }
    return true;
}

// Searches the half-open range from lo to hi, whose records must ascend by key as an unsigned
// 64-bit number. The result is a record index, or -1 both for a missing position and for a failed
// read; only book.file, null after a failure, tells the two apart.
int find_book_record(const Position& pos, int lo, int hi) {
    const uint64_t key = current_key(pos);
    const uint32_t key_low = uint32_t(key);
    const uint32_t key_high = uint32_t(key >> 32);
    while (book.file && hi > lo) {
        const int n = hi - lo;
        if (n <= BOOK_SCAN_RECORDS) {
            // One read of the whole range; a file that ends early is compared as far as it goes.
            unsigned char bytes[BOOK_SCAN_RECORDS * BOOK_RECORD_SIZE];
            if (!seek_record(lo))
                return -1;
            const size_t got = fread(bytes, BOOK_RECORD_SIZE, size_t(n), book.file);
            if (got < size_t(n) && ferror(book.file)) {
                book_failure("fread");
                return -1;
            }
            for (size_t r = 0; r < got; r++) {
                const unsigned char* p = bytes + r * BOOK_RECORD_SIZE;
                if (get32(p) == key_low && get32(p + 4) == key_high)
                    return lo + int(r);
            }
            return -1;
        }
        // The range here holds at least two records, so m lies above lo and both halves are
        // smaller than the whole: 0 to 100 splits at 50 into 0 to 50 and 50 to 100. It also means
        // m is never 0, the index a wiped slot carries.
        const int m = lo + n / 2;
        book.cache_probes++;
        // Many indexes share one slot, so the stored index has to match before its key is used; a
        // newer probe simply replaces the older one.
        BookCacheSlot& slot = book.cache[m % BOOK_CACHE_SLOTS];
        uint32_t low = 0, high = 0;
        if (slot.index == m) {
            low = slot.key_low;
            high = slot.key_high;
            book.cache_hits++;
        }
        if (low == 0 && high == 0) {
            BookRecord r;
            if (!read_book_record(m, r))
                return -1;
            low = r.key_low;
            high = r.key_high;
            slot = {m, low, high};
        }
        if (key_low == low && key_high == high)
            return m;
        // The high half decides and the low half counts only when the high halves are equal, which
        // orders the two parts like the full key.
        if (key_high > high || (key_high == high && key_low > low))
            lo = m;
        else
            hi = m;
    }
    return -1;
}
