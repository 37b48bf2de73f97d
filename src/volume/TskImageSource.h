#pragma once
// An image container read through The Sleuth Kit's image layer (split raw, E01, VMDK,
// VHD), from a byte offset of the disk it holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "volume/ByteSource.h"
#include "volume/FsProbe.h"
#include "volume/ImageFormat.h"

struct TSK_IMG_INFO;

namespace dorvane {

class TskImageSource final : public ByteSource {
  public:
    // nullptr with the library's reason in error when the image cannot be opened.
    static std::shared_ptr<TskImageSource> Open(const std::string& path, ImageFormat format,
                                                std::string& error);
    ~TskImageSource() override;
    TskImageSource(const TskImageSource&) = delete;
    TskImageSource& operator=(const TskImageSource&) = delete;

    SourceRead Read(void* dest, std::uint64_t count, std::int64_t offset) override;
    std::int64_t Length() const override;
    std::uint32_t SectorSize() const override;
    std::string Name() const override { return path_; }

    // The disk's partition table as the library's volume-system layer reads it; nullopt
    // when there is none.
    std::optional<std::vector<PartitionEntry>> Partitions() const;

  private:
    TskImageSource(TSK_IMG_INFO* image, std::string path);
    TSK_IMG_INFO* image_;
    std::string path_;
};

} // namespace dorvane
