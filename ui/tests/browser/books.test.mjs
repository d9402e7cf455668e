// Books editing in a real browser against the real connector in demo mode: the sample
// statement is imported, three of its lines get a bankers' date from the reconciliation grid,
// and the import is undone from the "Sent by the connector" screen, with the ledgers it created
// but one the user unticks.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, COMPANY, control, openWindow, shot } from "./harness.mjs";

let demo;
let page;
let imported;

async function bridge(path, body) {
  const res = await fetch(demo.origin + path, {
    method: body ? "POST" : "GET",
    headers: { "X-OV-Local-Key": demo.key, "Content-Type": "application/json" },
    body: body ? JSON.stringify(body) : undefined,
  });
  return res.json();
}

const connectorVouchers = async () =>
  (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers.filter((v) => v.remoteId.startsWith("OVC-"));
const bankLine = (v) => v.ledgerEntries.find((e) => e.ledger === "HDFC Bank");

before(async () => {
  ({ demo, page } = await openWindow({ timeout: 20000 }));
  const sample = await bridge("/api/demo/statement");
  const smartData = sample.smartData ?? sample;
  // Two rows go to parties the company lacks: the import creates them (and the ledgers the sample's
// rows are proposed that the company lacks).
  const mapping = { 1: { ledger: "Nair Provisions" }, 2: { ledger: "Iyer Stores" } };
  imported = await bridge("/api/import", { bankLedger: "HDFC Bank", smartData, mapping });
  assert.ok(imported.created > 100, JSON.stringify(imported).slice(0, 500));
  for (const name of ["Iyer Stores", "Nair Provisions"]) assert.ok(imported.ledgersCreated.includes(name), JSON.stringify(imported).slice(0, 500));
});

after(closeWindows);

test("three ticked lines get a bankers' date and show as reconciled", async () => {
  await page.goto(demo.url + "#/reconcile");
  const screen = page.getByRole("main", { name: "Reconcile" });
  await screen.getByRole("combobox", { name: "Bank", exact: true }).selectOption("HDFC Bank");
  await screen.getByRole("combobox", { name: "Show", exact: true }).selectOption("unreconciled");
  // The sample's lines (the books' own lines entered by hand write "UPI/").
  await screen.getByRole("searchbox", { name: "Find in bank lines" }).fill("UPI-");
  const grid = screen.getByRole("region", { name: "Bank lines" });
  // The grid shows the search's answer: ticks made before it came would be lost with the rows.
  await grid.locator('.ag-row [col-id="shownNarration"]').first().getByText(/^UPI-/).waitFor();

  // Every line TallyPrime exports whole can be ticked, those entered in TallyPrime itself too.
  const ticks = grid.locator(".ag-row .ag-selection-checkbox input:not([disabled])");
  await ticks.nth(2).waitFor();
  const chosen = [];
  for (let i = 0; i < 3; i++) {
    const tick = ticks.nth(i);
    const index = await tick.evaluate((el) => el.closest(".ag-row").getAttribute("row-index"));
    chosen.push((await grid.locator(`.ag-row[row-index="${index}"] [col-id="shownNarration"]`).textContent()).trim());
    await tick.check();
  }
  // The date goes on the ticked lines as changes, written in one save after a preview.
  await screen.getByLabel("Bankers' date for the ticked lines").fill("31-12-2024");
  await screen.getByRole("button", { name: "Put on 3 ticked lines" }).click();
  await screen.getByRole("button", { name: "Save 3 changes" }).click();
  await page.getByRole("dialog", { name: "Save 3 changes to Tally" }).getByRole("button", { name: "Save 3 changes" }).click();
  await screen.getByRole("status").getByText("Reconciled 3 of 3 rows.").waitFor({ timeout: 60000 });

  // The saved lines are now reconciled: shown with all lines, each with its result.
  await screen.getByRole("combobox", { name: "Show", exact: true }).selectOption("reconciled");
  for (const narration of chosen) {
    const row = grid.locator(".ag-row", { hasText: narration }).filter({ has: page.locator('[col-id="shownBankDate"]') }).first();
    await row.locator('[col-id="shownBankDate"]').getByText("31-12-2024").waitFor();
    await row.locator('[col-id="status"]').getByText("Saved").waitFor();
  }
  await shot(page, "20-reconciled");
  const vouchers = (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).vouchers;
  const dated = vouchers.filter((v) => bankLine(v)?.bankAllocations[0]?.bankersDate === "20241231");
  assert.equal(dated.length, 3);
  assert.deepEqual(dated.map((v) => v.narration).sort(), [...chosen].sort());
});

test("the sample's import is undone after its dry run with the ledgers ticked, and TallyPrime holds none of them", async () => {
  await page.setViewportSize({ width: 900, height: 700 }); // the window's own size
  await page.goto(demo.url + "#/sent");
  const screen = page.getByRole("main", { name: "Sent by the connector" });
  const grid = screen.getByRole("region", { name: "Vouchers sent by the connector" });
  await grid.locator(".ag-row").first().waitFor();
  const importPicker = screen.getByRole("combobox", { name: "Import", exact: true });
  const option = importPicker.locator("option").nth(1);
  await importPicker.selectOption((await option.getAttribute("value")) ?? "");
  await screen.getByRole("button", { name: "Undo this import…" }).click();
  const dialog = screen.getByRole("dialog", { name: "Undo an import" });
  const vouchers = `${imported.created} ${imported.created === 1 ? "voucher" : "vouchers"}`;
  await dialog.getByText(`${vouchers} of this import would be deleted from Tally`).waitFor();
  assert.equal((await connectorVouchers()).length, imported.created, "the dry run deletes nothing");
  const created = dialog.getByRole("group", { name: "Ledgers this import created" });
  const nair = created.getByRole("checkbox", { name: "Delete the ledger “Nair Provisions”" });
  const iyer = created.getByRole("checkbox", { name: "Delete the ledger “Iyer Stores”" });
  assert.ok((await nair.isChecked()) && (await iyer.isChecked()), "ticked by default");
  await iyer.uncheck();
  await shot(page, "21-undo-dry-run");
  const made = imported.ledgersCreated.length;
  await dialog.getByRole("button", { name: `Delete ${vouchers} and ${made - 1} ledgers from Tally` }).click();

  const outcome = screen.getByRole("status", { name: "What the undo did" });
  await outcome
    .getByText(`Deleted ${imported.created} of ${vouchers} from Tally. Deleted ${made - 1} of the ${made} ledgers the import created.`)
    .waitFor({ timeout: 60000 });
  await outcome.getByText(/^Deleted from Tally: .*“Nair Provisions”/).waitFor();
  await outcome.getByRole("list", { name: "Ledgers not deleted" }).getByText("Iyer Stores — Kept, as you chose.").waitFor();
  assert.equal(await screen.getByText("The connector has not sent vouchers to this company yet.").count(), 0);
  await shot(page, "22-undone");
  assert.equal((await connectorVouchers()).length, 0);
  const ledgers = (await control(demo, `/books?company=${encodeURIComponent(COMPANY)}`)).ledgers.map((l) => l.name);
  const left = imported.ledgersCreated.filter((name) => ledgers.includes(name));
  assert.deepEqual(left, ["Iyer Stores"], ledgers.join(", "));
  const mine = await bridge("/api/tally/my-vouchers");
  assert.equal(mine.vouchers.length, 0);
});
