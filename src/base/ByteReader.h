#pragma once
// Bounds-checked little-endian access to untrusted on-disk bytes. Every read is checked
// against the buffer with one overflow-safe test; a read outside it yields 0 (or false
// from the try* forms), never touches memory beyond the buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace dorvane {

class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }

    // True when [offset, offset + count) lies inside the buffer; immune to overflow.
    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    std::uint8_t u8(std::uint64_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
    std::uint16_t u16(std::uint64_t offset) const { return static_cast<std::uint16_t>(le(offset, 2)); }
    std::uint32_t u32(std::uint64_t offset) const { return static_cast<std::uint32_t>(le(offset, 4)); }
    std::uint64_t u64(std::uint64_t offset) const { return le(offset, 8); }
    std::int8_t i8(std::uint64_t offset) const { return static_cast<std::int8_t>(u8(offset)); }
    std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::int32_t i32(std::uint64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::int64_t i64(std::uint64_t offset) const { return static_cast<std::int64_t>(u64(offset)); }

    // Little-endian unsigned value of 1..8 bytes (run-list fields have odd widths).
    std::uint64_t le(std::uint64_t offset, unsigned width) const {
        if (width == 0 || width > 8 || !has(offset, width)) return 0;
        std::uint64_t v = 0;
        for (unsigned i = width; i-- > 0;)
            v = (v << 8) | data_[offset + i];
        return v;
    }
    // Sign-extended little-endian value of 1..8 bytes.
    std::int64_t sle(std::uint64_t offset, unsigned width) const {
        std::uint64_t v = le(offset, width);
        if (width == 0 || width >= 8 || !has(offset, width)) return static_cast<std::int64_t>(v);
        const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
        return static_cast<std::int64_t>((v ^ sign) - sign);
    }

    [[nodiscard]] bool tryU16(std::uint64_t offset, std::uint16_t& out) const {
        return tryLe(offset, 2, out);
    }
    [[nodiscard]] bool tryU32(std::uint64_t offset, std::uint32_t& out) const {
        return tryLe(offset, 4, out);
    }
    [[nodiscard]] bool tryU64(std::uint64_t offset, std::uint64_t& out) const {
        return tryLe(offset, 8, out);
    }

    // Copies count bytes to dest when they are all inside; false (dest untouched) otherwise.
    [[nodiscard]] bool copy(std::uint64_t offset, void* dest, std::size_t count) const {
        if (!has(offset, count)) return false;
        if (count) std::memcpy(dest, data_ + offset, count);
        return true;
    }
    // Sub-range clamped to the buffer.
    ByteReader sub(std::uint64_t offset, std::uint64_t count) const {
        if (offset >= size_) return {};
        const std::uint64_t left = size_ - offset;
        return ByteReader(data_ + offset, static_cast<std::size_t>(count < left ? count : left));
    }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }
    std::string_view chars(std::uint64_t offset, std::size_t count) const {
        if (!has(offset, count)) return {};
        return {reinterpret_cast<const char*>(data_ + offset), count};
    }

  private:
    template <class T>
    bool tryLe(std::uint64_t offset, unsigned width, T& out) const {
        if (!has(offset, width)) return false;
        out = static_cast<T>(le(offset, width));
        return true;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace dorvane
