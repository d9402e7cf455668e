// The window's first page: shows the bridge's status and polls it. The per-run key comes in
// the page's address (?k=...) and goes with every API call in the X-OV-Local-Key header.
(function () {
  "use strict";

  const key = new URLSearchParams(window.location.search).get("k") || "";
  const POLL_MS = 3000;

  function api(path, options) {
    const init = Object.assign({ headers: {} }, options || {});
    init.headers["X-OV-Local-Key"] = key;
    if (init.body !== undefined) init.headers["Content-Type"] = "application/json";
    return fetch(path, init).then(function (res) {
      return res.json().then(function (body) {
        return { status: res.status, body: body };
      });
    });
  }

  function text(id, value, cls) {
    const el = document.getElementById(id);
    el.textContent = value;
    if (cls !== undefined) el.className = cls;
  }

  function showTally(tally) {
    if (tally.checking) {
      text("tally", "Checking…", "muted");
    } else if (tally.reachable) {
      text("tally", "Connected at " + tally.port + (tally.working ? " (working…)" : ""), "ok");
    } else {
      text("tally", "TallyPrime is not reachable.", "problem");
    }
    const company = tally.selected || tally.company;
    text("company", company ? "Company: " + company : "");
  }

  function showState(state) {
    text("version", "v" + state.version);
    showTally(state.tally);
    text("account", state.loggedIn ? "Signed in." : "Not signed in.", "muted");
    const notice = document.getElementById("notice");
    const message = state.updateRequired
      ? "A newer version of the connector is required."
      : (state.config && state.config.message) || "";
    notice.hidden = !message;
    notice.textContent = message;
    const problem = document.getElementById("problem");
    problem.hidden = !state.storeError;
    problem.textContent = state.storeError ? "The connector cannot save its records: " + state.storeError : "";
  }

  function poll() {
    api("/api/state")
      .then(function (r) {
        if (r.status === 200) showState(r.body);
        else text("tally", r.body.error || "The connector refused this page.", "problem");
      })
      .catch(function () {
        text("tally", "The connector is not answering.", "problem");
      })
      .finally(function () {
        window.setTimeout(poll, POLL_MS);
      });
  }

  document.getElementById("recheck").addEventListener("click", function (event) {
    const button = event.currentTarget;
    button.disabled = true;
    api("/api/recheck", { method: "POST" })
      .then(function (r) {
        if (r.status === 200 && r.body.tally) showTally(Object.assign({ checking: false }, r.body.tally));
      })
      .finally(function () {
        button.disabled = false;
      });
  });

  poll();
})();
