#include "books/voucher_checks.h"

#include <gtest/gtest.h>

#include "tally/register_reading.h"
#include "tally/reply_decoding.h"

namespace ov::books {
namespace {

// A payment of 25,000 from HDFC Bank to Rent on 10 July, reconciled on the 12th.
const char* const kPayment =
    "<VOUCHER><DATE>20240710</DATE><NARRATION>NEFT RENT</NARRATION><VOUCHERTYPENAME>Payment</VOUCHERTYPENAME>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><GSTCLASS>&#4; Not Applicable</GSTCLASS>"
    "<AMOUNT>-25000.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>25000.00</AMOUNT>"
    "<BANKALLOCATIONS.LIST><BANKERSDATE>20240712</BANKERSDATE></BANKALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST>"
    "</VOUCHER>";

// The same with a second other line (a TDS deduction).
const char* const kSplit =
    "<VOUCHER><DATE>20240710</DATE><NARRATION>NEFT RENT</NARRATION>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><AMOUNT>-25000.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>TDS Payable</LEDGERNAME><AMOUNT>2500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>22500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "</VOUCHER>";

struct Parsed {
  tally::RegisterReading reading;
  tally::ExportedVoucher voucher() const { return reading.vouchers().at(0); }
};
Parsed parsed(const std::string& xml) { return {tally::read_register(tally::sanitize(xml))}; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A change of the voucher above, with `edit` applied.
template <typename Edit>
VoucherChange on_hdfc(Edit edit) {
  VoucherChange c;
  c.remote_id = "r1";
  c.date = "20240710";
  edit(c);
  return c;
}

TEST(FieldProblem, WhatTheFirstReadingRefuses) {
  struct Case {
    const char* label;
    const char* voucher;
    VoucherChange change;
    std::optional<std::string> problem;
  } cases[] = {
      {"a bank the change is about has no line", kPayment,
       on_hdfc([](VoucherChange& c) { c.bank_lines = {"ICICI Bank"}; }), "This voucher has no ICICI Bank bank line."},
      {"a bankers' date on a bank without a line", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"ICICI Bank", "20240712"}};
       }),
       "This voucher has no ICICI Bank bank line."},
      {"a bankers' date before the voucher's date", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", "20240709"}};
       }),
       "The bank date 09-07-2024 is before the voucher's date 10-07-2024."},
      {"a bankers' date on the voucher's date", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", "20240710"}};
       }),
       std::nullopt},
      {"the bankers' date is checked against the new date", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", "20240711"}};
         c.new_date = "20240711";
       }),
       std::nullopt},
      {"the other ledger named as the bank itself, in another case", kPayment, on_hdfc([](VoucherChange& c) {
         c.ledger = "hdfc bank";
         c.ledger_bank = "HDFC Bank";
       }),
       "The other ledger cannot be the bank ledger HDFC Bank itself."},
      {"no single other line to re-point", kSplit, on_hdfc([](VoucherChange& c) {
         c.ledger = "Rent Paid";
         c.ledger_bank = "HDFC Bank";
       }),
       "This voucher has 2 ledger lines besides HDFC Bank, so there is no single one to re-point. Change it in "
       "TallyPrime."},
      {"a new date after the bankers' date", kPayment, on_hdfc([](VoucherChange& c) { c.new_date = "20240713"; }),
       "The new date 13-07-2024 is after the voucher's bank date 12-07-2024 on HDFC Bank."},
      {"a new date after a bankers' date cleared by the same change", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", ""}};
         c.new_date = "20240713";
       }),
       std::nullopt},
      {"a removal needs none of the lines", kSplit, on_hdfc([](VoucherChange& c) {
         c.bank_lines = {"ICICI Bank"};
         c.remove = true;
       }),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Parsed v = parsed(c.voucher);
    EXPECT_EQ(field_problem(v.voucher(), c.change, change_target(v.voucher(), c.change)), c.problem) << c.label;
  }
}

TEST(ChangeTarget, ParticularsAreWorkedOutAsTallyPrimeWillHoldThem) {
  const Parsed v = parsed(kPayment);
  EXPECT_EQ(change_target(v.voucher(), on_hdfc([](VoucherChange& c) {
                            c.find_text = "NEFT";
                            c.replace_text = "IMPS\x01";
                          }))
                .narration,
            "IMPS RENT");
  EXPECT_EQ(change_target(v.voucher(), on_hdfc([](VoucherChange& c) {
                            c.narration = "RENT\nJULY";
                            c.find_text = "NEFT";
                          }))
                .narration,
            "RENT JULY");  // a whole narration wins over a find
  EXPECT_EQ(change_target(v.voucher(), on_hdfc([](VoucherChange& c) { c.new_date = "20240711"; })).date, "20240711");
  EXPECT_EQ(change_target(v.voucher(), on_hdfc([](VoucherChange&) {})).before,
            (std::map<std::string, std::string>{{"HDFC Bank", "20240712"}}));
}

