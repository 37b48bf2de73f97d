// JPEG: decoded by libjpeg-turbo to its last row. Pictures are decoded at an eighth of
// their size: every block's entropy-coded data is still read and decoded, which is what
// a cut or corrupted file fails, but the inverse transforms cost almost nothing.

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <array>
#include <string>

#include "base/MessageIds.h"
#include "content/CheckKit.h"

namespace dorvane::check {

namespace {

// Larger pictures are left unchecked: decoding them would take seconds (progressive
// ones also hold every coefficient in memory).
constexpr std::uint64_t kMaxPixels = 200'000'000;
constexpr std::uint64_t kMaxProgressivePixels = 50'000'000;
constexpr int kMaxScans = 1000;
constexpr std::size_t kMaxMemory = 512u << 20;

enum class Phase { Header, Rows, Finish };

struct Decode {
    jpeg_error_mgr err{};
    jpeg_source_mgr src{};
    std::jmp_buf jump{};
    Input* in = nullptr;
    std::uint64_t pos = 0;
    bool ended = false;    // the bytes ran out: a fake end-of-image marker was given
    bool corrupt = false;  // the decoder met data it could not take
    bool tooLarge = false; // gave up: the picture is beyond what we decode here
    bool stopped = false;
    int scans = 0;
    Phase phase = Phase::Header;
    unsigned rowAtDamage = 0; // rows of input decoded when damage was first seen
};

constexpr JOCTET kFakeEnd[] = {0xFF, JPEG_EOI};

Decode& Of(j_common_ptr c) {
    return *static_cast<Decode*>(c->client_data);
}

unsigned InputRow(j_decompress_ptr c) {
    const unsigned long rows =
        static_cast<unsigned long>(c->input_iMCU_row) * static_cast<unsigned>(c->max_v_samp_factor) * DCTSIZE;
    return static_cast<unsigned>(std::min<unsigned long>(rows, c->image_height));
}

void NoteDamage(j_common_ptr c) {
    Decode& d = Of(c);
    if (d.corrupt || d.ended) return;
    d.corrupt = true;
    if (c->is_decompressor) d.rowAtDamage = InputRow(reinterpret_cast<j_decompress_ptr>(c));
}

[[noreturn]] void ErrorExit(j_common_ptr c) {
    NoteDamage(c);
    std::longjmp(Of(c).jump, 1);
}

void EmitMessage(j_common_ptr c, int level) {
    Decode& d = Of(c);
    const int code = c->err->msg_code;
    if (level > 0) {
        // The trace of each scan: a picture of endless scans is not worth decoding.
        if (code == JTRC_SOS && ++d.scans > kMaxScans) {
            d.tooLarge = true;
            std::longjmp(d.jump, 1);
        }
        return;
    }
    switch (code) {
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        NoteDamage(c);
        break;
    default: // unknown JFIF versions, extraneous bytes between segments, odd ICC data
        break;
    }
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr c) {
    Decode& d = Of(reinterpret_cast<j_common_ptr>(c));
    Input& in = *d.in;
    std::size_t got = 0;
    if (d.pos < in.size && !d.ended) {
        if (in.Stopped(d.pos)) {
            d.stopped = true;
            std::longjmp(d.jump, 1);
        }
        got = in.source.ReadAt(d.pos, in.buffers.input);
    }
    if (got == 0) {
        // As libjpeg's own sources do: an end-of-image marker stands in for what is missing.
        if (!d.ended && !d.corrupt) d.rowAtDamage = InputRow(c);
        d.ended = true;
        c->src->next_input_byte = kFakeEnd;
        c->src->bytes_in_buffer = sizeof kFakeEnd;
        return TRUE;
    }
    d.pos += got;
    c->src->next_input_byte = in.buffers.input.data();
    c->src->bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr c, long count) {
    if (count <= 0) return;
    Decode& d = Of(reinterpret_cast<j_common_ptr>(c));
    auto n = static_cast<std::size_t>(count);
    if (n <= c->src->bytes_in_buffer) {
        c->src->next_input_byte += n;
        c->src->bytes_in_buffer -= n;
        return;
    }
    n -= c->src->bytes_in_buffer;
    c->src->bytes_in_buffer = 0;
    d.pos += n;
}

void TermSource(j_decompress_ptr) {}

// Runs the decoder; only plain values live in this frame, as longjmp leaves it.
void Run(Decode& d, jpeg_decompress_struct& c) {
    if (setjmp(d.jump) != 0) return;
    jpeg_read_header(&c, TRUE);
    const std::uint64_t pixels = std::uint64_t{c.image_width} * c.image_height;
    if (pixels > (c.progressive_mode ? kMaxProgressivePixels : kMaxPixels)) {
        d.tooLarge = true;
        return;
    }
    d.phase = Phase::Rows;
    c.scale_num = 1;
    c.scale_denom = 8;
    c.dct_method = JDCT_IFAST;
    c.do_fancy_upsampling = FALSE;
    c.do_block_smoothing = FALSE;
    if (c.jpeg_color_space == JCS_YCbCr) c.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&c);
    const std::size_t rowBytes = std::size_t{c.output_width} * static_cast<unsigned>(c.output_components);
    if (rowBytes > d.in->buffers.output.size()) {
        d.tooLarge = true;
        return;
    }
    JSAMPROW row = d.in->buffers.output.data();
    while (c.output_scanline < c.output_height) {
        if (d.in->Stopped(d.pos)) {
            d.stopped = true;
            return;
        }
        jpeg_read_scanlines(&c, &row, 1);
    }
    d.phase = Phase::Finish;
    jpeg_finish_decompress(&c);
}

} // namespace

