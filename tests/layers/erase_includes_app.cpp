// Must not compile: secure erase sees the file systems' readers, not the program above it.
#include "app/Session.h"

int LayerProbe() {
    return 0;
}
