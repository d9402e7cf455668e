// The review grid: one row per statement line, ticked rows are the ones to send. The tick is the
// row's `include`, shown by the tick column; ledger and voucher type are edited in place. Every
// change goes through the review model, which says which rows to draw again.
import { forwardRef, memo, useEffect, useImperativeHandle, useMemo, useRef } from "react";
import { flushSync } from "react-dom";
import {
  ClientSideRowModelApiModule,
  ColumnApiModule,
  ClientSideRowModelModule,
  CellStyleModule,
  createGrid,
  CustomEditorModule,
  ExternalFilterModule,
  ModuleRegistry,
  RenderApiModule,
  RowApiModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
  type CellValueChangedEvent,
  type ColDef,
  type GridApi,
  type GridOptions,
  type ICellRendererComp,
  type ICellRendererParams,
  type IRowNode,
} from "ag-grid-community";
import { choiceColumn, dateColumn, defaultColumn, gridTheme, moneyColumn, textColumn } from "../grid/columns";
import { labelCell, labelled } from "./cellLabels";
import { passesFilter, sourceOf, type GridRow, type RowFilter } from "./rowModel";
import type { ReviewModel, RowField } from "./reviewModel";
import { matcher, type Search } from "./search";
import type { ShownStore } from "./shownStore";
import { TICK_COLUMN, tickColumn, type TickAllHeader, type TickBoard } from "./tickColumn";

ModuleRegistry.registerModules([
  ClientSideRowModelApiModule,
  ColumnApiModule,
  ClientSideRowModelModule,
  CellStyleModule,
  CustomEditorModule,
  ExternalFilterModule,
  RenderApiModule,
  RowApiModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
]);

export const NEW_LEDGER = "+ Create new ledger…";
const GRID_NAME = "Statement rows";
export const NEW_VOUCHER_TYPE = "+ New voucher type…";

export interface ReviewGridHandle {
  /** Applies the filter and the search again (after a change that may move rows in or out). */
  applyFilter: () => void;
  /** Shows the rows `search` finds now, ahead of the `search` prop. */
  search: (search: Search) => void;
  /** The rows the filter and the search show, in the grid's order. */
  shownRows: () => GridRow[];
  focusFirstCell: () => void;
}

export interface ReviewGridProps {
  model: ReviewModel;
  /** Kept current by the grid: what the filter and the search show. */
  shown: ShownStore;
  ledgerNames: () => readonly string[];
  voucherTypeNames: () => readonly string[];
  filter: RowFilter;
  search: Search;
  onCreate: (kind: "ledger" | "voucherType", typed: string, row: GridRow) => void;
  onForget: (row: GridRow) => void;
}

// Where the row's proposal came from, and for a learned one the way to take the lesson back.
class SourceCell implements ICellRendererComp<GridRow> {
  private readonly cell = document.createElement("span");
  private readonly text = document.createElement("span");
  private readonly forget = document.createElement("button");
  private params!: ICellRendererParams<GridRow> & SourceParams;
  private readonly onForget = () => this.params.data && this.params.onForget(this.params.data);

  init(params: ICellRendererParams<GridRow> & SourceParams) {
    this.cell.className = "source-cell";
    this.forget.type = "button";
    this.forget.className = "link-button";
    this.forget.textContent = "Forget";
    this.forget.title = "Forget what the connector learned for rows like this one";
    this.forget.addEventListener("click", this.onForget);
    this.cell.append(this.text);
    this.refresh(params);
  }

  getGui() {
    return this.cell;
  }

  refresh(params: ICellRendererParams<GridRow> & SourceParams) {
    this.params = params;
    const row = params.data;
    this.text.className = row?.source === "learned" ? "source-learned" : "cell-muted";
    this.text.textContent = row ? sourceOf(row) : "";
    labelCell(params, { name: "Source" }, this.text.textContent);
    if (row?.lesson) this.cell.append(this.forget);
    else this.forget.remove();
    return true;
  }

  destroy() {
    this.forget.removeEventListener("click", this.onForget);
  }
}

interface SourceParams {
  onForget: (row: GridRow) => void;
}

