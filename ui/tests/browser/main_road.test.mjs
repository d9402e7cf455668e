// The main road in a real browser against the real connector in demo mode: load the sample
// statement, review it, edit a ledger, untick a row, Check, Send, and what TallyPrime then holds.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, findRows, gridRow, openWindow, ROOT, shot, until } from "./harness.mjs";

let demo;
let page;

before(async () => ({ demo, page } = await openWindow()));

after(closeWindows);

const connectorVouchers = async () =>
  (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers.filter((v) => v.remoteId.startsWith("OVC-"));

const outcome = () => page.locator(".outcome");
const dataRows = () => page.getByRole("row").filter({ hasNot: page.getByRole("columnheader") });
const rowOf = (text) => dataRows().filter({ hasText: text });
const tickOf = (text) => rowOf(text).getByRole("checkbox");
const search = (text) => findRows(page, text);
const cellOf = async (text, col) => (await gridRow(page, text)).cell(col);

let prepared;
let edited;
let unticked;
let created;
let bankRow; // given the bank ledger itself, which the check refuses with a row action

test("the window shows the simulated company and TallyPrime's port", async () => {
  await page.goto(demo.url);
  const status = page.getByRole("status", { name: "Connector status" });
  await status.getByText(/TallyPrime connected at http:\/\/127\.0\.0\.1:\d+/).waitFor();
  await status.getByText(COMPANY).waitFor();
  await page.getByText("Demo: this connector is talking to a simulated TallyPrime.").waitFor();
  await page.getByRole("combobox", { name: "Send to the TallyPrime company" }).getByRole("option", { name: new RegExp(`^${COMPANY} — books`) }).waitFor({ state: "attached" });
  await shot(page, "01-start");
});

/** Drops a file on the statement card as a file manager would. */
async function dropFile(name, text) {
  const zone = page.getByRole("region", { name: /^\d*\s*Statement$/ });
  const files = await page.evaluateHandle(
    ([name, text]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([text], name, { type: "application/json" }));
      return dt;
    },
    [name, text],
  );
  await zone.dispatchEvent("dragover", { dataTransfer: files });
  return { zone, drop: () => zone.dispatchEvent("drop", { dataTransfer: files }) };
}

test("a statement file dropped on the window is read, and a file that is not one says so", async () => {
  const { drop } = await dropFile("notes.json", "these are not the rows you are looking for");
  await drop();
  await page.getByText("This file is not a Smart Data file (JSON) from the Ordovan service.").waitFor();
  // A bank's PDF is not Smart Data yet: the card says so and leads to the conversion.
  const { zone: card, drop: dropPdf } = await dropFile("statement.pdf", "%PDF-1.7");
  await dropPdf();
  await card.getByText("statement.pdf is a PDF: it has to be converted into Smart Data first.").waitFor();
  await card.getByRole("link", { name: "Convert a PDF" }).waitFor();
  const statement = readFileSync(join(ROOT, "samples", "statement.json"), "utf8");
  const { zone, drop: dropStatement } = await dropFile("july-sept.json", statement);
  assert.match(await zone.getAttribute("class"), /drop-over/);
  await shot(page, "01b-dropping");
  await dropStatement();
  await zone.getByText("july-sept.json").waitFor();
  await zone.getByText("329 rows").waitFor();
  assert.equal(await page.getByText("This file is not a Smart Data file").count(), 0);
  assert.doesNotMatch(await zone.getAttribute("class"), /drop-over/);
});

