#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

bool SharedLibrary::Open(const std::string& file) {
    file_ = file;
    // Functions bind on first call, as for a linked library: binding all of them now would
    // resolve every symbol of the library and its dependencies up front.
    handle_ = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "cannot open " + file;
        return false;
    }
    error_.clear();
    return true;
}

void* SharedLibrary::Find(const char* name) {
    if (!handle_) {
        error_ = "no library open to look up " + std::string(name) + " in";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) error_ = file_ + " has no " + name;
    return address;
}

}  // namespace engine
