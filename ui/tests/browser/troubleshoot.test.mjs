// Fix problems in a real browser against the real connector in demo mode, on a computer without
// TallyPrime (the demo's stand-in folder taken away) and with the simulated TallyPrime's port
// closed: the way in from an issue of a send, the failing checks with their issues, a fix that
// asks first, an undo's confirmation, and the help pages.
import assert from "node:assert/strict";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeWindows, control, openWindow, shot } from "./harness.mjs";

let demo;
let page;
const fixCalls = [];
const BACKUP = "20261221-091500-000-tally.ini";

before(async () => {
  ({ demo, page } = await openWindow({ width: 1280 }));
  page.on("request", (r) => {
    if (r.url().endsWith("/api/troubleshoot/fix")) fixCalls.push(JSON.parse(r.postData() ?? "{}"));
  });
  rmSync(join(demo.home, "OrdovanTallyConnector-demo", "TallyPrime"), { recursive: true });
  // A backup the connector took earlier, as its folder keeps it.
  const backups = join(demo.home, "OrdovanTallyConnector-demo", "OrdovanTallyConnector", "tally-ini-backups");
  mkdirSync(backups, { recursive: true });
  writeFileSync(join(backups, BACKUP), "[Tally]\r\nClient Server=Client\r\n");
  writeFileSync(
    join(backups, `${BACKUP}.json`),
    JSON.stringify({ original: "C:\\Program Files\\TallyPrime\\tally.ini", reason: "turn the connection on (port 9000)", at: "2026-12-21T09:15:00" }),
  );
});

after(closeWindows);

const screen = () => page.getByRole("main", { name: "Fix problems" });
const checkItem = (label, state) => screen().getByRole("listitem", { name: `${label}: ${state}` });

test("an issue shown during a send leads to Fix problems, which shows the failing checks with their issues", async () => {
  await page.goto(demo.url);
  await page.getByRole("status", { name: "Connector status" }).getByText(/TallyPrime connected/).waitFor();
  await page.getByRole("button", { name: "Use the sample statement" }).click();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  await page.getByRole("button", { name: "Review the rows" }).click();
  await page.locator(".summary").getByText("329 rows", { exact: true }).waitFor();

  // TallyPrime goes away while the user works.
  await control(demo, "/faults", { method: "POST", body: JSON.stringify({ kind: "port_closed" }) });
  await page.getByRole("button", { name: "Check", exact: true }).click();
  const card = page.getByRole("article").first();
  await card.waitFor({ timeout: 60000 });
  await card.getByRole("link", { name: "Fix problems" }).click();

  await screen().getByRole("heading", { name: "Fix problems" }).waitFor();
  await checkItem("TallyPrime is open", "Problem").getByRole("heading", { name: "TallyPrime is not open" }).waitFor({ timeout: 60000 });
  await checkItem("TallyPrime is installed", "Problem").getByRole("heading", { name: "TallyPrime wasn't found on this computer" }).waitFor();
  await checkItem("TallyPrime is accepting connections", "Skipped").getByText("Waiting on the problems above").waitFor();
  for (const group of ["TallyPrime", "Connection", "Company", "Connector"])
    await screen().getByRole("heading", { name: group, exact: true }).waitFor();
  assert.match(await screen().getByRole("status").first().textContent(), /^2 problems/);
  await shot(page, "20-fix-problems");
});

test("a fix that asks a value runs only when the user gives it, then shows its answer and runs the checks again", async () => {
  const installed = checkItem("TallyPrime is installed", "Problem");
  await installed.getByRole("button", { name: "Use this folder" }).click();
  await installed.getByText("Type a value first.").waitFor();
  assert.equal(fixCalls.length, 0, "nothing runs without the folder");
  await installed.getByLabel("TallyPrime's folder (where tally.exe is)").fill("D:\\Tally Nowhere");
  const rerun = page.waitForResponse((r) => r.url().endsWith("/api/troubleshoot/run"));
  await installed.getByRole("button", { name: "Use this folder" }).click();
  const outcome = screen().getByRole("alert", { name: "Use this folder: result" });
  await outcome.getByText("There's no tally.exe in “D:\\Tally Nowhere”.").waitFor();
  await rerun;
  assert.deepEqual(fixCalls, [{ id: "locate_tally", params: { folder: "D:\\Tally Nowhere" } }]);
  await shot(page, "21-fix-answer");
});

