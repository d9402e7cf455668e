// The index page with its asset version, and the UI files.
#include <fstream>

#include "app/config.h"
#include "bridge/frame/static_files.h"
#include "bridge_fixture.h"
#include "bridge/routes/route_table.h"

namespace ov::bridge::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class StaticFilesTest : public BridgeTest {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "webui";
    write(root_ / "index.html", R"(<script src="/app.js?v=__ASSET_VERSION__"></script><link href="x.css?__ASSET_VERSION__">)");
    write(root_ / "app.js", "console.log(1);");
    write(root_ / "style.css", "body{}");
    write(root_ / "img" / "logo.png", "\x89PNG");
    write(root_ / "help" / "index.html", "<p>help</p>");
    write(root_ / "empty" / "readme.txt", "no index here");
    write(dir_.path() / "secret.txt", "outside the UI folder");
    // mingw's library cannot make directory symlinks (Windows builds); /escape is then merely
    // missing, and the other cases still run.
    std::error_code no_symlinks;
    fs::create_directory_symlink(dir_.path(), root_ / "escape", no_symlinks);
    BridgeTest::SetUp();
  }

  // The state with the test's UI folder (the fixture's state uses the project's).
  void use_test_folder() {
    server_.reset();
    BridgeOptions options;
    options.environment = environment();
    options.api_base = service_.base_url();
    options.clock = clock_;
    options.webui = root_;
    state_ = std::make_unique<BridgeState>(*store_, options);
    ServerOptions server_options;
    server_options.refresher = false;
    server_ = std::make_unique<BridgeServer>(*state_, server_options);
    install_routes(*server_);
    port_ = server_->bind("127.0.0.1", 0);
    server_->start();
  }

  fs::path root_;
};

TEST_F(StaticFilesTest, IndexPageCarriesTheAssetVersionAndIsNeverCached) {
  use_test_folder();
  auto r = get("/", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  std::string version = "4.5-" + std::to_string(clock_->unix_seconds());
  EXPECT_EQ(r->body, "<script src=\"/app.js?v=" + version + "\"></script><link href=\"x.css?" + version + "\">");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store, must-revalidate");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(StaticFilesTest, AssetVersionHoldsForARunAndChangesWithTheNext) {
  use_test_folder();
  std::string first = get("/", {})->body;
  clock_->advance(5);
  EXPECT_EQ(get("/", {})->body, first) << "same run, same version";
  use_test_folder();  // a restart, five seconds later
  EXPECT_NE(get("/", {})->body, first);
}

TEST_F(StaticFilesTest, MissingIndexIsAServerError) {
  fs::remove(root_ / "index.html");
  use_test_folder();
  auto r = get("/", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(json_of(r)["ok"], false);
}

TEST_F(StaticFilesTest, FilesAndFolderIndexesAreServed) {
  use_test_folder();
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  } cases[] = {
      {"/app.js", "console.log(1);", "text/javascript; charset=utf-8"},
      {"/app.js?v=4.5-1", "console.log(1);", "text/javascript; charset=utf-8"},
      {"/style.css", "body{}", "text/css; charset=utf-8"},
      {"/img/logo.png", "\x89PNG", "image/png"},
      {"/help", "<p>help</p>", "text/html; charset=utf-8"},
      {"/help/", "<p>help</p>", "text/html; charset=utf-8"},
      {"/img/../app.js", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = get(c.path, {});
    ASSERT_TRUE(r);
    if (!c.body) {
      EXPECT_EQ(r->status, 404);
      continue;
    }
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type);
  }
}

TEST_F(StaticFilesTest, NothingOutsideTheFolderAndNothingMissing) {
  use_test_folder();
  for (const char* path : {"/missing.js", "/empty", "/empty/", "/../secret.txt", "/%2e%2e/secret.txt",
                           "/img/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt", "/..%5csecret.txt", "/escape/secret.txt",
                           "/%00app.js", "/C:/secret.txt"}) {
    SCOPED_TRACE(path);
    httplib::Client c = client();
    auto r = c.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body.find("outside"), std::string::npos);
  }
}

TEST(ResolveStatic, RefusesUnsafeSegments) {
  TempDir dir;
  write(dir.path() / "a.txt", "a");
  EXPECT_TRUE(resolve_static(dir.path(), "/a.txt"));
  EXPECT_TRUE(resolve_static(dir.path(), "//a.txt"));
  for (std::string_view bad : {"a.txt", "/../a.txt", "/./a.txt", "/a.txt/..", "/x\\..\\a.txt", "/c:a.txt"})
    EXPECT_FALSE(resolve_static(dir.path(), bad)) << bad;
}

TEST(WebuiDir, FallsBackToTheBuiltUi) {
  // Test programs have no webui folder beside them.
  EXPECT_TRUE(fs::exists(webui_dir() / "index.html")) << webui_dir();
  EXPECT_TRUE(fs::exists(webui_dir() / "logo.png"));
}

TEST(ProjectIndex, AssetsCarryTheVersionMarker) {
  std::ifstream in(webui_dir() / "index.html");
  std::string page((std::istreambuf_iterator<char>(in)), {});
  // Every reference to one of the UI's own files, script, style sheet or icon.
  int references = 0;
  for (const std::string attr : {"src=\"/", "href=\"/"}) {
    for (size_t at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
      size_t start = at + attr.size() - 1;  // at the "/"
      std::string ref = page.substr(start, page.find('"', start) - start);
      EXPECT_TRUE(ref.ends_with("?v=__ASSET_VERSION__")) << ref;
      ++references;
    }
  }
  EXPECT_GE(references, 3);  // the script, the style sheet and the icon
  EXPECT_NE(page.find("/assets/app.js?v=__ASSET_VERSION__"), std::string::npos);
}

}  // namespace
}  // namespace ov::bridge::testing