test("the sample statement is reviewed with its duplicates and its invalid row marked", async () => {
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByText("The sample statement", { exact: true }).waitFor();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  const answer = page.waitForResponse((r) => r.url().endsWith("/api/prepare"));
  await page.getByRole("button", { name: "Review the rows" }).click();
  prepared = await (await answer).json();
  const { summary } = prepared;
  assert.equal(summary.total, 329);
  assert.ok(summary.duplicates >= 4 && summary.invalid >= 1, JSON.stringify(summary));

  const summaryLine = page.locator(".summary");
  await summaryLine.getByText("329 rows", { exact: true }).waitFor();
  assert.match(await summaryLine.textContent(), new RegExp(`${summary.ready} rows ticked`));
  assert.match(await summaryLine.textContent(), /Withdrawals ₹[\d,]+\.\d\d/);
  for (const [name, n] of [["Duplicates", summary.duplicates], ["Invalid", summary.invalid], ["To send", summary.ready]])
    assert.equal(await page.getByRole("button", { name: new RegExp(`^${name} `) }).textContent(), `${name} ${n}`);

  await page.getByRole("button", { name: /^Duplicates / }).click();
  await dataRows().getByText("Already in Tally").first().waitFor();
  assert.equal(await dataRows().count(), summary.duplicates);
  await shot(page, "03-duplicates");
  await page.getByRole("button", { name: /^Invalid / }).click();
  await dataRows().getByText(/^Invalid: /).first().waitFor();
  const invalidTick = dataRows().first().getByRole("checkbox");
  assert.equal(await invalidTick.isDisabled(), true, "an invalid row cannot be ticked");
  await page.getByRole("button", { name: /^All / }).click();
  await shot(page, "02-review");
});

test("the review grid's columns fit a laptop's width, and a narrow window still names the company", async () => {
  const grid = page.getByRole("region", { name: "Statement rows" });
  const fits = () =>
    grid.evaluate((g) => {
      const columns = g.querySelector(".ag-body-horizontal-scroll-viewport");
      return columns.scrollWidth <= columns.clientWidth;
    });
  for (const width of [1280, 1440]) {
    await page.setViewportSize({ width, height: 900 });
    await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));
    assert.equal(await fits(), true, `the columns run past the grid at ${width} px`);
  }
  await page.setViewportSize({ width: 900, height: 900 });
  const company = page.getByRole("status", { name: "Connector status" }).getByText(COMPANY);
  await company.waitFor();
  assert.equal(await company.evaluate((name) => name.parentElement.scrollWidth <= name.parentElement.clientWidth), true, "the company is cut short at 900 px");
  await shot(page, "02b-narrow-window");
  await page.setViewportSize({ width: 1440, height: 900 });
});

test("the header's box unticks and ticks every row shown, and never a row that cannot be sent", async () => {
  const all = page.getByRole("checkbox", { name: "Tick every row shown" });
  const summaryLine = page.locator(".summary");
  const { ready, duplicates } = prepared.summary;
  assert.equal(await all.isChecked(), true);
  await all.click();
  await summaryLine.getByText("0 rows", { exact: true }).waitFor();
  assert.match(await summaryLine.textContent(), /Withdrawals ₹0\.00.*Deposits ₹0\.00/);
  assert.equal(await page.getByRole("button", { name: "Send", exact: true }).isDisabled(), true);
  // Only the rows a search shows: one row ticked again, and the header half-ticked for the rest.
  const one = prepared.rows.find((r) => r.include && prepared.rows.filter((o) => o.narration.includes(r.narration)).length === 1);
  await search(one.narration);
  await all.click();
  await summaryLine.getByText("1 row", { exact: true }).waitFor();
  await search("");
  await until(() => all.evaluate((box) => box.indeterminate), { what: "the header half-ticked" });
  await all.click();
  await summaryLine.getByText(`${ready} rows`, { exact: true }).waitFor();
  assert.equal(await all.isChecked(), true);
  // Duplicates stay unticked, and with only them shown there is nothing to tick.
  await page.getByRole("button", { name: /^Duplicates / }).click();
  await dataRows().getByText("Already in Tally").first().waitFor();
  await until(() => all.isDisabled(), { what: "the header's box disabled with only duplicates shown" });
  await until(async () => (await dataRows().count()) === duplicates, { what: `${duplicates} rows shown` });
  assert.equal(await dataRows().getByRole("checkbox", { checked: true }).count(), 0);
  await page.getByRole("button", { name: /^All / }).click();
  // Space on a row unticks it, and again ticks it.
  await search(one.narration);
  await rowOf(one.narration).locator('[col-id="narration"]').click();
  await page.keyboard.press("Space");
  await summaryLine.getByText(`${ready - 1} rows`, { exact: true }).waitFor();
  assert.equal(await tickOf(one.narration).isChecked(), false);
  await page.keyboard.press("Space");
  await summaryLine.getByText(`${ready} rows`, { exact: true }).waitFor();
  await search("");
});

