#include "cli/arguments.h"

#include <gtest/gtest.h>

namespace ov::cli {
namespace {

TEST(CliArguments, ReadsEachCommandsOptions) {
  Parsed p = parse_arguments({"import", "march.json", "--bank-ledger", "HDFC Bank", "--company=Acme & Co",
                              "--create-ledgers", "--edits", "edits.json", "--tally-port", "9001", "--json"});
  ASSERT_TRUE(p.options) << p.error;
  EXPECT_EQ(p.options->command, Command::import);
  EXPECT_EQ(p.options->statement, "march.json");
  EXPECT_EQ(p.options->bank_ledger, "HDFC Bank");
  EXPECT_EQ(p.options->company, "Acme & Co");
  EXPECT_TRUE(p.options->create_ledgers);
  EXPECT_EQ(p.options->edits, "edits.json");
  EXPECT_EQ(p.options->tally_port, 9001);
  EXPECT_TRUE(p.options->json);

  Parsed status = parse_arguments({"status", "--demo"});
  ASSERT_TRUE(status.options);
  EXPECT_TRUE(status.options->demo);
  EXPECT_TRUE(parse_arguments({"check", "--help"}).options->help) << "help needs no file";
}

TEST(CliArguments, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"send"},
      {"check", "a.json"},                                      // no bank ledger
      {"check", "--bank-ledger", "HDFC Bank"},                  // no file
      {"check", "a.json", "b.json", "--bank-ledger", "HDFC"},   // two files
      {"check", "a.json", "--bank-ledger"},                     // a value missing
      {"check", "a.json", "--bank-ledger", "X", "--edits", "e.json"},  // an import option
      {"status", "extra.json"},
      {"status", "--tally-port", "0"},
      {"status", "--tally-port", "70000"},
      {"status", "--tally-port", "90x"},
      {"status", "--json=yes"},
      {"settle", "--bank-ledger", "X"},
  };
  for (const auto& args : wrong) {
    Parsed p = parse_arguments(args);
    EXPECT_FALSE(p.options) << ::testing::PrintToString(args);
    EXPECT_FALSE(p.error.empty());
  }
}

TEST(CliArguments, HelpListsEveryOptionOfTheCommandOnly) {
  const std::string help = usage(Command::check);
  EXPECT_NE(help.find("Usage: ordovan-connector check STATEMENT.json"), std::string::npos);
  EXPECT_NE(help.find("--bank-ledger NAME"), std::string::npos);
  EXPECT_EQ(help.find("--edits"), std::string::npos);
  EXPECT_NE(usage().find("settle"), std::string::npos);
}

}  // namespace
}  // namespace ov::cli
