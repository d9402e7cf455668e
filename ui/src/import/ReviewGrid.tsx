// The review grid: one row per statement line, ticked rows are the ones to send. The tick is
// AG Grid's row selection (Space toggles it); ledger and voucher type are edited in place.
import { forwardRef, useImperativeHandle, useMemo, useRef } from "react";
import { AgGridReact } from "ag-grid-react";
import {
  ClientSideRowModelModule,
  CellStyleModule,
  CustomEditorModule,
  ExternalFilterModule,
  ModuleRegistry,
  QuickFilterModule,
  RenderApiModule,
  RowApiModule,
  RowSelectionModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
  type CellValueChangedEvent,
  type ColDef,
  type GridApi,
  type GridReadyEvent,
  type IRowNode,
  type RowSelectedEvent,
  type SelectionChangedEvent,
  type RowSelectionOptions,
} from "ag-grid-community";
import type { CustomCellRendererProps } from "ag-grid-react";
import { choiceColumn, dateColumn, gridTheme, moneyColumn, textColumn } from "../grid/columns";
import { passesFilter, sourceOf, type GridRow, type RowFilter } from "./rowModel";

ModuleRegistry.registerModules([
  ClientSideRowModelModule,
  CellStyleModule,
  CustomEditorModule,
  ExternalFilterModule,
  QuickFilterModule,
  RenderApiModule,
  RowApiModule,
  RowSelectionModule,
  RowStyleModule,
  ScrollApiModule,
  TooltipModule,
]);

export const NEW_LEDGER = "+ Create new ledger…";
export const NEW_VOUCHER_TYPE = "+ New voucher type…";

export interface ReviewGridHandle {
  /** Makes the ticks on screen follow the rows' `include` after a change outside the grid. */
  syncTicks: () => void;
  refreshCells: () => void;
  applyFilter: () => void;
  focusFirstCell: () => void;
}

