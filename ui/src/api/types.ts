// The shapes of the bridge's replies that the window reads. Members the window does not use
// are left out; the bridge may send more.

export interface TallyStatus {
  reachable: boolean;
  company: string | null;
  port: string;
  checking?: boolean;
  working?: boolean;
  selected?: string;
}

export interface RemoteConfig {
  enabled: boolean;
  requireLogin: boolean;
  minVersion: string;
  latestVersion: string;
  downloadUrl: string;
  message: string;
  apiBase: string;
}

export interface BridgeState {
  version: string;
  brand: string;
  config: RemoteConfig;
  updateRequired: boolean;
  loggedIn: boolean;
  user: Record<string, unknown> | null;
  tally: TallyStatus;
  storeError: string;
}

export interface IssueAction {
  type: string;
  rows?: number[];
  label?: string;
  [key: string]: unknown;
}

export interface Issue {
  code: string;
  severity: "blocker" | "warning" | "info" | string;
  title: string;
  why: string;
  steps: string[];
  detail: string;
  rows: number[];
  action?: IssueAction;
}

export interface Company {
  name: string;
  from?: string;
}

export interface CompaniesReply {
  companies: Company[];
  selected: string;
  active: string | null;
  selectedMissing: boolean;
  warning: string;
}

export interface Ledger {
  name: string;
  parent: string;
}

export interface LedgersReply {
  company: string | null;
  ledgers: Ledger[];
  groups: string[];
}

export interface SmartData {
  headers: string[];
  rows: unknown[][];
}

export interface PreparedRow {
  index: number;
  srNo: number;
  date: string;
  tallyDate: string | null;
  narration: string;
  amount: number;
  direction: "debit" | "credit" | "";
  voucherType: string;
  ledger: string;
  category: string;
  duplicate: boolean;
  dupSource: "tally" | "local" | "batch" | "";
  dupWhen: string;
  valid: boolean;
  derived: boolean;
  reason: string;
  include: boolean;
}

export interface PrepareReply {
  company: string | null;
  ledgers: Ledger[];
  voucherTypes: string[];
  voucherTypeParents: { name: string; parent: string }[] | Record<string, string>;
  groups: string[];
  dedupeChecked: boolean;
  dedupeNote: string;
  rows: PreparedRow[];
  summary: { total: number; valid: number; duplicates: number; invalid: number; ready: number };
}

export interface ImportSummary {
  toImport: number;
  duplicatesSkipped: number;
  invalidSkipped: number;
  invalid: { index: number; date: string; narration: string; reason: string }[];
  ledgersToCreate: string[];
  dedupeChecked: boolean;
  company: string | null;
}

export interface ImportReply extends Partial<ImportSummary> {
  ok: boolean;
  dryRun?: boolean;
  blocked?: boolean;
  error?: string;
  message?: string;
  issues: Issue[];
  created?: number;
  expected?: number;
  reconciled?: boolean;
  ledgersCreated?: string[];
  batches?: number;
  batchesTotal?: number;
  diagnosticsDir?: string;
}

export interface Progress {
  active: boolean;
  stage: string;
  done: number;
  total: number;
  at?: number;
}
