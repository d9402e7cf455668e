// The only code that talks to the bridge. Every call carries this run's key (from the page's
// ?k=), sends and reads JSON, and turns every way a call can fail into one ApiError.
import type { BulkReply, MyVouchersReply, UndoReply } from "../sent/sentModel";
import type { MatchReply } from "../reconcile/matchModel";
import type { ReconReply, SetReply } from "../reconcile/reconModel";
import type { CheckReport, FixResult, LibraryGroup } from "../troubleshoot/types";
import type {
  BridgeState,
  BrsReply,
  CompaniesReply,
  ConversionReply,
  ConversionSummary,
  Done,
  ErrorReply,
  ExportReply,
  ImportReply,
  Issue,
  LearnedReply,
  LedgersReply,
  LoginStart,
  MessageReply,
  PrepareReply,
  Progress,
  RequestBodies,
  SmartData,
  VoucherTypesReply,
} from "./types";

export type FailureKind =
  | "login_required" // 401 from the sign-in guard
  | "invalid" //        422: the bridge refused the body; message names the fields
  | "refused" //        answered, but ok false (TallyPrime refused, an import blocked, …)
  | "status" //         any other non-2xx status with the bridge's error
  | "lost"; //          no answer at all, or an answer that is not the bridge's JSON

export class ApiError extends Error {
  readonly kind: FailureKind;
  readonly status: number; // 0 when nothing came back
  readonly issues: Issue[];

  constructor(kind: FailureKind, status: number, message: string, issues: Issue[] = []) {
    super(message);
    this.name = "ApiError";
    this.kind = kind;
    this.status = status;
    this.issues = issues;
  }
}

export const LOST_MESSAGE =
  "The connector is not answering. Check that it is still running (its icon is in the tray), then try again.";
export const LOGIN_MESSAGE = "Please sign in to the Rovuv Ozuriveva.";
// /api/state answers from memory at once; this long without an answer, the connector is stuck.
const STATE_TIMEOUT_MS = 8000;

/** The per-run key the connector put in the window's address. */
export function localKey(search: string = typeof location === "undefined" ? "" : location.search): string {
  return new URLSearchParams(search).get("k") ?? "";
}

interface Problem {
  loc?: unknown[];
  msg?: string;
}

/** One sentence out of a 422 `detail`: each problem as "field: what is wrong". */
export function describeDetail(detail: unknown): string {
  if (typeof detail === "string") return detail;
  if (!Array.isArray(detail) || detail.length === 0) return "The connector could not read the request.";
  const parts = (detail as Problem[]).map((p) => {
    const loc = Array.isArray(p.loc) ? p.loc.filter((x) => x !== "body").join(".") : "";
    const msg = p.msg ?? "is not valid";
    return loc ? `${loc}: ${msg}` : msg;
  });
  return "The connector could not read the request — " + parts.join("; ") + ".";
}

/** A JSON object (not an array, not null). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The failure a reply stands for, or null when it is a success. Pure, for tests. */
export function failureOf(status: number, body: unknown): ApiError | null {
  if (!isRecord(body)) {
    if (status >= 200 && status < 300) return new ApiError("lost", status, "The connector sent an answer the window cannot read.");
    return new ApiError("status", status, `The connector answered with status ${status}.`);
  }
  const issues = Array.isArray(body.issues) ? (body.issues as Issue[]) : [];
  if (status === 401 && body.code === "login_required")
    return new ApiError("login_required", status, typeof body.message === "string" ? body.message : LOGIN_MESSAGE, issues);
  if (status === 422) return new ApiError("invalid", status, describeDetail(body.detail), issues);
  const error = typeof body.error === "string" && body.error ? body.error : typeof body.message === "string" ? body.message : "";
  if (status < 200 || status >= 300)
    return new ApiError("status", status, error || `The connector answered with status ${status}.`, issues);
  if (body.ok === false) return new ApiError("refused", status, error || issues[0]?.title || "The request was not carried out.", issues);
  return null;
}

type LoginListener = (failure: ApiError) => void;
const loginRequiredListeners = new Set<LoginListener>();

/** Called on every 401 login_required (the shell sends the user to sign-in); returns the unsubscribe. */
export function onLoginRequired(listener: LoginListener): () => void {
  loginRequiredListeners.add(listener);
  return () => loginRequiredListeners.delete(listener);
}

/**
 * What one call to the bridge came to. `ok`: the bridge carried it out, with its reply.
 * `refused`: the bridge answered but did not carry it out (ok false, a guard, a 4xx or 5xx);
 * `body` is its answer as the route gives it, null when the answer was not its JSON.
 * `unreachable`: no answer, or none the window can read. A screen switches on `kind`; the
 * failure is what `<Failure>` shows.
 */
export type Answer<T, E = ErrorReply> =
  | { kind: "ok"; body: T }
  | { kind: "refused"; failure: ApiError; body: E | null }
  | { kind: "unreachable"; failure: ApiError };