TEST(Mismatch, TheReadBackHoldsEveryWantedValueOrSaysWhichItLacks) {
  const VoucherChange everything = on_hdfc([](VoucherChange& c) {
    c.narration = "IMPS RENT";
    c.voucher_type = "Bank Payment";
    c.ledger = "Rent Paid";
    c.ledger_bank = "HDFC Bank";
    c.new_date = "20240711";
  });
  const std::string done =
      replaced(replaced(replaced(replaced(kPayment, "20240710", "20240711"), "NEFT RENT", "IMPS RENT"), ">Payment<",
                        ">BANK PAYMENT<"),
               ">Rent<", ">Rent Paid<");
  struct Case {
    const char* label;
    std::string read_back;
    VoucherChange change;
    std::optional<std::string> problem;
  } cases[] = {
      {"every value held (types and ledgers in any case)", done, everything, std::nullopt},
      {"the date did not move", replaced(done, "<DATE>20240711", "<DATE>20240710"), everything,
       "Tally did not store the new date."},
      {"the particulars differ", replaced(done, "IMPS RENT", "IMPS RENT JULY"), everything,
       "Tally did not store the particulars."},
      {"the voucher type stayed", replaced(done, "BANK PAYMENT", "Payment"), everything,
       "Tally did not store the voucher type."},
      {"the ledger stayed", replaced(done, "Rent Paid", "Rent"), everything,
       "Tally did not store the ledger (it still reads Rent)."},
      {"a bankers' date nobody asked to change was lost", replaced(done, "<BANKERSDATE>20240712</BANKERSDATE>", ""),
       everything, "Tally did not store the bank date (it reads '')."},
      {"the bankers' date asked for", replaced(kPayment, "20240712", "20240715"), on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", "20240715"}};
       }),
       std::nullopt},
      {"a bankers' date cleared", replaced(kPayment, "20240712", ""), on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", ""}};
       }),
       std::nullopt},
      {"a bankers' date not stored", kPayment, on_hdfc([](VoucherChange& c) {
         c.bankers_dates = {{"HDFC Bank", "20240715"}};
       }),
       "Tally did not store the bank date (it reads '20240712')."},
      {"a reserved value read back as exported is no change", replaced(kPayment, "NEFT RENT", "IMPS RENT"),
       on_hdfc([](VoucherChange& c) { c.narration = "IMPS RENT"; }), std::nullopt},
  };
  const Parsed before = parsed(kPayment);
  for (const Case& c : cases) {
    const Parsed v = parsed(c.read_back);
    EXPECT_EQ(mismatch(v.voucher(), c.change, change_target(before.voucher(), c.change)), c.problem) << c.label;
  }
}

TEST(DiffersFromRecord, AHandEditOfDateAmountDirectionOrLedgerShows) {
  const RecordedShape recorded{"20240710", 25000.0, true, "HDFC Bank", "Rent"};
  struct Case {
    const char* label;
    std::string voucher;
    RecordedShape shape;
    bool differs;
  } cases[] = {
      {"as recorded", kPayment, recorded, false},
      {"any other ledger accepted when none was recorded",
       kPayment,
       {"20240710", 25000.0, true, "HDFC Bank", ""},
       false},
      {"the ledger's case does not count", replaced(kPayment, ">Rent<", ">RENT<"), recorded, false},
      {"a paisa more", replaced(kPayment, ">25000.00<", ">25000.01<"), recorded, true},
      {"the other direction", kPayment, {"20240710", 25000.0, false, "HDFC Bank", "Rent"}, true},
      {"another date", replaced(kPayment, "<DATE>20240710", "<DATE>20240711"), recorded, true},
      {"another ledger", replaced(kPayment, ">Rent<", ">Repairs<"), recorded, true},
      {"a second other line", kSplit, {"20240710", 22500.0, true, "HDFC Bank", ""}, true},
      {"no line for the bank", kPayment, {"20240710", 25000.0, true, "ICICI Bank", "Rent"}, true},
  };
  for (const Case& c : cases) {
    const Parsed v = parsed(c.voucher);
    EXPECT_EQ(differs_from_record(v.voucher(), c.shape), c.differs) << c.label;
  }
}

}  // namespace
}  // namespace ov::books
