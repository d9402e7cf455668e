#include "platform/elevated_powershell.h"

#include "util/base64.h"
#include "util/utf8.h"

namespace ov::platform {
namespace {

// The four typographic single quotes PowerShell treats as the ASCII one, in UTF-8.
constexpr std::string_view TYPOGRAPHIC_QUOTES[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"};

void append_utf16le(std::string& out, char16_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string powershell_literal(std::string_view text) {
  std::string out = "'";
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      out += "''";
      ++i;
      continue;
    }
    bool quote = false;
    for (auto q : TYPOGRAPHIC_QUOTES)
      if (text.substr(i).starts_with(q)) {
        out += q;
        out += q;
        i += q.size();
        quote = true;
        break;
      }
    if (!quote) out += text[i++];
  }
  out += "'";
  return out;
}

std::string elevated_copy_script(std::string_view src, std::string_view dest, std::string_view temp) {
  return "$ErrorActionPreference='Stop';"
         "$s=" + powershell_literal(src) + ";$d=" + powershell_literal(dest) + ";$t=" + powershell_literal(temp) + ";"
         "Copy-Item -LiteralPath $s -Destination $t -Force;"
         "if(Test-Path -LiteralPath $d){[System.IO.File]::Replace($t,$d,[NullString]::Value)}"
         "else{Move-Item -LiteralPath $t -Destination $d}";
}

std::string encode_powershell_command(std::string_view script) {
  std::string utf16;
  for (size_t i = 0; i < script.size();) {
    auto c = util::decode_utf8(script, i);
    i += c.length;
    char32_t cp = c.valid ? c.cp : U'\uFFFD';
    if (cp >= 0x10000) {
      append_utf16le(utf16, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      append_utf16le(utf16, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      append_utf16le(utf16, static_cast<char16_t>(cp));
    }
  }
  return util::base64_encode(utf16);
}

std::vector<std::string> elevated_script_arguments(std::string_view script) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-EncodedCommand",
          encode_powershell_command(script)};
}

}  // namespace ov::platform
