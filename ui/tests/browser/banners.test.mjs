// The remote configuration's banners in a real browser against the real connector in demo mode:
// the simulated service switches the connector off, asks for a newer version and sends a message;
// the status bar shows each (the message as text), and they go when the configuration does.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { closeWindows, openWindow, shot } from "./harness.mjs";

let demo;
let page;
let served; // the configuration the simulated service served at the start

before(async () => {
  ({ demo, page } = await openWindow());
  served = await (await fetch(`${demo.service}/_sim/config`)).json();
});

after(closeWindows);

/** Serves `config` and has the connector read it now: a sign-in fetches the configuration afresh. */
async function serve(config) {
  const set = await fetch(`${demo.service}/_sim/config`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(config) });
  assert.equal(set.status, 200);
  const login = await page.evaluate(
    async (key) =>
      (await fetch("/api/login", {
        method: "POST",
        headers: { "X-OV-Local-Key": key, "Content-Type": "application/json" },
        body: JSON.stringify({ email: "demo@ordovan.example.com", password: "demo-password" }),
      })).status,
    demo.key,
  );
  assert.equal(login, 200);
}

const OFF = "Ordovan has switched the connector off for now.";
const OLD = "This version of the connector is too old (version 99.0 or later is needed).";
const MESSAGE = "<b>Maintenance</b> tonight from 22:00 IST.";

test("switched off, an update required and a message: each banner shows, the message as text", async () => {
  await page.goto(demo.url);
  await page.getByText(/TallyPrime connected/).waitFor();
  assert.equal(await page.getByText(OFF).count(), 0);
  await serve({ ...served, enabled: false, minVersion: "99.0", downloadUrl: "/tally-connector/download", message: MESSAGE });

  const banner = page.getByRole("banner");
  await banner.getByRole("alert").filter({ hasText: OFF }).waitFor();
  const old = banner.getByRole("alert").filter({ hasText: OLD });
  await old.waitFor();
  // A download address on the site is completed with the service's address.
  const link = old.getByRole("link", { name: "Download update" });
  assert.equal(new URL(await link.getAttribute("href")).pathname, "/tally-connector/download");
  assert.match(await link.getAttribute("href"), /^https?:\/\//);
  await banner.getByText(MESSAGE, { exact: true }).waitFor();
  assert.equal(await banner.locator("b").count(), 0, "the service's message is never HTML");
  await shot(page, "10-banners");
});

test("a download address that is not a web address is not offered as a link", async () => {
  await serve({ ...served, minVersion: "99.0", downloadUrl: "javascript:alert(1)" });
  const old = page.getByRole("alert").filter({ hasText: OLD });
  await page.getByText(OFF).waitFor({ state: "detached" });
  await old.waitFor();
  assert.equal(await old.getByRole("link").count(), 0);
});

test("the banners go when the configuration no longer asks for them", async () => {
  await serve(served);
  await page.getByText(OLD).waitFor({ state: "detached" });
  assert.equal(await page.getByText(OFF).count(), 0);
  assert.equal(await page.getByText(MESSAGE).count(), 0);
});
