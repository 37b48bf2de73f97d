#pragma once
// The geometry the cluster scan reads by, taken from the drive's bytes.

namespace dorvane {

class ScanContext;

// Sets SectorBytes, TotalSectors and the NTFS geometry of ctx's drive: from an NTFS boot
// sector when the volume starts with one, else the defaults (8 sectors per cluster,
// 1,024-byte records). False when the drive has no bytes.
bool ProbeScanGeometry(ScanContext& ctx);

} // namespace dorvane
