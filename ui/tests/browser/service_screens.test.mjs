// The service's screens in a real browser against the real connector in demo mode: sign out
// and in again, convert a PDF the test makes, open the result in the send screen's review,
// export it to Excel, re-open the sample from the history; service texts shown as text.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeWindows, openWindow, shot } from "./harness.mjs";

const EMAIL = "demo@ordovan.example.com";
const PASSWORD = "demo-password";

let demo;
let page;
let pdf;

// The smallest PDF a reader accepts: one empty page.
function makePdf() {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"];
  let body = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((o, i) => {
    offsets.push(body.length);
    body += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n` + offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  const file = join(mkdtempSync(join(tmpdir(), "ov-ui-pdf-")), "July Statement.pdf");
  writeFileSync(file, body);
  return file;
}

const sim = (path, body) =>
  fetch(demo.service + path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body ?? {}) });

before(async () => {
  ({ demo, page } = await openWindow());
  pdf = makePdf();
});

after(closeWindows);

const status = () => page.getByRole("status", { name: "Connector status" }).locator("..");

test("signing out and in again shows the user in the status bar", async () => {
  await page.goto(demo.url);
  await page.getByRole("banner").getByText("Asha Rao").waitFor();
  await page.getByRole("banner").getByRole("button", { name: "Sign out" }).click();
  await page.getByRole("banner").getByRole("link", { name: "Sign in" }).click();
  await page.getByRole("heading", { name: "Sign in to Ordovan" }).waitFor();
  await page.getByLabel("E-mail").fill(EMAIL);
  await page.getByLabel("Password").fill("not the password");
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByRole("alert").getByText("Invalid email or password.").waitFor();
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByRole("heading", { name: "Signed in" }).waitFor();
  await page.getByRole("banner").getByText("Asha Rao").waitFor();
  await shot(page, "service-01-signed-in");
});

test("the account screen switches starting at login, on the computer's own autostart", async () => {
  const entry = join(demo.home, ".config", "autostart", "ordovan-connector.desktop");
  const choice = page.getByRole("checkbox", { name: "Start when you log in" });
  await choice.waitFor();
  assert.equal(await choice.isChecked(), false);
  assert.equal(existsSync(entry), false);
  const switched = () => page.waitForResponse((r) => r.url().endsWith("/api/start-at-login") && r.request().method() === "POST");
  let answered = switched();
  await choice.check();
  await answered;
  assert.equal(await choice.isChecked(), true);
  assert.match(readFileSync(entry, "utf8"), /^Exec="[^"]+ordovan-connector"$/m);
  await shot(page, "service-01a-start-at-login");
  answered = switched();
  await choice.uncheck();
  await answered;
  assert.equal(await choice.isChecked(), false);
  assert.equal(existsSync(entry), false);
});

test("content slots reach the window as text", async () => {
  // The bridge passes the slots through as the service sent them (its own tests show that);
  // here the window is handed markup in one and must show it as text.
  const slots = { banner: '<img src=x onerror="window.injected=1"> <b>New</b> rates from April', count: 5 };
  await page.route("**/api/content", (route) => route.fulfill({ json: { slots } }));
  await page.reload();
  await page.getByText('<img src=x onerror="window.injected=1"> <b>New</b> rates from April').waitFor();
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.equal(await page.locator("header img[src=x]").count(), 0);
  await shot(page, "service-01b-content");
  await page.unroute("**/api/content");
});

test("a PDF is converted with its progress, then opened in the send screen's review", async () => {
  await page.getByRole("link", { name: "Convert a PDF" }).click();
  await page.getByRole("heading", { name: "Recent conversions" }).waitFor();
  await page.getByRole("list", { name: "Recent conversions" }).getByText("KCB-statement-Jul-Sep-2024.pdf").waitFor();

  await sim("/_sim/fault", { path: "/api/hybrid-convert", kind: "status", status: 402, body: JSON.stringify({ error: "<b>Your plan</b> has no pages left." }) });
  await page.getByLabel("Bank statement (PDF)").setInputFiles(pdf);
  await page.getByRole("button", { name: "Convert", exact: true }).click();
  await page.getByRole("alert").getByText("<b>Your plan</b> has no pages left.").waitFor();
  await sim("/_sim/clear-faults");

  await sim("/_sim/fault", { path: "/api/hybrid-convert", kind: "delay", ms: 1500 });
  await page.getByRole("button", { name: "Convert", exact: true }).click();
  await page.getByText("Converting… the service is reading the statement").waitFor();
  await shot(page, "service-02-converting");
  await page.getByRole("heading", { name: "July Statement.pdf" }).waitFor();
  await page.getByText(/329 rows · Kaveri Coastal Bank/).waitFor();
  await sim("/_sim/clear-faults");
  const list = page.getByRole("list", { name: "Recent conversions" });
  await list.getByRole("listitem").first().getByText("July Statement.pdf").waitFor();
  await shot(page, "service-03-converted");

  await page.getByRole("button", { name: "Review and send to TallyPrime" }).click();
  await page.getByRole("main", { name: "Send a statement" }).getByText("July Statement.pdf", { exact: true }).waitFor();
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");
  await page.getByRole("button", { name: "Review the rows" }).click();
  await page.getByRole("heading", { name: /Review July Statement\.pdf/ }).waitFor();
  await page.locator(".ag-row").first().waitFor();
  await shot(page, "service-04-review");
});

test("the conversion is exported to Excel without replacing a file", async () => {
  await page.getByRole("link", { name: "Convert a PDF" }).click();
  const name = page.getByLabel("Workbook name");
  assert.equal(await name.inputValue(), "July Statement");
  const saved = page.waitForResponse((r) => r.url().endsWith("/api/export-excel"));
  await page.getByRole("button", { name: "Export to Excel" }).click();
  const first = await (await saved).json();
  // The demo's home folder has no Downloads folder: the message says where the file went.
  await page.getByText(`Saved July Statement.xlsx to your home folder (${demo.home}).`).waitFor();
  assert.ok(existsSync(first.path), first.path);
  assert.equal(first.folder, demo.home);
  await page.getByRole("button", { name: "Export to Excel" }).click();
  await page.getByText(`Saved July Statement (1).xlsx to your home folder (${demo.home}).`).waitFor();
  await page.getByRole("button", { name: "Open folder" }).waitFor();
  await shot(page, "service-05-exported");

  await name.fill("CON");
  await page.getByRole("button", { name: "Export to Excel" }).click();
  await page.getByRole("alert").getByText(/is a name Windows keeps for a device/).waitFor();
});

test("a recent conversion opens without converting again", async () => {
  const open = page.getByRole("button", { name: "Open KCB-statement-Jul-Sep-2024.pdf" });
  await open.click();
  await page.getByRole("heading", { name: "KCB-statement-Jul-Sep-2024.pdf" }).waitFor();
  await page.getByText(/329 rows · Kaveri Coastal Bank · 01-07-2024 to 30-09-2024/).waitFor();
  await shot(page, "service-06-reopened");
});
