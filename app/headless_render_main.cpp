// howzat-headless: the whole game driven by the automation protocol on stdin or a script; with
// --render it is also drawn offscreen and answers `screenshot FILE`.
#include "core/AppDelegate.h"
#include "platform/offscreen/offscreen.h"

#ifndef HOWZAT_DEFAULT_ASSETS
#define HOWZAT_DEFAULT_ASSETS "assets"
#endif

int main(int argc, char** argv) {
  return hz::runRenderingDriver(argc, argv, createApplication(), HOWZAT_DEFAULT_ASSETS);
}
