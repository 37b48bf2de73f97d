// Stand-in message library for the texts tests. Built with DVN_EXPORT_GETMESSAGE it
// exports GetMessage and answers a few entries; built without, it exports nothing useful.

#include <algorithm>
#include <cstring>
#include <string>

#ifdef DVN_EXPORT_GETMESSAGE

namespace {
constexpr int kMaxRecorded = 16;
int recordedSizes[kMaxRecorded];
int recordedCount = 0;

std::string TextOf(int id) {
    switch (id) {
    case 10000:
        return "library 10000";
    case 10001:
        return DVN_TAG;
    case 10020:
        return std::string(3000, 'x');
    case 10035:
        return "library scan complete: %s";
    default:
        return {};
    }
}
} // namespace

extern "C" __attribute__((visibility("default"))) int GetMessage(int id, char* buffer, int size) {
    if (recordedCount < kMaxRecorded) recordedSizes[recordedCount++] = size;
    const std::string text = TextOf(id);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(text.size());
}

// Copies the buffer sizes GetMessage was called with since the last call; returns their count.
extern "C" __attribute__((visibility("default"))) int TakeRecordedSizes(int* out, int max) {
    const int n = std::min(recordedCount, max);
    std::copy(recordedSizes, recordedSizes + n, out);
    recordedCount = 0;
    return n;
}

#else

extern "C" __attribute__((visibility("default"))) int NotAMessageFunction() {
    return 0;
}

#endif
