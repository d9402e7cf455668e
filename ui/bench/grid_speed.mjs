// The review grid with a 50,000-row statement, in a real Chromium against the demo connector:
// how soon the first rows paint after the prepare answer, the longest main-thread task while
// scrolling from top to bottom, how long a tick, a ledger edit and a bulk set of the ledger on
// every row (and its undo) take to show. Targets: longest scrolling task under 50 ms, first rows
// under 500 ms after the answer, tick and edit medians under 30 ms, the bulk set under 100 ms. Prints
// the figures and the built bundle's gzip size; asserts nothing (a benchmark, not a test).
//   node bench/grid_speed.mjs [ROWS]
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { closeWindows, openWindow, ROOT } from "../tests/browser/harness.mjs";

const ROWS = Number(process.argv[2] || 50000);

function statement(n) {
  const payees = ["ACME TRADERS", "GUPTA ENTERPRISES", "PATEL WHOLESALE", "MEHTA DISTRIBUTORS", "KUMAR SUPPLIERS", "SINGH AGENCIES"];
  const kinds = ["UPI", "NEFT DR", "IMPS", "POS", "ATM WDL", "NEFT CR", "CHQ DEP"];
  const rows = [];
  let balance = 5_00_00_000;
  const start = Date.UTC(2024, 3, 1);
  for (let i = 0; i < n; i++) {
    const d = new Date(start + Math.floor((i / n) * 360) * 86400000);
    const dd = `${String(d.getUTCDate()).padStart(2, "0")}/${String(d.getUTCMonth() + 1).padStart(2, "0")}/${d.getUTCFullYear()}`;
    const kind = kinds[i % kinds.length];
    const credit = kind.endsWith("CR") || kind === "CHQ DEP";
    const amount = ((i * 7919) % 250000) / 100 + 10;
    balance += credit ? amount : -amount;
    const text = `${kind}/${400000000 + i}/${payees[i % payees.length]}/REF${i}`;
    const fmt = (x) => x.toFixed(2);
    rows.push([dd, text, `REF${i}`, dd, credit ? "" : fmt(amount), credit ? fmt(amount) : "", fmt(balance)]);
  }
  return { headers: ["Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"], rows };
}

function bundleSize() {
  const dir = join(ROOT, "build", "webui", "assets");
  let raw = 0;
  let gz = 0;
  for (const f of readdirSync(dir)) {
    const data = readFileSync(join(dir, f));
    raw += data.length;
    gz += gzipSync(data, { level: 9 }).length;
  }
  return { rawKiB: Math.round(raw / 1024), gzipKiB: Math.round(gz / 1024) };
}

