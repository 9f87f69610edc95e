/* The floor for touching every byte of a file: read it once and sum its bytes. */
#include <stdint.h>
#include <stdio.h>

int main(int argc, char** argv) {
    static unsigned char buffer[1 << 20];
    FILE* f = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (f == NULL) {
        return 1;
    }
    uint64_t sum = 0;
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        for (size_t i = 0; i < n; i++) {
            sum += buffer[i];
        }
    }
    printf("%llu\n", (unsigned long long)sum);
    return fclose(f) != 0;
}
