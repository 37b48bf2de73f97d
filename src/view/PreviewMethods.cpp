/*
 * Keeps the preview methods in registration order and walks them backwards, so in the standard set
 * "image/png" is asked first and "hex/plain" last. Detect stops at the first detector that returns
 * a renderer and writes that method's name into the work area. Recognise runs the same walk on a
 * throwaway area and skips "image/unknown", giving only a yes or no. RecogniseImageHeader builds
 * its standard set once, on first use.
 */
#include "view/PreviewMethods.h"

#include "view/PreviewDetectors.h"
#include "view/PreviewRenderers.h"

namespace dorvane {
namespace {

// A detector that accepts by a content test alone.
template <bool (*Test)(std::span<const std::uint8_t>), PreviewRenderer Renderer>
PreviewRenderer ByContent(const DetectInput& in, TWorkAreaData&) {
    // The test and the renderer are template arguments, so each instance is a plain function that
    // fits PreviewDetector without captures.
    return Test(in.content) ? Renderer : nullptr;
}

PreviewRenderer DetectHex(const DetectInput& in, TWorkAreaData&) {
    // Outside admin mode "hex/plain" accepts only when forced. As the last method searched, it
    // would otherwise catch any content no other method took.
    return !in.content.empty() && (in.forced || in.admin) ? RenderHex : nullptr;
}

} // namespace

void PreviewMethods::Register(PreviewDetector detector, std::string typeName) {
    methods_.push_back(Method{std::move(detector), std::move(typeName)});
}

std::vector<std::string_view> PreviewMethods::SearchOrder() const {
    std::vector<std::string_view> names;
    for (auto it = methods_.rbegin(); it != methods_.rend(); ++it)
        names.push_back(it->typeName);
    return names;
}

PreviewRenderer PreviewMethods::Detect(std::string_view extension, std::span<const std::uint8_t> content,
                                       bool forced, TWorkAreaData& area) const {
    const DetectInput in{extension, content, forced, admin_};
    for (auto it = methods_.rbegin(); it != methods_.rend(); ++it) {
        // When forced, every method except "hex/plain" is skipped, and "hex/plain" then accepts
        // any content that is not empty.
        if (forced && it->typeName != preview_type::kHex) continue;
        if (PreviewRenderer r = it->detector(in, area)) {
            area.typeName = it->typeName;
            return r;
        }
    }
    return nullptr;
}

bool PreviewMethods::Recognise(const std::uint8_t* data, std::size_t size, std::string_view extension) const {
    // A null data pointer is read as empty content, whatever size says.
    const DetectInput in{extension, {data, data ? size : 0}, false, admin_};
    // Whatever a detector fills in here, such as a thumbnail, is discarded. Only whether some
    // detector accepts matters.
    TWorkAreaData scratch;
    for (auto it = methods_.rbegin(); it != methods_.rend(); ++it) {
        // Skipping "image/unknown" leaves the answer to the content tests alone, without the
        // thumbnail provider.
        if (it->typeName == preview_type::kUnknownImage) continue;
        if (it->detector(in, scratch)) return true;
    }
    return false;
}

void RegisterStandardMethods(PreviewMethods& methods, ThumbnailProvider thumbnails) {
    methods.Register(DetectHex, std::string(preview_type::kHex));
    methods.Register(
        [thumbnails = std::move(thumbnails)](const DetectInput& in, TWorkAreaData& area) -> PreviewRenderer {
            // The bitmap is cleared first so that one left from an earlier call is never rendered.
            // A provider that succeeds but yields an empty bitmap still declines.
            area.thumbnail.clear();
            if (!thumbnails || !thumbnails(in.content, in.extension, area.thumbnail) ||
                area.thumbnail.empty())
                return nullptr;
            return RenderThumbnail;
        },
        std::string(preview_type::kUnknownImage));
    methods.Register(ByContent<LooksLikeText, RenderText>, std::string(preview_type::kText));
    methods.Register(ByContent<LooksLikeBmp, RenderBmp>, std::string(preview_type::kBmp));
    methods.Register(ByContent<LooksLikeGif, RenderGif>, std::string(preview_type::kGif));
    methods.Register(ByContent<LooksLikeJpeg, RenderJpeg>, std::string(preview_type::kJpeg));
    methods.Register(ByContent<LooksLikePng, RenderPng>, std::string(preview_type::kPng));
}

bool RecogniseImageHeader(const std::uint8_t* data, std::size_t size, const std::string& extension) {
    // Built once, on the first call, with no thumbnail provider and admin mode off. Initialisation
    // of a function-local static is thread-safe in C++.
    static const PreviewMethods standard = [] {
        PreviewMethods m;
        RegisterStandardMethods(m);
        return m;
    }();
    return standard.Recognise(data, size, extension);
}

} // namespace dorvane
