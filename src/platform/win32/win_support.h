#pragma once

// Small helpers shared by the Windows facilities of this folder; included only by them.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_automation.h"

namespace ov::platform::win32 {

inline std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
inline std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The command line that CreateProcessW's child reads back as `program` followed by `args`.
inline std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args) {
  std::string line = quote_windows_argument(narrow(program));
  for (const auto& a : args) line += " " + quote_windows_argument(a);
  return wide(line);
}

// Owns one kernel handle and closes it when it goes out of scope, on every path.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  HANDLE* out() {
    reset();
    return &h_;
  }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace ov::platform::win32