const { demo, page } = await openWindow({ timeout: 120000 });
try {
  await page.goto(demo.url);
  await page.getByText(/TallyPrime connected/).waitFor();
  const data = Buffer.from(JSON.stringify(statement(ROWS)));
  await page.locator('input[type="file"]').setInputFiles({ name: "big.json", mimeType: "application/json", buffer: data });
  await page.getByLabel("The statement is of the bank ledger").selectOption("HDFC Bank");

  // Watch for the first painted row: a frame after the grid puts a row in the page.
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: "longtask", buffered: false });
    const seen = new MutationObserver(() => {
      if (document.querySelector(".ag-row")) {
        seen.disconnect();
        requestAnimationFrame(() => setTimeout(() => performance.mark("ov-first-rows"), 0));
      }
    });
    seen.observe(document.body, { childList: true, subtree: true });
  });
  console.error("preparing", ROWS, "rows");
  const t0 = Date.now();
  await page.getByRole("button", { name: "Review the rows" }).click();
  await page.waitForFunction(() => performance.getEntriesByName("ov-first-rows").length > 0);
  const prepareSeconds = (Date.now() - t0) / 1000;
  const firstPaint = await page.evaluate(() => {
    const prepare = performance.getEntriesByType("resource").filter((e) => e.name.endsWith("/api/prepare")).pop();
    const answered = performance.getEntriesByName("ov-prepare-answer")[0].startTime;
    const painted = performance.getEntriesByName("ov-first-rows")[0].startTime;
    return { fromResponseEndMs: Math.round(painted - prepare.responseEnd), fromParsedAnswerMs: Math.round(painted - answered) };
  });
  console.error("first rows after", prepareSeconds, "s; scrolling");
  const longTasksBeforeScroll = await page.evaluate(() => window.__longTasks.splice(0));

  // Scroll from top to bottom, a screenful per frame (PageDown held down), in the grid's own vertical scroller.
  await page.evaluate(() => {
    window.__gridScroller = () =>
      [...document.querySelectorAll(".ag-root-wrapper *")].find((e) => {
        const style = getComputedStyle(e);
        return /(auto|scroll)/.test(style.overflowY) && e.scrollHeight > e.clientHeight + 1000;
      });
  });
  await page.waitForTimeout(500);
  await page.evaluate(() => window.__longTasks.splice(0));
  const scroll = await page.evaluate(async () => {
    const viewport = window.__gridScroller();
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const started = performance.now();
    let steps = 0;
    while (viewport.scrollTop + viewport.clientHeight < viewport.scrollHeight - 2) {
      viewport.scrollTop += viewport.clientHeight;
      steps++;
      await frame();
    }
    await new Promise((r) => setTimeout(r, 300));
    return { steps, seconds: (performance.now() - started) / 1000, longTasks: window.__longTasks.splice(0), scroller: viewport.className };
  });
  console.error("scrolled:", JSON.stringify({ steps: scroll.steps, seconds: scroll.seconds, longTasks: scroll.longTasks.length, longestTaskMs: Math.round(Math.max(0, ...scroll.longTasks)) }));
  const lastRow = await page.locator(".ag-row").last().textContent();

  // A tick (Space on a focused cell) and a ledger edit, each until the page shows the change.
  await page.evaluate(() => window.__gridScroller().scrollTo(0, 0));
  await page.locator('.ag-row[row-index="2"]').waitFor({ timeout: 10000 });
  // Arms a watch (keydown to the next frame after `selector` changes) before the key is sent.
  const arm = (selector) =>
    page.evaluate((sel) => {
      const before = document.querySelector(sel).textContent;
      window.__measured = new Promise((resolve) => {
        window.addEventListener(
          "keydown",
          () => {
            const t0 = performance.now();
            const check = () => {
              if (document.querySelector(sel).textContent !== before) requestAnimationFrame(() => resolve(performance.now() - t0));
              else requestAnimationFrame(check);
            };
            check();
          },
          { capture: true, once: true },
        );
      });
    }, selector);
  const measured = () => page.evaluate(() => window.__measured);
  const ticks = [];
  for (let i = 0; i < 10; i++) {
    await page.locator(`.ag-row[row-index="${i + 2}"] [col-id="narration"]`).click();
    await arm(".summary");
    await page.keyboard.press("Space");
    ticks.push(await measured());
  }
  const edits = [];
  const names = ["Rent", "Salary", "Sales", "Purchase", "Bank Charges"];
  for (let i = 0; i < names.length; i++) {
    const cell = `.ag-row[row-index="${i + 12}"] [col-id="ledger"]`; // on the first screen, below the ticked rows
    await page.locator(cell).click();
    await page.keyboard.press("Enter");
    await page.getByRole("combobox", { name: "Ledger", exact: true }).waitFor();
    await page.keyboard.type(names[i]);
    await page.getByRole("option", { name: names[i], exact: true }).waitFor();
    await arm(cell);
    await page.keyboard.press("Enter");
    edits.push(await measured());
  }
  // A bulk set of the ledger on every ticked row shown (the whole statement), and its undo,
  // each until the page says it is done.
  await page.getByRole("combobox", { name: "Ledger for the ticked rows shown" }).fill("Rent");
  await page.getByRole("option", { name: "Rent", exact: true }).click();
  const timed = (label, done) =>
    page.evaluate(
      ([label, done]) =>
        new Promise((resolve) => {
          const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim().startsWith(label));
          const t0 = performance.now();
          const check = () => (document.querySelector(".bulk-note")?.textContent.startsWith(done) ? requestAnimationFrame(() => resolve(performance.now() - t0)) : requestAnimationFrame(check));
          button.click();
          check();
        }),
      [label, done],
    );
  const bulkSetMs = await timed("Set ledger", "Set on");
  const undoMs = await timed("Undo", "Undone");
  const max = (xs) => Math.round(Math.max(0, ...xs));
  const median = (xs) => Math.round([...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]);
  console.log(
    JSON.stringify(
      {
        rows: ROWS,
        statementMiB: +(data.length / 1048576).toFixed(1),
        clickToFirstRowsSeconds: +prepareSeconds.toFixed(2),
        firstRowsAfterPrepareAnswer: firstPaint,
        longestTaskBeforeFirstRowsMs: max(longTasksBeforeScroll),
        scroll: { steps: scroll.steps, seconds: +scroll.seconds.toFixed(1), longTasks: scroll.longTasks.length, longestTaskMs: max(scroll.longTasks) },
        lastRowReached: lastRow.includes(`REF${ROWS - 1}`),
        tickMs: { median: median(ticks), max: max(ticks) },
        editMs: { median: median(edits), max: max(edits) },
        bulkSetMs: Math.round(bulkSetMs),
        bulkUndoMs: Math.round(undoMs),
        bundle: bundleSize(),
      },
      null,
      2,
    ),
  );
} finally {
  await closeWindows();
}
