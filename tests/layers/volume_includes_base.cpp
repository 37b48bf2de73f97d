// Compiles: the volume layer sees its own headers and the base layer's.
#include "base/ByteReader.h"
#include "volume/DriveInfo.h"

int LayerProbe() {
    return 0;
}
