// Must not compile: the program's engine layer sees nothing of the saved-scan file above it.
#include "saved/SavedScan.h"

int LayerProbe() {
    return 0;
}
