#pragma once
// The preview of one found file: read its content within the size limit, find the
// method that accepts it and run its renderer on the target.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

    // Hears the text of what a reader or a renderer raised (empty when it had none).
    using FailureHook = std::function<void(const std::string& what)>;

    // Result codes 0..5 of PreviewResult. A request made while another runs does
    // nothing and returns 0.
    int PreviewFile(const FileInfo& file, const ContentReader& read, PreviewTarget& target, int width,
                    bool hex);
    // The request's first steps alone, on any thread: the size limits and the read. Returns
    // kPreviewShown with the content kept (at most the limit), or the code 1 to 3 to show.
    static int ReadContent(const FileInfo& file, const ContentReader& read,
                           std::vector<std::uint8_t>& content, const FailureHook& failed = {});
    // The same for content already in memory (extension with its dot).
    int PreviewContent(std::span<const std::uint8_t> content, std::string_view extension,
                       PreviewTarget& target, int width, bool hex);

    static std::int64_t SizeLimit(const FileInfo& file);

    FailureHook onFailure;

  private:
    const PreviewMethods& methods_;
    const Texts& texts_;
    bool busy_ = false;
};

} // namespace dorvane