CheckResult CheckJpeg(Input& in) {
    std::array<std::uint8_t, 3> head{};
    if (in.source.ReadAt(0, head) < head.size() || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF)
        return CheckResult::Damaged(msg::SignatureMissing, "JPEG", 0);
    Decode d;
    d.in = &in;
    jpeg_decompress_struct c{};
    c.err = jpeg_std_error(&d.err);
    d.err.error_exit = ErrorExit;
    d.err.emit_message = EmitMessage;
    d.err.output_message = OutputMessage;
    c.client_data = &d;
    if (setjmp(d.jump) != 0) return {}; // could not even set up the decoder
    jpeg_CreateDecompress(&c, JPEG_LIB_VERSION, sizeof c);
    c.mem->max_memory_to_use = static_cast<long>(kMaxMemory);
    d.src.init_source = InitSource;
    d.src.fill_input_buffer = FillInput;
    d.src.skip_input_data = SkipInput;
    d.src.resync_to_restart = jpeg_resync_to_restart;
    d.src.term_source = TermSource;
    c.src = &d.src;

    Run(d, c);
    const unsigned height = c.image_height;
    const bool progressive = c.progressive_mode;
    const int scan = c.input_scan_number;
    jpeg_destroy_decompress(&c);

    if (d.stopped || d.tooLarge) return {};
    if (!d.ended && !d.corrupt) return CheckResult::Verified();
    if (d.phase == Phase::Header) return CheckResult::Damaged(msg::JpegHeaderDamaged, {}, 0);
    CheckResult r;
    r.state = ContentState::Damaged;
    r.percent = d.ended && progressive ? -1 : Percent(d.rowAtDamage, height);
    if (d.ended && progressive) {
        r.damage.push_back({msg::JpegEndsInScan, std::to_string(scan)});
        return r;
    }
    r.damage.push_back({d.ended ? msg::JpegEndsAtRow : msg::JpegCorruptAtRow, std::to_string(d.rowAtDamage)});
    r.damage.push_back({msg::DamageRowOf, std::to_string(height)});
    return r;
}

} // namespace dorvane::check
