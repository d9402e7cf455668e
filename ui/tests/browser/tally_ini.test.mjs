// The demo's stand-in TallyPrime folder in a real browser: the checks read its tally.ini, a fix
// turns the connection on in the file itself with a backup, and the undo puts every byte back.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeWindows, openWindow, shot } from "./harness.mjs";

let demo;
let page;
let ini;
// TallyPrime's settings with the connection switched off, as TallyPrime writes them.
const OFF = "; TallyPrime settings\r\n[Tally]\r\nUser TDL = Yes\r\nClient Server = None\r\nServerPort = 9000\r\n";

before(async () => {
  // The window's own size.
  ({ demo, page } = await openWindow({ width: 900, height: 700 }));
  ini = join(demo.home, "OrdovanTallyConnector-demo", "TallyPrime", "tally.ini");
});

after(closeWindows);

const screen = () => page.getByRole("main", { name: "Fix problems" });
const checkItem = (label, state) => screen().getByRole("listitem", { name: `${label}: ${state}` });

test("the checks read the demo's tally.ini, and turning the connection on changes only its two lines", async () => {
  assert.match(readFileSync(ini, "latin1"), /^Client Server = Both\r$/m, "the demo lays its folder out with the connection on");
  writeFileSync(ini, OFF, "latin1");

  await page.goto(demo.url);
  await page.getByRole("navigation", { name: "Screens" }).getByRole("link", { name: "Fix problems" }).click();
  await checkItem("TallyPrime is installed", "OK").waitFor({ timeout: 60000 });
  const setting = checkItem("TallyPrime's connection is switched on", "Problem");
  await setting.getByText("Acting as: None").waitFor();
  await setting.scrollIntoViewIfNeeded();
  await shot(page, "25-fix-problems-tally-ini");

  await setting.getByRole("button", { name: "Turn the connection on" }).click();
  const dialog = page.getByRole("dialog", { name: "Turn the connection on" });
  if (await dialog.isVisible()) await dialog.getByRole("button", { name: "Turn the connection on" }).click();
  await screen().getByRole("alert", { name: "Turn the connection on: result" }).getByText(/A backup was kept\./).waitFor();
  const gatewayPort = (await (await fetch(`${demo.origin}/api/state`, { headers: { "X-OV-Local-Key": demo.key } })).json()).tally.port;
  const expected = OFF.replace("Client Server = None", "Client Server = Both").replace("ServerPort = 9000", `ServerPort = ${new URL(gatewayPort).port}`);
  assert.equal(readFileSync(ini, "latin1"), expected);
  await checkItem("TallyPrime's connection is switched on", "OK").waitFor({ timeout: 30000 });
  await shot(page, "26-fix-problems-connection-on");

  const backups = screen().getByRole("region", { name: "Backups of TallyPrime's settings" });
  await backups.getByText(/Kept before: turn the connection on/).first().waitFor();
  await backups.getByRole("button", { name: /^Undo: / }).first().click();
  const undo = page.getByRole("dialog", { name: "Undo" });
  await undo.getByRole("button", { name: "Undo" }).click();
  await screen().getByRole("alert", { name: "Undo: result" }).getByText("TallyPrime's settings were put back as they were before that change.").waitFor();
  assert.equal(readFileSync(ini, "latin1"), OFF, "every byte back");
});
