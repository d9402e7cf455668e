// The review grid: one row per statement line, ticked rows are the ones to send. The tick is the
// row's `include`, shown by the tick column; ledger and voucher type are edited in place.
import { forwardRef, memo, useEffect, useImperativeHandle, useMemo, useRef } from "react";
import {
  ClientSideRowModelApiModule,
  ClientSideRowModelModule,
  CellStyleModule,
  createGrid,
  CustomEditorModule,
  ExternalFilterModule,
  ModuleRegistry,
  QuickFilterModule,
  RenderApiModule,
  RowApiModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
  type CellKeyDownEvent,
  type CellValueChangedEvent,
  type ColDef,
  type GridApi,
  type GridOptions,
  type ICellRendererComp,
  type ICellRendererParams,
  type IRowNode,
  type ModelUpdatedEvent,
} from "ag-grid-community";
import { choiceColumn, dateColumn, gridTheme, moneyColumn, textColumn } from "../grid/columns";
import { passesFilter, setTick, sourceOf, summarize, type GridRow, type RowFilter, type Summary } from "./rowModel";
import { TICK_COLUMN, tickColumn, type TickAllHeader, type TickBoard } from "./tickColumn";

ModuleRegistry.registerModules([
  ClientSideRowModelApiModule,
  ClientSideRowModelModule,
  CellStyleModule,
  CustomEditorModule,
  ExternalFilterModule,
  QuickFilterModule,
  RenderApiModule,
  RowApiModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
]);

export const NEW_LEDGER = "+ Create new ledger…";
export const NEW_VOUCHER_TYPE = "+ New voucher type…";

export interface ReviewGridHandle {
  /** Shows the rows' `include` after a change outside the grid, and counts the summary again. */
  refreshTicks: () => void;
  refreshCells: () => void;
  applyFilter: () => void;
  /** Shows the rows `text` finds now, ahead of the `search` prop. */
  search: (text: string) => void;
  focusFirstCell: () => void;
}

export interface ReviewGridProps {
  rows: GridRow[];
  /** Kept current by the grid at each tick; `onTicksChanged` says when. */
  summary: Summary;
  hasBalance: boolean;
  ledgerNames: () => readonly string[];
  voucherTypeNames: () => readonly string[];
  filter: RowFilter;
  search: string;
  onTicksChanged: () => void;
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
  { kind: "ledger", label: "Ledger", names: "ledgerNames", createLabel: NEW_LEDGER, size: { flex: 1, minWidth: 130 } },
  { kind: "voucherType", label: "Voucher type", names: "voucherTypeNames", createLabel: NEW_VOUCHER_TYPE, size: { width: 124 } },
] as const;

// Only rows that can be sent are worth editing.
const editable = (row: GridRow | undefined) => Boolean(row?.tickable);

