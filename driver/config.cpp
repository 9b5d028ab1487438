#include "driver/config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "driver/numbers.h"
#include "driver/options.h"
#include "search/threads.h"

ConfigKey config_keys[CONFIG_KEY_COUNT] = {
    {"RESIGN", CONFIG_INTEGER, &options.resign_threshold, nullptr, 0, 0, nullptr},
    {"HASH", CONFIG_SIZE, &options.hash_size, nullptr, 0, 0, nullptr},
    {"LOGFNAME", CONFIG_TEXT, nullptr, options.log_file_name, 0, 0, nullptr},
    {"BOOK", CONFIG_TEXT, nullptr, options.book_file_name, 0, 0, nullptr},
    {"EGTB_HASH_SIZE", CONFIG_SIZE, &options.tb_cache_size, nullptr, 0, 0, nullptr},
    {"TB_PATH", CONFIG_TEXT, nullptr, options.tb_path, 0, 0, nullptr},
    // Read, not listed by -C.
    {"THREADS", CONFIG_COUNT, &options.threads, nullptr, 0, 0, hardware_searchers},
    {"SYZYGY_PATH", CONFIG_TEXT, nullptr, options.syzygy_path, 0, 0, nullptr},
};

static int find_key(const char* key);
static bool read_word(FILE* f, char* word);
static void skip_line(FILE* f);
static bool read_number(FILE* f, int* value);
static void read_rest_of_line(FILE* f, char* line);
static bool quoted_value(const char* line, char* value);

// Text rows hold at most this many characters with the terminator.
constexpr int TEXT_FIELD_SIZE = sizeof(EngineOptions::log_file_name);

static int find_key(const char* key) {
    for (int row = 0; row < CONFIG_KEY_COUNT; row++)
        if (strcmp(config_keys[row].key, key) == 0)
            return row;
    return -1;
}

void reset_config() {
    for (ConfigKey& k : config_keys)
        k.set = k.set_from_command_line = 0;
}

int parse_size(const char* word) {
    // Held to an int first, so the product below stays within 64 bits.
    long long bytes = number_in_range(word, INT_MIN, INT_MAX);
    size_t n = strlen(word);
    char last = n ? word[n - 1] : 0;
    long long unit = 1;
    if (last == 'G' || last == 'g')
        unit = 1073741824LL;
    else if (last == 'M' || last == 'm')
        unit = 1048576LL;
    else if (last == 'K' || last == 'k')
        unit = 1024LL;
    // Sizes beyond a 32-bit count are held at its limits rather than wrapped around.
    if (bytes > INT_MAX / unit)
        return INT_MAX;
    if (bytes < INT_MIN / unit)
        return INT_MIN;
    return int(bytes * unit);
}

bool size_is_readable(const char* word) {
    const char* p = word;
    while (*p >= '0' && *p <= '9')
        p++;
    if (p == word)
        return false;
    if (*p && strchr("GgMmKk", *p))
        p++;
    return *p == 0;
}

// A size that does not read as one is refused with a warning; the setting keeps its value.
static bool store_size(const ConfigKey& k, const char* value) {
    if (!size_is_readable(value)) {
        print_and_log("Warning: %s is not a size for %s, ignored\n", value, k.key);
        return false;
    }
    *k.number = parse_size(value);
    return true;
}

// A count that is not a whole number from 1 to the row's limit is refused with a warning; the
// setting keeps its value.
static bool store_count(const ConfigKey& k, const char* value) {
    const int most = k.count_limit();
    const char* p = value;
    while (*p >= '0' && *p <= '9')
        p++;
    const long long n = p != value && *p == 0 ? number_in_range(value, 0, NUMBER_LIMIT) : 0;
    if (n < 1 || n > most) {
        print_and_log("Warning: %s is not a count from 1 to %d for %s, ignored\n", value, most,
                      k.key);
        return false;
    }
    *k.number = int(n);
    return true;
}

// Next white-space separated word into word (cut to CONFIG_WORD_SIZE); false at end of file.
static bool read_word(FILE* f, char* word) {
    int c;
    do
        c = fgetc(f);
    while (c != EOF && isspace(c));
    if (c == EOF)
        return false;
    int n = 0;
    while (c != EOF && !isspace(c)) {
        if (n < CONFIG_WORD_SIZE)
            word[n++] = char(c);
        c = fgetc(f);
    }
    word[n] = '\0';
    if (c != EOF)
        ungetc(c, f);
    return true;
}

