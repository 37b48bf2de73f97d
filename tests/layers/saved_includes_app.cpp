// Compiles: saved scans see the program's session and the engine below it.
#include "app/Session.h"
#include "saved/SavedScan.h"

int LayerProbe() {
    return 0;
}
