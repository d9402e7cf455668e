/*
 * Tracks which top-level members are present and their writing order: a known member is listed
 * once, an unknown one adds an `other` entry to the order.
 */
#include "app/state.h"

namespace ov::app {

Member member_of(std::string_view key) {
  for (size_t i = 0; i < MEMBER_KEYS.size(); ++i)
    if (MEMBER_KEYS[i] == key) return static_cast<Member>(i);
  return Member::other;
}

bool State::has(Member m) const { return m != Member::other && present[size_t(m)]; }

void State::mark(Member m) {
  if (m == Member::other || has(m)) return;
  present[size_t(m)] = true;
  order.push_back(m);
}

// The reference lasts until another unknown member is appended, which may move the vector's
// entries.
Json& State::other(const std::string& key) {
  auto [it, added] = other_index.emplace(key, others.size());
  if (!added) return others[it->second].second;
  order.push_back(Member::other);
  return others.emplace_back(key, Json()).second;
}

}  // namespace ov::app
