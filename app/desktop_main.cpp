// howzat: the game in a desktop window, with sound.
#include "core/AppDelegate.h"
#include "platform/desktop/desktop.h"

#ifndef HOWZAT_DEFAULT_ASSETS
#define HOWZAT_DEFAULT_ASSETS "assets"
#endif

int main(int argc, char** argv) { return hz::runDesktop(argc, argv, createApplication(), HOWZAT_DEFAULT_ASSETS); }
