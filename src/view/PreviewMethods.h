#pragma once
// The preview methods: each a detector with its content type name, searched newest
// first. The same detectors tell the analysers whether the first bytes of a found image
// file still look like one (the recognise operation of the header check).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/PreviewTypes.h"

namespace dorvane {

// Makes a thumbnail bitmap of content (a file with that extension); false when the
// platform has none. The desktop program provides it; without one "image/unknown"
// declines.
using ThumbnailProvider = std::function<bool(std::span<const std::uint8_t> content,
                                             std::string_view extension, std::vector<std::uint8_t>& bitmap)>;

class PreviewMethods {
  public:
    struct Method {
        PreviewDetector detector;
        std::string typeName;
    };

    // The new method is searched before every one registered earlier.
    void Register(PreviewDetector detector, std::string typeName);
    // In search order (newest first).
    std::vector<std::string_view> SearchOrder() const;

    // In admin mode "hex/plain" accepts any content that is not empty.
    void SetAdminMode(bool admin) { admin_ = admin; }
    bool AdminMode() const { return admin_; }

    // Offers the content to each method in search order; the accepting method's
    // renderer with area.typeName set, or nullptr. With forced, only "hex/plain" is
    // asked, and told to accept.
    PreviewRenderer Detect(std::string_view extension, std::span<const std::uint8_t> content, bool forced,
                           TWorkAreaData& area) const;

    // Whether some method other than "image/unknown" accepts the content.
    bool Recognise(const std::uint8_t* data, std::size_t size, std::string_view extension) const;

  private:
    std::vector<Method> methods_; // registration order
    bool admin_ = false;
};

// Registers the standard methods in their order: "hex/plain", "image/unknown",
// "text/plain", "image/x-bmp", "image/gif", "image/jpeg", "image/png".
void RegisterStandardMethods(PreviewMethods& methods, ThumbnailProvider thumbnails = {});

// The recognise operation over the standard methods outside admin mode, in the shape of
// the analysers' header-check hook.
bool RecogniseImageHeader(const std::uint8_t* data, std::size_t size, const std::string& extension);

} // namespace dorvane
