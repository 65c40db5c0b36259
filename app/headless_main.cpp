// howzat-headless: the whole game driven by the automation protocol on stdin or a script.
#include "core/AppDelegate.h"
#include "platform/headless/headless.h"

#ifndef HOWZAT_DEFAULT_ASSETS
#define HOWZAT_DEFAULT_ASSETS "assets"
#endif

int main(int argc, char** argv) {
  return hz::runHeadlessDriver(argc, argv, createApplication(), HOWZAT_DEFAULT_ASSETS);
}
