// The review as an accountant uses it in the window's own size (900 × 700): what the grid shows
// without sideways scrolling, bulk changes that touch only the rows on screen and can be taken
// back, a review that is not thrown away unasked, and the main road by keyboard alone.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, findRows, gridRow, openWindow, shot, until } from "./harness.mjs";

let demo;
let page;
let prepared;

before(async () => ({ demo, page } = await openWindow({ width: 900, height: 700 })));

after(closeWindows);

const summaryLine = () => page.locator(".summary");
const bulk = () => page.getByRole("group", { name: "Change the ticked rows shown" });

async function reviewSample() {
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  const answer = page.waitForResponse((r) => r.url().endsWith("/api/prepare"));
  await page.getByRole("button", { name: "Review the rows" }).click();
  return (await answer).json();
}

test("at 900 × 700 the steps fold into a line and the grid shows what an accountant reads first, nothing cut", async () => {
  await page.goto(demo.url);
  prepared = await reviewSample();
  const folded = page.getByRole("region", { name: "Company, statement and bank ledger" });
  await folded.getByText("HDFC Bank").waitFor();
  assert.ok((await folded.boundingBox()).height < 60, "the steps take one line");

  const grid = page.getByRole("region", { name: "Statement rows" });
  const box = await grid.boundingBox();
  for (const name of ["Sr", "Date", "Narration", "Withdrawal", "Deposit", "Ledger", "Status"]) {
    const header = grid.getByRole("columnheader", { name, exact: true });
    const at = await header.boundingBox();
    assert.ok(at && at.x >= box.x && at.x + at.width <= box.x + box.width + 1, `${name} is off the grid at 900 px`);
  }
  // Every status word shows whole: an invalid row, a row that needs a ledger, one already in Tally.
  for (const [filter, text] of [["Invalid", "Invalid: no amount"], ["Needs a ledger", "needs a ledger"], ["Duplicates", "Already in Tally"]]) {
    await page.getByRole("button", { name: new RegExp(`^${filter} `) }).click();
    const cell = grid.locator('[col-id="status"]').filter({ hasText: text }).first();
    await cell.waitFor();
    assert.equal(await cell.evaluate((c) => c.scrollWidth <= c.clientWidth && c.scrollHeight <= c.clientHeight), true, `"${text}" is cut`);
  }
  await page.getByRole("button", { name: /^Needs a ledger / }).click();
  await page.getByText(/^\d+ found · \d+ ticked · \d+ ticked hidden$/).waitFor();
  await until(() => page.getByRole("checkbox", { name: "Tick every row shown" }).isChecked(), { what: "the rows that need a ledger shown" });
  await shot(page, "30-review-900");
  await page.getByRole("button", { name: /^All / }).click();
});

test("a bulk set after a search changes only the ticked rows shown, says so, and Ctrl+Z takes it back", async () => {
  const transfers = prepared.rows.filter((r) => r.include && r.narration.startsWith("UPI-PORTER LOGISTICS"));
  const others = prepared.rows.filter((r) => r.include && r.ledger === "Bank Transfer" && !r.narration.startsWith("UPI-PORTER"));
  assert.ok(transfers.length > 1 && others.length > 0);
  await findRows(page, "porter logistics", transfers.length);
  // One of them unticked: it stays as it is too.
  const [spared, ...set] = transfers;
  await (await gridRow(page, spared.narration)).tick().click();
  const hidden = prepared.summary.ready - transfers.length;
  await page.getByText(`${transfers.length} found · ${set.length} ticked · ${hidden} ticked hidden`).waitFor();

  await bulk().getByRole("combobox", { name: "Ledger for the ticked rows shown" }).fill("Freight Inw");
  await page.getByRole("option", { name: "Freight Inward" }).click();
  await bulk().getByRole("button", { name: "Set ledger" }).click();
  await bulk()
    .getByRole("status")
    .filter({ hasText: `Set on ${set.length} rows. ${hidden} ticked rows hidden by the filter or the search were left as they were.` })
    .waitFor();
  await shot(page, "31-bulk-on-shown");
  const findIn = async (column, text, found) => {
    await page.getByRole("combobox", { name: "Find in" }).selectOption({ label: column });
    await findRows(page, text, found);
  };
  // Only the rows that were ticked and shown have the new ledger; the search sees it at once.
  await findIn("in ledger", "freight inward", set.length);
  // A cell drawn again says its new value to a screen reader too.
  await page.getByRole("gridcell", { name: `Ledger for row ${set[0].srNo}, Freight Inward`, exact: true }).waitFor();
  await findIn("in narration", spared.narration, 1);
  await (await gridRow(page, spared.narration)).cell("ledger").getByText("Bank Transfer").waitFor();
  await findIn("in narration", others[0].narration, 1);
  await (await gridRow(page, others[0].narration)).cell("ledger").getByText("Bank Transfer").waitFor();

  // A voucher type for the rows shown, in one step.
  await findIn("in narration", "porter logistics", transfers.length);
  await bulk().getByRole("combobox", { name: "Voucher type for the ticked rows shown" }).selectOption("Bank Payment");
  await bulk().getByRole("button", { name: "Set voucher type" }).click();
  await bulk().getByRole("status").filter({ hasText: `Set on ${set.length} rows.` }).waitFor();

  // Taken back in the order made: the type, then the ledgers, then the tick.
  await page.keyboard.press("Control+z");
  await findIn("in voucher type", "bank payment", 0);
  await bulk().getByRole("button", { name: "Undo" }).click();
  await findIn("in ledger", "freight inward", 0);
  await bulk().getByRole("button", { name: "Undo" }).click();
  await findIn("in narration", spared.narration, 1);
  await until(async () => (await gridRow(page, spared.narration)).tick().isChecked(), { what: "the spared row ticked again" });
  assert.equal(await bulk().getByRole("button", { name: "Undo" }).isDisabled(), true);
  await findRows(page, "");
  await summaryLine().getByText(`${prepared.summary.ready} rows`, { exact: true }).waitFor();
});

