#pragma once
// A shared library opened while the program runs. Libraries that only some runs need (video
// decoding, the window system) are opened when first needed instead of being linked: every
// library linked in, with its own dependencies, costs each start its share of the dynamic
// loader's work. A library opened here stays loaded for the rest of the process.
//
// Must not: unload a library (function pointers taken from it are kept).

#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens `file` by name as the dynamic loader finds it (a soname such as "libSDL2-2.0.so.0");
    // false with error() set when it cannot.
    bool Open(const std::string& file);
    // The address of `name` in the library, or null with error() set.
    void* Find(const char* name);
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string file_;
    std::string error_;
};

}  // namespace engine