/** The reply of an answer that was carried out; the failure is thrown otherwise. */
export function okOrThrow<T, E>(answer: Answer<T, E>): T {
  if (answer.kind === "ok") return answer.body;
  throw answer.failure;
}

/** The answer a reply stands for. Pure, for tests. */
export function answerOf<T, E>(status: number, body: unknown): Answer<T, E> {
  const failure = failureOf(status, body);
  if (!failure) return { kind: "ok", body: body as T };
  if (failure.kind === "lost") return { kind: "unreachable", failure };
  return { kind: "refused", failure, body: isRecord(body) ? (body as E) : null };
}

/** The answer of a reply that came, the shell told first when it asks for a sign-in. */
function answered<T, E>(status: number, body: unknown): Answer<T, E> {
  const answer = answerOf<T, E>(status, body);
  if (answer.kind === "refused" && answer.failure.kind === "login_required") {
    const { failure } = answer;
    loginRequiredListeners.forEach((listener) => listener(failure));
  }
  return answer;
}

const unreachable = (): { kind: "unreachable"; failure: ApiError } => ({ kind: "unreachable", failure: new ApiError("lost", 0, LOST_MESSAGE) });

interface CallOptions {
  timeoutMs?: number; // no answer by then counts as unreachable
}

async function call<T, E = ErrorReply>(method: "GET" | "POST", path: string, body?: unknown, options: CallOptions = {}): Promise<Answer<T, E>> {
  const headers: Record<string, string> = { "X-OV-Local-Key": localKey(), Accept: "application/json" };
  let payload: string | undefined;
  if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    payload = JSON.stringify(body);
  }
  const controller = new AbortController();
  let timedOut = false;
  const timer = options.timeoutMs
    ? setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, options.timeoutMs)
    : undefined;
  try {
    let res: Response;
    try {
      res = await fetch(path, { method, headers, body: payload, signal: controller.signal, cache: "no-store" });
    } catch {
      return unreachable();
    }
    let parsed: unknown = null;
    try {
      parsed = await res.json();
    } catch {
      if (timedOut) return unreachable();
    }
    return answered<T, E>(res.status, parsed);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Sends `file` as the multipart field `file`, reporting the share sent so far (0 to 1). Uses
 * XMLHttpRequest, the only browser interface that reports upload progress.
 */
function upload<T>(path: string, file: File, onProgress?: (sent: number) => void): Promise<Answer<T>> {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open("POST", path);
    xhr.setRequestHeader("X-OV-Local-Key", localKey());
    xhr.setRequestHeader("Accept", "application/json");
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable && onProgress) onProgress(e.loaded / e.total);
    };
    xhr.onerror = () => resolve(unreachable());
    xhr.onload = () => {
      let parsed: unknown = null;
      try {
        parsed = JSON.parse(xhr.responseText);
      } catch {
        parsed = null;
      }
      resolve(answered<T, ErrorReply>(xhr.status, parsed));
    };
    const form = new FormData();
    form.append("file", file, file.name);
    xhr.send(form);
  });
}

const get = <T, E = ErrorReply>(path: string, options?: CallOptions) => call<T, E>("GET", path, undefined, options);
const post = <K extends keyof RequestBodies, T, E = ErrorReply>(route: K, body: RequestBodies[K]) =>
  call<T, E>("POST", route.slice("POST ".length), body);
const postEmpty = <T, E = ErrorReply>(path: string) => call<T, E>("POST", path);
const query = (params: Record<string, string>) =>
  Object.entries(params)
    .map(([name, value]) => `${name}=${encodeURIComponent(value)}`)
    .join("&");