test("the header's tick and the bulk buttons agree on the rows shown", async () => {
  const all = page.getByRole("checkbox", { name: "Tick every row shown" });
  await page.getByRole("button", { name: /^Duplicates / }).click();
  await until(() => all.isDisabled(), { what: "no row to tick among the duplicates" });
  await page.getByText(/ found · 0 ticked/).waitFor();
  assert.equal(await bulk().getByRole("button", { name: "Set ledger" }).isDisabled(), true);
  await page.getByRole("button", { name: /^All / }).click();
  await until(() => all.isChecked(), { what: "every row shown ticked" });
});

test("a screen reader hears what each cell is, the grid's name and how many rows it shows", async () => {
  const grid = page.getByRole("grid", { name: "Statement rows" });
  const narrations = prepared.rows.map((r) => r.narration);
  const row = prepared.rows.find((r) => r.include && r.direction === "debit" && narrations.indexOf(r.narration) === narrations.lastIndexOf(r.narration));
  const n = row.srNo;
  const withdrawal = row.amount.toLocaleString("en-IN", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  await findRows(page, row.narration, 1);
  for (const name of [
    `Send row ${n}`,
    `Row ${n}`,
    `Narration, row ${n}, ${row.narration}`,
    `Withdrawal, row ${n}, ${withdrawal}`,
    `Deposit, row ${n}, blank`,
    `Ledger for row ${n}, ${row.ledger}`,
    `Status, row ${n}, New`,
    `Voucher type for row ${n}, ${row.voucherType}`,
  ])
    await grid.getByRole("gridcell", { name, exact: true }).waitFor();
  await grid.getByRole("gridcell", { name: new RegExp(`^Date, row ${n}, \\d{2}-\\d{2}-\\d{4}$`) }).waitFor();
  // The row count is of the rows shown (and the header's row), as the filter and the search change them.
  const rowCount = () => grid.getAttribute("aria-rowcount");
  assert.equal(await rowCount(), "2");
  await findRows(page, "");
  await until(async () => (await rowCount()) === String(prepared.rows.length + 1), { what: "every row counted again" });
  // No cell in view is left with only its bare value.
  const bare = await grid
    .locator('[role="gridcell"]')
    .evaluateAll((cells) => cells.filter((c) => !c.getAttribute("aria-label") && !c.querySelector("[aria-label]")).map((c) => c.getAttribute("col-id")));
  assert.deepEqual(bare, []);
});

test("reviewing again with changes made asks first, and keeps them when told to", async () => {
  const row = prepared.rows.find((r) => r.include);
  await (await gridRow(page, row.narration)).tick().click();
  await page.getByRole("region", { name: "Company, statement and bank ledger" }).getByRole("button", { name: "Change" }).click();
  await page.getByRole("button", { name: "Review the rows" }).click();
  const ask = page.getByRole("alertdialog", { name: "Leave this review?" });
  await ask.waitFor();
  await shot(page, "32-leave-review");
  await ask.getByRole("button", { name: "Keep my changes" }).click();
  await summaryLine().getByText(`${prepared.summary.ready - 1} rows`, { exact: true }).waitFor();
  await page.getByRole("button", { name: "Review the rows" }).click();
  await ask.getByRole("button", { name: "Discard my changes" }).click();
  await summaryLine().getByText(`${prepared.summary.ready} rows`, { exact: true }).waitFor();
});

test("by keyboard alone: the grid has the keys after Review, Tab leaves it, and Alt+S sends after the ledgers are confirmed", async () => {
  // The review just made has the keyboard on its first row.
  await until(() => page.evaluate(() => Boolean(document.activeElement?.closest(".ag-root"))), { what: "the grid focused" });
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest(".ag-root"))), false, "Tab walks the cells");

  let presses = 0;
  const press = async (key) => {
    presses++;
    await page.keyboard.press(key);
  };
  await press("Alt+s");
  const dialog = page.getByRole("dialog", { name: "Before sending" });
  await dialog.waitFor();
  const answer = page.waitForResponse((r) => r.url().endsWith("/api/import"), { timeout: 60000 });
  await press("Enter");
  await answer;
  const outcome = page.locator(".outcome");
  await outcome.getByText(/^Imported \d+ vouchers into Tally\.$/).waitFor({ timeout: 60000 });
  await until(() => outcome.evaluate((o) => o === document.activeElement), { what: "the outcome focused" });
  assert.ok(presses <= 3, `${presses} key presses`);
  await shot(page, "33-sent-by-keyboard");
  await page.getByRole("button", { name: /^Needs a ledger / }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Send", exact: true }).isDisabled(), true);
});
