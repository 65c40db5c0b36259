// Leak checking around Mesa. The software GL driver keeps one-time allocations (LLVM's JIT, driver
// tables) to the end of the process, and SDL unloads it at shutdown, which would leave those reports
// without a module name to suppress them by. Keeping the libraries loaded lets the suppressions below
// name them; leaks in our own code are still reported.
#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepGlLoaded {
  KeepGlLoaded() {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLESv2.so.2", "libglapi.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"}) {
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
  }
} keepGlLoaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libglapi.so\n"
         "leak:libLLVM\n";
}

// GCC 12's sanitizer runtime, watching __tls_get_addr, records a bogus dynamic TLS block for one of the
// GL driver's modules (seen as "DTLS 13 at 0xf8c-0x180000208e"), and the leak check's tracer then
// faults at exit whenever the memory layout makes that range unreadable. Without the interception the
// dynamic TLS of loaded modules (the GL driver's, whose leaks are suppressed above) is not scanned;
// everything else is checked as before.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
