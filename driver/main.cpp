#include <cstdio>

int main() {
    printf("Quillon 2.1.0\n");
    return 0;
}
