#include "driver/options.h"

#include <cstring>

EngineOptions options;
DriverState driver;

void reset_options() {
    memset(&options, 0, sizeof options);
    options.hash_size = 33554432;
    options.output_enabled = 1;
    options.multipv = 1;
    options.ponder_enabled = 1;
    options.resign_threshold = 700;
    options.book_enabled = 1;
    strcpy(options.book_file_name, "quillon.bok");
    options.tb_enabled = 1;
    strcpy(options.tb_path, "c:\\chess\\tb");
    options.tb_cache_size = 1048576;
    options.max_depth = 768;
    options.control_moves = 40;
    options.control_seconds = 300;
    memset(&driver, 0, sizeof driver);
    driver.ponder_blocked = 1;
}
