#include "eval/eval.h"

int32_t material_value[7] = {0, 100, 300, 300, 500, 970, 0};
int32_t exchange_value[64];

void init_value_tables() {
    static const int32_t by_type[7] = {0, 100, 300, 300, 500, 1000, 10000};
    for (int code = 0; code < 64; code++)
        exchange_value[code] = is_piece_code(code) ? by_type[piece_type(code)] : 0;
}
