// libFuzzer program of the polyglot target; a finding aborts with what went wrong.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* problem = fuzz_polyglot(data, size)) {
        fprintf(stderr, "fuzz polyglot: %s\n", problem);
        abort();
    }
    return 0;
}
