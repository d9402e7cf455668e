// The shapes of the troubleshooting routes' replies (/api/troubleshoot/run, /fix, /library).
import type { Issue } from "../api/types";

export type CheckStatus = "ok" | "fail" | "warn" | "skip";

export interface FixInput {
  name: string;
  placeholder: string;
}

export interface Fix {
  id: string;
  label: string;
  params: Record<string, unknown>;
  confirm: string;
  input?: FixInput;
  danger?: boolean;
  after?: string; // "user": the user still has to act in TallyPrime afterwards
  choice?: boolean; // the fixes of this check are alternatives
}

export interface Check {
  id: string;
  group: string;
  label: string;
  status: CheckStatus;
  summary: string;
  issue: Issue | null;
  fixes: Fix[];
}

export interface Backup {
  id: string;
  original: string;
  reason: string;
  at: string;
}

export interface CheckReport {
  ok: boolean;
  checks: Check[];
  problems: number;
  warnings: number;
  ready: boolean;
  tally: { exe: string; ini: string; version: string; port: number; company: string };
  backups: Backup[];
}

export interface FixResult {
  ok: boolean;
  message: string;
  changed?: string[];
  backup?: string;
  needsUser?: boolean;
  issues?: Issue[];
  busy?: boolean;
}

export interface LibraryItem {
  code: string;
  severity: string;
  title: string;
  why: string;
  steps: string[];
  automatic: "fixes" | "helps" | "";
  automaticText: string;
}

export interface LibraryGroup {
  name: string;
  problems: LibraryItem[];
}
