#include <gtest/gtest.h>

#include <fstream>

#include "jobs/recon_statements.h"
#include "tools/portable/temp_folder.h"

namespace ov::jobs {
namespace {

TEST(ReconStatements, TurnedDownPairsAndUndoableWritesOutliveTheConnector) {
  portable::TempFolder folder("ov-recon-");
  const std::filesystem::path file = folder.path() / RECON_FILE;
  int id = 0;
  {
    ReconStatements first(file);
    EXPECT_EQ(first.reject("Kapoor Textiles", "out|20240705|1500.00|neft", "guid-1|HDFC Bank"), std::nullopt);
    id = first.record_run("Kapoor Textiles", {{"guid-1", "HDFC Bank", "20240701", "", "20240705"}});
    EXPECT_EQ(first.record_run("Kapoor Textiles", {}), 0) << "a write that set no date is no run";
  }
  ReconStatements again(file);
  EXPECT_EQ(again.rejected("Kapoor Textiles"),
            (books::RejectedPairs{{"out|20240705|1500.00|neft", "guid-1|HDFC Bank"}}));
  EXPECT_TRUE(again.rejected("Verma General Stores").empty());
  const std::optional<ReconRunRecord> run = again.run("Kapoor Textiles", id);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->lines.size(), 1u);
  EXPECT_EQ(run->lines[0].after, "20240705");
  EXPECT_FALSE(again.run("Verma General Stores", id)) << "a run belongs to its company";
  again.mark_undone(id);
  EXPECT_GT(again.record_run("Kapoor Textiles", {{"guid-2", "HDFC Bank", "20240702", "", "20240706"}}), id);
  EXPECT_TRUE(ReconStatements(file).run("Kapoor Textiles", id)->undone);
}

TEST(ReconStatements, AFileThatDoesNotReadIsLeftAndNothingIsTakenFromIt) {
  portable::TempFolder folder("ov-recon-");
  const std::filesystem::path file = folder.path() / RECON_FILE;
  for (const char* text : {"not json", "{\"rejected\": {\"C\": [[1, 2]]}, \"runs\": 7}", "[]"}) {
    std::ofstream(file) << text;
    ReconStatements kept(file);
    EXPECT_TRUE(kept.rejected("C").empty()) << text;
    EXPECT_FALSE(kept.run("C", 1)) << text;
  }
}

}  // namespace
}  // namespace ov::jobs
