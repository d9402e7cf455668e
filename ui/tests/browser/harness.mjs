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
    const child = spawn(connectorPath(), ["--demo", "--port", String(port)], {
      env: { ...process.env, XDG_CACHE_HOME: cache, HOME: cache },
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
      return {
        pid: child.pid,
        url,
        key: new URL(url).searchParams.get("k"),
        origin: new URL(url).origin,
        faults,
        control: faults.replace(/\/faults$/, ""),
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