/** One function per endpoint of the bridge that the window calls. */
export const api = {
  // The bridge and its status
  state: () => get<BridgeState>("/api/state", { timeoutMs: STATE_TIMEOUT_MS }),
  recheck: () => postEmpty<Done>("/api/recheck"),
  dismissNotice: (notice: string) => post<"POST /api/state/notice/dismiss", Done>("POST /api/state/notice/dismiss", { notice }),
  content: () => get<{ slots: unknown }>("/api/content"),
  startAtLogin: () => get<LoginStart>("/api/start-at-login"),
  setStartAtLogin: (enabled: boolean) => post<"POST /api/start-at-login", LoginStart>("POST /api/start-at-login", { enabled }),

  // Account
  login: (email: string, password: string) => post<"POST /api/login", Done>("POST /api/login", { email, password }),
  loginWithGoogle: () => postEmpty<Done>("/api/login/google/start"),
  logout: () => postEmpty<Done>("/api/logout"),

  // Conversions
  history: () => get<{ conversions: ConversionSummary[] }>("/api/history"),
  convert: (file: File, onProgress?: (sent: number) => void) => upload<ConversionReply>("/api/convert", file, onProgress),
  conversion: (id: number) => get<ConversionReply>(`/api/conversion/${encodeURIComponent(String(id))}`),
  exportExcel: (body: RequestBodies["POST /api/export-excel"]) => post<"POST /api/export-excel", ExportReply>("POST /api/export-excel", body),
  openFolder: (path: string) => post<"POST /api/open-folder", Done>("POST /api/open-folder", { path }),
  demoStatement: () => get<SmartData>("/api/demo/statement"),

  // TallyPrime's masters
  companies: () => get<CompaniesReply>("/api/tally/companies"),
  selectCompany: (company: string) => post<"POST /api/tally/company", Done>("POST /api/tally/company", { company }),
  ledgers: () => get<LedgersReply>("/api/tally/ledgers"),
  voucherTypes: () => get<VoucherTypesReply>("/api/tally/voucher-types"),
  createLedger: (name: string, parent: string) => post<"POST /api/tally/ledger", Done>("POST /api/tally/ledger", { name, parent, create: true }),
  createVoucherType: (name: string, parent: string) =>
    post<"POST /api/tally/voucher-type", Done>("POST /api/tally/voucher-type", { name, parent }),
  showTally: () => postEmpty<MessageReply>("/api/tally/show"),

  // The import
  prepare: (body: RequestBodies["POST /api/prepare"]) => post<"POST /api/prepare", PrepareReply>("POST /api/prepare", body),
  /** A refused import still answers with its issues and counts. */
  import: (body: RequestBodies["POST /api/import"]) => post<"POST /api/import", ImportReply, ImportReply>("POST /api/import", body),
  importProgress: () => get<Progress>("/api/import/progress"),
  exportReviewedRows: (body: RequestBodies["POST /api/export/reviewed-rows"]) =>
    post<"POST /api/export/reviewed-rows", MessageReply>("POST /api/export/reviewed-rows", body),
  learned: (company: string) => get<LearnedReply>(`/api/learned${company ? "?" + query({ company }) : ""}`),
  forgetLessons: (body: RequestBodies["POST /api/learned/forget"]) => post<"POST /api/learned/forget", Done>("POST /api/learned/forget", body),

  // Reconciliation
  /** The bank lines for `query` (reconQuery). */
  recon: (query: string) => get<ReconReply>(`/api/tally/recon${query ? "?" + query : ""}`),
  setBankDates: (edits: RequestBodies["POST /api/tally/recon/set"]["edits"]) =>
    post<"POST /api/tally/recon/set", SetReply, SetReply>("POST /api/tally/recon/set", { edits }),
  undoBankDates: (runId: number) => post<"POST /api/tally/recon/undo", SetReply, SetReply>("POST /api/tally/recon/undo", { runId }),
  matchStatement: (bank: string, smartData: SmartData) =>
    post<"POST /api/tally/recon/match", MatchReply>("POST /api/tally/recon/match", { bank, smartData }),
  rejectMatch: (rowKey: string, lineKey: string) => post<"POST /api/tally/recon/reject", Done>("POST /api/tally/recon/reject", { rowKey, lineKey }),
  brs: (bank: string, asOf: string) => get<BrsReply>(`/api/tally/recon/brs?${query({ bank, asOf })}`),
  exportBrs: (bank: string, asOf: string) => post<"POST /api/tally/recon/brs/export", MessageReply>("POST /api/tally/recon/brs/export", { bank, asOf }),

  // What the connector sent
  myVouchers: () => get<MyVouchersReply>("/api/tally/my-vouchers"),
  /** A refused edit still answers with each voucher's result and the ledger it lacks. */
  bulkEdit: (body: RequestBodies["POST /api/tally/vouchers/bulk-edit"]) =>
    post<"POST /api/tally/vouchers/bulk-edit", BulkReply, BulkReply>("POST /api/tally/vouchers/bulk-edit", body),
  exportSentVouchers: (body: RequestBodies["POST /api/export/sent-vouchers"]) =>
    post<"POST /api/export/sent-vouchers", MessageReply>("POST /api/export/sent-vouchers", body),
  /** `deleteLedgers`: of the ledgers the import created, those to delete once its vouchers are gone. */
  undoImport: (stamp: string, dryRun: boolean, deleteLedgers: string[] = []) =>
    post<"POST /api/tally/imports/undo", UndoReply>("POST /api/tally/imports/undo", { stamp, dryRun, deleteLedgers }),

  // Troubleshooting
  runChecks: () => postEmpty<CheckReport, ErrorReply & { busy?: boolean }>("/api/troubleshoot/run"),
  /** A fix that did not work still answers with its message. */
  fix: (body: RequestBodies["POST /api/troubleshoot/fix"]) => post<"POST /api/troubleshoot/fix", FixResult, Partial<FixResult>>("POST /api/troubleshoot/fix", body),
  helpPages: () => get<{ groups: LibraryGroup[] }>("/api/troubleshoot/library"),
  openDiagnostics: () => postEmpty<Done>("/api/diagnostics/open"),
};

/** A message for the user from anything a call may throw. */
export function messageOf(e: unknown): string {
  if (e instanceof ApiError) return e.message;
  if (e instanceof Error) return e.message;
  return String(e);
}
