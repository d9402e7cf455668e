// Upload, history, re-opening and the Excel export through the real bridge against the
// service simulator.
#include <gtest/gtest.h>

#include <fstream>

#include "app/store.h"
#include "service_fixture.h"

namespace ov::bridge::testing {
namespace {

namespace fs = std::filesystem;
using sim::ServiceFault;

// The service's path for conversions; the tests set faults on it and count the calls that reach
// it.
const std::string CONVERT = "/api/hybrid-convert";

class ConversionRoutesTest : public ServiceRoutesTest {
 protected:
  // One row of three cells. A row of just two texts, braced like this, would become a JSON object
  // instead of an array of rows.
  Json export_body(const std::string& name) {
    return Json{{"smartData", {{"headers", {"Date", "Narration", "Amount"}}, {"rows", {{"05/01/2024", "UPI", "1,200.00"}}}}},
                {"metadata", {{"bankName", "Kaveri Bank"}}},
                {"fileName", name}};
  }
};

// The capital suffix shows that letter case does not matter when the bridge checks for a PDF. The
// file name goes on to the service unchanged, with the stored token as its session cookie.
TEST_F(ConversionRoutesTest, AConvertedPdfComesBackWithTheServicesMembers) {
  sign_in();
  auto r = upload("Statement.PDF");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  Json reply = json_of(r);
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["smartData"]["rows"].size(), 329u);
  EXPECT_EQ(reply["metadata"]["bankName"], "Kaveri Coastal Bank");
  EXPECT_EQ(reply["pagesProcessed"], 6);
  const sim::ServiceCall call = service_.calls().back();
  EXPECT_EQ(call.path, CONVERT);
  ASSERT_EQ(call.parts.size(), 1u);
  EXPECT_EQ(call.parts[0].filename, "Statement.PDF");
  EXPECT_EQ(call.header("Cookie"), "session_token=" + store_->token());

  // The name contains ".pdf" but does not end with it.
  r = upload("statement.pdf.txt");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(json_of(r), (Json{{"ok", false}, {"error", "Please choose a PDF file."}}));
  // The third argument names the form part. Under another name the upload lacks its required file,
  // which is a 422 and not the 400 for a wrong file type.
  EXPECT_EQ(upload("a.pdf", "x", "document")->status, 422);
}

// Runs one upload per fault. Error statuses with a JSON message pass through, while a failure
// reported at 200 becomes 400, so the window need not look inside a success. A reply that is not
// JSON gets fixed words in place of the service's page.
TEST_F(ConversionRoutesTest, EachConvertOutcomeReachesTheWindow) {
  sign_in();
  struct Case {
    const char* what;
    ServiceFault fault;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"402 with JSON", ServiceFault::with_status(402, R"({"error":"Your plan has no pages left."})"), 402,
       "Your plan has no pages left."},
      {"413 with JSON", ServiceFault::with_status(413, R"({"error":"The file is too large."})"), 413, "The file is too large."},
      {"success false at 200", ServiceFault::with_status(200, R"({"success":false,"error":"This PDF is scanned."})"), 400,
       "This PDF is scanned."},
      {"success false without words", ServiceFault::with_status(200, R"({"success":false})"), 400, "Conversion failed."},
      {"502 with HTML", ServiceFault::not_json(502), 502, "Unexpected response from server."},
      {"a redirect", ServiceFault::redirect("/login"), 400, "Unexpected response from server."},
      {"broken off", ServiceFault::cut(), 502, "Cannot reach " + service_.base_url() + ". Check your internet connection."},
  };
  for (const Case& c : cases) {
    service_.set_fault(CONVERT, c.fault);
    auto r = upload("a.pdf");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    // Comparing the whole object also proves that no further member of the service's reply slips
    // through.
    EXPECT_EQ(json_of(r), (Json{{"ok", false}, {"error", c.error}})) << c.what;
  }
}

// The bridge refuses by itself: the count shows that the file did not leave it.
TEST_F(ConversionRoutesTest, ConvertNeedsASignIn) {
  auto r = upload("a.pdf");
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(json_of(r)["code"], "login_required");
  EXPECT_EQ(service_.count_calls(CONVERT), 0);
}

class SmallBodyCapTest : public ConversionRoutesTest {
 protected:
  void configure(BridgeOptions& options, ServerOptions& server) override {
    // Set before the base call, which is what carries the value into the server's options.
    max_payload_ = 256 * 1024;
    ConversionRoutesTest::configure(options, server);
  }
};

