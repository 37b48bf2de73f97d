// Compiles: secure erase sees its own headers and the FAT and NTFS readers'.
#include "erase/VolumeWriter.h"
#include "fat/FatBoot.h"
#include "ntfs/NtfsVolume.h"

int LayerProbe() {
    return 0;
}
