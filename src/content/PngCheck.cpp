// PNG: decoded by libpng to its last row, then read on to its end chunk; every chunk's
// CRC is checked, ancillary ones too.

#include <csetjmp>

#include <png.h>

#include <array>
#include <string>

#include "base/MessageIds.h"
#include "content/CheckKit.h"

namespace dorvane::check {

namespace {

// Caps handed to libpng and checked in Run: kMaxSide bounds width and height, kMaxPixels bounds
// their product, and kMaxChunk bounds the memory one chunk may ask for.
constexpr png_uint_32 kMaxSide = 1u << 20;
constexpr std::uint64_t kMaxPixels = 200'000'000;
constexpr png_alloc_size_t kMaxChunk = 64u << 20;

// Records how far decoding got when libpng jumps out. CheckResult maps Header to a damaged header,
// Rows to a row-level report, and End to a missing end chunk.
enum class Phase { Header, Rows, End };

// Shared by ReadData, which reaches it through libpng's io pointer, and Run. CheckPng reads it
// after Run returns. It lives in the caller's frame, so its fields keep their values across the
// longjmp.
struct Decode {
    Input* in = nullptr;
    std::uint64_t pos = 0;
    bool ended = false; // the bytes ran out
    bool stopped = false;
    bool tooLarge = false;
    Phase phase = Phase::Header;
    std::uint64_t rowsDone = 0; // rows of all passes
    std::uint64_t rowsTotal = 0;
    std::uint32_t height = 0;
    std::uint32_t rowInPass = 0;
};

// libpng's read callback. It loops because ReadAt may deliver fewer bytes than asked. Before
// calling png_error, which never returns, it sets the flag that tells CheckPng why reading failed.
// Reads start only while pos is below in.size, so nothing past the input's size is taken.
void ReadData(png_structp png, png_bytep out, png_size_t count) {
    Decode& d = *static_cast<Decode*>(png_get_io_ptr(png));
    Input& in = *d.in;
    while (count > 0) {
        if (in.Stopped(d.pos)) {
            d.stopped = true;
            png_error(png, "stopped");
        }
        const std::size_t got = d.pos < in.size ? in.source.ReadAt(d.pos, {out, count}) : 0;
        if (got == 0) {
            d.ended = true;
            png_error(png, "end of data");
        }
        d.pos += got;
        out += got;
        count -= got;
    }
}

// Jumps back to the setjmp in Run, so Run returns false. The message is dropped, because the cause
// is already recorded in Decode.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Warnings are ignored, so only errors end the decode.
void OnWarning(png_structp, png_const_charp) {}

// Runs the decoder; only plain values live in this frame, as longjmp leaves it.
bool Run(Decode& d, png_structp png, png_infop info) {
    // A nonzero return means an error jumped back here. d.phase then tells which stage failed.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    // Widened to 64 bits so the product cannot wrap. For example, 1<<20 by 1<<20 is 2^40, well
    // over kMaxPixels.
    if (std::uint64_t{width} * d.height > kMaxPixels) {
        d.tooLarge = true;
        return false;
    }
    // Returns the number of passes: 7 for Adam7 interlacing, 1 otherwise. Each pass reads height
    // rows.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    // Every row is decoded into one reused buffer. An image wider than that buffer is reported as
    // too large, not as damaged.
    if (rowBytes > d.in->buffers.output.size()) {
        d.tooLarge = true;
        return false;
    }
    d.phase = Phase::Rows;
    // For example, an interlaced image 100 rows high gives 700 rows in total, so the percentage
    // covers every pass.
    d.rowsTotal = std::uint64_t{d.height} * static_cast<unsigned>(passes);
    png_bytep row = d.in->buffers.output.data();
    for (int pass = 0; pass < passes; ++pass) {
        // rowInPass is advanced only after png_read_row returns. On an error it therefore names
        // the failing row, and rowsDone counts only the rows that finished.
        for (d.rowInPass = 0; d.rowInPass < d.height; ++d.rowInPass, ++d.rowsDone)
            png_read_row(png, row, nullptr);
    }
    d.phase = Phase::End;
    // Reads the chunks after the image data up to the end chunk. Their CRCs are checked under the
    // quit action set in CheckPng.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

CheckResult CheckPng(Input& in) {
    std::array<std::uint8_t, 8> head{};
    // The signature is checked before libpng is set up, so a non-PNG reports SignatureMissing at
    // 0%.
    if (in.source.ReadAt(0, head) < head.size() || png_sig_cmp(head.data(), 0, head.size()) != 0)
        return CheckResult::Damaged(msg::SignatureMissing, "PNG", 0);
    Decode d;
    d.in = &in;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
    // If libpng cannot allocate, the result is empty, the same as a stopped check.
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    png_set_read_fn(png, &d, ReadData);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunk);
    // Quit on bad CRCs in both critical and ancillary chunks, so any mismatch becomes an error
    // rather than a warning.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    const bool whole = Run(d, png, info);
    png_destroy_read_struct(&png, &info, nullptr);

    // A stopped or oversized image gives an empty result: no verdict either way.
    if (d.stopped || d.tooLarge) return {};
    if (whole) return CheckResult::Verified();
    if (d.phase == Phase::Header) return CheckResult::Damaged(msg::PngHeaderDamaged, {}, 0);
    // 99% because every row decoded and only the tail is missing.
    if (d.phase == Phase::End) return CheckResult::Damaged(msg::PngEndChunkMissing, {}, 99);
    CheckResult r;
    r.state = ContentState::Damaged;
    r.percent = Percent(d.rowsDone, d.rowsTotal);
    // ended separates a file that ran out of bytes from bytes that failed to decode.
    r.damage.push_back({d.ended ? msg::PngEndsAtRow : msg::PngCorruptAtRow, std::to_string(d.rowInPass)});
    r.damage.push_back({msg::DamageRowOf, std::to_string(d.height)});
    return r;
}

} // namespace dorvane::check
