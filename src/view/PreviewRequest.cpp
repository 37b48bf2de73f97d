/*
 * Runs a preview request in two stages. ReadContent checks the file size against its drive's limit
 * and pulls the bytes through the caller's reader into a capped sink. PreviewContent asks the
 * methods for a renderer and runs it on the target. Failures in either stage, including exceptions
 * from the reader or the renderer, become result codes, and the exception text goes to the failure
 * hook. A busy flag held during each stage makes a request that arrives meanwhile return
 * kPreviewShown without doing anything.
 */
#include "view/PreviewRequest.h"

#include <exception>

#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "engine/FileInfo.h"
#include "engine/MemorySink.h"

namespace dorvane {

// The pane shows the text numbered PreviewResultBase + result: the two tables must agree.
static_assert(msg::PreviewResultBase + kPreviewEmpty == msg::PreviewEmpty);
static_assert(msg::PreviewResultBase + kPreviewTooLarge == msg::PreviewTooLarge);
static_assert(msg::PreviewResultBase + kPreviewReadError == msg::PreviewReadError);
static_assert(msg::PreviewResultBase + kPreviewCorrupt == msg::PreviewInvalidData);
static_assert(msg::PreviewResultBase + kPreviewNoMethod == msg::PreviewNoPreviewer);

namespace {

// The drive letter is compared as it is, so only a lower-case "a" selects the smaller limit.
constexpr char kFloppyLetter = 'a';

// Clears the flag on every exit, whether an early return or an exception.
struct BusyGuard {
    bool& flag;
    explicit BusyGuard(bool& f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

// These codes mean the bytes in the sink are not the file's own data. Every other code, including
// failures, keeps what was read.
bool UsableContent(int code) {
    switch (code) {
    case kReadStopped:
    case kReadCompressedCorrupt:
    case kReadRecordNotFound:
    case kReadDataNotFound:
    case kReadRecordBroken:
        return false;
    default:
        return true;
    }
}

std::string_view ExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // The dot stays in the extension: "photo.jpg" gives ".jpg", and a name without a dot gives an
    // empty extension.
    return dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot);
}

} // namespace

std::int64_t TPreview::SizeLimit(const FileInfo& file) {
    return file.DriveLetter == kFloppyLetter ? kFloppyPreviewLimit : kPreviewLimit;
}

int TPreview::ReadContent(const FileInfo& file, const ContentReader& read, std::vector<std::uint8_t>& content,
                          const FailureHook& failed) {
    content.clear();
    const std::int64_t limit = SizeLimit(file);
    // An empty file is reported as empty before the limit is tested, and no reader is called for
    // either result.
    if (file.Size == 0) return kPreviewEmpty;
    if (file.Size > limit) return kPreviewTooLarge;
    // The sink keeps at most the limit, whatever a damaged record makes its reader deliver.
    MemorySink sink(static_cast<std::size_t>(limit));
    // With no reader, the code stays unsupported. That code keeps the content, which is empty
    // here, so the request still ends as a read error.
    int code = kReadUnsupported;
    try {
        if (read) code = read(file, sink);
    } catch (const std::exception& e) {
        code = kReadVolumeError;
        if (failed) failed(e.what());
    } catch (...) {
        code = kReadVolumeError;
        if (failed) failed({});
    }
    // The content is taken even after an exception, so bytes delivered before a throw can still be
    // previewed.
    content = sink.Take();
    // Bytes a reader disowns (stopped, undecodable, from a broken record) are not the
    // file's start; those of a read that failed later are, as recovery keeps them.
    if (!UsableContent(code)) content.clear();
    // A reader that wrote 300 bytes and then returned a later failure gives kPreviewShown with
    // those 300 bytes. One that returned kReadDataNotFound gives kPreviewReadError.
    return content.empty() ? kPreviewReadError : kPreviewShown;
}

int TPreview::PreviewFile(const FileInfo& file, const ContentReader& read, PreviewTarget& target, int width,
                          bool hex) {
    // A request made while another holds the flag does nothing and returns kPreviewShown.
    if (busy_) return kPreviewShown;
    std::vector<std::uint8_t> content;
    int code = kPreviewShown;
    {
        // The inner block drops the guard before PreviewContent, which tests and sets the same
        // flag itself.
        BusyGuard guard(busy_);
        code = ReadContent(file, read, content, onFailure);
    }
    if (code != kPreviewShown) return code;
    return PreviewContent(content, ExtensionOf(file.Name), target, width, hex);
}

int TPreview::PreviewContent(std::span<const std::uint8_t> content, std::string_view extension,
                             PreviewTarget& target, int width, bool hex) {
    if (busy_) return kPreviewShown;
    BusyGuard guard(busy_);
    if (content.empty()) return kPreviewEmpty;
    TWorkAreaData area;
    // The hex flag is passed as forced. The work area's content, width, texts and renderer are set
    // only after a method has accepted.
    const PreviewRenderer renderer = methods_.Detect(extension, content, hex, area);
    if (!renderer) return kPreviewNoMethod;
    // The span points into the caller's buffer, which outlives the renderer call.
    area.content = content;
    area.width = width;
    area.texts = &texts_;
    area.renderer = renderer;
    try {
        // Any exception, such as the one for a missing Texts, is caught below and becomes
        // kPreviewCorrupt.
        renderer(target, area);
    } catch (const std::exception& e) {
        if (onFailure) onFailure(e.what());
        return kPreviewCorrupt;
    } catch (...) {
        if (onFailure) onFailure({});
        return kPreviewCorrupt;
    }
    return kPreviewShown;
}

} // namespace dorvane