TEST_F(SmallBodyCapTest, AnUploadOverTheBodyCapIsRefusedAsJson) {
  sign_in();
  // 512 KiB is twice the cap. The refusal has to be the bridge's own JSON, and the file must not
  // reach the service.
  auto r = upload("big.pdf", std::string(512 * 1024, 'x'));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(json_of(r), (Json{{"ok", false}, {"error", "The request is too large."}}));
  EXPECT_EQ(service_.count_calls(CONVERT), 0);
}

// Covers three cases: no token, two conversions listed newest first, and a failing service. The
// last gives the same empty list as the first, so a failure here does not show as an error.
TEST_F(ConversionRoutesTest, HistoryWithAndWithoutASignIn) {
  EXPECT_EQ(json_of(get("/api/history")), (Json{{"ok", true}, {"conversions", Json::array()}}));
  EXPECT_EQ(service_.count_calls("/api/conversions"), 0) << "without a token the service is not asked";
  sign_in();
  upload("first.pdf");
  upload("second.pdf");
  Json list = json_of(get("/api/history"))["conversions"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["fileName"], "second.pdf");
  EXPECT_EQ(list[1]["fileName"], "first.pdf");
  service_.set_fault("/api/conversions", ServiceFault::with_status(500));
  EXPECT_EQ(json_of(get("/api/history")), (Json{{"ok", true}, {"conversions", Json::array()}}));
}

// Converts once, then re-opens the result in the shapes the service may answer with.
TEST_F(ConversionRoutesTest, ReopeningAConversion) {
  sign_in();
  const long long id = json_of(upload("march.pdf"))["conversionId"].get<long long>();
  const std::string path = "/api/conversion/" + std::to_string(id);
  // The service may wrap the conversion in an outer member or not; the bridge's reply must be the
  // same for both.
  for (bool wrapped : {false, true}) {
    service_.set_detail_shape(wrapped, true);
    Json reply = json_of(get(path));
    EXPECT_EQ(reply["ok"], true) << wrapped;
    EXPECT_EQ(reply["smartData"]["rows"].size(), 329u);
    EXPECT_EQ(reply["rawData"]["headers"].size(), 7u);
    EXPECT_EQ(reply["metadata"], (Json{{"bankName", "Kaveri Coastal Bank"},
                                       {"accountNumber", "50100234567812"},
                                       {"accountHolder", "Sharma & Sons Traders"},
                                       {"statementPeriod", "01-07-2024 to 30-09-2024"}}));
    EXPECT_EQ(reply["fileName"], "march.pdf");
    EXPECT_EQ(reply["pagesProcessed"], 6);
  }
  // With the second argument false the service still knows the conversion but has no transaction
  // data, hence 410. An unknown id is 404, and one that is not a number is refused with 422.
  service_.set_detail_shape(false, false);
  auto r = get(path);
  EXPECT_EQ(r->status, 410);
  EXPECT_EQ(json_of(r)["error"],
            "This conversion's transaction data is no longer stored (history is kept for a limited time). Convert the "
            "statement again to map it.");
  r = get("/api/conversion/999999");
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(json_of(r)["error"], "Conversion not found or expired.");
  EXPECT_EQ(get("/api/conversion/abc")->status, 422);

  // Holds only raw data, nested in the metadata. The reply then has five standard column names and
  // no rows, the bank name comes from the conversion itself, and a missing account number is null.
  const long long raw_only = service_.add_conversion(
      Json{{"fileName", "old.pdf"},
           {"bankName", "Old Bank"},
           {"metadata", {{"rawData", {{"headers", {"A"}}, {"rows", {{"x"}}}}}}}});
  service_.set_detail_shape(false, true);
  Json reply = json_of(get("/api/conversion/" + std::to_string(raw_only)));
  EXPECT_EQ(reply["smartData"], (Json{{"headers", {"Date", "Description", "Withdrawal", "Deposit", "Balance"}},
                                      {"rows", Json::array()}}));
  EXPECT_EQ(reply["metadata"]["bankName"], "Old Bank");
  EXPECT_EQ(reply["metadata"]["accountNumber"], nullptr);
}

