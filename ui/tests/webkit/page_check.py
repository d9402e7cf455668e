#!/usr/bin/python3
"""The built page in WebKitGTK 4.1, the engine of the Linux window: against the demo connector,
the page starts without a script error, shows TallyPrime's status, loads the sample statement,
shows the review grid with its summary, ticks with the header's box and opens the ledger
type-ahead. Saves a snapshot as webkit-review.png. Needs an X display (CTest runs it in xvfb-run).
    page_check.py CONNECTOR ARTIFACTS
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gdk, GLib, Gtk, WebKit2  # noqa: E402

STEP_SECONDS = 30

# Collected from the page's start: any script error fails the check.
WATCH_ERRORS = """
window.__ovErrors = [];
addEventListener("error", (e) => window.__ovErrors.push(String(e.message)));
addEventListener("unhandledrejection", (e) => window.__ovErrors.push(String(e.reason)));
"""

# Each step: what it waits for (a script giving true when it holds) and what it then does.
HELPERS = """
const byText = (sel, text) => [...document.querySelectorAll(sel)].find((e) => e.textContent.trim() === text);
const summary = () => document.querySelector(".summary")?.textContent ?? "";
"""
STEPS = [
    ("the status shows TallyPrime and the sample is offered",
     '/TallyPrime connected at http/.test(document.body.textContent) && !!byText("button", "Use the sample statement")',
     'byText("button", "Use the sample statement").click()'),
    ("the sample statement is loaded", '/329 rows/.test(document.body.textContent)',
     """const s = document.getElementById("bank-select");
        s.value = "HDFC Bank"; s.dispatchEvent(new Event("change", { bubbles: true }));"""),
    ("the bank ledger is chosen", '!byText("button", "Review the rows")?.disabled',
     'byText("button", "Review the rows").click()'),
    ("the grid shows the rows and the summary",
     'document.querySelectorAll(".ag-row").length > 5 && /329 rows/.test(summary()) && /ticked/.test(summary())',
     'document.querySelector("input[aria-label=\\"Tick every row shown\\"]").click()'),
    ("the header's box unticks every row", '/^0 rows ticked/.test(summary().replace("329 rows", ""))',
     'document.querySelector("input[aria-label=\\"Tick every row shown\\"]").click()'),
    ("and ticks them again", '!/^0 rows ticked/.test(summary().replace("329 rows", "")) && /Withdrawals ₹[1-9]/.test(summary())',
     """const cell = document.querySelector('.ag-row[row-index="3"] [col-id="ledger"]');
        cell.focus();
        cell.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", code: "Enter", bubbles: true }));"""),
    ("the ledger type-ahead opens with its list",
     'document.activeElement?.getAttribute("aria-label") === "Ledger" && document.querySelectorAll("[role=option]").length > 1',
     None),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_demo(connector, home):
    env = dict(os.environ, XDG_CACHE_HOME=home, HOME=home)
    env.pop("DISPLAY", None)  # the bridge alone; the check opens its own view
    env.pop("WAYLAND_DISPLAY", None)
    child = subprocess.Popen([connector, "--demo", "--port", str(free_port())], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in child.stdout:
        found = re.search(r"(http://\S+\?k=\S+)", line)
        if found:
            return child, found.group(1)
    raise SystemExit("the demo did not start")


class Check:
    def __init__(self, url, artifacts):
        self.artifacts = artifacts
        self.step = 0
        self.waited = 0
        self.failure = None
        content = WebKit2.UserContentManager()
        content.add_script(WebKit2.UserScript.new(WATCH_ERRORS, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                                  WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView.new_with_user_content_manager(content)
        self.window = Gtk.Window()
        self.window.set_default_size(1280, 800)
        self.window.add(self.view)
        self.window.show_all()
        self.view.load_uri(url)
        GLib.timeout_add(250, self.poll)

    def run_js(self, body, done):
        """Runs `body` (statements ending in a return) with the helpers, in a scope of its own."""
        def finished(view, result):
            try:
                done(view.evaluate_javascript_finish(result))
            except GLib.Error as e:
                self.fail(f"script failed: {e.message}")
        self.view.evaluate_javascript(f"(() => {{ {HELPERS} {body} }})()", -1, None, None, None, finished)

    def fail(self, why):
        self.failure = why
        Gtk.main_quit()

    def poll(self):
        if self.step == len(STEPS):
            self.finish()
            return False
        name, condition, action = STEPS[self.step]

        def checked(value):
            if value.to_boolean():
                print(f"ok: {name}", flush=True)
                self.step += 1
                self.waited = 0
                if action:
                    self.run_js(action + "; return true;", lambda _v: None)
            else:
                self.waited += 0.25
                if self.waited > STEP_SECONDS:
                    return self.fail(f"{name}: not within {STEP_SECONDS} s")
            GLib.timeout_add(250, self.poll)
        self.run_js(f"return !!({condition});", checked)
        return False

    def finish(self):
        def errors(value):
            text = value.to_string()
            if text != "[]":
                return self.fail(f"script errors in the page: {text}")
            # A second for the type-ahead's list to paint, then the window as the X server has it.
            GLib.timeout_add(1000, self.save_screen)
        self.run_js("return JSON.stringify(window.__ovErrors);", errors)

    def save_screen(self):
        os.makedirs(self.artifacts, exist_ok=True)
        window = self.window.get_window()
        shot = Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(), window.get_height())
        shot.savev(os.path.join(self.artifacts, "webkit-review.png"), "png", [], [])
        Gtk.main_quit()
        return False


def main():
    connector, artifacts = sys.argv[1], sys.argv[2]
    home = tempfile.mkdtemp(prefix="ov-webkit-")
    demo, url = start_demo(connector, home)
    try:
        check = Check(url, artifacts)
        GLib.timeout_add_seconds(len(STEPS) * STEP_SECONDS + 30, lambda: check.fail("the check ran too long"))
        Gtk.main()
    finally:
        demo.terminate()
        demo.wait(15)
        shutil.rmtree(home, ignore_errors=True)
    if check.failure:
        print(f"FAILED: {check.failure}", file=sys.stderr)
        return 1
    print(f"WebKitGTK {WebKit2.get_major_version()}.{WebKit2.get_minor_version()}.{WebKit2.get_micro_version()}: the page works")
    return 0


if __name__ == "__main__":
    sys.exit(main())
