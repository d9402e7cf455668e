// The connector learns from the user's own correction: change a row's ledger and send the
// statement, load the next month's statement, see the learned proposal and where it came from, then forget it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, findRows, gridRow, openWindow, sendConfirmed, shot } from "./harness.mjs";

let demo;
let page;

before(async () => ({ demo, page } = await openWindow()));

after(closeWindows);

const search = (text) => page.getByRole("searchbox", { name: "Find in rows" }).fill(text);

async function review() {
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  const answer = page.waitForResponse((r) => r.url().endsWith("/api/prepare"));
  await page.getByRole("button", { name: "Review the rows" }).click();
  return (await answer).json();
}

let taught; // the sample's row whose ledger the user corrects

test("a corrected row is sent and its choice is remembered", async () => {
  await page.goto(demo.url);
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  const prepared = await review();
  taught = prepared.rows.find((r) => r.include && r.narration.startsWith("UPI-SWIGGY"));
  assert.equal(taught.sourceText, "new ledger for transfers");

  // Straight from the search to the row, as a quick user does: the row is on the first screen
  // before the search has shown only it, and the edit must outlast the search landing.
  await search(taught.narration);
  const row = await gridRow(page, taught.narration);
  await row.cell("source").getByText("new ledger for transfers").waitFor();
  await row.cell("ledger").click();
  await page.keyboard.press("Enter");
  await page.keyboard.type("print");
  await page.getByRole("option", { name: "Printing & Stationery" }).waitFor();
  await page.keyboard.press("Enter");
  await row.cell("ledger").getByText("Printing & Stationery").waitFor();
  await row.cell("source").getByText("changed by you").waitFor();

  await findRows(page, "");
  await sendConfirmed(page);
  await page.locator(".outcome").getByText(/^Imported \d+ vouchers into Tally\.$/).waitFor({ timeout: 60000 });
});

test("next month's row gets the learned ledger, says so, and forgetting it goes back to the rule", async () => {
  // The same payee a month later: other references, another date and amount.
  const nextMonth = {
    headers: ["Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"],
    rows: [["06/08/24", taught.narration.replace(/\d/g, (d) => String((Number(d) + 3) % 10)), "", "06/08/24", "1,234.00", "", "5,00,000.00"]],
  };
  // Once rows are loaded the steps fold into one line; Change opens them again.
  await page.getByRole("region", { name: "Company, statement and bank ledger" }).getByRole("button", { name: "Change" }).click();
  await page.getByLabel("Statement file").setInputFiles({
    name: "august.json",
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(nextMonth)),
  });
  await page.getByText("august.json", { exact: true }).waitFor();
  const prepared = await review();
  assert.equal(prepared.rows[0].source, "learned", JSON.stringify(prepared.rows[0]));

  const row = await gridRow(page, prepared.rows[0].narration);
  await row.cell("ledger").getByText("Printing & Stationery").waitFor();
  await row.cell("source").getByText("learned from 1 earlier row").waitFor();
  await row.cell("source").scrollIntoViewIfNeeded();
  await shot(page, "10-learned-proposal");
  await page.getByText("What the connector has learned").click();
  const lessons = page.getByRole("region", { name: "Lessons" });
  await lessons.getByText("Printing & Stationery").waitFor();
  await lessons.getByText("upi swiggy swiggy axisbank payment").waitFor();
  await lessons.scrollIntoViewIfNeeded();
  await shot(page, "10b-learned-list");

  await row.cell("source").getByRole("button", { name: "Forget" }).click();
  // The first send created the rule's ledger, so the rule now proposes the company's own.
  await row.cell("source").getByText("your ledger for transfers").waitFor();
  await row.cell("ledger").getByText("Bank Transfer").waitFor();
  await page.getByText(/^Nothing learned yet/).waitFor();
  await shot(page, "11-forgotten");
});
