// A stand-in for the desktop's URL opener: records the arguments it was started with.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = std::getenv("URL_OPENER_RECORD");
    if (!path) return 2;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return 2;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
