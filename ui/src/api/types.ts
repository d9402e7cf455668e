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
  source: ProposalSource | "";
  sourceText: string; // where the proposal came from, as the grid shows it
  lesson: LessonKey | null; // the lesson behind a learned proposal
  rules: RulesProposal | null; // what the rules propose instead of a lesson
  reference?: string; // the statement's cheque or reference number
  newLedgerGroup?: string; // the group a new ledger of the proposed name would go under
  partyGroup?: string; // the group of a ledger the user names for the row
}

export type ProposalSource = "learned" | "rule" | "ledger" | "default";

/** Which statement rows a lesson is for. */
export interface LessonKey {
  core: string;
  isDebit: boolean;
}

export interface RulesProposal {
  ledger: string;
  voucherType: string;
  source: ProposalSource;
  sourceText: string;
}

/** One entry of /api/learned. */
export interface Lesson extends LessonKey {
  direction: "debit" | "credit";
  ledger: string;
  voucherType: string;
  count: number;
  last: string;
  sourceText: string;
}

export interface LearnedReply {
  company: string;
  lessons: Lesson[];
  max: number;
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
  ledgersToCreateGroups?: { name: string; group: string }[];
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
  /** What is known of what reached TallyPrime: "unconfirmed" while sent vouchers wait to be checked. */
  landed?: "confirmed" | "unconfirmed" | "none";
  unconfirmed?: number;
  dedupeSkipped?: boolean;
  ledgersCreated?: string[];
  sentRows?: number[]; // the statement rows TallyPrime confirmed, by index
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

/** One of the user's recent conversions, as the service lists it. */
export interface ConversionSummary {
  id: number;
  fileName?: string;
  bankName?: string | null;
  createdAt?: string;
  pageCount?: number;
  transactionCount?: number;
  [key: string]: unknown;
}

/** The statement metadata the connector reads by name. */
export interface StatementMetadata {
  bankName?: string | null;
  accountNumber?: string | null;
  accountHolder?: string | null;
  ifscCode?: string | null;
  statementPeriod?: string | null;
  [key: string]: unknown;
}

/** /api/convert and /api/conversion/{id}: a converted statement. */
export interface ConversionReply {
  ok: true;
  smartData: SmartData;
  rawData?: SmartData;
  metadata?: StatementMetadata;
  fileName?: string;
  pagesProcessed?: number;
  conversionId?: number;
}

/** /api/export-excel. */
export interface ExportReply {
  ok: true;
  path: string;
  fileName: string;
  folder: string;
  rows: number;
  message: string;
}
