// Defaults for the address sanitizer, compiled into every program that links the engine.
//
// The sanitizer follows the thread-local blocks that libraries opened at run time allocate, by
// intercepting __tls_get_addr. With this system's C library those blocks come from plain malloc,
// and the runtime's guess at their bounds reads a malloc header as a block header whenever the
// block happens to start 16 bytes into a page: the leak checker then scans a made-up range at
// exit and dies with "Tracer caught signal 11", failing a run that leaked nothing, depending
// only on where the allocator put one block. Not following those blocks costs nothing we rely
// on: our own thread-locals are static TLS, which the leak checker scans all the same.
// ASAN_OPTIONS still overrides anything set here.

#if defined(__SANITIZE_ADDRESS__)
#define CRASHCAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASHCAR_ASAN 1
#endif
#endif

#ifdef CRASHCAR_ASAN
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
