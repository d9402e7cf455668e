// What the window says when TallyPrime gives no answer it can trust, at the window's own size:
// a refused Day Book read blocks the send with TallyPrime's words and offers the explicit
// choice to send anyway; a send whose settling read cannot be read says its vouchers are not
// confirmed yet, and the next send finds them in the books rather than sending them again.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, openWindow, shot } from "./harness.mjs";

let demo;
let page;

before(async () => {
  ({ demo, page } = await openWindow({ width: 900, height: 700 }));
  await page.goto(demo.url);
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  await page.getByRole("button", { name: "Review the rows" }).click();
  await page.locator(".summary").getByText("329 rows", { exact: true }).waitFor();
});

after(closeWindows);

const fault = (body) => control(demo, "/faults", { method: "POST", body: JSON.stringify(body) });
const clearFaults = () => control(demo, "/faults", { method: "DELETE" });
const connectorVouchers = async () =>
  (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers.filter((v) => v.remoteId.startsWith("OVC-"));
const outcome = () => page.locator(".outcome");
const card = (title) => page.getByRole("article").filter({ hasText: title });
const confirmSend = () => page.getByRole("dialog", { name: "Before sending" }).getByRole("button", { name: /^Create \d+ ledgers? and send$|^Send$/ });

/** Clicks `button` and, when the window asks first which ledgers to create, confirms. `started`
 *  is what shows when no question is asked. */
async function sendWith(button, started) {
  await button.click();
  await confirmSend().or(started).first().waitFor({ timeout: 60000 });
  if (await confirmSend().isVisible()) await confirmSend().click();
}

test("a refused Day Book read blocks the send with TallyPrime's words", async () => {
  await fault({ kind: "refuse", shape: "desc_not_found", match: "OV_Vouchers" });
  try {
    const blocker = card("Duplicates could not be checked");
    await sendWith(page.getByRole("button", { name: "Send", exact: true }), blocker);
    await blocker.waitFor();
    assert.match(await blocker.textContent(), /DESC not found/);
    // The blocker leads to Fix problems; the note of ledgers to create has nothing there.
    await blocker.getByRole("link", { name: "Fix problems" }).waitFor();
    const note = card("Ledgers to create before the vouchers");
    await note.waitFor();
    assert.equal(await note.getByRole("link", { name: "Fix problems" }).count(), 0);
    await blocker.getByRole("button", { name: "Send without the Day Book check" }).waitFor();
    await outcome().getByText("Nothing was sent to Tally: see what needs doing below.").waitFor();
    await blocker.scrollIntoViewIfNeeded();
    await shot(page, "unanswered-01-daybook-refused");
    assert.equal((await connectorVouchers()).length, 0);
  } finally {
    await clearFaults();
  }
});

test("a send whose landing cannot be read says not confirmed yet, and the next send sends nothing twice", async () => {
  // The first batch lands whole but its connection drops, and the register read that would
  // tell what landed comes back as an error page.
  await fault({ kind: "crash_mid_batch", keepVouchers: 25 });
  await fault({ kind: "spoil_reply", shape: "error_page", match: "Voucher Register" });
  try {
    const unconfirmed = outcome().getByText(/not confirmed yet \u2014/).first();
    await sendWith(page.getByRole("button", { name: "Send", exact: true }), unconfirmed);
    await outcome().getByText(/not confirmed yet \u2014 the connector checks before sending anything again\./).first().waitFor({ timeout: 60000 });
    assert.doesNotMatch(await outcome().textContent(), /Nothing was sent to Tally/);
    assert.doesNotMatch(await outcome().textContent(), /confirmed in Tally so far/, "the headline's count said again");
    await card("Can't confirm yet what reached Tally").waitFor();
    await outcome().scrollIntoViewIfNeeded();
    await shot(page, "unanswered-02-not-confirmed");
  } finally {
    await clearFaults();
  }
  assert.equal((await connectorVouchers()).length, 25);

  const done = outcome().getByText(/Imported \d+ vouchers? into Tally\./);
  await sendWith(page.getByRole("button", { name: "Send", exact: true }), done);
  await done.waitFor({ timeout: 120000 });
  const vouchers = await connectorVouchers();
  const ids = new Set(vouchers.map((v) => v.remoteId));
  assert.equal(ids.size, vouchers.length, "no voucher twice");
  const keys = vouchers.map((v) => `${v.date}|${v.narration}|${v.ledgerEntries.map((e) => Math.abs(e.amount)).join()}`);
  assert.equal(new Set(keys).size, keys.length, "no statement row twice");
});