// Memoized with stable props: a tick re-renders the summary around the grid, never the grid.
export const ReviewGrid = memo(
  forwardRef<ReviewGridHandle, ReviewGridProps>(function ReviewGrid(props, ref) {
    const apiRef = useRef<GridApi<GridRow> | null>(null);
    const filterRef = useRef(props.filter);
    filterRef.current = props.filter;
    const propsRef = useRef(props);
    propsRef.current = props;

    // The ticks: each one changes its row, its cell, the summary and the header's counts, and
    // nothing that walks all the rows. `shownCount` is counted again when the rows shown change.
    const board = useMemo(() => {
      const shownCount = { tickable: 0, ticked: 0 };
      const countShown = () => {
        shownCount.tickable = 0;
        shownCount.ticked = 0;
        apiRef.current?.forEachNodeAfterFilter((n) => {
          if (!n.data?.tickable) return;
          shownCount.tickable++;
          if (n.data.include) shownCount.ticked++;
        });
      };
      let header: TickAllHeader | null = null;
      const ticks: TickBoard & { countShown: () => void; changed: () => void } = {
        attach: (h) => void (header = h),
        detach: (h) => void (header === h && (header = null)),
        shown: () => shownCount,
        countShown: () => {
          countShown();
          header?.update();
        },
        changed: () => {
          header?.update();
          propsRef.current.onTicksChanged();
        },
        tick: (node: IRowNode<GridRow>, on: boolean) => {
          const row = node.data;
          if (row && setTick(propsRef.current.summary, row, on) && node.displayed) shownCount.ticked += on ? 1 : -1;
          // Also puts back a box the user clicked on a row that cannot change.
          apiRef.current?.refreshCells({ rowNodes: [node], columns: [TICK_COLUMN] });
          ticks.changed();
        },
        tickShown: (on: boolean) => {
          const { summary } = propsRef.current;
          apiRef.current?.forEachNodeAfterFilter((n) => void (n.data && setTick(summary, n.data, on)));
          countShown();
          apiRef.current?.refreshCells({ columns: [TICK_COLUMN] });
          ticks.changed();
        },
      };
      return ticks;
    }, []);

    const columns = useMemo<ColDef<GridRow>[]>(() => {
      const cols: ColDef<GridRow>[] = [
        tickColumn(board),
        { field: "srNo", headerName: "Sr", width: 60, cellClass: "cell-muted cell-money", headerClass: "ag-right-aligned-header" },
        dateColumn<GridRow>("date", "Date", "tallyDate"),
        textColumn<GridRow>("narration", "Narration", 3, 150),
        moneyColumn<GridRow>("withdrawal", "Withdrawal"),
        moneyColumn<GridRow>("deposit", "Deposit"),
      ];
      if (props.hasBalance)
        cols.push({ field: "balance", headerName: "Balance", width: 124, cellClass: "cell-money cell-muted", headerClass: "ag-right-aligned-header" });
      cols.push(
        ...MASTER_COLUMNS.map((m) =>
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
            m.size,
          ),
        ),
        {
          colId: "source",
          headerName: "Source",
          flex: 2,
          minWidth: 110,
          valueGetter: (p) => (p.data ? sourceOf(p.data) : ""),
          tooltipValueGetter: (p) => (p.value ? String(p.value) : undefined),
          cellRenderer: SourceCell,
          cellRendererParams: { onForget: (row: GridRow) => propsRef.current.onForget(row) },
        },
        {
          field: "status",
          headerName: "Status",
          flex: 1,
          minWidth: 130, // "Already in Tally" in full
          tooltipValueGetter: (p) => (p.data && !p.data.tickable ? p.data.status : undefined),
          cellClassRules: {
            "status-invalid": (p) => !p.data?.valid,
            "status-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
            "status-new": (p) => Boolean(p.data?.tickable),
          },
        },
      );
      return cols;
    }, [props.hasBalance, board]);

    // The grid draws its rows itself, without React: a user scrolls tens of thousands of rows
    // past, a screenful a frame. It is made once; what changes later reaches it through its api.
    const host = useRef<HTMLDivElement>(null);
    const created = useRef({ columns, search: props.search, rows: props.rows });
    useEffect(() => {
      const { columns, search, rows } = created.current;
      const options: GridOptions<GridRow> = {
        theme: gridTheme,
        rowData: rows,
        columnDefs: columns,
        quickFilterText: search,
        defaultColDef: { sortable: true, resizable: true, suppressHeaderMenuButton: true },
        getRowId: (p) => String(p.data.index),
        cacheQuickFilter: true,
        isExternalFilterPresent: () => filterRef.current !== "all",
        doesExternalFilterPass: (node) => (node.data ? passesFilter(filterRef.current, node.data) : true),
        rowClassRules: {
          "row-invalid": (p) => Boolean(p.data && !p.data.valid),
          "row-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
        },
        // Filtered, searched or sorted: the header's counts are of the rows now shown.
        onModelUpdated: (e: ModelUpdatedEvent<GridRow>) => {
          apiRef.current = e.api; // the first rows come before createGrid returns
          board.countShown();
        },
        // Space ticks the focused row; on the box itself the browser already does.
        onCellKeyDown: (e: CellKeyDownEvent<GridRow>) => {
          const key = e.event as KeyboardEvent | null;
          if (!key || key.key !== " " || key.ctrlKey || key.altKey || key.metaKey || !e.data) return;
          if (key.target instanceof HTMLInputElement || apiRef.current?.getEditingCells().length) return;
          key.preventDefault();
          board.tick(e.node, !e.data.include);
        },
        // An edited ledger or type changes what the row's source says.
        onCellValueChanged: (e: CellValueChangedEvent<GridRow>) => e.api.refreshCells({ rowNodes: [e.node], columns: ["source"] }),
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
      return () => {
        apiRef.current = null;
        api.destroy();
      };
    }, [board]);
    const update = <K extends "columnDefs" | "quickFilterText" | "rowData">(key: K, value: GridOptions<GridRow>[K]) => {
      const api = apiRef.current;
      if (api && api.getGridOption(key) !== value) api.setGridOption(key, value);
    };
    useEffect(() => update("columnDefs", columns), [columns]);
    useEffect(() => update("quickFilterText", props.search), [props.search]);
    useEffect(() => update("rowData", props.rows), [props.rows]);

    useImperativeHandle(ref, () => ({
      refreshTicks: () => {
        Object.assign(propsRef.current.summary, summarize(propsRef.current.rows));
        board.countShown();
        apiRef.current?.refreshCells({ columns: [TICK_COLUMN] });
        board.changed();
      },
      refreshCells: () => apiRef.current?.refreshCells({ force: true }),
      applyFilter: () => apiRef.current?.onFilterChanged(),
      search: (text) => update("quickFilterText", text),
      focusFirstCell: () => {
        const api = apiRef.current;
        if (!api) return;
        api.ensureIndexVisible(0);
        api.setFocusedCell(0, "narration");
      },
    }));

    return (
      <div className="grid-wrap" role="region" aria-label="Statement rows">
        <div ref={host} className="grid-host" />
      </div>
    );
  }),
);