test("an undo shows its confirmation before it runs", async () => {
  const backups = screen().getByRole("region", { name: "Backups of TallyPrime's settings" });
  await backups.getByText("21-12-2026 09:15 · Kept before: turn the connection on (port 9000)").waitFor();
  await backups.getByRole("button", { name: /^Undo: 21-12-2026 09:15/ }).click();
  const dialog = page.getByRole("dialog", { name: "Undo" });
  await dialog.getByText(/back as they were on 21-12-2026 09:15.*save anything you are typing in TallyPrime first/).waitFor();
  await shot(page, "22-undo-confirm");
  assert.equal(fixCalls.length, 1, "the dialog alone runs nothing");
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(fixCalls.length, 1, "cancelled, nothing ran");

  await backups.getByRole("button", { name: /^Undo: 21-12-2026 09:15/ }).click();
  await dialog.getByRole("button", { name: "Undo" }).click();
  await screen()
    .getByRole("alert", { name: "Undo: result" })
    .getByText("TallyPrime's settings file (tally.ini) wasn't found, so this has to be done in TallyPrime — follow the steps shown.")
    .waitFor();
  assert.deepEqual(fixCalls[1], { id: "undo_ini", params: { backup: BACKUP } });
});

test("the help pages list every known problem by group with what the connector does", async () => {
  const help = screen().getByRole("region", { name: "Help: every problem the connector knows" });
  const groups = help.locator("details.help-group > summary");
  await groups.first().waitFor();
  const counts = await groups.evaluateAll((els) => els.map((e) => Number(/(\d+)$/.exec(e.textContent.trim())[1])));
  assert.equal(counts.length, 7);
  // Every problem the bridge's library holds, each counted once in its group.
  const library = await page.evaluate(
    async (key) => (await (await fetch("/api/troubleshoot/library", { headers: { "X-OV-Local-Key": key } })).json()).groups,
    demo.key,
  );
  assert.equal(counts.reduce((a, b) => a + b, 0), library.reduce((n, g) => n + g.problems.length, 0));
  assert.ok(library.reduce((n, g) => n + g.problems.length, 0) >= 45);
  await help.getByText("Opening and reaching TallyPrime").click();
  await help.getByText("Several copies of TallyPrime are open").click();
  const item = help.locator("details.help-item").filter({ hasText: "Several copies of TallyPrime are open" });
  await item.getByText(/^The connector helps:\s*Brings TallyPrime to the front\.$/).waitFor();
  await item.getByRole("listitem").first().waitFor();
  await help.getByText("Opening and reaching TallyPrime").scrollIntoViewIfNeeded();
  await shot(page, "23-help-pages");
});

test("while TallyPrime can't be reached, the status bar offers Fix problems from any screen", async () => {
  await page.getByRole("navigation", { name: "Screens" }).getByRole("link", { name: "Send a statement" }).click();
  const status = page.getByRole("banner");
  await status.getByText(/TallyPrime not reachable/).waitFor({ timeout: 30000 });
  await status.getByRole("link", { name: "Fix problems" }).click();
  await screen().getByRole("heading", { name: "Fix problems" }).waitFor();

  // TallyPrime answers again: the checks say so once run again.
  await control(demo, "/faults", { method: "DELETE" });
  await screen().getByRole("button", { name: "Run all checks" }).click();
  await checkItem("TallyPrime is open", "OK").waitFor({ timeout: 30000 });
  await checkItem("The connector's company is open", "OK").waitFor();
  await page.evaluate(() => window.scrollTo(0, 0));
  await shot(page, "24-fix-problems-answering");
});
