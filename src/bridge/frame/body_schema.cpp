#include "bridge/frame/body_schema.h"

#include <charconv>
#include <cmath>

#include "bridge/frame/json_text.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

Json extend(const Json& loc, const Json& step) {
  Json out = loc;
  out.push_back(step);
  return out;
}

void add(std::vector<Problem>& problems, const Json& loc, std::string msg, std::string type) {
  if (problems.size() < MAX_PROBLEMS) problems.push_back({loc, std::move(msg), std::move(type)});
}

struct KindText {
  const char* msg;
  const char* code;
};

KindText expected(Type::Kind kind) {
  switch (kind) {
    case Type::Kind::text: return {"Input should be a valid string", "string_type"};
    case Type::Kind::boolean: return {"Input should be a valid boolean", "bool_type"};
    case Type::Kind::integer: return {"Input should be a valid integer", "int_type"};
    case Type::Kind::number: return {"Input should be a valid number", "float_type"};
    case Type::Kind::object:
    case Type::Kind::record:
    case Type::Kind::map: return {"Input should be a valid dictionary", "dict_type"};
    case Type::Kind::list: return {"Input should be a valid list", "list_type"};
    case Type::Kind::any: break;
  }
  return {"Input is not valid", "value_error"};
}

bool is_whole_number(const Json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  double d = v.get<double>();
  return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15;
}

// True when `value` has the JSON shape of `kind`, ignoring what nested types say.
bool has_shape(const Json& value, Type::Kind kind) {
  switch (kind) {
    case Type::Kind::text: return value.is_string();
    case Type::Kind::boolean: return value.is_boolean();
    case Type::Kind::integer: return is_whole_number(value);
    case Type::Kind::number: return value.is_number();
    case Type::Kind::object:
    case Type::Kind::record:
    case Type::Kind::map: return value.is_object();
    case Type::Kind::list: return value.is_array();
    case Type::Kind::any: return true;
  }
  return false;
}

Json check_record(const Json& value, const std::vector<Field>& fields, const Json& loc,
                  std::vector<Problem>& problems) {
  Json out = Json::object();
  for (const Field& field : fields) {
    auto it = value.find(field.name);
    Json where = extend(loc, field.name);
    if (it == value.end()) {
      if (field.fallback)
        out[field.name] = *field.fallback;
      else
        add(problems, where, "Field required", "missing");
      continue;
    }
    out[field.name] = check_value(*it, field.type, where, problems);
  }
  return out;
}

}  // namespace

Type Type::text() { return Type(Kind::text); }
Type Type::boolean() { return Type(Kind::boolean); }
Type Type::integer() { return Type(Kind::integer); }
Type Type::number() { return Type(Kind::number); }
Type Type::object() { return Type(Kind::object); }
Type Type::list() { return Type(Kind::list); }
Type Type::any() { return Type(Kind::any); }

Type Type::list_of(Type item) {
  Type t(Kind::list);
  t.item_ = std::make_shared<const Type>(std::move(item));
  return t;
}

Type Type::map_of(Type value) {
  Type t(Kind::map);
  t.item_ = std::make_shared<const Type>(std::move(value));
  return t;
}

Type Type::record(std::vector<Field> fields) {
  Type t(Kind::record);
  t.fields_ = std::make_shared<const std::vector<Field>>(std::move(fields));
  return t;
}

Type Type::or_null() const {
  Type t = *this;
  t.nullable_ = true;
  return t;
}

Field required(std::string name, Type type) { return Field{std::move(name), std::move(type), std::nullopt}; }

Field optional(std::string name, Type type, Json fallback) {
  return Field{std::move(name), std::move(type), std::move(fallback)};
}

namespace {

const char* kind_name(Type::Kind kind) {
  switch (kind) {
    case Type::Kind::text: return "text";
    case Type::Kind::boolean: return "boolean";
    case Type::Kind::integer: return "integer";
    case Type::Kind::number: return "number";
    case Type::Kind::object: return "object";
    case Type::Kind::list: return "list";
    case Type::Kind::any: return "any";
    case Type::Kind::record: return "record";
    case Type::Kind::map: return "map";
  }
  return "any";
}

}  // namespace

Json describe_type(const Type& type) {
  Json out{{"kind", kind_name(type.kind())}, {"nullable", type.nullable()}};
  if (type.item()) out["item"] = describe_type(*type.item());
  if (type.kind() == Type::Kind::record) out["fields"] = describe_body(type.fields())["fields"];
  return out;
}

Json describe_body(const Body& fields) {
  Json described = Json::array();
  for (const Field& field : fields)
    described.push_back({{"name", field.name}, {"required", !field.fallback}, {"type", describe_type(field.type)}});
  return Json{{"kind", "record"}, {"nullable", false}, {"fields", std::move(described)}};
}

Json Problem::to_json() const { return Json{{"loc", loc}, {"msg", msg}, {"type", type}}; }

Json check_value(const Json& value, const Type& type, const Json& loc, std::vector<Problem>& problems) {
  if (value.is_null() && type.nullable()) return value;
  if (!has_shape(value, type.kind())) {
    KindText what = expected(type.kind());
    add(problems, loc, what.msg, what.code);
    return value;
  }
  switch (type.kind()) {
    case Type::Kind::integer:
      return value.is_number_integer() ? value : Json(static_cast<long long>(value.get<double>()));
    case Type::Kind::record:
      return check_record(value, type.fields(), loc, problems);
    case Type::Kind::list: {
      if (!type.item()) return value;
      Json out = Json::array();
      for (size_t i = 0; i < value.size(); ++i) out.push_back(check_value(value[i], *type.item(), extend(loc, i), problems));
      return out;
    }
    case Type::Kind::map: {
      Json out = Json::object();
      for (const auto& [key, item] : value.items()) out[key] = check_value(item, *type.item(), extend(loc, key), problems);
      return out;
    }
    default:
      return value;
  }
}

std::optional<Json> check_body(std::string_view text, const Body& fields, std::vector<Problem>& problems) {
  const Json loc = Json::array({"body"});
  Json value = Json::object();
  if (!util::trim(text).empty()) {
    std::string error;
    auto parsed = parse_json_text(text, &error);
    if (!parsed) {
      add(problems, loc, "The body is " + error + ".", "json_invalid");
      return std::nullopt;
    }
    value = std::move(*parsed);
  }
  if (!value.is_object()) {
    add(problems, loc, "Input should be a valid dictionary", "dict_type");
    return std::nullopt;
  }
  size_t before = problems.size();
  Json record = check_record(value, fields, loc, problems);
  if (problems.size() != before) return std::nullopt;
  return record;
}

std::optional<Json> check_path_param(const std::string& name, const std::string& raw, const Type& type,
                                     std::vector<Problem>& problems) {
  const Json loc = Json::array({"path", name});
  if (type.kind() != Type::Kind::integer) return Json(raw);
  long long value = 0;
  auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (raw.empty() || ec != std::errc() || end != raw.data() + raw.size()) {
    add(problems, loc, "Input should be a valid integer", "int_parsing");
    return std::nullopt;
  }
  return Json(value);
}

std::string trimmed_text(const Json& body, const char* field) {
  const Json& value = body.value(field, Json());
  return value.is_string() ? std::string(util::trim(value.get_ref<const std::string&>())) : "";
}

}  // namespace ov::bridge
