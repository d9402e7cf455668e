// The indexed search must give exactly the answer of looking every ledger up in turn.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "pipeline/known_ledgers.h"
#include "pipeline/mapping.h"
#include "pipeline/text_fold.h"
#include "util/text.h"

namespace ov::pipeline {
namespace {

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The search written the slow way: every known name, every occurrence, in the company's order.
std::optional<std::string> one_by_one(std::string_view proposed, std::string_view text,
                                      const std::vector<std::string>& known) {
  for (const std::string& name : known)
    if (fold_lower(name) == fold_lower(proposed)) return name;
  const std::string* best = nullptr;
  size_t best_chars = 0;
  for (const std::string& name : known) {
    std::string lower = fold_lower(name);
    std::string_view key = util::trim_spaces(lower);
    size_t chars = char_count(key);
    if (chars < 5 || !is_distinctive(name)) continue;
    bool found = false;
    for (size_t at = text.find(key); at != std::string_view::npos && !found; at = text.find(key, at + 1)) {
      size_t end = at + key.size();
      found = (at == 0 || !is_lower_alnum(text[at - 1])) && (end == text.size() || !is_lower_alnum(text[end]));
    }
    if (found && chars > best_chars) best = &name, best_chars = chars;
  }
  if (best) return *best;
  return std::nullopt;
}

// Few pieces, so that names overlap, nest, repeat and touch each other in the narrations.
const char* const kPieces[] = {"acme", "acm", "me", "traders", "trade", "rs", "co", "pvt", "a1", "x_y",
                               "bank", "cash", "test", "caf\xc3\xa9", "CAF\xc3\x89", "ACME", "Traders", "9"};
const char* const kGlue[] = {" ", "", "-", "/", " ", "  ", "_", "\t", "."};

std::string random_text(std::mt19937& rng, int max_pieces) {
  std::uniform_int_distribution<int> count(1, max_pieces);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1), glue(0, std::size(kGlue) - 1);
  std::string out;
  for (int i = count(rng); i > 0; --i) {
    out += kPieces[piece(rng)];
    if (i > 1) out += kGlue[glue(rng)];
  }
  return out;
}

// Random pieces and known names, so that several names, often of equal length, occur at once.
std::string narration_naming(std::mt19937& rng, const std::vector<std::string>& known) {
  std::uniform_int_distribution<int> parts(1, 6);
  std::uniform_int_distribution<size_t> glue(0, std::size(kGlue) - 1);
  std::bernoulli_distribution use_name(0.5);
  std::string out;
  for (int i = parts(rng); i > 0; --i) {
    if (!known.empty() && use_name(rng))
      out += known[std::uniform_int_distribution<size_t>(0, known.size() - 1)(rng)];
    else
      out += random_text(rng, 2);
    out += kGlue[glue(rng)];
  }
  return out;
}

TEST(KnownLedgersProperty, IndexedSearchEqualsOneByOne) {
  std::mt19937 rng(20240115);
  std::uniform_int_distribution<int> ledger_count(0, 12);
  std::uniform_int_distribution<int> pad(0, 3);
  const char* const proposals[] = {"Suspense", "Bank Transfer", "acme", "ACME TRADERS"};
  int found_in_narration = 0;  // so that the comparison is known to cover real matches
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> known;
    for (int i = ledger_count(rng); i > 0; --i)
      known.push_back(std::string(static_cast<size_t>(pad(rng)), ' ') + random_text(rng, 3));
    KnownLedgers index(known);
    for (int n = 0; n < 5; ++n) {
      std::string narration = norm(narration_naming(rng, known));
      const char* proposed = proposals[static_cast<size_t>(n) % std::size(proposals)];
      std::optional<std::string> expected = one_by_one(proposed, narration, known);
      ASSERT_EQ(best_ledger_match(proposed, narration, index), expected)
          << "narration [" << narration << "] proposed " << proposed << " round " << round;
      if (expected && !index.find_by_name(proposed)) ++found_in_narration;
    }
  }
  EXPECT_GT(found_in_narration, 1000);
}

// The rule table read the slow way: each rule in order, each keyword looked for in turn.
std::string category_one_by_one(std::string_view narration, bool is_debit) {
  std::string normalized = norm(narration);
  for (const MappingRule& rule : RULES)
    for (std::string_view keyword : rule.keywords)
      if (normalized.find(keyword) != std::string::npos) return std::string(is_debit ? rule.money_out : rule.money_in);
  return "";
}

TEST(RuleTableProperty, OnePassEqualsRuleByRule) {
  std::vector<std::string> fragments;
  for (const MappingRule& rule : RULES)
    for (std::string_view keyword : rule.keywords) {
      fragments.emplace_back(keyword);
      fragments.emplace_back(keyword.substr(0, keyword.size() / 2 + 1));  // near misses
    }
  for (const char* noise : {" ", "/", "X", "ACME", "12", "-", "\n"}) fragments.emplace_back(noise);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> parts(1, 6);
  std::uniform_int_distribution<size_t> pick(0, fragments.size() - 1);
  std::bernoulli_distribution upper(0.5);
  for (int round = 0; round < 20000; ++round) {
    std::string narration;
    for (int i = parts(rng); i > 0; --i) narration += fragments[pick(rng)];
    if (upper(rng))
      for (char& c : narration) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool is_debit = round % 2 == 0;
    ASSERT_EQ(suggest(narration, is_debit).category, category_one_by_one(narration, is_debit)) << narration;
  }
}

}  // namespace
}  // namespace ov::pipeline
