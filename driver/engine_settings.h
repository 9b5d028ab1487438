// Settings that more than one dialect changes at run time: the hash memory and the tables folder.
#pragma once

struct Engine;

// Largest hash memory in megabytes that the byte count can hold.
constexpr int MAX_HASH_MEGABYTES = 2047;

// Sizes the transposition table and the pawn cache again from this many megabytes (held within
// 0..MAX_HASH_MEGABYTES); both start empty. When the memory cannot be had, the tables in use stay
// with their contents, the dialect's message says so, and the result is false.
bool set_hash_megabytes(Engine& engine, int megabytes);

// Opens the endgame tables in this folder and says what it found, in the dialect's form; an empty
// folder closes the tables in use. A folder without tables turns the tables off. With the tables
// off already, the folder is ignored with a message.
void set_tables_folder(const char* path);

// Opens the Syzygy tables in these folders (':' between two) and says what it found, in the
// dialect's form (and the log); an empty path closes the tables in use. With -x the path is
// ignored with a message.
void set_syzygy_folder(const char* path);
// Opens the Syzygy tables at the configured folders and says what it found; the number of pieces
// of the largest table, 0 for none.
int open_syzygy_tables();

// Opens the tables at the configured folder and tells the interface what it found there (the log
// has the console's messages). Returns the largest number of pieces, 0 for none.
int open_tables_for_interface();
