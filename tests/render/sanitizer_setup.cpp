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
