// After a send, in a real browser at the window's own size against the real connector in demo
// mode: a send that TallyPrime stops answering says so, and "Sent by the connector" follows
// the books without a reload.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, openWindow, sendConfirmed, shot } from "./harness.mjs";

let demo;
let page;

before(async () => ({ demo, page } = await openWindow({ width: 900, height: 700, timeout: 20000 })));

after(closeWindows);

const connectorVouchers = async () =>
  (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers.filter((v) => v.remoteId.startsWith("OVC-"));
const fault = (body) => control(demo, "/faults", { method: "POST", body: JSON.stringify(body) });
const sentScreen = () => page.getByRole("main", { name: "Sent by the connector" });
const status = () => page.getByRole("status", { name: "Connector status" });

test("the Sent list, opened before any send, starts empty", async () => {
  await page.goto(demo.url + "#/sent");
  await sentScreen().getByText("0 vouchers", { exact: true }).waitFor();
  await page.getByRole("link", { name: "Send a statement" }).click();
});

test("a send TallyPrime stops answering says so with its way out, and goes on once it answers", async () => {
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  await page.getByRole("button", { name: "Review the rows" }).click();
  await page.locator(".ag-row").first().waitFor();

  // Slow answers keep the send going long enough to stop TallyPrime in the middle of it.
  await fault({ kind: "delay", delayMs: 150 });
  await sendConfirmed(page);
  await page.getByText(/Batch ([2-9]|\d\d) of \d+/).waitFor({ timeout: 60000 });
  await fault({ kind: "no_answer" });
  const notice = page.getByRole("alert").filter({ hasText: "TallyPrime isn't answering — it is probably showing a message." });
  try {
    await notice.waitFor({ timeout: 30000 });
    await status().getByText("TallyPrime isn't answering").waitFor();
    await status().getByRole("link", { name: "Fix problems" }).waitFor();
    // Beside the problem and its way out, the company a send goes to is still read whole.
    const company = status().getByText(COMPANY, { exact: true });
    assert.equal(await company.evaluate((e) => e.closest(".status-company").scrollWidth <= e.closest(".status-company").clientWidth), true, "the company is cut");
    await notice.getByRole("link", { name: "Fix problems" }).waitFor();
    await notice.getByRole("button", { name: "Show TallyPrime" }).click();
    // The simulated TallyPrime has no window to bring forward.
    await notice.getByText("TallyPrime isn't open.").waitFor();
    await notice.scrollIntoViewIfNeeded();
    await shot(page, "30-stalled-send");
  } finally {
    await control(demo, "/faults", { method: "DELETE" });
  }
  await page.locator(".outcome").getByText(/^Imported [\d,]+ vouchers? into Tally\./).waitFor({ timeout: 60000 });
  assert.equal(await notice.count(), 0);
  await status().getByText(/TallyPrime connected/).waitFor();
  // Every row that could go is in Tally: the panel says nothing is left, not that nothing is ticked.
  await page.getByText("Nothing is left to send: every row is in Tally already or cannot be sent.", { exact: true }).waitFor();
  assert.equal(await page.getByText(/^Nothing is ticked/).count(), 0);
});

test("the Sent list shows the new import without a reload, and Refresh keeps a ticked voucher ticked", async () => {
  const sent = (await connectorVouchers()).length;
  assert.ok(sent > 100, `${sent} vouchers sent`);
  await page.getByRole("link", { name: "Sent by the connector" }).click();
  await sentScreen().getByText(`${sent.toLocaleString("en-IN")} vouchers`, { exact: true }).waitFor();
  await sentScreen().getByText("1 import", { exact: true }).waitFor();
  const grid = sentScreen().getByRole("region", { name: "Vouchers sent by the connector" });
  const firstTick = grid.locator(".ag-row .ag-selection-checkbox input").first();
  await firstTick.check();
  const ticked = await grid.locator(".ag-row").first().getAttribute("row-id");
  const reloaded = page.waitForResponse((r) => r.url().endsWith("/api/tally/my-vouchers"));
  await sentScreen().getByRole("button", { name: "Refresh" }).click();
  await reloaded;
  await sentScreen().getByRole("button", { name: "Preview for 1 voucher" }).waitFor();
  assert.equal(await grid.locator(`.ag-row[row-id="${ticked}"] .ag-selection-checkbox input`).first().isChecked(), true);
  // At the window's own width what a bulk edit changes is read without scrolling sideways.
  const viewport = await grid.boundingBox();
  for (const col of ["date", "narration", "ledger", "amount"]) {
    const box = await grid.locator(`.ag-header-cell[col-id='${col}']`).boundingBox();
    assert.ok(box && box.x + box.width <= viewport.x + viewport.width + 1, `the ${col} column is cut at 900 px`);
  }
  await shot(page, "31-sent-current");
});

test("a bulk edit to a ledger the company lacks is refused, offering to create it, and changes nothing", async () => {
  const screen = sentScreen();
  const before = await connectorVouchers();
  await screen.getByRole("combobox", { name: "New ledger" }).fill("Nair Provisons");
  await screen.getByRole("button", { name: "Preview for 1 voucher" }).click();
  await screen
    .getByRole("alert")
    .getByText(`${COMPANY} has no ledger “Nair Provisons”. Create it with its group, or choose a ledger the company has.`)
    .waitFor();
  assert.equal(await screen.getByRole("dialog", { name: "Preview of the changes" }).count(), 0);
  await screen.getByRole("button", { name: "Create the ledger “Nair Provisons”…" }).click();
  const create = page.getByRole("dialog", { name: "Create a ledger in Tally" });
  assert.equal(await create.getByLabel("Name").inputValue(), "Nair Provisons");
  // The group proposed follows the ticked voucher: money received comes from a debtor.
  const direction = await sentScreen().getByRole("region", { name: "Vouchers sent by the connector" }).locator(".ag-row-selected [col-id='direction']").first().textContent();
  assert.equal(await create.getByLabel("Under the group").inputValue(), direction === "Deposit" ? "Sundry Debtors" : "Indirect Expenses");
  await shot(page, "32-unknown-ledger");
  await create.getByRole("button", { name: "Cancel" }).click();
  const books = await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`);
  assert.equal(books.ledgers.filter((l) => l.name === "Nair Provisons").length, 0);
  assert.deepEqual(await connectorVouchers(), before);
  await screen.getByRole("combobox", { name: "New ledger" }).fill("");
});

test("the preview lists each voucher before and after, and only the confirmed change reaches the books", async () => {
  const screen = sentScreen();
  const grid = screen.getByRole("region", { name: "Vouchers sent by the connector" });
  const swiggy = (await connectorVouchers()).filter((v) => v.narration.includes("SWIGGY"));
  assert.ok(swiggy.length >= 2, `${swiggy.length} SWIGGY vouchers`);
  await screen.getByRole("searchbox", { name: "Find vouchers" }).fill("swiggy");
  await screen.getByText(`${swiggy.length} shown`, { exact: true }).waitFor();
  await grid.getByRole("checkbox", { name: "Column with Header Selection" }).check();
  const previewButton = screen.getByRole("button", { name: `Preview for ${swiggy.length} ${swiggy.length === 1 ? "voucher" : "vouchers"}` });

  // Already so: the preview says each stays, and there is nothing to confirm.
  await screen.getByRole("combobox", { name: "New voucher type" }).fill("Payment");
  await previewButton.click();
  const preview = screen.getByRole("dialog", { name: "Preview of the changes" });
  await preview.getByText(`0 of ${swiggy.length} ${swiggy.length === 1 ? "voucher" : "vouchers"} would change in Tally.`).waitFor();
  await preview.getByRole("list", { name: "Vouchers that stay as they are" }).getByText(/It already holds what was asked\./).first().waitFor();
  assert.equal(await preview.getByRole("button", { name: "Change 0 vouchers in Tally" }).isDisabled(), true);
  await preview.getByRole("button", { name: "Keep them as they are" }).click();
  await screen.getByRole("combobox", { name: "New voucher type" }).fill("");

  await screen.getByRole("textbox", { name: "Find in particulars" }).fill("SWIGGY");
  await screen.getByRole("textbox", { name: "Replace with" }).fill("ZOMATO");
  await previewButton.click();
  await preview.getByText(`${swiggy.length} of ${swiggy.length} ${swiggy.length === 1 ? "voucher" : "vouchers"} would change in Tally.`).waitFor();
  const lines = preview.getByRole("row").filter({ has: page.getByRole("cell") });
  assert.equal(await lines.count(), swiggy.length);
  await lines.first().getByRole("insertion").filter({ hasText: "ZOMATO" }).waitFor();
  await lines.first().getByRole("deletion").filter({ hasText: "SWIGGY" }).waitFor();
  await shot(page, "33-bulk-preview");
  assert.equal((await connectorVouchers()).filter((v) => v.narration.includes("ZOMATO")).length, 0, "the preview changes nothing");

  const edited = page.waitForResponse((r) => r.url().endsWith("/api/tally/vouchers/bulk-edit"));
  await preview.getByRole("button", { name: `Change ${swiggy.length} ${swiggy.length === 1 ? "voucher" : "vouchers"} in Tally` }).click();
  const { results } = await (await edited).json();
  assert.deepEqual(results.map((r) => r.changed), swiggy.map(() => true));
  await screen.getByRole("status").getByText(`Updated ${swiggy.length} of ${swiggy.length} ${swiggy.length === 1 ? "voucher" : "vouchers"} in Tally.`).waitFor({ timeout: 60000 });
  const after = await connectorVouchers();
  assert.equal(after.filter((v) => v.narration.includes("ZOMATO")).length, swiggy.length);
  assert.equal(after.filter((v) => v.narration.includes("SWIGGY")).length, 0);
  // The form empties, so the vouchers just changed show with what became of them.
  await grid.getByText(/^UPI-ZOMATO-/).first().waitFor();
  assert.equal(await screen.getByRole("textbox", { name: "Find in particulars" }).inputValue(), "");
  await shot(page, "34-bulk-done");
});

test("the vouchers sent and the reviewed rows are exported to Excel, and the message names the folder", async () => {
  const screen = sentScreen();
  await screen.getByRole("searchbox", { name: "Find vouchers" }).fill("");
  await screen.getByRole("textbox", { name: "From date" }).fill("01-08-2024");
  await screen.getByRole("textbox", { name: "To date" }).fill("31-08-2024");
  const saved = page.waitForResponse((r) => r.url().endsWith("/api/export/sent-vouchers"));
  await screen.getByRole("button", { name: "Export the vouchers to Excel" }).click();
  const sent = await (await saved).json();
  await screen.getByRole("status").getByText(`Saved ${sent.fileName} to your home folder (${demo.home}).`).waitFor();
  const august = (await connectorVouchers()).filter((v) => v.date >= "20240801" && v.date <= "20240831");
  assert.equal(sent.rows, august.length);
  assert.ok(existsSync(sent.path), sent.path);
  await shot(page, "35-sent-exported");

  await page.getByRole("link", { name: "Send a statement" }).click();
  const reviewed = page.waitForResponse((r) => r.url().endsWith("/api/export/reviewed-rows"));
  await page.getByRole("button", { name: "Export the rows to Excel" }).click();
  const rows = await (await reviewed).json();
  assert.equal(rows.rows, 329);
  await page.getByText(`Saved ${rows.fileName} to your home folder (${demo.home}).`).waitFor();
  assert.ok(existsSync(rows.path), rows.path);
  await shot(page, "36-reviewed-exported");
});

test("with nothing listening on the port, Check names the port the connector uses and says it once", async () => {
  await page.getByRole("link", { name: "Send a statement" }).click();
  const sim = await control(demo, "/status");
  const port = String(sim.gatewayPort);
  assert.match(port, /^\d+$/, JSON.stringify(sim));
  await fault({ kind: "port_closed" });
  try {
    await page.getByRole("button", { name: /^Check( again)?$/ }).click();
    const card = page.getByRole("article").filter({ hasText: "Tally isn't accepting connections" }).first();
    await card.waitFor({ timeout: 30000 });
    const text = await card.textContent();
    assert.match(text, new RegExp(`Port to ${port}\\.`));
    assert.doesNotMatch(text, /Port 9000|Port to 9000/);
    assert.doesNotMatch(text, /Tally said|could duplicate/);
    assert.equal(await page.getByText("Tally reported a problem").count(), 0);
    // A check sends nothing, so it does not say that nothing was sent.
    await page.getByText("Nothing can be sent yet: see what needs doing below.", { exact: true }).waitFor();
    assert.equal(await page.getByText(/^Nothing was sent/).count(), 0);
    // The status bar agrees with the check, and says in words that no company is open.
    await status().getByText("TallyPrime not reachable").waitFor();
    await status().getByText("No company open", { exact: true }).waitFor();
    await card.scrollIntoViewIfNeeded();
    await shot(page, "37-port-closed");
  } finally {
    await control(demo, "/faults", { method: "DELETE" });
  }
});
