// Leak checking at exit walks every thread's dynamic TLS. The GCC 12 sanitizer runtime misreads the dynamic TLS
// blocks of libraries loaded at run time (the JPEG image plugin the demo show's album art loads) on Debian 12's
// C library and crashes in the leak checker. Tracking those blocks is switched off; leaks are still found.
// Options given in ASAN_OPTIONS come on top of these.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
