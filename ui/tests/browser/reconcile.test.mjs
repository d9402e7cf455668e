// Reconciliation from the statement in a real browser against the real connector in demo
// mode: the sample statement matched against the books, the review, the dates applied and read
// back, the Bank Reconciliation Statement; and dates checked in the box as they are typed.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, openWindow, shot, until } from "./harness.mjs";

let demo;
let page;

before(async () => {
  ({ demo, page } = await openWindow({ width: 900, height: 700, timeout: 20000 }));
  await page.goto(demo.url + "#/reconcile");
});

after(closeWindows);

const screen = () => page.getByRole("main", { name: "Reconcile" });
const books = async () => (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers;
const hdfcDate = (v) => v.ledgerEntries.find((e) => e.ledger === "HDFC Bank")?.bankAllocations?.[0]?.bankersDate ?? "";

test("the sample statement is matched, reviewed, applied and read back, and the BRS shows the result", async () => {
  await screen().getByRole("tab", { name: "Match a statement" }).click();
  const panel = screen().getByRole("tabpanel", { name: "Match a statement" });
  await panel.getByRole("button", { name: "Use the sample statement" }).click();
  await panel.getByRole("combobox", { name: "Bank ledger of the statement" }).selectOption("HDFC Bank");
  await panel.getByRole("button", { name: "Match with the books" }).click();
  const summary = panel.getByRole("group", { name: "Match summary" });
  await summary.getByText(/^Matched \d+/).waitFor({ timeout: 30000 });
  const matched = Number((await summary.getByText(/^Matched \d+/).textContent()).replace(/\D/g, ""));
  assert.ok(matched >= 1, "the rows of the sample already in the books are matched");
  // The bank's own rows are offered to the main road.
  await panel.getByRole("button", { name: /^Send these [\d,]+ rows to Tally…$/ }).waitFor();
  const grid = panel.getByRole("region", { name: "Matched lines" });
  await grid.locator(".ag-row").first().waitFor();
  await shot(page, "30-match-900");
  await page.setViewportSize({ width: 1366, height: 768 });
  await shot(page, "31-match-1366");

  const before = (await books()).filter((v) => hdfcDate(v)).length;
  const apply = panel.getByRole("button", { name: /^Apply [\d,]+ bankers' dates?…$/ });
  const wanted = Number((await apply.textContent()).replace(/\D/g, ""));
  assert.ok(wanted >= 1);
  await apply.click();
  const dialog = page.getByRole("dialog", { name: /^Apply/ });
  await dialog.getByRole("button", { name: /^Apply/ }).click();
  await panel.getByRole("status").getByText(`Reconciled ${wanted} of ${wanted} ${wanted === 1 ? "row" : "rows"}.`).waitFor({ timeout: 60000 });
  await until(async () => (await books()).filter((v) => hdfcDate(v)).length === before + wanted, { what: "the dates in the books" });
  await grid.getByText("Saved").first().waitFor();

  await screen().getByRole("tab", { name: "Reconciliation statement" }).click();
  const brs = screen().getByRole("tabpanel", { name: "Reconciliation statement" });
  await brs.getByLabel("As of").fill("30-09-2024");
  const table = brs.getByRole("table", { name: "Bank Reconciliation Statement" });
  await table.getByRole("rowheader", { name: "Balance as per bank" }).waitFor();
  await table.getByRole("rowheader", { name: /Debited by the bank, not in the books/ }).waitFor();
  await brs.getByText(/Agrees with the statement's closing balance\.|^Difference ₹/).waitFor();
  await brs.getByRole("button", { name: "Export to Excel" }).click();
  await brs.getByRole("status").getByText(/^Saved ordovan_HDFC_Bank_BRS_[\d-]+_\d+\.xlsx to /).waitFor();
  await shot(page, "32-brs-1366");
  await page.setViewportSize({ width: 900, height: 700 });
  await shot(page, "33-brs-900");
});

test("a bankers' date is checked in the box as it is typed, and saved with a preview", async () => {
  await screen().getByRole("tab", { name: "Bank lines" }).click();
  const panel = screen().getByRole("tabpanel", { name: "Bank lines" });
  const bulk = panel.getByLabel("Bankers' date for the ticked lines");
  // The text beside a box: what the date reads as, or why it is refused.
  const beside = (box) => box.evaluate((el) => document.getElementById(el.getAttribute("aria-describedby")).textContent);
  const besideIs = (box, text) => until(async () => (await beside(box)) === text, { what: `"${text}" beside the box` });
  for (const [typed, shown] of [
    ["31-02-2024", "Not a date: type it as 05-07-2024, 05/07/24 or 5 Jul 2024."],
    ["2 Jul 2024", "02-07-2024"],
    ["2/7/24", "02-07-2024"],
  ]) {
    await bulk.fill(typed);
    await besideIs(bulk, shown);
  }

  await panel.getByRole("combobox", { name: "Show", exact: true }).selectOption("unreconciled");
  // The grid shows the answer for the filter: as many lines as are not reconciled.
  const unreconciled = (await panel.getByText(/^Not reconciled [\d,]+$/).textContent()).replace(/\D/g, "");
  await panel.getByRole("group", { name: "Lines shown" }).getByText(new RegExp(`^${unreconciled} lines? shown$`)).waitFor();
  const grid = panel.getByRole("region", { name: "Bank lines" });
  const row = grid.locator(".ag-row").first();
  await row.waitFor();
  const voucherDate = (await row.locator('[col-id="date"]').textContent()).trim(); // DD-MM-YYYY
  const [d, m, y] = voucherDate.split("-").map(Number);
  const dayBefore = new Date(Date.UTC(y, m - 1, d - 1));
  const earlier = `${String(dayBefore.getUTCDate()).padStart(2, "0")}-${String(dayBefore.getUTCMonth() + 1).padStart(2, "0")}-${dayBefore.getUTCFullYear()}`;
  const narration = (await row.locator('[col-id="shownNarration"]').textContent()).trim();

  await row.locator('[col-id="shownBankDate"]').dblclick();
  const box = page.getByRole("textbox", { name: "Bankers' date", exact: true });
  await box.fill(earlier);
  await besideIs(box, `Before the voucher's date ${voucherDate}.`);
  await shot(page, "34-date-refused");
  await box.press("Enter");
  assert.equal(await box.isVisible(), true, "a refused date stays in the box");
  await box.fill(voucherDate);
  await box.press("Enter");
  await panel.getByRole("button", { name: "Save 1 change" }).click();
  const dialog = page.getByRole("dialog", { name: "Save 1 change to Tally" });
  await dialog.getByRole("cell", { name: narration }).waitFor();
  await dialog.getByRole("button", { name: "Save 1 change" }).click();
  await panel.getByRole("status").getByText("Reconciled 1 of 1 row.").waitFor({ timeout: 60000 });
  await panel.getByRole("combobox", { name: "Show", exact: true }).selectOption("reconciled");
  const saved = grid.locator(".ag-row", { hasText: narration }).first();
  await saved.locator('[col-id="shownBankDate"]').getByText(voucherDate).waitFor();
  await saved.locator('[col-id="status"]').getByText("Saved").waitFor();
  await shot(page, "35-lines-900");
});
