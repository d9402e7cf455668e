#include "platform/program.h"

#include <windows.h>

#include <string>

namespace ov::platform {

std::filesystem::path program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace ov::platform

#include <cstdio>

namespace ov::platform {

void ensure_standard_streams() {
  // A windowed program has no console: the C streams then write into nothing that works.
  if (GetStdHandle(STD_INPUT_HANDLE) == nullptr || _fileno(stdin) < 0) std::freopen("NUL", "r", stdin);
  if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr || _fileno(stdout) < 0) std::freopen("NUL", "w", stdout);
  if (GetStdHandle(STD_ERROR_HANDLE) == nullptr || _fileno(stderr) < 0) std::freopen("NUL", "w", stderr);
}

}  // namespace ov::platform
