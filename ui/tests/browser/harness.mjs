// Starts the real connector in demo mode on a free port and a real Chromium (Debian's, never a
// downloaded one) for the browser tests and the speed bench.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const ROOT = resolve(here, "../../..");
export const ARTIFACTS = process.env.OV_ARTIFACTS || join(ROOT, "build", "ui-artifacts");

function connectorPath() {
  return process.env.OV_CONNECTOR || join(ROOT, "build", "src", "ordovan-connector");
}

function chromiumPath() {
  if (process.env.OV_CHROMIUM) return process.env.OV_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // next
    }
  }
  throw new Error("Chromium is not installed (scripts/test installs Debian's chromium package).");
}

async function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.unref();
    server.on("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

/**
 * The demo connector: `url` is the keyed window address, `faults` the simulated TallyPrime's
 * fault control, `control` its control API root. Its state lives in a folder of its own.
 */
export async function startDemo() {
  const cache = mkdtempSync(join(tmpdir(), "ov-ui-test-"));
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    // Without a display the connector serves the bridge alone, which is all a browser needs.
    const env = { ...process.env, XDG_CACHE_HOME: cache, XDG_CONFIG_HOME: join(cache, ".config"), HOME: cache };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const child = spawn(connectorPath(), ["--demo", "--port", String(port)], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    const started = await new Promise((ok) => {
      const timer = setTimeout(() => ok(false), 20000);
      child.stdout.on("data", (d) => {
        out += d;
        if (/\?k=\S+/.test(out)) {
          clearTimeout(timer);
          ok(true);
        }
      });
      child.on("exit", () => {
        clearTimeout(timer);
        ok(false);
      });
    });
    if (started) {
      const url = /(http:\/\/\S+\?k=\S+)/.exec(out)[1];
      const faults = /gateway faults\s+(\S+)/.exec(out)[1];
      const service = /simulated service\s+(\S+)/.exec(out)?.[1] ?? "";
      return {
        pid: child.pid,
        url,
        key: new URL(url).searchParams.get("k"),
        origin: new URL(url).origin,
        faults,
        control: faults.replace(/\/faults$/, ""),
        service,
        home: cache,
        log: () => err,
        async stop() {
          child.kill("SIGTERM");
          await new Promise((ok) => (child.exitCode !== null ? ok() : child.once("exit", ok)));
          rmSync(cache, { recursive: true, force: true });
        },
      };
    }
    child.kill("SIGKILL");
    if (attempt >= 2 || !/another copy|bind|address/i.test(err + out))
      throw new Error(`the demo did not start:\n${out}\n${err}`);
  }
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-dev-shm-usage",
    ],
  });
}

const opened = [];

/**
 * What every browser test file starts with: the demo connector, a browser and a page of
 * `width` × `height` (still blank: the test opens `demo.url`), each wait up to `timeout` ms.
 * With OV_UI_CPU_SLOWDOWN=N the page runs N times slower (Chromium's CPU throttling), to bring
 * out races a slow machine would. `closeWindows` stops them all.
 */
export async function openWindow({ width = 1440, height = 900, timeout = 15000 } = {}) {
  const demo = await startDemo();
  const browser = await launchBrowser().catch(async (e) => {
    await demo.stop();
    throw e;
  });
  opened.push({ demo, browser });
  const page = await browser.newPage({ viewport: { width, height } });
  page.setDefaultTimeout(timeout);
  const slowdown = Number(process.env.OV_UI_CPU_SLOWDOWN || 1);
  if (slowdown > 1) await (await page.context().newCDPSession(page)).send("Emulation.setCPUThrottlingRate", { rate: slowdown });
  return { demo, browser, page };
}

/** Closes the browsers and stops the demos `openWindow` started. */
export async function closeWindows() {
  for (const { demo, browser } of opened.splice(0)) {
    await browser.close();
    await demo.stop();
  }
}

/** Saves a screenshot of the page as build/ui-artifacts/NAME.png. */
export async function shot(page, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}

/** JSON from the simulated TallyPrime's control API. */
export async function control(demo, path, init) {
  const res = await fetch(demo.control + path, init);
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
  return res.json();
}

export const COMPANY = "Sharma & Sons Traders";

/** Waits until `check` (which may be async) answers true; the grid updates its header and cells
 *  on its own schedule, so a state read once right after an action may still be the old one. */
export async function until(check, { timeout = 15000, what = "the condition" } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

/**
 * The review grid's row whose cells hold `text` (the narration, say), as one locator per column:
 * `(await gridRow(page, text)).cell("ledger")`. A grid row is drawn in two parts, the pinned
 * columns and the ones that scroll, joined by the row's id.
 */
export async function gridRow(page, text) {
  const part = page.getByRole("row").filter({ hasText: text }).first();
  await part.waitFor();
  const id = await part.getAttribute("row-id");
  const parts = page.locator(`[role="row"][row-id="${id}"]`);
  return { tick: () => part.getByRole("checkbox"), cell: (col) => parts.locator(`[col-id="${col}"]`), part };
}

/** Types `text` into the review's search and waits until the grid says how many rows it found. */
export async function findRows(page, text, found = 1) {
  await page.getByRole("searchbox", { name: "Find in rows" }).fill(text);
  if (text.trim()) await page.getByText(new RegExp(`(^|[^\\d,])${found === 0 ? "Nothing" : found.toLocaleString("en-IN")} found`)).first().waitFor();
  else await page.getByText(/ found/).waitFor({ state: "detached" });
}

/** Send, confirming the ledgers it would create (and the rows going to Suspense) when it asks. */
export async function sendConfirmed(page) {
  await page.getByRole("button", { name: "Send", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Before sending" });
  await dialog.waitFor();
  await dialog.getByRole("button", { name: /^(Create \d+ ledgers? and send|Send)$/ }).click();
  await dialog.waitFor({ state: "detached" });
}
