#pragma once
// The check that tells a whole file from a broken one: JPEG and PNG decode to their last
// row, ZIP packages and 7z and RAR archives have their CRCs verified, a PDF's
// cross-reference table points at its objects, a TIFF's strips lie inside the file, a
// GIF's blocks reach its trailer and a BMP's pixel rows fit. Other types are unchecked.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentSource.h"
#include "engine/FileInfo.h"

namespace dorvane {

class Texts;

enum class ContentKind : std::uint8_t { None, Jpeg, Png, Gif, Bmp, Tiff, Zip, Rar, SevenZip, Pdf };

// The kind of a SmartScan type id (1..19); None for types without a check.
ContentKind KindOfCarvedType(std::int32_t typeId);
// The kind a file's extension names (JPG, PNG, DOCX, ...); None for others.
ContentKind KindOfName(std::string_view fileName);

// One piece of a damage text: message and its argument ("JPEG ends at row 412", " of 768").
struct DamagePiece {
    int message = 0;
    std::string arg;
};

struct CheckResult {
    ContentState state = ContentState::Unchecked;
    std::vector<DamagePiece> damage; // what failed (Damaged only)
    int percent = -1;                // share of the content found whole, when known

    static CheckResult Verified() { return {ContentState::Verified, {}, -1}; }
    static CheckResult Damaged(int message, std::string arg = {}, int percent = -1) {
        return {ContentState::Damaged, {{message, std::move(arg)}}, percent};
    }
};

// The damage as the user reads it; empty for other states.
std::string DamageText(const CheckResult& result, const Texts& texts);

// The rating of a carved file whose check failed: the share found whole (1 to 99), or
// "Poor" (30) when the check cannot tell how much is whole. Never "Excellent".
int DamagedCondition(const CheckResult& result);

// "verified", "damaged", "unchecked": the state in machine-read listings.
const char* ContentStateName(ContentState state);
// The state as the list shows it ("Verified", ...).
std::string ContentStateText(ContentState state, const Texts& texts);

// Files larger than this are left unchecked: the check would cost more than a scan step.
inline constexpr std::uint64_t kMaxCheckedBytes = 0x10000000; // 256 MiB

// Runs the checks with buffers allocated once, so checking one file after another
// allocates nothing for most types. Not for two threads at once.
class ContentChecker {
  public:
    ContentChecker();
    ~ContentChecker();
    ContentChecker(const ContentChecker&) = delete;
    ContentChecker& operator=(const ContentChecker&) = delete;

    // Checks the file whose bytes are [0, size) of source. guard (may be null) can stop a
    // long check; a stopped check is Unchecked.
    CheckResult Check(ContentKind kind, ContentSource& source, std::uint64_t size,
                      WalkGuard* guard = nullptr);

  private:
    struct Buffers;
    Buffers* buffers_;
};

} // namespace dorvane
