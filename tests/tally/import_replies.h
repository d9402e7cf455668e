#pragma once

#include <string>

namespace ov::tally::testing {

// An import reply of TallyPrime's form with these counts and no line errors.
inline std::string import_reply(int created, int errors, int exceptions) {
  return "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><IMPORTRESULT><CREATED>" +
         std::to_string(created) + "</CREATED><ALTERED>0</ALTERED><ERRORS>" + std::to_string(errors) +
         "</ERRORS><EXCEPTIONS>" + std::to_string(exceptions) + "</EXCEPTIONS></IMPORTRESULT></DATA></BODY></ENVELOPE>";
}

}  // namespace ov::tally::testing
