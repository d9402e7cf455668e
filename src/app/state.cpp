#include "app/state.h"

#include <algorithm>

namespace ov::app {

Member member_of(std::string_view key) {
  for (size_t i = 0; i < MEMBER_KEYS.size(); ++i)
    if (MEMBER_KEYS[i] == key) return static_cast<Member>(i);
  return Member::other;
}

bool State::has(Member m) const { return std::find(order.begin(), order.end(), m) != order.end(); }

void State::mark(Member m) {
  if (!has(m)) order.push_back(m);
}

Json& State::other(const std::string& key) {
  for (auto& [k, v] : others)
    if (k == key) return v;
  order.push_back(Member::other);
  return others.emplace_back(key, Json()).second;
}

}  // namespace ov::app