test("a ledger is changed with the type-ahead and a row is unticked", async () => {
  const rows = prepared.rows.filter((r) => r.include);
  // Rows whose narration nothing else in the statement contains, so a search finds only them.
  const unique = rows.filter((r) => prepared.rows.filter((o) => o.narration.includes(r.narration)).length === 1);
  edited = unique.find((r) => r.ledger !== "Printing & Stationery");
  // A row proposed to a ledger the company has, so sending it later asks nothing first.
  unticked = unique.find((r) => r !== edited && r.source === "ledger");
  created = unique.find((r) => r !== edited && r !== unticked);
  bankRow = unique.find((r) => r !== edited && r !== unticked && r !== created);

  await search(edited.narration);
  const cell = await cellOf(edited.narration, "ledger");
  await cell.click();
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Ledger");
  await page.keyboard.type("print");
  await page.getByRole("option", { name: "Printing & Stationery" }).waitFor();
  // The status poll (every 3 s) re-renders the screen; an edit in progress must survive it.
  for (let polls = 0; polls < 2; ++polls) await page.waitForResponse((r) => new URL(r.url()).pathname === "/api/state");
  assert.equal(await page.getByRole("combobox", { name: "Ledger", exact: true }).inputValue(), "print");
  await shot(page, "04-ledger-editor");
  await page.keyboard.press("Enter");
  await cell.getByText("Printing & Stationery").waitFor();

  // "+ Create new ledger…" creates the ledger in TallyPrime at once and puts it on the row.
  await search(created.narration);
  await (await cellOf(created.narration, "ledger")).dblclick();
  await page.getByRole("combobox", { name: "Ledger", exact: true }).fill("Staff Welfare");
  await page.getByRole("option", { name: "+ Create new ledger…" }).click();
  const dialog = page.getByRole("dialog", { name: "Create a ledger in Tally" });
  assert.equal(await dialog.getByLabel("Name").inputValue(), "Staff Welfare");
  await dialog.getByLabel("Under the group").selectOption("Indirect Expenses");
  await shot(page, "04b-create-ledger");
  await dialog.getByRole("button", { name: "Create" }).click();
  await dialog.waitFor({ state: "detached" });
  await (await cellOf(created.narration, "ledger")).getByText("Staff Welfare").waitFor();
  // "+ New voucher type…" likewise, based on Payment for a withdrawal.
  await (await cellOf(created.narration, "voucherType")).dblclick();
  await page.getByRole("combobox", { name: "Voucher type", exact: true }).fill("Staff Payment");
  await page.getByRole("option", { name: "+ New voucher type…" }).click();
  const typeDialog = page.getByRole("dialog", { name: "Create a voucher type in Tally" });
  assert.equal(await typeDialog.getByLabel("Based on").inputValue(), created.direction === "credit" ? "Receipt" : "Payment");
  await typeDialog.getByRole("button", { name: "Create" }).click();
  await typeDialog.waitFor({ state: "detached" });
  await (await cellOf(created.narration, "voucherType")).getByText("Staff Payment").waitFor();
  const books = await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`);
  assert.ok(books.ledgers.some((l) => l.name === "Staff Welfare" && l.parent === "Indirect Expenses"));
  assert.ok(books.voucherTypes.some((t) => t.name === "Staff Payment"), JSON.stringify(books.voucherTypes.slice(-3)));

  // Typed fast on a busy machine (the page's processor slowed six times): the grid opens the
  // type-ahead on the first key, and the keys typed while it opens, Enter too, still reach it.
  await search(bankRow.narration);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 6 });
  try {
    const bankCell = await cellOf(bankRow.narration, "ledger");
    await bankCell.click();
    await page.keyboard.type("HDFC");
    await page.keyboard.press("Enter");
    await bankCell.getByText("HDFC Bank", { exact: true }).waitFor();
  } finally {
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    await cdp.detach();
  }

  await search(unticked.narration);
  const tick = tickOf(unticked.narration);
  assert.equal(await tick.isChecked(), true);
  await tick.click();
  assert.equal(await tick.isChecked(), false);
  await search("");
  await page.locator(".summary").getByText(`${prepared.summary.ready - 1} rows`).waitFor();
});

test("Check finds a row that cannot be sent, its action unticks it, and Check again sends nothing", async () => {
  await page.getByRole("button", { name: "Check", exact: true }).click();
  const card = page.getByRole("article").filter({ has: page.getByRole("button", { name: "Untick these rows" }) });
  await card.waitFor();
  assert.match(await card.textContent(), new RegExp(`Rows ${bankRow.srNo}(?!\\d)`));
  await shot(page, "05a-check-blocked");
  await card.getByRole("button", { name: "Untick these rows" }).click();
  await page.locator(".summary").getByText(`${prepared.summary.ready - 2} rows`).waitFor();
  await page.getByRole("button", { name: "Check again", exact: true }).click();
  await outcome().getByText(`Ready to send ${prepared.summary.ready - 2} vouchers.`).waitFor();
  // The ledgers a send would create are said once, with their groups, in the outcome.
  await outcome().getByText(/^Send creates these ledgers first, once you confirm them: .*Cheque Clearing \(under /).waitFor();
  assert.equal(await page.getByText(/^Ledgers to create before the vouchers/).count(), 0);
  assert.equal((await connectorVouchers()).length, 0);
  await shot(page, "05-check");
});

test("Send follows the progress to the end and the books hold exactly the ticked rows", async () => {
  // Slow answers make the progress visible as a person would see it.
  await control(demo, "/faults", { method: "POST", body: JSON.stringify({ kind: "delay", delayMs: 120 }) });
  // Nothing is created before the user has seen the ledgers and their groups.
  await page.getByRole("button", { name: "Send", exact: true }).click();
  const before = page.getByRole("dialog", { name: "Before sending" });
  const chequeGroup = before.getByRole("combobox", { name: "Group of Cheque Clearing" });
  assert.equal(await chequeGroup.inputValue(), "Suspense A/c");
  await shot(page, "05b-before-sending");
  await before.getByRole("button", { name: "Back to the review" }).click();
  await before.waitFor({ state: "detached" });
  assert.equal((await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).ledgers.some((l) => l.name === "Cheque Clearing"), false);
  await page.getByRole("button", { name: "Send", exact: true }).click();
  await chequeGroup.selectOption("Sundry Creditors");
  await before.getByRole("button", { name: /^Create \d+ ledgers and send$/ }).click();
  const bar = page.getByRole("progressbar", { name: "Sending to Tally" });
  await bar.waitFor();
  await page.getByText(/Batch \d+ of \d+/).waitFor();
  await shot(page, "06-sending");
  const expected = prepared.summary.ready - 2;
  await outcome().getByText(`Imported ${expected} vouchers into Tally.`).waitFor({ timeout: 60000 });
  assert.equal(await outcome().getByText(/created in Tally\.$/).count(), 0, "the count of vouchers is said twice");
  await control(demo, "/faults", { method: "DELETE" });
  await shot(page, "07-sent");

  const vouchers = await connectorVouchers();
  assert.equal(vouchers.length, expected);
  const sentNarrations = new Set(vouchers.map((v) => v.narration));
  for (const row of prepared.rows)
    assert.equal(sentNarrations.has(row.narration), row.include && row !== unticked && row !== bankRow, `row ${row.srNo}: ${row.narration}`);
  const editedVoucher = vouchers.find((v) => v.narration === edited.narration);
  assert.ok(editedVoucher.ledgerEntries.some((e) => e.ledger === "Printing & Stationery"), JSON.stringify(editedVoucher.ledgerEntries));
  const createdVoucher = vouchers.find((v) => v.narration === created.narration);
  assert.ok(createdVoucher.ledgerEntries.some((e) => e.ledger === "Staff Welfare"), JSON.stringify(createdVoucher.ledgerEntries));
  assert.equal(createdVoucher.voucherType, "Staff Payment");
  const ledgers = (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).ledgers;
  assert.equal(ledgers.find((l) => l.name === "Cheque Clearing")?.parent, "Sundry Creditors"); // as changed
  assert.equal(ledgers.find((l) => l.name === "Bank Transfer")?.parent, "Suspense A/c"); // as proposed
  // The statement's cheque number is the bank allocation's instrument number.
  const chequeRow = prepared.rows.find((r) => r.reference === "500302");
  const cheque = vouchers.find((v) => v.narration === chequeRow.narration);
  const allocation = cheque.ledgerEntries.flatMap((e) => e.bankAllocations ?? [])[0];
  assert.equal(allocation.instrumentNumber, "500302", JSON.stringify(cheque.ledgerEntries));
});

test("after the send the grid says which rows are in Tally, and Send waits for rows to send", async () => {
  const sent = prepared.rows.find((r) => r.include && r !== unticked && r !== bankRow);
  await (await cellOf(sent.narration, "status")).getByText("In Tally", { exact: true }).waitFor();
  assert.equal(await tickOf(sent.narration).isChecked(), false);
  assert.equal(await tickOf(sent.narration).isDisabled(), true);
  await page.locator(".summary").getByText("0 rows", { exact: true }).waitFor();
  assert.equal(await page.getByRole("button", { name: /^To send / }).textContent(), "To send 0");
  assert.equal(await page.getByRole("button", { name: "Send", exact: true }).isDisabled(), true);
  await outcome().getByText(/^Ledgers created: .*Cheque Clearing/).waitFor();
  // The row left unticked is still there to send.
  assert.equal(await tickOf(unticked.narration).isDisabled(), false);
  await page.getByText("Nothing is ticked: tick the rows to send.", { exact: true }).waitFor();
});

test("with TallyPrime not answering, Send shows the issue with its steps", async () => {
  await tickOf(unticked.narration).click();
  await control(demo, "/faults", { method: "POST", body: JSON.stringify({ kind: "no_answer" }) });
  try {
    await page.getByRole("button", { name: "Send", exact: true }).click();
    const card = page.getByRole("article").first();
    await card.waitFor({ timeout: 60000 });
    assert.ok((await card.getByRole("listitem").count()) >= 2, "numbered steps");
    await card.getByRole("button", { name: "Copy details" }).waitFor();
    // Each sentence once: a why that is the detail is not shown again as the details.
    assert.equal(await card.getByText("Tally did not answer, and its state can't be read on this system.", { exact: true }).count(), 1);
    await page.getByRole("article").first().scrollIntoViewIfNeeded();
    await shot(page, "08-issue");
  } finally {
    await control(demo, "/faults", { method: "DELETE" });
  }
});

test("a connector that stops answering shows a plain banner, and the page recovers by itself", async () => {
  const banner = page.getByRole("alert").filter({ hasText: "The connector is not answering" });
  process.kill(demo.pid, "SIGSTOP");
  try {
    await banner.waitFor({ timeout: 30000 });
    await page.evaluate(() => window.scrollTo(0, 0));
    await shot(page, "09-not-answering");
  } finally {
    process.kill(demo.pid, "SIGCONT");
  }
  await banner.waitFor({ state: "detached", timeout: 30000 });
  await page.getByRole("status", { name: "Connector status" }).getByText(/TallyPrime connected/).waitFor();
});
