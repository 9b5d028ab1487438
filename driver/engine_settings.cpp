#include "driver/engine_settings.h"
#include "driver/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "core/settings.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/syzygy.h"
#include "search/tablebase.h"
#include "search/tbprobe.h"

constexpr int MEGABYTE = 1048576;

// Whether a block of this size can be had now, beside the tables in use.
static bool memory_is_available(size_t bytes) {
    void* block = malloc(bytes);
    if (!block)
        return false;
    free(block);
    return true;
}

// A message for the person behind the interface: an "info string" in UCI, an error box in
// WinBoard, and the console and the log in every dialect.
static void tell_interface(const char* text) {
    if (driver.protocol == PROTOCOL_UCI)
        printf("info string %s\n", text);
    else if (driver.protocol == PROTOCOL_WINBOARD)
        printf("tellusererror %s\n", text);
    fflush(stdout);
    print_and_log("%s\n", text);
}

// Running out of memory here must not end the engine in the middle of a match.
bool set_hash_megabytes(Engine& engine, int megabytes) {
    if (megabytes < 0)
        megabytes = 0;
    if (megabytes > MAX_HASH_MEGABYTES)
        megabytes = MAX_HASH_MEGABYTES;
    const int previous_size = options.hash_size;
    const HashSplit previous_split = hash_split;
    options.hash_size = megabytes * MEGABYTE;
    HashSplit split = split_hash_memory(options.hash_size);
    const size_t table_bytes = size_t(split.table_entries) * HASH_ENTRY_BYTES;
    const size_t pawn_bytes = size_t(split.pawn_entries) * PAWN_ENTRY_BYTES;
    if (!memory_is_available(table_bytes + pawn_bytes)) {
        options.hash_size = previous_size;
        hash_split = previous_split;
        char size[SHORT_TEXT_SIZE];
        size_text(size, previous_size);
        char text[SHORT_TEXT_SIZE * 4];
        snprintf(text, sizeof text, "Out of memory for Hash %d, the table keeps %s", megabytes,
                 size);
        tell_interface(text);
        return false;
    }
    resize_hash(split.table_entries);
    allocate_pawn_cache(engine.eval.pawn_cache, pawn_bytes);
    return true;
}

int open_tables_for_interface() {
    const int pieces = start_tablebases(options.tb_path);
    const int tables = tb_table_count();
    if (driver.protocol != PROTOCOL_UCI)
        return pieces;
    if (pieces > 0)
        printf("info string %d endgame table%s found in %s, up to %d pieces\n", tables,
               tables == 1 ? "" : "s", options.tb_path, pieces);
    else
        printf("info string No endgame tables found in %s\n", options.tb_path);
    fflush(stdout);
    return pieces;
}

void set_tables_folder(const char* path) {
    if (!options.tb_enabled) {
        if (driver.protocol == PROTOCOL_UCI) {
            printf("info string Endgame tables are off, NalimovPath ignored\n");
            fflush(stdout);
        } else {
            print_and_log("Endgame tables are off, the folder is ignored\n");
        }
        return;
    }
    snprintf(options.tb_path, sizeof options.tb_path, "%s", path);
    if (!options.tb_path[0]) {
        // No folder: the tables in use are closed, and a later folder still counts.
        stop_tablebases();
        if (driver.protocol == PROTOCOL_UCI) {
            printf("info string No endgame tables folder\n");
            fflush(stdout);
        }
    } else if (open_tables_for_interface() == 0) {
        options.tb_enabled = 0;
    }
}

// A message about the Syzygy tables: an "info string" for a UCI interface; the console and the
// log otherwise (the log in every dialect).
static void say_syzygy(const char* text) {
    if (driver.protocol == PROTOCOL_UCI) {
        printf("info string %s\n", text);
        fflush(stdout);
    }
    print_and_log("%s\n", text);
}

int open_syzygy_tables() {
    return start_syzygy(options.syzygy_path, say_syzygy);
}

void set_syzygy_folder(const char* path) {
    if (!options.syzygy_enabled) {
        say_syzygy("Endgame tables are off, the Syzygy folder is ignored");
        return;
    }
    snprintf(options.syzygy_path, sizeof options.syzygy_path, "%s", path);
    if (!options.syzygy_path[0]) {
        stop_syzygy();
        say_syzygy("No Syzygy tables folder");
    } else {
        open_syzygy_tables();
    }
}
