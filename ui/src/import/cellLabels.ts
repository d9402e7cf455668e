// What a screen reader says for each cell of the review grid: the column, the row's Sr number and
// what the cell shows ("Ledger for row 12, Electricity Charges", "Withdrawal, row 12, 1,250.00"),
// instead of the bare value the grid leaves it with. One plain-DOM renderer writes the cell's
// text and its label together, so a cell drawn again while scrolling is labelled in the same step.
import type { ColDef, ICellRendererComp, ICellRendererParams } from "ag-grid-community";
import type { GridRow } from "./rowModel";

/**
 * How a column names its cells: a master the user chooses is the row's ("Ledger for row 12,
 * …"), the Sr cell is the row itself ("Row 12"), the rest read "Date, row 12, …".
 */
export interface CellNaming {
  name: string;
  form?: "chosen" | "row";
}

/** The label of a cell showing `shown` in `row`. */
export function cellLabel(naming: CellNaming, row: GridRow, shown: string): string {
  if (naming.form === "row") return `Row ${row.srNo}`;
  const what = shown.trim() || (naming.form === "chosen" ? "none chosen" : "blank");
  return naming.form === "chosen" ? `${naming.name} for row ${row.srNo}, ${what}` : `${naming.name}, row ${row.srNo}, ${what}`;
}

/** Sets the grid cell's own label: the cell is what the reader's focus is on. */
export function labelCell(params: ICellRendererParams<GridRow>, naming: CellNaming, shown: string) {
  if (params.data) params.eGridCell.setAttribute("aria-label", cellLabel(naming, params.data, shown));
  else params.eGridCell.removeAttribute("aria-label");
}

type LabelledParams = ICellRendererParams<GridRow> & { naming: CellNaming };

class LabelledCell implements ICellRendererComp<GridRow> {
  private readonly text = document.createElement("span");

  init(params: LabelledParams) {
    this.refresh(params);
  }

  getGui() {
    return this.text;
  }

  refresh(params: LabelledParams) {
    const shown = params.valueFormatted ?? (params.value === null || params.value === undefined ? "" : String(params.value));
    this.text.textContent = shown; // as text: narrations and ledger names are outside data
    labelCell(params, params.naming, shown);
    return true;
  }
}

/** `column` with its cells labelled as `naming` says. */
export function labelled(column: ColDef<GridRow>, naming: CellNaming): ColDef<GridRow> {
  return { ...column, cellRenderer: LabelledCell, cellRendererParams: { ...column.cellRendererParams, naming } };
}