export interface ReviewGridProps {
  rows: GridRow[];
  hasBalance: boolean;
  ledgerNames: () => readonly string[];
  voucherTypeNames: () => readonly string[];
  filter: RowFilter;
  search: string;
  onTicksChanged: () => void;
  onEdited: () => void;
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

// Only rows that can be sent are worth editing.
const editable = (row: GridRow | undefined) => Boolean(row?.tickable);

export const ReviewGrid = forwardRef<ReviewGridHandle, ReviewGridProps>(function ReviewGrid(props, ref) {
  const apiRef = useRef<GridApi<GridRow> | null>(null);
  const filterRef = useRef(props.filter);
  filterRef.current = props.filter;
  const propsRef = useRef(props);
  propsRef.current = props;

  const columns = useMemo<ColDef<GridRow>[]>(() => {
    const cols: ColDef<GridRow>[] = [
      { field: "srNo", headerName: "Sr", width: 64, cellClass: "cell-muted cell-money", headerClass: "ag-right-aligned-header" },
      dateColumn<GridRow>("date", "Date", "tallyDate"),
      textColumn<GridRow>("narration", "Narration", 2, 220),
      moneyColumn<GridRow>("withdrawal", "Withdrawal"),
      moneyColumn<GridRow>("deposit", "Deposit"),
    ];
    if (props.hasBalance)
      cols.push({ field: "balance", headerName: "Balance", width: 132, cellClass: "cell-money cell-muted", headerClass: "ag-right-aligned-header" });
    cols.push(
      choiceColumn<GridRow>(
        "ledger",
        "Ledger",
        {
          label: "Ledger",
          options: () => propsRef.current.ledgerNames(),
          createLabel: NEW_LEDGER,
          onCreate: (typed, row) => propsRef.current.onCreate("ledger", typed, row),
        },
        editable,
      ),
      choiceColumn<GridRow>(
        "voucherType",
        "Voucher type",
        {
          label: "Voucher type",
          options: () => propsRef.current.voucherTypeNames(),
          createLabel: NEW_VOUCHER_TYPE,
          onCreate: (typed, row) => propsRef.current.onCreate("voucherType", typed, row),
        },
        editable,
        150,
      ),
      {
        colId: "source",
        headerName: "Source",
        width: 250,
        valueGetter: (p) => (p.data ? sourceOf(p.data) : ""),
        tooltipValueGetter: (p) => (p.value ? String(p.value) : undefined),
        cellRenderer: SourceCell,
        cellRendererParams: { onForget: (row: GridRow) => propsRef.current.onForget(row) },
      },
      {
        field: "status",
        headerName: "Status",
        width: 190,
        tooltipValueGetter: (p) => (p.data && !p.data.tickable ? p.data.status : undefined),
        cellClassRules: {
          "status-invalid": (p) => !p.data?.valid,
          "status-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
          "status-new": (p) => Boolean(p.data?.tickable),
        },
      },
    );
    return cols;
  }, [props.hasBalance]);

  const rowSelection = useMemo<RowSelectionOptions<GridRow>>(
    () => ({
      mode: "multiRow",
      checkboxes: true,
      headerCheckbox: true,
      selectAll: "filtered",
      enableClickSelection: false,
      isRowSelectable: (node: IRowNode<GridRow>) => Boolean(node.data?.tickable),
    }),
    [],
  );

  // Every option the grid gets stays the same object across renders: the grid treats a new
  // callback as a changed option, and a changed filter callback refilters the rows and ends the
  // edit in progress (the status poll re-renders this screen every few seconds).
  const options = useMemo(
    () => ({
      defaultColDef: { sortable: true, resizable: true, suppressHeaderMenuButton: true },
      getRowId: (p: { data: GridRow }) => String(p.data.index),
      selectionColumnDef: { width: 52, pinned: "left" as const, headerTooltip: "Tick to send", sortable: false, resizable: false },
      cacheQuickFilter: true,
      isExternalFilterPresent: () => filterRef.current !== "all",
      doesExternalFilterPass: (node: IRowNode<GridRow>) => (node.data ? passesFilter(filterRef.current, node.data) : true),
      rowClassRules: {
        "row-invalid": (p: { data?: GridRow }) => Boolean(p.data && !p.data.valid),
        "row-duplicate": (p: { data?: GridRow }) => Boolean(p.data?.valid && p.data.duplicate),
      },
      onGridReady: (e: GridReadyEvent<GridRow>) => {
        apiRef.current = e.api;
        syncRef.current();
      },
      onRowDataUpdated: () => syncRef.current(),
      // A tick changes its own row only; the summary is told once per change, however many rows.
      onRowSelected: (e: RowSelectedEvent<GridRow>) => {
        if (e.source !== "api" && e.node.data) e.node.data.include = e.node.isSelected() === true;
      },
      onSelectionChanged: (e: SelectionChangedEvent<GridRow>) => {
        if (e.source !== "api") propsRef.current.onTicksChanged();
      },
      // An edited ledger or type changes what the row's source says.
      onCellValueChanged: (e: CellValueChangedEvent<GridRow>) => {
        e.api.refreshCells({ rowNodes: [e.node], columns: ["source"] });
        propsRef.current.onEdited();
      },
      stopEditingWhenCellsLoseFocus: true,
      tooltipShowDelay: 400,
      animateRows: false,
      suppressDragLeaveHidesColumns: true,
    }),
    [],
  );

  const syncTicks = () => {
    const api = apiRef.current;
    if (!api) return;
    // A fresh review ticks every row that can be sent: one call instead of one per row.
    if (api.getSelectedRows().length === 0 && props.rows.every((r) => r.include === r.tickable)) {
      api.selectAll("all", "api");
      return;
    }
    const on: IRowNode<GridRow>[] = [];
    const off: IRowNode<GridRow>[] = [];
    api.forEachNode((n) => {
      if (!n.data) return;
      if (n.data.include !== n.isSelected()) (n.data.include ? on : off).push(n);
    });
    if (on.length) api.setNodesSelected({ nodes: on, newValue: true, source: "api" });
    if (off.length) api.setNodesSelected({ nodes: off, newValue: false, source: "api" });
  };

  const syncRef = useRef(syncTicks);
  syncRef.current = syncTicks;

  useImperativeHandle(ref, () => ({
    syncTicks,
    refreshCells: () => apiRef.current?.refreshCells({ force: true }),
    applyFilter: () => apiRef.current?.onFilterChanged(),
    focusFirstCell: () => {
      const api = apiRef.current;
      if (!api) return;
      api.ensureIndexVisible(0);
      api.setFocusedCell(0, "narration");
    },
  }));

  return (
    <div className="grid-wrap" role="region" aria-label="Statement rows">
      <AgGridReact<GridRow>
        theme={gridTheme}
        rowData={props.rows}
        columnDefs={columns}
        rowSelection={rowSelection}
        quickFilterText={props.search}
        {...options}
      />
    </div>
  );
});
