// Many threads changing and reading one store: every operation sees a whole state.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store_fixture.h"

namespace ov::app {
namespace {

using testing::parked;
using testing::voucher;

// Six writers each park, record and clear their own ids while a reader looks for records with
// empty fields, which would mean a half-made change was visible. Once all threads are joined, the
// totals are compared in memory and again after reopen().
class StoreThreads : public testing::StoreTest {};

TEST_F(StoreThreads, ConcurrentChangesAllLandAndTheFileMirrorsMemory) {
  constexpr int kWriters = 6, kRounds = 25;
  Store& s = store();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop goes on changing it while the thread runs.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kRounds; ++i) {
        // Ids such as w3-7 are unique, so no record is skipped as a repeat and the totals come to
        // exactly 6 * 25 = 150.
        std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
        EXPECT_TRUE(s.park_pending("Acme", {parked(id)}));
        EXPECT_TRUE(s.record_imports("Acme", {"fp-" + id}, "01-01-2024 10:00"));
        EXPECT_TRUE(s.record_vouchers("Acme", {voucher(id)}));
        EXPECT_TRUE(s.clear_pending("Acme", {id}));
        EXPECT_TRUE(s.set_company("Acme " + std::to_string(w)));
      }
    });
  }
  std::thread reader([&] {
    while (!done) {
      for (const auto& r : s.vouchers("Acme"))
        if (r.remote_id.empty() || r.imported_at.empty()) ++torn;
      for (const auto& r : s.pending_imports("Acme"))
        if (r.remote_id.empty() || r.fingerprint.empty()) ++torn;
      (void)s.imported_keys("Acme");
      (void)s.company();
    }
  });
  for (auto& t : writers) t.join();
  // Set only after the writers are joined, so the reader overlaps all their work, and before
  // reader.join(), which would otherwise never return.
  done = true;
  reader.join();

  EXPECT_EQ(torn, 0);
  EXPECT_EQ(s.save_error(), "");
  EXPECT_FALSE(std::filesystem::exists(temp_file()));
  const size_t total = kWriters * kRounds;
  EXPECT_EQ(s.imported_keys("Acme").size(), total);
  EXPECT_EQ(s.vouchers("Acme").size(), total);
  EXPECT_TRUE(s.pending_imports("Acme").empty());

  // Which writer set the company last depends on scheduling, so the value is taken from memory
  // instead of being fixed.
  const std::string company = s.company();
  Store& again = reopen();
  EXPECT_EQ(again.imported_keys("Acme").size(), total);
  EXPECT_EQ(again.vouchers("Acme").size(), total);
  EXPECT_TRUE(again.pending_imports("Acme").empty());
  EXPECT_EQ(again.company(), company);
}

}  // namespace
}  // namespace ov::app
