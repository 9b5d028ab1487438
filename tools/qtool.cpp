// qtool: the developer's tool (perft, divide, key and the like).
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        fprintf(stderr, "usage: qtool COMMAND [ARGS]\n");
        return 2;
    }
    return 2;
}
