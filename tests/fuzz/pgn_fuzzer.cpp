// libFuzzer program of the pgn target; a finding aborts with what went wrong.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* problem = fuzz_pgn(data, size)) {
        fprintf(stderr, "fuzz pgn: %s\n", problem);
        abort();
    }
    return 0;
}
