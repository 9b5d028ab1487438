// qtool: the developer's tool (perft, divide, key and the like).
#include <cstdio>
#include <cstring>

int eval_command(int argc, char** argv);
int eval_bench_command(int argc, char** argv);

struct ToolCommand {
    const char* name;
    int (*run)(int argc, char** argv); // arguments after the command name
};

static const ToolCommand commands[] = {
    {"eval", eval_command},
    {"eval-bench", eval_bench_command},
};

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: qtool COMMAND [ARGS]\n");
        return 2;
    }
    for (const ToolCommand& c : commands)
        if (strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    fprintf(stderr, "qtool: unknown command %s\n", argv[1]);
    return 2;
}
