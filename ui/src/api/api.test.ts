import { afterEach, describe, expect, it, vi } from "vitest";
import { api, ApiError, describeDetail, failureOf, localKey, LOST_MESSAGE, onLoginRequired } from "./api";

describe("reading the bridge's replies", () => {
  it.each<[string, number, unknown, string | null, string]>([
    ["a success", 200, { ok: true }, null, ""],
    ["a reply without ok", 200, { active: false }, null, ""],
    ["the sign-in guard", 401, { ok: false, code: "login_required", message: "Please sign in to the Rovuv Ozuriveva." }, "login_required", "Please sign in to the Rovuv Ozuriveva."],
    ["a refused body", 422, { ok: false, detail: [{ loc: ["body", "bankLedger"], msg: "field required", type: "missing" }] }, "invalid", "The connector could not read the request — bankLedger: field required."],
    ["TallyPrime unreachable", 503, { ok: false, error: "Tally is not reachable." }, "status", "Tally is not reachable."],
    ["a blocked import", 200, { ok: false, blocked: true, error: "TallyPrime isn't answering", issues: [{ code: "TALLY_BLOCKED" }] }, "refused", "TallyPrime isn't answering"],
    ["a refusal without error", 200, { ok: false, issues: [{ title: "Ledger missing" }] }, "refused", "Ledger missing"],
    ["a page that is not JSON", 200, null, "lost", "The connector sent an answer the window cannot read."],
    ["a bare 500", 500, null, "status", "The connector answered with status 500."],
  ])("%s", (_name, status, body, kind, message) => {
    const failure = failureOf(status, body);
    if (kind === null) {
      expect(failure).toBeNull();
      return;
    }
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure!.kind).toBe(kind);
    expect(failure!.status).toBe(status);
    expect(failure!.message).toBe(message);
  });

  it("keeps a blocked import's issues and body", () => {
    const body = { ok: false, blocked: true, error: "x", issues: [{ code: "NO_COMPANY" }], toImport: 3 };
    const failure = failureOf(200, body)!;
    expect(failure.issues).toEqual([{ code: "NO_COMPANY" }]);
    expect(failure.body).toBe(body);
  });

  it("names every field of a 422", () => {
    expect(
      describeDetail([
        { loc: ["body", "smartData", "rows"], msg: "must be a list" },
        { loc: ["body", "dryRun"], msg: "must be true or false" },
      ]),
    ).toBe("The connector could not read the request — smartData.rows: must be a list; dryRun: must be true or false.");
  });

  it("takes the key from ?k=", () => {
    expect(localKey("?k=abc123&x=1")).toBe("abc123");
    expect(localKey("")).toBe("");
  });
});

describe("calls", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("sends the key and JSON, and turns a dropped connection into a lost failure", async () => {
    vi.stubGlobal("location", { search: "?k=KEY" });
    const fetchMock = vi.fn(async (_path: string, init: RequestInit) => {
      expect((init.headers as Record<string, string>)["X-OV-Local-Key"]).toBe("KEY");
      expect((init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
      expect(init.body).toBe('{"company":"A"}');
      return new Response(JSON.stringify({ ok: true, selected: "A" }), { status: 200 });
    });
    vi.stubGlobal("fetch", fetchMock);
    await expect(api.post("/api/tally/company", { company: "A" })).resolves.toEqual({ ok: true, selected: "A" });

    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(api.get("/api/state")).rejects.toMatchObject({ kind: "lost", status: 0, message: LOST_MESSAGE });
  });

  it("counts a call that gets no answer in time as a lost connection", async () => {
    vi.stubGlobal("location", { search: "" });
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_path: string, init: RequestInit) =>
          new Promise((_ok, fail) => init.signal!.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")))),
      ),
    );
    await expect(api.get("/api/state", { timeoutMs: 20 })).rejects.toMatchObject({ kind: "lost" });
  });

  it("tells the shell once per 401 login_required", async () => {
    vi.stubGlobal("location", { search: "" });
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ ok: false, code: "login_required", message: "m" }), { status: 401 })));
    const seen: string[] = [];
    const off = onLoginRequired((f) => seen.push(f.kind));
    await expect(api.post("/api/prepare", {})).rejects.toMatchObject({ kind: "login_required" });
    off();
    await expect(api.post("/api/prepare", {})).rejects.toMatchObject({ kind: "login_required" });
    expect(seen).toEqual(["login_required"]);
  });
});
