// The only code that talks to the bridge. Every call carries this run's key (from the page's
// ?k=), sends and reads JSON, and turns every way a call can fail into one ApiError.
import type { Issue } from "./types";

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
  readonly body: unknown; // the reply as read, or null

  constructor(kind: FailureKind, status: number, message: string, issues: Issue[] = [], body: unknown = null) {
    super(message);
    this.name = "ApiError";
    this.kind = kind;
    this.status = status;
    this.issues = issues;
    this.body = body;
  }
}

export const LOST_MESSAGE =
  "The connector is not answering. Check that it is still running (its icon is in the tray), then try again.";
export const LOGIN_MESSAGE = "Please sign in to the Rovuv Ozuriveva.";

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
    if (status >= 200 && status < 300) return new ApiError("lost", status, "The connector sent an answer the window cannot read.", [], body);
    return new ApiError("status", status, `The connector answered with status ${status}.`, [], body);
  }
  const issues = Array.isArray(body.issues) ? (body.issues as Issue[]) : [];
  if (status === 401 && body.code === "login_required")
    return new ApiError("login_required", status, typeof body.message === "string" ? body.message : LOGIN_MESSAGE, issues, body);
  if (status === 422) return new ApiError("invalid", status, describeDetail(body.detail), issues, body);
  const error = typeof body.error === "string" && body.error ? body.error : typeof body.message === "string" ? body.message : "";
  if (status < 200 || status >= 300)
    return new ApiError("status", status, error || `The connector answered with status ${status}.`, issues, body);
  if (body.ok === false) return new ApiError("refused", status, error || issues[0]?.title || "The request was not carried out.", issues, body);
  return null;
}

type LoginListener = (failure: ApiError) => void;
const loginRequiredListeners = new Set<LoginListener>();

/** Called on every 401 login_required (the shell sends the user to sign-in); returns the unsubscribe. */
export function onLoginRequired(listener: LoginListener): () => void {
  loginRequiredListeners.add(listener);
  return () => loginRequiredListeners.delete(listener);
}

export interface CallOptions {
  signal?: AbortSignal;
  timeoutMs?: number; // no answer by then counts as a lost connection
}

async function call<T>(method: "GET" | "POST", path: string, body?: unknown, options: CallOptions = {}): Promise<T> {
  const headers: Record<string, string> = { "X-OV-Local-Key": localKey(), Accept: "application/json" };
  let payload: string | undefined;
  if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    payload = JSON.stringify(body);
  }
  // One controller for the caller's abort and the time-out (AbortSignal.any is too new for WebKitGTK).
  const controller = new AbortController();
  let timedOut = false;
  const onAbort = () => controller.abort();
  options.signal?.addEventListener("abort", onAbort);
  const timer = options.timeoutMs
    ? setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, options.timeoutMs)
    : undefined;
  let res: Response;
  let parsed: unknown = null;
  try {
    try {
      res = await fetch(path, { method, headers, body: payload, signal: controller.signal, cache: "no-store" });
    } catch (e) {
      if (!timedOut && options.signal?.aborted) throw e;
      throw new ApiError("lost", 0, LOST_MESSAGE);
    }
    try {
      parsed = await res.json();
    } catch {
      if (timedOut) throw new ApiError("lost", 0, LOST_MESSAGE);
      parsed = null;
    }
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener("abort", onAbort);
  }
  const failure = failureOf(res.status, parsed);
  if (failure) {
    if (failure.kind === "login_required") loginRequiredListeners.forEach((listener) => listener(failure));
    throw failure;
  }
  return parsed as T;
}

export const api = {
  get: <T>(path: string, options?: CallOptions) => call<T>("GET", path, undefined, options),
  post: <T>(path: string, body?: unknown, options?: CallOptions) => call<T>("POST", path, body, options),
};

/** A message for the user from anything a call may throw. */
export function messageOf(e: unknown): string {
  if (e instanceof ApiError) return e.message;
  if (e instanceof Error) return e.message;
  return String(e);
}
