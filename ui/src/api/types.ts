// The shapes of the bridge's replies that the window reads. Members the window does not use
// are left out; the bridge may send more.

export interface TallyStatus {
  reachable: boolean;
  company: string | null;
  port: string;
  checking?: boolean;
  working?: boolean;
  selected?: string;
  stalled?: boolean; // an exchange with TallyPrime has gone unanswered for about 10 s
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
  storeError: string; // saves are failing: why
  storeNotice?: string; // a damaged record file found at the start: where it went, until dismissed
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

export interface VoucherTypesReply {
  voucherTypes: { name: string; parent?: string }[];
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
  stalled?: boolean; // TallyPrime has not answered the send's request for about 10 s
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

/** /api/tally/recon/brs: the Bank Reconciliation Statement of a bank as of a date. */
export interface BrsEntry {
  date: string;
  dateDisplay: string;
  narration: string;
  reference: string;
  voucher: string;
  amount: number;
}

export interface BrsSection {
  id: string;
  title: string;
  entries: BrsEntry[];
  total: number;
}

export interface BrsReply {
  ok: true;
  bank: string;
  asOf: string;
  asOfDisplay: string;
  booksBalance: number;
  sections: BrsSection[];
  bankBalance: number;
  statement: boolean;
  statementBalance: number | null;
  statementTo: string; // the matched statement's last date, YYYYMMDD; "" without one
  statementToDisplay: string;
  difference: number | null;
  balanced: boolean;
}

/** /api/start-at-login: whether the connector starts when the user logs in, named as the system does. */
export interface LoginStart {
  enabled: boolean;
  label: string;
}

/** What every refusal may carry: the bridge's error, TallyPrime's issues, a 422's detail. */
export interface ErrorReply {
  ok?: boolean;
  error?: string;
  message?: string;
  code?: string;
  issues?: Issue[];
  detail?: unknown;
}

/** A reply whose content the window does not read. */
export type Done = Record<string, unknown>;

/** A reply that carries a message for the user (the exports, Show TallyPrime). */
export interface MessageReply {
  message: string;
}

// The request bodies, one per route the window posts to. A test holds them to the bridge's
// declared schemas (ui/tests/types/): every member the bridge reads, of its type, and nothing
// it would drop.

export interface StatementBody {
  smartData: SmartData;
  bankLedger: string;
}

/** One row's edit in the review: left out, or its ledger and voucher type. */
export interface RowEdit {
  include?: false;
  ledger?: string;
  voucherType?: string;
}

export interface ImportBody extends StatementBody {
  mapping: Record<string, RowEdit>;
  autoCreateLedgers: boolean;
  ledgerGroups: Record<string, string>; // ledger -> the group the user confirmed
  skipDuplicates: boolean;
  sendWithoutDayBookCheck: boolean;
  dryRun: boolean;
}

export interface ReviewedRow {
  srNo: number;
  tallyDate: string | null;
  date: string;
  narration: string;
  amount: number;
  direction: string;
  ledger: string;
  voucherType: string;
  status: string;
}

export interface ReconEditBody {
  remoteId: string;
  bank: string;
  date: string;
  bankDate?: string | null; // "" clears, YYYYMMDD sets, absent leaves
  narration?: string | null;
}

export interface BulkEditBody {
  preview?: boolean;
  remoteIds: string[];
  findText: string | null;
  replaceText: string | null;
  ledger: string | null;
  voucherType: string | null;
  date: string | null;
}

/**
 * A ledger an import created, as the undo of that import answers: in a dry run "deletable"
 * (nothing else uses it: it goes when ticked) or "kept"; after the undo "deleted", "kept",
 * "unverified" (deleting was asked, Tally's ledgers could not be read back) or "absent" (Tally no
 * longer has it). `reason` says why it stays, "" when it goes or went.
 */
export interface UndoLedger {
  name: string;
  fate: "deletable" | "deleted" | "kept" | "unverified" | "absent";
  reason: string;
}

export interface RequestBodies {
  "POST /api/state/notice/dismiss": { notice: string };
  "POST /api/tally/company": { company: string };
  "POST /api/tally/ledger": { name: string; parent: string; create: boolean };
  "POST /api/tally/voucher-type": { name: string; parent: string };
  "POST /api/prepare": StatementBody;
  "POST /api/import": ImportBody;
  "POST /api/learned/forget": { company: string; lessons: { core: string; isDebit: boolean }[] };
  "POST /api/login": { email: string; password: string };
  "POST /api/export-excel": { smartData: SmartData; rawData: SmartData | null; metadata: StatementMetadata; fileName: string };
  "POST /api/open-folder": { path: string };
  "POST /api/tally/recon/set": { edits: ReconEditBody[] };
  "POST /api/tally/recon/undo": { runId: number };
  "POST /api/tally/recon/match": { bank: string; smartData: SmartData };
  "POST /api/tally/recon/reject": { rowKey: string; lineKey: string };
  "POST /api/tally/recon/brs/export": { bank: string; asOf: string };
  "POST /api/tally/vouchers/bulk-edit": BulkEditBody;
  "POST /api/tally/imports/undo": { stamp: string; dryRun: boolean; deleteLedgers: string[] };
  "POST /api/export/reviewed-rows": { company: string; bankLedger: string; rows: ReviewedRow[] };
  "POST /api/export/sent-vouchers": { stamp: string; from: string; to: string };
  "POST /api/troubleshoot/fix": { id: string; params: Record<string, unknown> };
  "POST /api/start-at-login": { enabled: boolean };
}
