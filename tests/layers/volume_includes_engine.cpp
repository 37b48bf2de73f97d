// Must not compile: the volume layer sees nothing above itself.
#include "engine/Catalogue.h"

int LayerProbe() {
    return 0;
}
