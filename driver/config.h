// The configuration file and the key table behind it; command-line values win over the file.
#pragma once

constexpr int CONFIG_INTEGER = 0;
constexpr int CONFIG_SIZE = 1;
constexpr int CONFIG_TEXT = 2;
// A whole number from 1 to the row's limit; any other word is refused with a warning.
constexpr int CONFIG_COUNT = 3;

// Longest word the reader keeps; longer words are cut to this many characters.
constexpr int CONFIG_WORD_SIZE = 63;
// Longest text value line the reader keeps.
constexpr int CONFIG_LINE_SIZE = 255;

struct ConfigKey {
    const char* key;
    int type;
    int* number;               // the setting of an integer, size or count row
    char* text;                // the setting of a text row (TEXT_FIELD_SIZE characters)
    int set;                   // a value was stored from any source
    int set_from_command_line; // the file leaves this row alone
    int (*count_limit)();      // the largest value of a count row, as the machine allows it
};

// "RESIGN", "HASH", "LOGFNAME", "BOOK", "EGTB_HASH_SIZE", "TB_PATH", in print-out order, then the
// rows that are read but not printed: "THREADS", "SYZYGY_PATH".
constexpr int CONFIG_KEY_COUNT = 8;
extern ConfigKey config_keys[CONFIG_KEY_COUNT];
// The rows -C prints, the first of the table.
constexpr int CONFIG_LISTED_KEY_COUNT = 6;

// Clears the set flags of every row (start-up state).
void reset_config();
// Bytes of a size word: the leading decimal number times 1G, 1M or 1K for a last character of
// G/g, M/m or K/k, else bytes; held to the range of a 32-bit count.
int parse_size(const char* word);
// Whether a word reads as a size: decimal digits and at most one of the letters above after them.
// Sizes from the command line and the file must; parse_size itself takes any word.
bool size_is_readable(const char* word);
// Reads the configuration file; the defaults stay when it cannot be read. A file that does not
// exist is reported only when it must be there (named on the command line): the default file is
// optional, and an interface would take the report for a failed start.
void read_config(const char* file_name, bool must_exist = true);
// Stores a command-line value for key and marks the row set from the command line; false for
// an unknown key.
bool set_config_key(const char* key, const char* value);
// Whether key got a value from the command line or the file (false for an unknown key).
bool config_key_is_set(const char* key);
// Every listed row on standard output, as option -C shows it.
void print_config();
