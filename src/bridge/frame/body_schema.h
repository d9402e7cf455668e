#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace ov::bridge {

struct Field;

// A declared JSON type for request bodies and path parameters. Types are strict: a text is a
// JSON string, a number in a text field is refused. Values are cheap to copy.
class Type {
 public:
  enum class Kind { text, boolean, integer, number, object, list, any, record, map };

  static Type text();
  static Type boolean();
  // A JSON integer (or a number with no fraction, such as 3.0).
  static Type integer();
  static Type number();
  // Any JSON object, passed on as sent.
  static Type object();
  // Any JSON array, passed on as sent.
  static Type list();
  static Type any();
  // An array whose every element is of `item`.
  static Type list_of(Type item);
  // An object whose every member is of `value`.
  static Type map_of(Type value);
  // An object with these fields; members not declared are dropped, defaults filled in.
  static Type record(std::vector<Field> fields);

  // The same type that also accepts null.
  Type or_null() const;

  Kind kind() const { return kind_; }
  bool nullable() const { return nullable_; }
  // The element type of list_of and map_of; nothing for a plain list or object.
  const Type* item() const { return item_.get(); }
  const std::vector<Field>& fields() const { return *fields_; }

 private:
  explicit Type(Kind kind) : kind_(kind) {}

  Kind kind_;
  bool nullable_ = false;
  std::shared_ptr<const Type> item_;                // list_of, map_of
  std::shared_ptr<const std::vector<Field>> fields_;  // record
};

// One member of a record: required when it has no fallback.
struct Field {
  std::string name;
  Type type;
  std::optional<Json> fallback;
};

// A field the body must carry.
Field required(std::string name, Type type);
// A field that takes `fallback` when the body leaves it out.
Field optional(std::string name, Type type, Json fallback);

// The fields of a route's JSON body.
using Body = std::vector<Field>;

// A type as data, for readers outside C++ (the window's own declarations are checked against
// it): {"kind": "text", "nullable": false}, with "item" for list_of and map_of and "fields" for a
// record, each field {"name", "required", "type"}.
Json describe_type(const Type& type);
// A body's fields described as a record type.
Json describe_body(const Body& fields);

// One thing wrong with a request: where (such as ["body", "rows", 3]), what, and a short code.
struct Problem {
  Json loc;
  std::string msg;
  std::string type;
  Json to_json() const;
};

// Checks `value` against `type`. Returns the value to hand to the route (records reduced to
// their fields with defaults filled in) and appends what is wrong to `problems`, at most
// MAX_PROBLEMS of them; the returned value is meaningless when problems were added.
// `loc` is where `value` sits in the request.
inline constexpr size_t MAX_PROBLEMS = 50;
Json check_value(const Json& value, const Type& type, const Json& loc, std::vector<Problem>& problems);

// Reads and checks a request body: JSON text holding an object with `fields`. Empty text
// counts as {} (so a body whose fields are all optional may be left out). Returns the
// record, or nothing with the problems filled in.
std::optional<Json> check_body(std::string_view text, const Body& fields, std::vector<Problem>& problems);

// Reads a path parameter as `type` (text or integer); nothing with a problem otherwise.
std::optional<Json> check_path_param(const std::string& name, const std::string& raw, const Type& type,
                                     std::vector<Problem>& problems);

// The text member `field` of a checked body with its blanks trimmed (util::trim); empty when
// it is absent or not text.
std::string trimmed_text(const Json& body, const char* field);

}  // namespace ov::bridge
