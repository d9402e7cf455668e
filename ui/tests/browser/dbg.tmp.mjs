import { closeWindows, openWindow, findRows, gridRow } from "./harness.mjs";
const { demo, page } = await openWindow({ width: 900, height: 700 });
try {
  await page.goto(demo.url);
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  const answer = page.waitForResponse((r) => r.url().endsWith("/api/prepare"));
  await page.getByRole("button", { name: "Review the rows" }).click();
  const prepared = await (await answer).json();
  const transfers = prepared.rows.filter((r) => r.include && r.narration.startsWith("UPI-PORTER LOGISTICS"));
  await findRows(page, "porter logistics", transfers.length);
  const r = await gridRow(page, transfers[0].narration);
  console.log(await r.part.getAttribute("row-id"), await r.tick().count());
  await r.tick().click();
  await page.waitForTimeout(500);
  console.log(await page.locator(".shown-ticked").textContent(), await r.tick().isChecked());
} finally {
  await closeWindows();
}
