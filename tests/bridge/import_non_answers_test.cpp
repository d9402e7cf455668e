// Every read that decides what an import posts or settles, met with each reply that is not an
// answer: a refusal in one of TallyPrime's wordings, an error page, an empty or cut reply, plain
// text, a dropped connection. None of them may post a voucher twice or clear a parked batch;
// once the fault is gone, every statement row is in the books exactly once.
#include <gmock/gmock.h>

#include "app/store.h"
#include "bridge/routes/import_job.h"
#include "gateway_proxy.h"
#include "import_fixture.h"
#include "tally/import_replies.h"
#include "tally/tally_client.h"
#include "voucher/envelopes.h"
#include "voucher/normalize.h"

namespace ov::bridge::testing {
namespace {

using tally::testing::import_reply;

// A reply that is not an answer, as a simulator fault on the requests containing `match`.
struct NonAnswer {
  const char* name;
  sim::Fault (*fault)(const std::string& match);
  const char* words;  // TallyPrime's, for a refusal; "" for a reply that says nothing
  bool transport = false;  // the client sees a failed request, explained as such
};

const NonAnswer kNonAnswers[] = {
    {"DescNotFound", [](const std::string& m) { return sim::Fault::refuse("desc_not_found", m); }, "DESC not found"},
    {"UnknownRequest", [](const std::string& m) { return sim::Fault::refuse("unknown_request", m); },
     "Unknown Request, cannot be processed"},
    {"CompanyNotLoaded", [](const std::string& m) { return sim::Fault::refuse("company_not_loaded", m); },
     "Could not set 'SVCurrentCompany' to 'Sharma & Sons Traders'"},
    {"ErrorPage", [](const std::string& m) { return sim::Fault::spoil_reply("error_page", m); }, ""},
    {"Empty", [](const std::string& m) { return sim::Fault::spoil_reply("empty", m); }, ""},
    {"Cut", [](const std::string& m) { return sim::Fault::spoil_reply("cut", m); }, ""},
    {"PlainText", [](const std::string& m) { return sim::Fault::spoil_reply("plain_text", m); }, ""},
    {"ConnectionDrop", [](const std::string& m) { return sim::Fault::spoil_reply("drop", m); }, "", true},
};

constexpr const char* kDaybook = "OV_Vouchers";
constexpr const char* kRegister = "Voucher Register";
constexpr const char* kLedgers = "OV_Ledgers";

class NonAnswerTest : public ImportTest, public ::testing::WithParamInterface<NonAnswer> {
 protected:
  void spoil(const std::string& match) { tally_.set_fault(GetParam().fault(match)); }

  // The statement's rows put into the books as if entered in TallyPrime by hand.
  void enter_by_hand(const Json& smart) {
    std::vector<voucher::Transaction> rows = voucher::normalize_transactions(smart);
    for (auto& row : rows) row.ledger = "Kumar Suppliers";
    tally::TallyClient client("127.0.0.1", tally_.port(), 30.0, kCompany);
    const tally::ImportResult entered = client.import_data(voucher::build_import_envelope(rows, client.company(), kBank));
    ASSERT_EQ(entered.created, static_cast<int>(rows.size()));
  }