// A decimal number after white space, as fscanf's %d reads one, but held to an int instead of
// overflowing. False, with the first character that is no digit left unread, when there is none.
static bool read_number(FILE* f, int* value) {
    int c;
    do
        c = fgetc(f);
    while (c != EOF && isspace(c));
    char text[24];
    int n = 0;
    if (c == '-' || c == '+') {
        text[n++] = char(c);
        c = fgetc(f);
    }
    bool digits = false, significant = false;
    for (; c != EOF && isdigit(c); c = fgetc(f)) {
        digits = true;
        // Leading zeros add nothing, and digits past the buffer only push the value further out.
        significant = significant || c != '0';
        if (!significant)
            continue;
        if (n < int(sizeof text) - 1)
            text[n++] = char(c);
        else
            text[n - 1] = '9';
    }
    text[n] = '\0';
    if (c != EOF)
        ungetc(c, f);
    if (!digits)
        return false;
    *value = int_in_range(text, INT_MIN, INT_MAX);
    return true;
}

// Drops everything up to and including the next line feed.
static void skip_line(FILE* f) {
    int c;
    do
        c = fgetc(f);
    while (c != EOF && c != '\n');
}

// The rest of the current line (at most CONFIG_LINE_SIZE characters kept), line feed consumed.
static void read_rest_of_line(FILE* f, char* line) {
    int n = 0, c;
    while ((c = fgetc(f)) != EOF && c != '\n')
        if (n < CONFIG_LINE_SIZE)
            line[n++] = char(c);
    line[n] = '\0';
}

// The text between the first two double quotes of line; false when there is no such pair.
static bool quoted_value(const char* line, char* value) {
    const char* open = strchr(line, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    if (!close) {
        value[0] = '\0';
        return false;
    }
    size_t n = size_t(close - open - 1);
    if (n > size_t(TEXT_FIELD_SIZE - 1))
        n = TEXT_FIELD_SIZE - 1;
    memcpy(value, open + 1, n);
    value[n] = '\0';
    return true;
}

void read_config(const char* file_name, bool must_exist) {
    if (!file_name || !file_name[0]) {
        fprintf(stderr, "No config file\n");
        return;
    }
    FILE* f = fopen(file_name, "r");
    if (!f) {
        if (must_exist || errno != ENOENT)
            perror(file_name);
        return;
    }
    print_and_log("Loading configuration: %s\n", file_name);
    char word[CONFIG_WORD_SIZE + 1];
    while (read_word(f, word)) {
        if (word[0] == '#') {
            skip_line(f);
            continue;
        }
        int row = find_key(word);
        if (row < 0) {
            print_and_log("Warning: unknown symbol: %s\n", word);
            continue;
        }
        ConfigKey& k = config_keys[row];
        if (k.set_from_command_line) {
            skip_line(f);
            continue;
        }
        if (k.type == CONFIG_INTEGER) {
            // A value that is no number leaves the setting alone; the word is read as a key.
            int value;
            if (read_number(f, &value))
                *k.number = value;
        } else if (k.type == CONFIG_SIZE) {
            char value[CONFIG_WORD_SIZE + 1];
            if (!read_word(f, value) || !store_size(k, value))
                continue;
        } else if (k.type == CONFIG_COUNT) {
            char value[CONFIG_WORD_SIZE + 1];
            if (!read_word(f, value) || !store_count(k, value))
                continue;
        } else {
            char line[CONFIG_LINE_SIZE + 1];
            read_rest_of_line(f, line);
            if (!quoted_value(line, k.text))
                print_and_log("Warning: no quoted value for %s\n", word);
        }
        k.set = 1;
    }
    fclose(f);
}

bool config_key_is_set(const char* key) {
    const int row = find_key(key);
    return row >= 0 && config_keys[row].set;
}

bool set_config_key(const char* key, const char* value) {
    int row = find_key(key);
    if (row < 0)
        return false;
    ConfigKey& k = config_keys[row];
    if (k.type == CONFIG_INTEGER)
        *k.number = int_in_range(value, INT_MIN, INT_MAX);
    else if (k.type == CONFIG_SIZE) {
        // Refused: as if the option had not been given.
        if (!store_size(k, value))
            return true;
    } else if (k.type == CONFIG_COUNT) {
        if (!store_count(k, value))
            return true;
    } else if (strlen(value) >= size_t(TEXT_FIELD_SIZE)) {
        // No file has a name this long: reported as opening it would be, and no file is used
        // rather than one whose name is a cut of it.
        errno = ENAMETOOLONG;
        perror(value);
        k.text[0] = '\0';
    } else
        snprintf(k.text, TEXT_FIELD_SIZE, "%s", value);
    k.set = 1;
    k.set_from_command_line = 1;
    return true;
}

void print_config() {
    for (int row = 0; row < CONFIG_LISTED_KEY_COUNT; row++) {
        const ConfigKey& k = config_keys[row];
        if (k.type == CONFIG_TEXT) {
            printf("%s \"%s\"\n", k.key, k.text);
        } else if (k.type == CONFIG_INTEGER || k.type == CONFIG_COUNT) {
            printf("%s %d\n", k.key, *k.number);
        } else {
            int value = *k.number;
            if (value < 1048576)
                printf("%s %dK\n", k.key, value / 1024);
            else
                printf("%s %dM\n", k.key, value / 1048576);
        }
    }
}
