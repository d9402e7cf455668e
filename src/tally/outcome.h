#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ov::tally {

// TallyPrime refused the request as a whole: "DESC not found", "Unknown Request, cannot be
// processed", "Could not set 'SVCurrentCompany' to 'X'". `words` are its own, trimmed; "" when
// the refusal carried no text.
struct Refusal {
  std::string words;
};

// A reply that is not an answer: an error page, an empty reply, XML cut short, plain text.
// `what` says which, for the user ("an empty reply", "an HTTP 500 page").
struct Unreadable {
  std::string what;
};

// Said where TallyPrime refused a write without giving its reason.
inline constexpr std::string_view TALLY_GAVE_NO_REASON =
    "TallyPrime gave no reason. It writes one to its own import log, Tally.imp, in the folder where TallyPrime is "
    "installed.";

// The three things a reply to a read can be. The order is that of Outcome's alternatives.
enum class ReplyKind { answer, refused, unreadable };

// The result of a read whose answer decides something: TallyPrime's answer, its refusal, or a
// reply that could not be read. An empty answer is a real answer ("none there"); a failure is
// never an empty answer. Transport failures are not in here: the client raises TallyError.
template <typename T>
class Outcome {
 public:
  Outcome(T answer) : value_(std::in_place_index<0>, std::move(answer)) {}  // NOLINT: implicit by design
  Outcome(Refusal refusal) : value_(std::in_place_index<1>, std::move(refusal)) {}
  Outcome(Unreadable unreadable) : value_(std::in_place_index<2>, std::move(unreadable)) {}

  ReplyKind kind() const { return static_cast<ReplyKind>(value_.index()); }
  bool answered() const { return kind() == ReplyKind::answer; }

  // The answer; only when answered().
  const T& answer() const& { return std::get<0>(value_); }
  T& answer() & { return std::get<0>(value_); }
  T&& answer() && { return std::get<0>(std::move(value_)); }
  // The refusal; only when kind() is refused.
  const Refusal& refusal() const { return std::get<1>(value_); }
  // What was wrong with the reply; only when kind() is unreadable.
  const Unreadable& unreadable() const { return std::get<2>(value_); }

  // For reads that only inform (lists for the window): the answer, or an empty T.
  T answer_or_empty() const& { return answered() ? answer() : T{}; }
  T answer_or_empty() && { return answered() ? std::move(*this).answer() : T{}; }

  // The same question about another answer type: `fn(answer)` when answered, else the same
  // refusal or unreadable reply.
  template <typename Fn>
  auto then(Fn&& fn) && -> Outcome<decltype(fn(std::declval<T&&>()))> {
    switch (kind()) {
      case ReplyKind::answer: return fn(std::move(*this).answer());
      case ReplyKind::refused: return refusal();
      case ReplyKind::unreadable: return unreadable();
    }
    return unreadable();
  }

 private:
  std::variant<T, Refusal, Unreadable> value_;
};

// What the user is told when a read gave no answer, naming TallyPrime's words when it gave
// any: `TallyPrime refused the request: "DESC not found"`, "TallyPrime refused the request
// without giving a reason", "TallyPrime's reply could not be read (an empty reply)". "" when
// answered.
template <typename T>
std::string no_answer_text(const Outcome<T>& outcome);

// For an issue's detail, which holds TallyPrime's own words: the refusal's words when it gave
// any, else no_answer_text.
template <typename T>
std::string tally_words(const Outcome<T>& outcome) {
  if (outcome.kind() == ReplyKind::refused && !outcome.refusal().words.empty()) return outcome.refusal().words;
  return no_answer_text(outcome);
}

std::string refusal_text(const Refusal& refusal);
std::string unreadable_text(const Unreadable& unreadable);

template <typename T>
std::string no_answer_text(const Outcome<T>& outcome) {
  switch (outcome.kind()) {
    case ReplyKind::answer: return "";
    case ReplyKind::refused: return refusal_text(outcome.refusal());
    case ReplyKind::unreadable: return unreadable_text(outcome.unreadable());
  }
  return "";
}

}  // namespace ov::tally
