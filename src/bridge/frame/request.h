#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::bridge {

// One file of a multipart/form-data body.
struct UploadedFile {
  std::string filename;
  std::string content_type;
  std::string content;
};

// A request as the frame sees it, whatever HTTP server read it: the method and the
// percent-decoded path as sent, the headers and query parameters in the order they came
// (names of headers compared without regard to letter case), the body, and the files of a
// multipart body by field name.
struct Request {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> params;
  std::string body;
  std::vector<std::pair<std::string, UploadedFile>> files;

  // How many headers named `name` the request carries.
  size_t header_count(std::string_view name) const;
  // Every header named `name`, in order.
  std::vector<std::string> header_values(std::string_view name) const;
  // The first header named `name`; "" when there is none.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const { return header_count(name) > 0; }
  // The first query parameter named `name`, if any.
  std::optional<std::string> param(std::string_view name) const;
  // The first file sent under the field `name`, if any.
  const UploadedFile* file(std::string_view name) const;
};

}  // namespace ov::bridge