// Walks through the naming of the file first, then the refusals, and ends signed out.
TEST_F(ConversionRoutesTest, ExportWritesIntoDownloadsAndNeverOverAFile) {
  sign_in();
  Json reply = json_of(post("/api/export-excel", export_body("March").dump()));
  const std::string folder = downloads_.string();
  EXPECT_EQ(reply, (Json{{"ok", true},
                         {"path", (downloads_ / "March.xlsx").string()},
                         {"fileName", "March.xlsx"},
                         {"folder", folder},
                         {"rows", 1},
                         {"message", "Saved March.xlsx to your Downloads folder."}}));
  EXPECT_TRUE(fs::exists(downloads_ / "March.xlsx"));
  // The folder part is dropped, which leaves "March". That file exists already, so the new one
  // gets " (1)".
  EXPECT_EQ(json_of(post("/api/export-excel", export_body("../March").dump()))["fileName"], "March (1).xlsx");
  // Without a name one is built from the bank's, with its space turned into an underscore. Only
  // the start is compared, as the rest is not fixed here.
  EXPECT_EQ(json_of(post("/api/export-excel", export_body("").dump()))["fileName"].get<std::string>().rfind(
                "ordovan_Kaveri_Bank_", 0),
            0u);

  // CON is a reserved device name on Windows and cannot serve as a file name.
  auto r = post("/api/export-excel", export_body("CON").dump());
  EXPECT_EQ(r->status, 400);
  Json empty = export_body("x");
  empty["smartData"]["rows"] = Json::array();
  EXPECT_EQ(json_of(post("/api/export-excel", empty.dump())), (Json{{"ok", false}, {"error", "There is nothing to export."}}));
  // Rows without headers pass the body check and fail in the writing, hence 500. A number among
  // the headers breaks the schema and is stopped earlier, with 422.
  Json headless = export_body("y");
  headless["smartData"]["headers"] = Json::array();
  r = post("/api/export-excel", headless.dump());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(json_of(r)["error"], "Could not write the Excel file: the statement has rows but no column headers");
  Json numbered = export_body("z");
  numbered["smartData"]["headers"][0] = 5;
  EXPECT_EQ(post("/api/export-excel", numbered.dump())->status, 422);

  EXPECT_EQ(json_of(post("/api/logout", "")), (Json{{"ok", true}}));
  EXPECT_EQ(post("/api/export-excel", export_body("w").dump())->status, 401);
}

TEST_F(ConversionRoutesTest, OnlyTheDownloadsFolderOpens) {
  sign_in();
  const std::string file = json_of(post("/api/export-excel", export_body("March").dump()))["path"];
  const std::string canonical = fs::canonical(downloads_).string();
  // A file's path opens the folder it lies in, and a folder's path opens that folder, so both
  // calls record the same canonical path.
  EXPECT_EQ(json_of(post("/api/open-folder", Json{{"path", file}}.dump())), (Json{{"ok", true}}));
  EXPECT_EQ(json_of(post("/api/open-folder", Json{{"path", downloads_.string()}}.dump())), (Json{{"ok", true}}));
  EXPECT_EQ(opened(), (std::vector<std::string>{canonical, canonical}));

  std::error_code no_symlinks;
  // A link inside Downloads that leads out of it. The error_code form reports a failure instead of
  // throwing, and the skip then ends the test here, leaving out the refusals and the failing
  // opener.
  fs::create_symlink("/etc", downloads_ / "elsewhere", no_symlinks);
  if (no_symlinks) GTEST_SKIP() << "this system's C++ library cannot make symlinks (mingw's): " << no_symlinks.message();
  // What does not exist is 404, what lies outside Downloads 403. The link and the ".." path begin
  // with the Downloads folder, so comparing the text of the paths would let them pass; they must
  // be resolved first. state.json is created so that its case names a real file.
  const std::pair<std::string, int> refused[] = {
      {"", 404},
      {(downloads_ / "missing.xlsx").string(), 404},
      {"/etc/passwd", 403},
      {(downloads_ / "elsewhere" / "passwd").string(), 403},
      {(downloads_ / ".." / "state.json").string(), 403},
  };
  { std::ofstream(dir_.path() / "state.json") << "{}"; }
  for (const auto& [path, status] : refused) {
    auto r = post("/api/open-folder", Json{{"path", path}}.dump());
    EXPECT_EQ(r->status, status) << path;
  }
  EXPECT_EQ(json_of(post("/api/open-folder", Json{{"path", ""}}.dump()))["error"], "File not found.");
  EXPECT_EQ(opened().size(), 2u) << "nothing else was opened";

  // The path is a valid one, so the 500 comes from the opener's failure alone.
  open_succeeds_ = false;
  auto r = post("/api/open-folder", Json{{"path", file}}.dump());
  EXPECT_EQ(r->status, 500);
}

}  // namespace
}  // namespace ov::bridge::testing
