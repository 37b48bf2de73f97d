/*
 * Finds a shared library in a folder whose name starts with a stem and ends in ".so", loads it and
 * resolves its GetMessage function, which Text then calls to copy message text by number. Find
 * keeps the first file that loads and exports that function, and the object owns the handle until
 * it is destroyed.
 */
#include "base/MessageLibrary.h"

#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <vector>

namespace dorvane {
namespace {

// A folder could in principle be endless (a FUSE mount); stop looking after this many names.
constexpr int kMaxDirectoryEntries = 100000;

// Stem "msg" matches "msg.so" and "msg_en.so" but not "amsg.so" or "msg.txt".
bool Matches(std::string_view name, std::string_view stem) {
    constexpr std::string_view kSuffix = ".so";
    return name.size() >= stem.size() + kSuffix.size() && name.substr(0, stem.size()) == stem &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::unique_ptr<MessageLibrary> MessageLibrary::Find(const std::string& dir, const std::string& stem) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return nullptr;
    std::unique_ptr<MessageLibrary> found;
    for (int i = 0; i < kMaxDirectoryEntries && !found; ++i) {
        const dirent* e = ::readdir(d);
        if (!e) break;
        if (!Matches(e->d_name, stem)) continue;
        std::string path = dir + "/" + e->d_name;
        // stat follows symbolic links, so a link to a regular file also passes.
        if (!IsRegularFile(path)) continue;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        void* symbol = ::dlsym(handle, "GetMessage");
        if (!symbol) {
            ::dlclose(handle);
            continue;
        }
        GetMessageFn fn = nullptr;
        static_assert(sizeof fn == sizeof symbol);
        std::memcpy(&fn, &symbol, sizeof fn); // object pointer to function pointer, as dlsym intends
        found.reset(new MessageLibrary(handle, fn, std::move(path)));
    }
    ::closedir(d);
    return found;
}

MessageLibrary::~MessageLibrary() {
    ::dlclose(handle_);
}

std::string MessageLibrary::Text(int number) const {
    std::vector<char> buffer(kBufferSize, '\0');
    int needed = getMessage_(number, buffer.data(), kBufferSize);
    // The return value is taken as the length the text needs, so a longer message gets a second
    // call with needed + 1 bytes to hold the terminator, while lengths at or above kMaxTextSize
    // yield an empty string.
    if (needed > kBufferSize) {
        if (needed >= kMaxTextSize) return {};
        buffer.assign(static_cast<std::size_t>(needed) + 1, '\0');
        getMessage_(number, buffer.data(), needed + 1);
    }
    // Trust the terminator, not the returned length, and never read past the buffer.
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

} // namespace dorvane
