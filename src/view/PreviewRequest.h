#pragma once
// The preview of one found file: read its content within the size limit, find the
// method that accepts it and run its renderer on the target.

#include <cstdint>
#include <functional>

#include "view/PreviewMethods.h"
#include "view/PreviewTypes.h"

namespace dorvane {

class DataSink;
class Texts;
struct FileInfo;

// Content above these sizes is not previewed: memory holds it whole.
inline constexpr std::int64_t kPreviewLimit = 4'194'304;
inline constexpr std::int64_t kFloppyPreviewLimit = 102'400; // drive a

class TPreview {
  public:
    // Writes the record's data into the sink from its start through the data reader of
    // its source kind; returns that reader's result code.
    using ContentReader = std::function<int(const FileInfo& file, DataSink& sink)>;

    TPreview(const PreviewMethods& methods, const Texts& texts) : methods_(methods), texts_(texts) {}

    // Result codes 0..5 of PreviewResult. A request made while another runs does
    // nothing and returns 0.
    int PreviewFile(const FileInfo& file, const ContentReader& read, PreviewTarget& target, int width,
                    bool hex);
    // The same for content already in memory (extension with its dot).
    int PreviewContent(std::span<const std::uint8_t> content, std::string_view extension,
                       PreviewTarget& target, int width, bool hex);

    static std::int64_t SizeLimit(const FileInfo& file);

  private:
    const PreviewMethods& methods_;
    const Texts& texts_;
    bool busy_ = false;
};

} // namespace dorvane
