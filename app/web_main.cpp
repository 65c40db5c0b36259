// howzat in a browser page: the game on the web platform.
#include "core/AppDelegate.h"
#include "platform/web/web.h"

int main() { return hz::runWeb(createApplication()); }
