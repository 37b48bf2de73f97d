/*
 * Builds a small NTFS volume image in memory, one byte field at a time. SynRecord composes a
 * single 1,024-byte MFT record by appending attributes in call order, and Bytes() finishes it with
 * an end marker and update-sequence fixups. SyntheticNtfs keeps the cluster image, one byte buffer
 * per record, an MFT bitmap and a volume bitmap. Callers set records, mark clusters with Use,
 * write data, and may split or move the MFT; Build then lays down the boot sector, record 0,
 * record 6 and every stored record. Build reads all state at the moment it runs, so later changes
 * need another Build.
 */
#pragma once
// A small NTFS volume built byte by byte in memory, for the cases real tools will not
// make on demand: an MFT whose $DATA goes on in an extension record, chosen names and
// namespaces, shared clusters, damage. Only the fields the engine reads are filled.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::test {

// Writes the low width bytes of v in little-endian order, growing the vector first if it is too
// short. Higher bits of v are dropped.
inline void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int width) {
    if (b.size() < at + static_cast<std::size_t>(width)) b.resize(at + static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One run: count clusters at lcn, or a hole when lcn is 0.
struct SynRun {
    std::int64_t lcn;
    std::int64_t count;
};

// Run-list bytes: header, length, offset relative to the previous run's first cluster.
inline std::vector<std::uint8_t> EncodeRuns(const std::vector<SynRun>& runs) {
    // Finds the smallest byte count (1 to 8) whose signed or unsigned range holds v. For example,
    // 96 fits one signed byte and 200 needs two.
    auto width = [](std::int64_t v, bool isSigned) {
        int n = 1;
        while (n < 8) {
            const std::int64_t lo = isSigned ? -(std::int64_t{1} << (8 * n - 1)) : 0;
            const std::int64_t hi =
                isSigned ? (std::int64_t{1} << (8 * n - 1)) - 1 : (std::int64_t{1} << (8 * n)) - 1;
            if (v >= lo && v <= hi) break;
            ++n;
        }
        return n;
    };
    std::vector<std::uint8_t> out;
    std::int64_t prev = 0;
    for (const SynRun& r : runs) {
        const int lw = width(r.count, false);
        // A hole (lcn 0) writes no offset and leaves prev unchanged, so the next run's offset is
        // still relative to the last real run. For runs {4,16} then {100,8} the output is 11 10
        // 04, then 11 08 60, then 00.
        const int ow = r.lcn == 0 ? 0 : width(r.lcn - prev, true);
        out.push_back(static_cast<std::uint8_t>(lw | (ow << 4)));
        for (int i = 0; i < lw; ++i)
            out.push_back(static_cast<std::uint8_t>(r.count >> (8 * i)));
        for (int i = 0; i < ow; ++i)
            out.push_back(static_cast<std::uint8_t>((r.lcn - prev) >> (8 * i)));
        if (r.lcn != 0) prev = r.lcn;
    }
    out.push_back(0);
    return out;
}

// Little-endian UTF-16 code units with no terminator, two bytes per char16_t.
inline std::vector<std::uint8_t> Utf16(const std::u16string& s) {
    std::vector<std::uint8_t> b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// One MFT file record; attributes are appended in call order.
class SynRecord {
  public:
    // The update sequence entry count is one more than the number of 512-byte sectors (3 for 1,024
    // bytes), matching the slots Bytes() fills. Attributes start at 0x38.
    explicit SynRecord(std::uint32_t size = 1024, std::uint16_t flags = 0) : b_(size, 0) {
        std::memcpy(b_.data(), "FILE", 4);
        PutLe(b_, 0x04, 0x30, 2);           // update sequence offset
        PutLe(b_, 0x06, size / 512 + 1, 2); // update sequence entries
        PutLe(b_, 0x10, 1, 2);              // sequence number
        PutLe(b_, 0x14, 0x38, 2);           // first attribute
        PutLe(b_, 0x16, flags, 2);
        at_ = 0x38;
    }
    SynRecord& Base(std::uint32_t record) {
        // Writes the base record number as the full 8-byte reference, which marks this record as
        // an extension of that one.
        PutLe(b_, 0x20, record, 8);
        return *this;
    }
    SynRecord& Resident(std::uint32_t type, const std::vector<std::uint8_t>& value,
                        const std::u16string& name = u"") {
        const std::size_t nameAt = 0x18;
        // The name sits at 0x18 and the value follows at the next multiple of 8. For an unnamed
        // 48-byte value, valueAt is 24 and length is 72.
        const std::size_t valueAt = (nameAt + name.size() * 2 + 7) / 8 * 8;
        const std::size_t length = (valueAt + value.size() + 7) / 8 * 8;
        Header(type, length, false, name, nameAt);
        PutLe(b_, at_ + 0x10, value.size(), 4);
        PutLe(b_, at_ + 0x14, valueAt, 2);
        std::copy(value.begin(), value.end(), b_.begin() + static_cast<std::ptrdiff_t>(at_ + valueAt));
        at_ += length;
        return *this;
    }
    SynRecord& NonResident(std::uint32_t type, std::int64_t firstVcn, std::int64_t lastVcn,
                           const std::vector<SynRun>& runs, std::int64_t allocated, std::int64_t size,
                           std::uint16_t flags = 0, const std::u16string& name = u"",
                           std::int64_t initialized = -1) {
        const std::vector<std::uint8_t> rl = EncodeRuns(runs);
        const std::size_t nameAt = 0x40;
        const std::size_t runsAt = (nameAt + name.size() * 2 + 7) / 8 * 8;
        const std::size_t length = (runsAt + rl.size() + 7) / 8 * 8;
        Header(type, length, true, name, nameAt);
        PutLe(b_, at_ + 0x0C, flags, 2);
        PutLe(b_, at_ + 0x10, static_cast<std::uint64_t>(firstVcn), 8);
        PutLe(b_, at_ + 0x18, static_cast<std::uint64_t>(lastVcn), 8);
        PutLe(b_, at_ + 0x20, runsAt, 2);
        // A nonzero low flag byte also sets 4 at offset 0x22; otherwise it is 0.
        PutLe(b_, at_ + 0x22, (flags & 0xFF) ? 4 : 0, 1);
        PutLe(b_, at_ + 0x28, static_cast<std::uint64_t>(allocated), 8);
        PutLe(b_, at_ + 0x30, static_cast<std::uint64_t>(size), 8);
        // A negative initialized size means "same as size".
        PutLe(b_, at_ + 0x38, static_cast<std::uint64_t>(initialized < 0 ? size : initialized), 8);
        std::copy(rl.begin(), rl.end(), b_.begin() + static_cast<std::ptrdiff_t>(at_ + runsAt));
        at_ += length;
        return *this;
    }
    // $STANDARD_INFORMATION with creation and modification times.
    SynRecord& Times(std::uint64_t created, std::uint64_t modified) {
        // Only the two leading times are filled; the rest of the 48 bytes stay zero.
        std::vector<std::uint8_t> v(48, 0);
        PutLe(v, 0, created, 8);
        PutLe(v, 8, modified, 8);
        return Resident(0x10, v);
    }
    SynRecord& FileName(std::uint32_t parent, const std::u16string& name, std::uint8_t ns = 1) {
        std::vector<std::uint8_t> v(0x42, 0);
        // The parent reference is a 6-byte record number followed by sequence number 1, the same
        // sequence the SynRecord constructor writes.
        PutLe(v, 0, parent, 6);
        PutLe(v, 6, 1, 2);
        v[0x40] = static_cast<std::uint8_t>(name.size());
        v[0x41] = ns;
        const auto u = Utf16(name);
        v.insert(v.end(), u.begin(), u.end());
        return Resident(0x30, v);
    }
    // $ATTRIBUTE_LIST entries: (type, first VCN, record).
    SynRecord&
    AttributeList(const std::vector<std::tuple<std::uint32_t, std::int64_t, std::uint32_t>>& entries) {
        std::vector<std::uint8_t> v;
        for (const auto& [type, vcn, rec] : entries) {
            // Each entry is 0x20 bytes: type, entry length, zero name length, name offset 0x1A,
            // starting VCN, and the 6-byte record number holding that part.
            const std::size_t at = v.size();
            v.resize(at + 0x20, 0);
            PutLe(v, at + 0x00, type, 4);
            PutLe(v, at + 0x04, 0x20, 2);
            PutLe(v, at + 0x06, 0, 1);
            PutLe(v, at + 0x07, 0x1A, 1);
            PutLe(v, at + 0x08, static_cast<std::uint64_t>(vcn), 8);
            PutLe(v, at + 0x10, rec, 6);
        }
        return Resident(0x20, v);
    }
    // End marker and update sequence: the last word of every 512 bytes moves into the array.
    std::vector<std::uint8_t> Bytes() const {
        // Works on a copy, so the record can be extended or finished again later.
        std::vector<std::uint8_t> b = b_;
        PutLe(b, at_, 0xFFFFFFFF, 4);
        // Bytes in use run to just past the 8-byte end marker. The allocated size is the whole
        // buffer.
        PutLe(b, 0x18, at_ + 8, 4);
        PutLe(b, 0x1C, b.size(), 4);
        const std::uint16_t usn = 0x0007;
        PutLe(b, 0x30, usn, 2);
        // For each sector i, the last two bytes are saved into array slot i and then replaced with
        // the sequence value. For 1,024 bytes, the words at 510 and 1022 move to 0x32 and 0x34.
        for (std::size_t i = 1; i <= b.size() / 512; ++i) {
            b[0x30 + 2 * i] = b[512 * i - 2];
            b[0x30 + 2 * i + 1] = b[512 * i - 1];
            PutLe(b, 512 * i - 2, usn, 2);
        }
        return b;
    }
    // Gives unfinished bytes to tests that damage a record before it is stored with SetRaw.
    std::vector<std::uint8_t>& Raw() { return b_; }

  private:
    void Header(std::uint32_t type, std::size_t length, bool nonResident, const std::u16string& name,
                std::size_t nameAt) {
        PutLe(b_, at_ + 0x00, type, 4);
        PutLe(b_, at_ + 0x04, length, 4);
        b_[at_ + 0x08] = nonResident ? 1 : 0;
        b_[at_ + 0x09] = static_cast<std::uint8_t>(name.size());
        // The name offset is written only for a named attribute; it is 0 otherwise.
        PutLe(b_, at_ + 0x0A, name.empty() ? 0 : nameAt, 2);
        const auto u = Utf16(name);
        std::copy(u.begin(), u.end(), b_.begin() + static_cast<std::ptrdiff_t>(at_ + nameAt));
    }

    std::vector<std::uint8_t> b_;
    std::size_t at_;
};

// A volume: boot sector, MFT at cluster kMftCluster, $Bitmap data after it; records 0..15
// are the system files, user records from 16 on. Clusters below FirstFreeCluster() are
// in use.
class SyntheticNtfs {
  public:
    static constexpr std::int64_t kMftCluster = 4;

    SyntheticNtfs(std::uint32_t clusterBytes = 4096, std::int64_t clusters = 512, std::uint32_t records = 64)
        : clusterBytes_(clusterBytes), clusters_(clusters), records_(records),
          image_(static_cast<std::size_t>(clusters) * clusterBytes, 0), recs_(records) {
        // With the defaults, 64 records need 16 clusters, so the bitmap starts at cluster 20,
        // takes 1 cluster, and the first free cluster is 21.
        mftClusters_ = (records_ * 1024 + clusterBytes_ - 1) / clusterBytes_;
        bitmapCluster_ = kMftCluster + mftClusters_;
        bitmapClusters_ = static_cast<std::int64_t>((clusters_ / 8 + clusterBytes_ - 1) / clusterBytes_);
        // The MFT bitmap is rounded up to whole 8-byte groups: 8 bytes for 64 records.
        mftBitmap_.assign((records_ + 63) / 64 * 8, 0);
        volumeBitmap_.assign(static_cast<std::size_t>(bitmapClusters_ * clusterBytes_), 0);
        // Marks the boot area, MFT and bitmap clusters as in use, and records 0 to 15 as used
        // system records.
        Use(0, FirstFreeCluster());
        for (std::uint32_t n = 0; n < 16; ++n)
            SetInUse(n, true);
        SynRecord root(1024, 0x03);
        // The root, record 5, is its own parent with the name ".".
        root.Times(0, 0).FileName(5, u".", 3);
        Set(5, root);
    }

    std::int64_t FirstFreeCluster() const { return bitmapCluster_ + bitmapClusters_; }
    std::uint32_t ClusterBytes() const { return clusterBytes_; }

    // n must be below the record count. Records 0 and 6 are rebuilt by Build, and so is the
    // split's extension record, so Set on them is lost.
    void Set(std::uint32_t n, const SynRecord& r) { recs_[n] = r.Bytes(); }
    void SetRaw(std::uint32_t n, std::vector<std::uint8_t> bytes) { recs_[n] = std::move(bytes); }
    void SetInUse(std::uint32_t n, bool used) {
        if (used) {
            mftBitmap_[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
        } else {
            mftBitmap_[n / 8] &= static_cast<std::uint8_t>(~(1u << (n % 8)));
        }
    }
    void Use(std::int64_t lcn, std::int64_t count, bool used = true) {
        for (std::int64_t c = lcn; c < lcn + count; ++c) {
            auto& byte = volumeBitmap_[static_cast<std::size_t>(c / 8)];
            if (used) {
                byte |= static_cast<std::uint8_t>(1u << (c % 8));
            } else {
                byte &= static_cast<std::uint8_t>(~(1u << (c % 8)));
            }
        }
    }
    void Write(std::int64_t lcn, const std::vector<std::uint8_t>& bytes) {
        // Data lands in the image copy taken by Build. The boot sector and stored records are
        // written over it afterwards.
        std::copy(bytes.begin(), bytes.end(),
                  image_.begin() + static_cast<std::ptrdiff_t>(lcn * clusterBytes_));
    }
    // The $MFT's $DATA split: records of VCNs from splitVcn on are listed in extension
    // record ext, which holds the second extent; record 0 gets an $ATTRIBUTE_LIST.
    void SplitMft(std::int64_t splitVcn, std::uint32_t ext) {
        // splitVcn 0 means no split; ext's record is replaced by the generated extension record.
        splitVcn_ = splitVcn;
        extRecord_ = ext;
    }
    // The MFT's second extent is stored elsewhere (to prove it is read through the list).
    void MoveMftTail(std::int64_t lcn) { tailLcn_ = lcn; }

    std::vector<std::uint8_t> Build() {
        std::vector<std::uint8_t> img = image_;
        // Boot sector.
        std::memcpy(img.data() + 3, "NTFS    ", 8);
        PutLe(img, 0x0B, 512, 2);
        img[0x0D] = static_cast<std::uint8_t>(clusterBytes_ / 512);
        img[0x15] = 0xF8;
        // Total sectors minus one: 512 clusters × 8 sectors − 1 = 4095 with the defaults.
        PutLe(img, 0x28, static_cast<std::uint64_t>(clusters_ * (clusterBytes_ / 512) - 1), 8);
        PutLe(img, 0x30, kMftCluster, 8);
        PutLe(img, 0x38, 2, 8);
        img[0x40] = 0xF6; // 1,024-byte records
        img[0x44] = 1;
        PutLe(img, 0x1FE, 0xAA55, 2);

        const auto mftBytes = static_cast<std::int64_t>(records_) * 1024;
        const std::int64_t mftAlloc = mftClusters_ * clusterBytes_;
        SynRecord mft(1024, 0x01);
        mft.Times(0, 0).FileName(5, u"$MFT", 3);
        // Record 0's own run covers only VCNs before the split, yet its sizes still describe the
        // whole MFT.
        std::vector<SynRun> first = {{kMftCluster, splitVcn_ > 0 ? splitVcn_ : mftClusters_}};
        if (splitVcn_ > 0) {
            mft.AttributeList(
                {{0x10, 0, 0}, {0x30, 0, 0}, {0x80, 0, 0}, {0x80, splitVcn_, extRecord_}, {0xB0, 0, 0}});
        }
        mft.NonResident(0x80, 0, (splitVcn_ > 0 ? splitVcn_ : mftClusters_) - 1, first, mftAlloc, mftBytes);
        // The MFT bitmap is captured here, so SetInUse calls after Build are not in this image.
        mft.Resident(0xB0, mftBitmap_);
        recs_[0] = mft.Bytes();
        if (splitVcn_ > 0) {
            // The default tail keeps the records contiguous, so only the attribute list, not the
            // layout, differs from an unsplit MFT.
            const std::int64_t tail = tailLcn_ ? tailLcn_ : kMftCluster + splitVcn_;
            SynRecord ext(1024, 0x01);
            // The extension's sizes are zero; record 0's extent carries them.
            ext.Base(0).NonResident(0x80, splitVcn_, mftClusters_ - 1, {{tail, mftClusters_ - splitVcn_}}, 0,
                                    0);
            recs_[extRecord_] = ext.Bytes();
        }
        SynRecord bitmap(1024, 0x01);
        bitmap.Times(0, 0).FileName(5, u"$Bitmap", 3);
        bitmap.NonResident(0x80, 0, bitmapClusters_ - 1, {{bitmapCluster_, bitmapClusters_}},
                           bitmapClusters_ * clusterBytes_, (clusters_ + 7) / 8);
        recs_[6] = bitmap.Bytes();
        for (std::int64_t c = 0; c < bitmapClusters_; ++c)
            std::copy_n(volumeBitmap_.begin() + c * clusterBytes_, clusterBytes_,
                        img.begin() + (bitmapCluster_ + c) * clusterBytes_);
        // Records in MFT order; those past the split go to the moved tail when asked.
        for (std::uint32_t n = 0; n < records_; ++n) {
            // Records never set stay whatever the image holds there, zero unless written.
            if (recs_[n].empty()) continue;
            std::int64_t at = kMftCluster * clusterBytes_ + static_cast<std::int64_t>(n) * 1024;
            const std::int64_t vcn = static_cast<std::int64_t>(n) * 1024 / clusterBytes_;
            // With 4,096-byte clusters, split at VCN 8 and the tail at 100, record 40 has VCN 10
            // and lands at 100 × 4096 + (40960 − 32768).
            if (splitVcn_ > 0 && tailLcn_ && vcn >= splitVcn_)
                at = tailLcn_ * clusterBytes_ +
                     (static_cast<std::int64_t>(n) * 1024 - splitVcn_ * clusterBytes_);
            std::copy(recs_[n].begin(), recs_[n].end(), img.begin() + at);
        }
        return img;
    }

    // Writes the image to a file (for a session's drive list).
    static void Save(const std::vector<std::uint8_t>& img, const std::filesystem::path& path) {
        // Writes the whole image in one go; any open or write failure is not reported.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
    }

  private:
    std::uint32_t clusterBytes_;
    std::int64_t clusters_;
    std::uint32_t records_;
    std::vector<std::uint8_t> image_;
    // One finished record per MFT slot; empty means not written.
    std::vector<std::vector<std::uint8_t>> recs_;
    std::int64_t mftClusters_ = 0;
    std::int64_t bitmapCluster_ = 0;
    std::int64_t bitmapClusters_ = 0;
    std::vector<std::uint8_t> mftBitmap_;
    std::vector<std::uint8_t> volumeBitmap_;
    std::int64_t splitVcn_ = 0;
    std::uint32_t extRecord_ = 0;
    // Nonzero only after MoveMftTail; only used when splitVcn_ is also set.
    std::int64_t tailLcn_ = 0;
};

} // namespace dorvane::test
