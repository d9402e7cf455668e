// After a send, in a real browser at the window's own size against the real connector in demo
// mode: a send that TallyPrime stops answering says so, and "Sent by the connector" follows
// the books without a reload.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, openWindow, shot } from "./harness.mjs";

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
  await page.getByRole("button", { name: "Send", exact: true }).click();
  await page.getByText(/Batch ([2-9]|\d\d) of \d+/).waitFor({ timeout: 60000 });
  await fault({ kind: "no_answer" });
  const notice = page.getByRole("alert").filter({ hasText: "TallyPrime isn't answering — it is probably showing a message." });
  try {
    await notice.waitFor({ timeout: 30000 });
    await status().getByText("TallyPrime isn't answering").waitFor();
    await status().getByRole("link", { name: "Fix problems" }).waitFor();
    await notice.getByRole("link", { name: "Fix problems" }).waitFor();
    await notice.getByRole("button", { name: "Show TallyPrime" }).click();
    // The simulated TallyPrime has no window to bring forward.
    await notice.getByText("TallyPrime isn't open.").waitFor();
    await notice.scrollIntoViewIfNeeded();
    await shot(page, "30-stalled-send");
  } finally {
    await control(demo, "/faults", { method: "DELETE" });
  }
  await page.locator(".outcome").getByText(/^Imported \d+ voucher\(s\) into Tally\.$/).waitFor({ timeout: 60000 });
  assert.equal(await notice.count(), 0);
  await status().getByText(/TallyPrime connected/).waitFor();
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
  await sentScreen().getByRole("button", { name: "Preview changes to 1 voucher(s)" }).waitFor();
  assert.equal(await grid.locator(`.ag-row[row-id="${ticked}"] .ag-selection-checkbox input`).first().isChecked(), true);
  await shot(page, "31-sent-current");
});
