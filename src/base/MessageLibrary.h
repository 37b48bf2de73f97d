#pragma once
// A message library: a shared object next to the program that exports
// extern "C" int GetMessage(int id, char* buffer, int size), which copies the text of
// string-table entry `id` into the buffer (zero-terminated) and returns the length it
// needs. An empty text means "not found".

#include <memory>
#include <string>
#include <utility>

namespace dorvane {

class MessageLibrary {
  public:
    using GetMessageFn = int (*)(int, char*, int);

    // The first file in `dir`, in directory order, named stem*.so that loads and
    // exports GetMessage; the others tried are unloaded again. nullptr when none does.
    static std::unique_ptr<MessageLibrary> Find(const std::string& dir, const std::string& stem);
    ~MessageLibrary();
    MessageLibrary(const MessageLibrary&) = delete;
    MessageLibrary& operator=(const MessageLibrary&) = delete;

    // Text of string-table entry `number`; empty when the library has none.
    std::string Text(int number) const;
    const std::string& Path() const { return path_; }

    static constexpr int kBufferSize = 1024;
    // A larger answer than this is taken as a broken library, not a text.
    static constexpr int kMaxTextSize = 1 << 20;

  private:
    MessageLibrary(void* handle, GetMessageFn fn, std::string path)
        : handle_(handle), getMessage_(fn), path_(std::move(path)) {}

    void* handle_;
    GetMessageFn getMessage_;
    std::string path_;
};

} // namespace dorvane
