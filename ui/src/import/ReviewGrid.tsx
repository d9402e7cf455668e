// The review grid: one row per statement line, ticked rows are the ones to send. The tick is the
// row's `include`, shown by the tick column; ledger and voucher type are edited in place.
import { forwardRef, memo, useImperativeHandle, useMemo, useRef } from "react";
import { AgGridReact } from "ag-grid-react";
import {
  ClientSideRowModelApiModule,
  ClientSideRowModelModule,
  CellStyleModule,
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
  type GridReadyEvent,
  type IRowNode,
  type ModelUpdatedEvent,
} from "ag-grid-community";
import type { CustomCellRendererProps } from "ag-grid-react";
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
function SourceCell(p: CustomCellRendererProps<GridRow> & { onForget: (row: GridRow) => void }) {
  const row = p.data;
  if (!row) return null;
  return (
    <span className="source-cell">
      <span className={row.source === "learned" ? "source-learned" : "cell-muted"}>{sourceOf(row)}</span>
      {row.lesson && (
        <button type="button" className="link-button" onClick={() => p.onForget(row)} title="Forget what the connector learned for rows like this one">
          Forget
        </button>
      )}
    </span>
  );
}

// The two masters a row names, each edited with a type-ahead over the company's own list.
const MASTER_COLUMNS = [
  { kind: "ledger", label: "Ledger", names: "ledgerNames", createLabel: NEW_LEDGER, size: { flex: 1, minWidth: 140 } },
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
        textColumn<GridRow>("narration", "Narration", 3, 160),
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
          flex: 1.5,
          minWidth: 120,
          valueGetter: (p) => (p.data ? sourceOf(p.data) : ""),
          tooltipValueGetter: (p) => (p.value ? String(p.value) : undefined),
          cellRenderer: SourceCell,
          cellRendererParams: { onForget: (row: GridRow) => propsRef.current.onForget(row) },
        },
        {
          field: "status",
          headerName: "Status",
          flex: 1,
          minWidth: 100,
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

    // Every option the grid gets stays the same object across renders: the grid treats a new
    // callback as a changed option, and a changed filter callback refilters the rows and ends the
    // edit in progress (the status poll re-renders this screen every few seconds).
    const options = useMemo(
      () => ({
        defaultColDef: { sortable: true, resizable: true, suppressHeaderMenuButton: true },
        getRowId: (p: { data: GridRow }) => String(p.data.index),
        cacheQuickFilter: true,
        isExternalFilterPresent: () => filterRef.current !== "all",
        doesExternalFilterPass: (node: IRowNode<GridRow>) => (node.data ? passesFilter(filterRef.current, node.data) : true),
        rowClassRules: {
          "row-invalid": (p: { data?: GridRow }) => Boolean(p.data && !p.data.valid),
          "row-duplicate": (p: { data?: GridRow }) => Boolean(p.data?.valid && p.data.duplicate),
        },
        onGridReady: (e: GridReadyEvent<GridRow>) => {
          apiRef.current = e.api;
        },
        // Filtered, searched or sorted: the header's counts are of the rows now shown.
        onModelUpdated: (e: ModelUpdatedEvent<GridRow>) => {
          apiRef.current = e.api; // the first rows can come before the grid says it is ready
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
        suppressDragLeaveHidesColumns: true,
      }),
      [board],
    );

    useImperativeHandle(ref, () => ({
      refreshTicks: () => {
        Object.assign(propsRef.current.summary, summarize(propsRef.current.rows));
        board.countShown();
        apiRef.current?.refreshCells({ columns: [TICK_COLUMN] });
        board.changed();
      },
      refreshCells: () => apiRef.current?.refreshCells({ force: true }),
      applyFilter: () => apiRef.current?.onFilterChanged(),
      search: (text) => apiRef.current?.setGridOption("quickFilterText", text),
      focusFirstCell: () => {
        const api = apiRef.current;
        if (!api) return;
        api.ensureIndexVisible(0);
        api.setFocusedCell(0, "narration");
      },
    }));

    return (
      <div className="grid-wrap" role="region" aria-label="Statement rows">
        <AgGridReact<GridRow> theme={gridTheme} rowData={props.rows} columnDefs={columns} quickFilterText={props.search} {...options} />
      </div>
    );
  }),
);
