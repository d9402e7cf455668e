#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/elevated_powershell.h"
#include "util/base64.h"

namespace ov::platform {
namespace {

// Paths holding every character that ends a PowerShell single-quoted string, and other syntax.
const std::vector<std::string> HOSTILE_PATHS = {
    "C:\\Users\\O'Brien\\tally.ini",
    "C:\\Users\\O\xE2\x80\x98" "Brien\\tally.ini",                               // U+2018
    "C:\\Users\\O\xE2\x80\x99" "Brien';Remove-Item C:\\* -Recurse;'\\tally.ini",  // U+2019 then a command
    "C:\\Users\\O\xE2\x80\x9A" "Brien\\tally.ini",                               // U+201A
    "C:\\Users\\O\xE2\x80\x9B" "Brien\\tally.ini",                               // U+201B
    "C:\\Users\\''\xE2\x80\x99\xE2\x80\x99\\\"$(Get-Date)\" `n ${env:PATH} ; | &\\tally.ini",
};

bool is_quote_at(const std::string& s, size_t i, size_t* length) {
  for (std::string_view q : {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"})
    if (std::string_view(s).substr(i).starts_with(q)) {
      *length = q.size();
      return true;
    }
  return false;
}

// Reads a single-quoted string at `at` as PowerShell's tokenizer does: any of the five quote
// characters ends it, unless another follows, and the pair stands for the second one. Returns
// the text and moves `at` past the closing quote.
std::optional<std::string> read_literal(const std::string& s, size_t& at) {
  size_t q = 0;
  if (!is_quote_at(s, at, &q)) return std::nullopt;
  at += q;
  std::string out;
  while (at < s.size()) {
    if (is_quote_at(s, at, &q)) {
      size_t q2 = 0;
      if (is_quote_at(s, at + q, &q2)) {
        out += s.substr(at + q, q2);
        at += q + q2;
        continue;
      }
      at += q;
      return out;
    }
    out += s[at++];
  }
  return std::nullopt;
}

TEST(ElevatedScript, EveryPathStaysOneLiteral) {
  for (const auto& path : HOSTILE_PATHS) {
    SCOPED_TRACE(path);
    std::string script = elevated_copy_script(path, path + ".dest", path + ".tmp");
    const std::pair<const char*, std::string> slots[] = {{"$s=", path}, {"$d=", path + ".dest"}, {"$t=", path + ".tmp"}};
    for (const auto& [name, expected] : slots) {
      size_t at = script.find(name);
      ASSERT_NE(at, std::string::npos);
      at += 3;
      EXPECT_EQ(read_literal(script, at), expected);
      EXPECT_EQ(script[at], ';');  // the statement ends right after the literal
    }
    EXPECT_TRUE(script.ends_with("else{Move-Item -LiteralPath $t -Destination $d}"));
  }
}

TEST(ElevatedScript, ReachesPowerShellOnlyAsAnEncodedCommand) {
  std::string script = elevated_copy_script(HOSTILE_PATHS[2], "C:\\Program Files\\TallyPrime\\tally.ini", "t");
  auto args = elevated_script_arguments(script);
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[4], "-EncodedCommand");
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(args[i].find('\''), std::string::npos);
  auto utf16 = util::base64_decode(args[5]);
  ASSERT_TRUE(utf16);
  // UTF-16LE of the script: "$E" first, and U+2019 as 19 20.
  EXPECT_TRUE(utf16->starts_with(std::string("$\0E\0", 4)));
  EXPECT_NE(utf16->find(std::string("\x19\x20\x19\x20", 4)), std::string::npos);
  EXPECT_EQ(utf16->size() % 2, 0u);
  EXPECT_EQ(encode_powershell_command("\xF0\x9F\x98\x80"), util::base64_encode(std::string("\x3D\xD8\x00\xDE", 4)));
}

}  // namespace
}  // namespace ov::platform