  void expect_each_row_once(size_t rows) {
    const std::map<std::string, int> keys = vouchers_per_key();
    size_t ours = 0;
    for (const auto& [key, count] : keys) {
      EXPECT_LE(count, 1) << key << " is in the books " << count << " times";
      ours += count;
    }
    EXPECT_GE(ours, rows);
    expect_every_voucher_accounted_for();
  }
};

// Rows already in the books, not in the local record: only the Day Book can tell.
TEST_P(NonAnswerTest, ADaybookWithoutAnAnswerBlocksTheImport) {
  const Json smart = smart_data(party_lines(30));
  enter_by_hand(smart);
  const int posted = imports_posted();
  spoil(kDaybook);
  const Json blocked = import(statement_body(smart));
  EXPECT_EQ(blocked["blocked"], true) << blocked.dump();
  EXPECT_EQ(blocked["dedupeChecked"], false);
  const Json issue = issue_of(blocked, "DAYBOOK_NOT_CHECKED");
  ASSERT_FALSE(issue.is_null()) << blocked["issues"].dump();
  EXPECT_THAT(issue["detail"].get<std::string>(), ::testing::HasSubstr(GetParam().words));
  EXPECT_EQ(imports_posted(), posted) << "nothing may be sent as new";

  tally_.clear_faults();
  const Json checked = import(statement_body(smart));
  EXPECT_EQ(checked["duplicatesSkipped"], 30) << checked.dump();
  EXPECT_EQ(imports_posted(), posted);
  expect_each_row_once(30);
}

// The user may choose to send all the same; the answer says the check was skipped.
TEST_P(NonAnswerTest, SendingWithoutTheDaybookCheckIsTheUsersChoiceAndSaysSo) {
  const Json smart = smart_data(party_lines(10));
  spoil(kDaybook);
  const Json sent = import(statement_body(smart, {{"sendWithoutDayBookCheck", true}}));
  EXPECT_EQ(sent["created"], 10) << sent.dump();
  EXPECT_EQ(sent["dedupeSkipped"], true);
  EXPECT_FALSE(issue_of(sent, "DAYBOOK_CHECK_SKIPPED").is_null()) << sent["issues"].dump();
  // What this connector sent is still left out without the Day Book.
  const Json again = import(statement_body(smart, {{"sendWithoutDayBookCheck", true}}));
  EXPECT_EQ(again["duplicatesSkipped"], 10) << again.dump();
  tally_.clear_faults();
  expect_each_row_once(10);
}

// Batch 2 lands whole but its connection drops, and the settling read of the register gets no
// answer: the batch stays parked, unconfirmed, and blocks the next import until it is known.
TEST_P(NonAnswerTest, ASettleWithoutAnAnswerKeepsTheBatchParked) {
  auto hooks = std::make_shared<pipeline::SendHooks>();
  hooks->after_record = [&](int batch) {
    if (batch == 1) tally_.set_fault(sim::Fault::crash_mid_batch(25));
  };
  hooks->after_failed_post = [&](int) { spoil(kRegister); };
  state_->set_send_hooks(hooks);
  const Json body = statement_body(smart_data(party_lines(60)));

  const Json cut = import(body);
  EXPECT_EQ(cut["created"], 25) << cut.dump();
  EXPECT_EQ(cut["landed"], "unconfirmed");
  EXPECT_EQ(cut["unconfirmed"], 25);
  EXPECT_THAT(cut["message"].get<std::string>(), ::testing::HasSubstr("not confirmed yet"));
  EXPECT_EQ(store_->pending_imports(kCompany).size(), 25u);
  EXPECT_EQ(connector_vouchers_by_id().size(), 50u);
  state_->set_send_hooks(nullptr);

  const int posted = imports_posted();
  const Json still = import(body);
  EXPECT_EQ(still["blocked"], true) << still.dump();
  EXPECT_FALSE(issue_of(still, "IMPORT_UNVERIFIED").is_null());
  EXPECT_EQ(store_->pending_imports(kCompany).size(), 25u) << "an unreadable settle must not clear the park";
  EXPECT_EQ(imports_posted(), posted);

  tally_.clear_faults();
  const Json settled = import(body);
  EXPECT_EQ(settled["created"], 10) << settled.dump();
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  EXPECT_EQ(store_->vouchers(kCompany).size(), 60u);
  expect_each_row_once(60);
}

// TallyPrime stores batch 2 but answers with an exception and no line; the read-back that
// should tell what landed gets no answer.
TEST_P(NonAnswerTest, AReadBackWithoutAnAnswerKeepsTheBatchParked) {
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  auto hooks = std::make_shared<pipeline::SendHooks>();
  hooks->after_record = [&](int batch) {
    if (batch != 1) return;
    proxy.answer_once("<VOUCHER", import_reply(0, 0, 1), true);
    spoil(kRegister);
  };
  state_->set_send_hooks(hooks);
  const Json body = statement_body(smart_data(party_lines(60)));

  const Json first = import(body);
  EXPECT_EQ(first["created"], 25) << first.dump();
  EXPECT_EQ(first["landed"], "unconfirmed");
  EXPECT_TRUE(issue_of(first, "TALLY_REJECTED").is_null()) << "what landed is unknown, so nothing is called rejected";
  EXPECT_EQ(store_->pending_imports(kCompany).size(), 25u);
  state_->set_send_hooks(nullptr);

  tally_.clear_faults();
  const Json settled = import(body);
  EXPECT_EQ(settled["created"], 10) << settled.dump();
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  expect_each_row_once(60);
}

// A ledger list that did not come is not "no ledgers": the import would create what exists.
TEST_P(NonAnswerTest, ALedgerListWithoutAnAnswerBlocksTheImport) {
  const Json body = statement_body(smart_data(party_lines(10)));
  spoil(kLedgers);
  const Json blocked = import(body);
  EXPECT_EQ(blocked["blocked"], true) << blocked.dump();
  EXPECT_EQ(imports_posted(), 0);
  if (!GetParam().transport) {
    const Json issue = issue_of(blocked, "MASTERS_NOT_READ");
    ASSERT_FALSE(issue.is_null()) << blocked["issues"].dump();
    EXPECT_EQ(issue["title"], "Tally's ledgers could not be read");
    EXPECT_THAT(issue["detail"].get<std::string>(), ::testing::HasSubstr(GetParam().words));
  }

  tally_.clear_faults();
  EXPECT_EQ(import(body)["created"], 10);
  expect_each_row_once(10);
}

// The review grid only informs: lists TallyPrime refuses come back empty with a note, the route
// answers, and the duplicate check says it was not done.
TEST_F(ImportTest, PrepareShowsListsTallyPrimeRefusedAsEmptyWithANote) {
  tally_.set_fault(sim::Fault::refuse("unknown_request", "OV_Ledgers"));
  const Json grid = prepare(statement_body(smart_data(party_lines(3))));
  EXPECT_EQ(grid["ok"], true);
  EXPECT_EQ(grid["ledgers"], Json::array());
  EXPECT_EQ(grid["listsNote"], Json({"TallyPrime did not answer the request for its ledgers: TallyPrime refused the "
                                     "request: \u201cUnknown Request, cannot be processed\u201d"}));
  EXPECT_EQ(grid["dedupeChecked"], true);

  tally_.set_fault(sim::Fault::spoil_reply("empty", kDaybook));
  const Json unchecked = prepare(statement_body(smart_data(party_lines(3))));
  EXPECT_EQ(unchecked["dedupeChecked"], false);
  EXPECT_EQ(unchecked["dedupeNote"], "Tally's vouchers could not be read, so duplicates were not checked. TallyPrime's "
                                     "reply could not be read (an empty reply).");
}

INSTANTIATE_TEST_SUITE_P(EveryShape, NonAnswerTest, ::testing::ValuesIn(kNonAnswers),
                         [](const ::testing::TestParamInfo<NonAnswer>& info) { return info.param.name; });

}  // namespace
}  // namespace ov::bridge::testing
