// Column definitions shared by every grid of the window, so dates, money and master names look
// and behave the same everywhere.
import type { ColDef, ColDefField, SuppressKeyboardEventParams } from "ag-grid-community";
import { themeQuartz } from "ag-grid-community";
import { amount, date } from "../format/format";
import { ChoiceEditor, typedAhead, type ChoiceEditorParams } from "./ChoiceEditor";

export const gridTheme = themeQuartz.withParams({
  fontFamily: "inherit",
  fontSize: 13,
  headerFontSize: 13,
  headerFontWeight: 600,
  rowHeight: 32,
  headerHeight: 36,
  spacing: 6,
  // Tight cells, so a statement's columns fit a laptop's width beside a long narration.
  cellHorizontalPadding: 10,
  accentColor: "#1f5fbf",
  foregroundColor: "#1b2430",
  headerBackgroundColor: "#f1f4f8",
  headerTextColor: "#1b2430",
  borderColor: "#d5dbe3",
  rowHoverColor: "#eef3fb",
  // The tick says whether a row is sent; a tinted background on most rows would only be noise.
  selectedRowBackgroundColor: "transparent",
  oddRowBackgroundColor: "#fbfcfd",
  wrapperBorderRadius: 6,
  focusShadow: { radius: 0, spread: 2, color: "#1f5fbf" },
});

/**
 * What every column of every grid can do unless it says otherwise: sort, resize, no header menu,
 * and a heading that takes a second line rather than being cut ("Withdrawal (₹)" in a narrow column).
 */
export const defaultColumn: ColDef = { sortable: true, resizable: true, suppressHeaderMenuButton: true, wrapHeaderText: true, autoHeaderHeight: true };

/** A date shown as DD-MM-YYYY; sorted by `sortField` (YYYYMMDD) when given. */
export function dateColumn<T>(field: ColDefField<T>, headerName = "Date", sortField?: keyof T & string): ColDef<T> {
  return {
    field,
    headerName,
    width: 100,
    valueFormatter: (p) => date(p.value as string),
    comparator: sortField
      ? (_a, _b, na, nb) => String(na.data?.[sortField] ?? "").localeCompare(String(nb.data?.[sortField] ?? ""))
      : undefined,
    cellClass: "cell-date",
  };
}

/** Money: right-aligned, two decimals in lakh grouping (the header names the ₹). */
export function moneyColumn<T>(field: ColDefField<T>, headerName: string): ColDef<T> {
  return {
    field,
    headerName: `${headerName} (₹)`,
    width: 132, // crores (5,00,00,000.00) and the header's "Withdrawal (₹)"
    valueFormatter: (p) => amount(p.value as number | null),
    cellClass: "cell-money",
    headerClass: "ag-right-aligned-header",
  };
}

export function textColumn<T>(field: ColDefField<T>, headerName: string, flex = 1, minWidth = 160): ColDef<T> {
  return { field, headerName, flex, minWidth, tooltipField: field };
}

// The grid starts an edit on the first key typed on a cell, but its type-ahead box takes the focus
// a moment later (longer on a busy machine): keys typed meanwhile reach the cell and are kept for
// the box, so "HDFC" and Enter typed fast lose nothing. Once the box has the focus, Enter and the
// arrows belong to its list.
function keepKeysInEditor(p: SuppressKeyboardEventParams): boolean {
  if (!p.editing) {
    typedAhead.clear();
    return false;
  }
  if (!(p.event.target instanceof HTMLInputElement)) return typedAhead.keep(p.event);
  return ["Enter", "ArrowUp", "ArrowDown"].includes(p.event.key);
}

/** A ledger or voucher-type cell: edited with a type-ahead over `options`. */
export function choiceColumn<T>(
  field: ColDefField<T>,
  headerName: string,
  params: ChoiceEditorParams<T>,
  editable: (row: T | undefined) => boolean,
  size: Pick<ColDef<T>, "width" | "flex" | "minWidth" | "cellClass"> = { width: 200 },
): ColDef<T> {
  return {
    field,
    headerName,
    ...size,
    editable: (p) => editable(p.data),
    cellEditor: ChoiceEditor,
    cellEditorPopup: true,
    cellEditorPopupPosition: "under",
    cellEditorParams: params,
    suppressKeyboardEvent: keepKeysInEditor,
    cellClassRules: { "cell-editable": (p) => editable(p.data) },
    tooltipField: field,
  };
}

/** What TallyPrime showed after a change, per row: `done` in green, anything else as the reason. */
export function resultColumn<T>(field: ColDefField<T>, done: string): ColDef<T> {
  return {
    field,
    headerName: "Result",
    width: 220,
    tooltipField: field,
    cellClassRules: { "status-new": (p) => p.value === done, "status-invalid": (p) => Boolean(p.value && p.value !== done) },
  };
}