// The two masters a row names, each edited with a type-ahead over the company's own list.
const MASTER_COLUMNS = [
  { kind: "ledger", label: "Ledger", names: "ledgerNames", createLabel: NEW_LEDGER, size: { width: 150, minWidth: 120, cellClass: "cell-wrap" } },
  { kind: "voucherType", label: "Voucher type", names: "voucherTypeNames", createLabel: NEW_VOUCHER_TYPE, size: { width: 124 } },
] as const;

// Only rows that can be sent are worth editing.
const editable = (row: GridRow | undefined) => Boolean(row?.tickable);

// Narration and status may take two lines: the row is tall enough for both, so nothing is cut.
const WRAP = "cell-wrap";
const NARRATION_MIN = 196;
const NARRATION_MAX = 380;

// Memoized with stable props: a tick re-renders the summary around the grid, never the grid.
export const ReviewGrid = memo(
  forwardRef<ReviewGridHandle, ReviewGridProps>(function ReviewGrid(props, ref) {
    const apiRef = useRef<GridApi<GridRow> | null>(null);
    const propsRef = useRef(props);
    propsRef.current = props;
    const searchRef = useRef({ search: props.search, test: matcher(props.search) });
    const setSearch = (search: Search) => {
      const current = searchRef.current.search;
      if (current.text === search.text && current.column === search.column) return false;
      searchRef.current = { search, test: matcher(search) };
      return true;
    };

    // The ticks: each one changes its row, its cell, the summary and the header's counts, and
    // nothing that walks all the rows. The counts of the rows shown are counted again when the
    // rows shown change.
    const board = useMemo(() => {
      const { shown, model } = props;
      const countShown = () => {
        let rows = 0,
          tickable = 0,
          ticked = 0;
        apiRef.current?.forEachNodeAfterFilter((n) => {
          rows++;
          if (!n.data?.tickable) return;
          tickable++;
          if (n.data.include) ticked++;
        });
        shown.set({ rows, tickable, ticked });
      };
      let header: TickAllHeader | null = null;
      const ticks: TickBoard & { countShown: () => void; ticking: boolean } = {
        attach: (h) => void (header = h),
        detach: (h) => void (header === h && (header = null)),
        shown: () => shown.snapshot(),
        countShown: () => {
          countShown();
          header?.update();
        },
        ticking: false, // a tick counts itself in, without walking the rows shown
        tick: (node: IRowNode<GridRow>, on: boolean) => {
          const row = node.data;
          ticks.ticking = true;
          // The counts around the grid draw in the same task as the tick, so the frame that
          // shows the box shows them too.
          const changed = flushSync(() => Boolean(row && model.tick(row, on)));
          ticks.ticking = false;
          if (changed && node.displayed) {
            const s = shown.snapshot();
            shown.set({ ...s, ticked: s.ticked + (on ? 1 : -1) });
          }
          // Also puts back a box the user clicked on a row that cannot change.
          apiRef.current?.refreshCells({ rowNodes: [node], columns: [TICK_COLUMN] });
          header?.update();
        },
        tickShown: (on: boolean) => {
          const rows: GridRow[] = [];
          apiRef.current?.forEachNodeAfterFilter((n) => void (n.data && rows.push(n.data)));
          model.set(rows, "include", on);
          countShown();
          header?.update();
        },
      };
      return ticks;
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, []);

    const columns = useMemo<ColDef<GridRow>[]>(() => {
      // A master the user chooses, by type-ahead over the company's list, or one made on the spot.
      const master = (m: (typeof MASTER_COLUMNS)[number], size: ColDef<GridRow>) =>
        labelled(
          choiceColumn<GridRow>(
            m.kind,
            m.label,
            {
              label: m.label,
              options: () => propsRef.current[m.names](),
              createLabel: m.createLabel,
              onCreate: (typed, row) => propsRef.current.onCreate(m.kind, typed, row),
            },
            editable,
            size,
          ),
          { name: m.label, form: "chosen" },
        );
      // Nothing is pinned: the columns an accountant reads first (Sr to Status) fit the window's
      // own width, and pinned columns would draw every row twice while scrolling.
      const cols: ColDef<GridRow>[] = [
        tickColumn(board),
        labelled(
          { field: "srNo", headerName: "Sr", width: 52, cellClass: "cell-muted cell-money", headerClass: "ag-right-aligned-header" },
          { name: "Sr", form: "row" },
        ),
        labelled({ ...dateColumn<GridRow>("date", "Date", "tallyDate"), width: 96 }, { name: "Date" }),
        labelled(
          { ...textColumn<GridRow>("narration", "Narration", 1, NARRATION_MIN), width: NARRATION_MIN, flex: undefined, cellClass: WRAP },
          { name: "Narration" },
        ),
        labelled({ ...moneyColumn<GridRow>("withdrawal", "Withdrawal"), headerName: "Withdrawal", width: 108 }, { name: "Withdrawal" }),
        labelled({ ...moneyColumn<GridRow>("deposit", "Deposit"), headerName: "Deposit", width: 108 }, { name: "Deposit" }),
        master(MASTER_COLUMNS[0], { ...MASTER_COLUMNS[0].size, flex: 1 }),
        labelled(
          {
            field: "status",
            headerName: "Status",
            width: 124,
            tooltipValueGetter: (p) => (p.data ? statusTip(p.data) : undefined),
            cellClass: WRAP,
            cellClassRules: {
              "status-invalid": (p) => !p.data?.valid,
              "status-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
              "status-needs": (p) => Boolean(p.data?.needsLedger),
              "status-new": (p) => Boolean(p.data?.tickable && !p.data.needsLedger),
              "status-sent": (p) => Boolean(p.data?.sent),
            },
          },
          { name: "Status" },
        ),
        master(MASTER_COLUMNS[1], MASTER_COLUMNS[1].size),
        {
          colId: "source",
          headerName: "Source",
          flex: 1,
          minWidth: 120,
          valueGetter: (p) => (p.data ? sourceOf(p.data) : ""),
          tooltipValueGetter: (p) => (p.value ? String(p.value) : undefined),
          cellRenderer: SourceCell,
          cellRendererParams: { onForget: (row: GridRow) => propsRef.current.onForget(row) },
          cellClass: WRAP,
        },
        labelled(
          { field: "reference", headerName: "Chq./Ref. No.", width: 104, cellClass: "cell-muted", tooltipField: "reference" },
          { name: "Cheque or reference number" },
        ),
      ];
      return cols;
    }, [board]);

    // The grid draws its rows itself, without React: a user scrolls tens of thousands of rows
    // past, a screenful a frame. It is made once; what changes later reaches it through its api.
    const host = useRef<HTMLDivElement>(null);
    const created = useRef({ columns });
    useEffect(() => {
      const { model } = propsRef.current;
      const options: GridOptions<GridRow> = {
        theme: gridTheme.withParams({ rowHeight: 44 }),
        rowData: model.rows,
        columnDefs: created.current.columns,
        defaultColDef: defaultColumn,
        getRowId: (p) => String(p.data.index),
        isExternalFilterPresent: () => propsRef.current.filter !== "all" || searchRef.current.search.text.trim() !== "",
        doesExternalFilterPass: (node) =>
          node.data ? passesFilter(propsRef.current.filter, node.data) && searchRef.current.test(node.data) : true,
        rowClassRules: {
          "row-invalid": (p) => Boolean(p.data && !p.data.valid),
          "row-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
          "row-sent": (p) => Boolean(p.data?.sent),
        },
        // The narration takes what the other columns leave, within bounds: two readable lines
        // at the window's own size, more on a wide screen.
        onGridSizeChanged: (e) => {
          const others = e.api
            .getAllDisplayedColumns()
            .filter((c) => c.getColId() !== "narration")
            .reduce((sum, c) => sum + (c.getFlex() ? c.getMinWidth() : c.getActualWidth()), 0);
          const width = Math.max(NARRATION_MIN, Math.min(NARRATION_MAX, e.clientWidth - others - 2));
          e.api.setColumnWidths([{ key: "narration", newWidth: width }]);
        },
        // Filtered, searched or sorted: the header's counts are of the rows now shown.
        onModelUpdated: (e) => {
          apiRef.current = e.api; // the first rows come before createGrid returns
          board.countShown();
        },
        // The editor changed the row: the model keeps it as a step that can be undone.
        onCellValueChanged: (e: CellValueChangedEvent<GridRow>) => {
          const field = e.colDef.field as RowField | undefined;
          if (e.data && (field === "ledger" || field === "voucherType")) model.edited(e.data, field, String(e.oldValue ?? ""));
        },
        // Tab leaves the grid for the next control instead of walking thousands of cells.
        tabToNextCell: () => false,
        // Plain title tooltips: no listeners on every cell painted while scrolling.
        enableBrowserTooltips: true,
        stopEditingWhenCellsLoseFocus: true,
        animateRows: false,
        // Two rows beyond the screen: a screenful scrolled in a frame is all new rows anyway,
        // and fewer rows in the page make each frame lighter (see bench/grid_speed.mjs).
        rowBuffer: 2,
        suppressDragLeaveHidesColumns: true,
      };
      const api = createGrid(host.current!, options);
      apiRef.current = api;
      // The grid's own element is what a screen reader lands on: it carries the name (the
      // grid gives it none), and the grid keeps its row count (aria-rowcount) of the rows shown.
      host.current!.querySelector('[role="grid"], [role="treegrid"]')?.setAttribute("aria-label", GRID_NAME);
      // Space ticks the focused row; on the box itself the browser already does. Heard on the
      // grid's element, not as the grid's own cell event, which comes a task later.
      const onSpace = (key: KeyboardEvent) => {
        if (key.key !== " " || key.ctrlKey || key.altKey || key.metaKey) return;
        if (key.target instanceof HTMLInputElement || api.getEditingCells().length) return;
        const focused = api.getFocusedCell();
        const node = focused && !focused.rowPinned ? api.getDisplayedRowAtIndex(focused.rowIndex) : undefined;
        if (!node?.data) return;
        key.preventDefault();
        board.tick(node, !node.data.include);
      };
      host.current!.addEventListener("keydown", onSpace);
      // What the model changed is drawn again: those rows' cells, or all when many changed.
      const stop = model.subscribe((touched) => {
        if (board.ticking) return; // the tick draws its own cell and counts itself
        const rowNodes = touched === "all" ? undefined : touched.map((r) => api.getRowNode(String(r.index))).filter((n) => n !== undefined);
        // A change of many rows draws them again whole (their row's colours too), which also
        // draws their cells: refreshing the cells first would be work thrown away.
        if (touched === "all" || touched.length > 1) {
          api.redrawRows({ rowNodes });
          api.onFilterChanged();
        } else {
          api.refreshCells({ rowNodes, force: true });
          board.countShown();
        }
      });
      const hostElement = host.current!;
      return () => {
        hostElement.removeEventListener("keydown", onSpace);
        stop();
        apiRef.current = null;
        api.destroy();
      };
    }, [board]);
    useEffect(() => {
      const api = apiRef.current;
      if (api && api.getGridOption("columnDefs") !== columns) api.setGridOption("columnDefs", columns);
    }, [columns]);
    useEffect(() => {
      if (setSearch(props.search)) apiRef.current?.onFilterChanged();
    }, [props.search]);
    useEffect(() => apiRef.current?.onFilterChanged(), [props.filter]);

    useImperativeHandle(ref, () => ({
      applyFilter: () => apiRef.current?.onFilterChanged(),
      search: (search) => {
        if (setSearch(search)) apiRef.current?.onFilterChanged();
      },
      shownRows: () => {
        const rows: GridRow[] = [];
        apiRef.current?.forEachNodeAfterFilterAndSort((n) => void (n.data && rows.push(n.data)));
        return rows;
      },
      focusFirstCell: () => {
        const api = apiRef.current;
        if (!api) return;
        api.ensureIndexVisible(0);
        api.setFocusedCell(0, "narration");
      },
    }));

    return (
      <div className="grid-wrap" role="region" aria-label={GRID_NAME}>
        <div ref={host} className="grid-host" />
      </div>
    );
  }),
);

/** The whole of what the Status column says, when it says more than it shows. */
function statusTip(row: GridRow): string | undefined {
  if (!row.valid) return row.reason ? `Invalid: ${row.reason}` : undefined;
  if (row.needsLedger) return row.toSuspense ? "Goes to Suspense: choose the ledger it belongs to." : `The company has no ledger "${row.ledger}" yet.`;
  if (row.derived && row.balance) return `${row.status}: the running balance ${row.balance} gives the amount`;
  return row.status;
}
