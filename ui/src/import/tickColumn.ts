// The review grid's tick column: one plain checkbox per row, bound to the row's `include`, and a
// header checkbox for every row shown. Plain DOM components rather than React ones and rather than
// the grid's row selection: the grid paints a screenful of these per frame while the user scrolls
// through tens of thousands of rows, and the grid's selection walks every row on each tick.
import type { ColDef, ICellRendererComp, ICellRendererParams, IHeaderComp, IHeaderParams, IRowNode } from "ag-grid-community";
import type { GridRow } from "./rowModel";

/** What the column asks of the grid around it. */
export interface TickBoard {
  /** Ticks or unticks one row (a row that cannot be sent stays unticked). */
  tick: (node: IRowNode<GridRow>, on: boolean) => void;
  /** Ticks every row that can be sent among those shown, or unticks them all. */
  tickShown: (on: boolean) => void;
  /** Of the rows shown, how many can be sent and how many of those are ticked. */
  shown: () => { tickable: number; ticked: number };
  /** The header to tell when the counts change, or none (functions only: the grid copies its params). */
  attach: (header: TickAllHeader) => void;
  detach: (header: TickAllHeader) => void;
}

interface TickParams {
  board: TickBoard;
}

class TickCell implements ICellRendererComp<GridRow> {
  private input = document.createElement("input");
  private params!: ICellRendererParams<GridRow> & TickParams;
  private readonly onChange = () => this.params.board.tick(this.params.node, this.input.checked);

  init(params: ICellRendererParams<GridRow> & TickParams) {
    this.input.type = "checkbox";
    this.input.className = "tick";
    this.input.tabIndex = -1; // the cell takes the focus; Space on it ticks
    this.input.addEventListener("change", this.onChange);
    this.refresh(params);
  }

  getGui() {
    return this.input;
  }

  refresh(params: ICellRendererParams<GridRow> & TickParams) {
    this.params = params;
    const row = params.data;
    this.input.checked = Boolean(row?.include);
    this.input.disabled = !row?.tickable;
    this.input.setAttribute("aria-label", row ? `Send row ${row.srNo}` : "Send");
    return true;
  }

  destroy() {
    this.input.removeEventListener("change", this.onChange);
  }
}

export class TickAllHeader implements IHeaderComp {
  private input = document.createElement("input");
  private board!: TickBoard;
  private readonly onChange = () => this.board.tickShown(this.input.checked);

  init(params: IHeaderParams & TickParams) {
    this.board = params.board;
    this.input.type = "checkbox";
    this.input.className = "tick";
    this.input.setAttribute("aria-label", "Tick every row shown");
    this.input.title = "Tick to send";
    this.input.addEventListener("change", this.onChange);
    this.board.attach(this);
    this.update();
  }

  /** Checked when every row shown that can be sent is ticked, half when some are. */
  update() {
    const { tickable, ticked } = this.board.shown();
    this.input.checked = tickable > 0 && ticked === tickable;
    this.input.indeterminate = ticked > 0 && ticked < tickable;
    this.input.disabled = tickable === 0;
  }

  getGui() {
    return this.input;
  }

  refresh() {
    this.update();
    return true;
  }

  destroy() {
    this.input.removeEventListener("change", this.onChange);
    this.board.detach(this);
  }
}

export const TICK_COLUMN = "tick";

export function tickColumn(board: TickBoard): ColDef<GridRow> {
  return {
    colId: TICK_COLUMN,
    headerName: "Tick",
    width: 40,
    lockPosition: "left",
    sortable: false,
    resizable: false,
    suppressMovable: true,
    cellClass: "cell-tick",
    headerClass: "header-tick",
    cellRenderer: TickCell,
    cellRendererParams: { board },
    headerComponent: TickAllHeader,
    headerComponentParams: { board },
  };
}
