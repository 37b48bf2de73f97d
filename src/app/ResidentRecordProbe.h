#pragma once
// The signature scan's recogniser of NTFS file records that hold a small file, over the
// NTFS record toolkit.

#include "ntfs/ResidentFile.h"
#include "smartscan/CarveLoop.h"

namespace dorvane {

class ResidentRecordProbe final : public ResidentFileProbe {
  public:
    bool Probe(ByteReader record, std::string& name, std::uint64_t& size) override {
        if (!record_.Read(record)) return false;
        name = record_.Name();
        size = record_.Size();
        return true;
    }
    ByteReader Data() const override { return record_.Data(); }

  private:
    ResidentFileRecord record_;
};

} // namespace dorvane
