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
  type ColDef,
  type GridApi,
  type IRowNode,
  type RowSelectionOptions,
} from "ag-grid-community";
import { choiceColumn, dateColumn, gridTheme, moneyColumn, textColumn } from "../grid/columns";
import { passesFilter, type GridRow, type RowFilter } from "./rowModel";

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

  const syncTicks = () => {
    const api = apiRef.current;
    if (!api) return;
    const on: IRowNode<GridRow>[] = [];
    const off: IRowNode<GridRow>[] = [];
    api.forEachNode((n) => {
      if (!n.data) return;
      if (n.data.include !== n.isSelected()) (n.data.include ? on : off).push(n);
    });
    if (on.length) api.setNodesSelected({ nodes: on, newValue: true, source: "api" });
    if (off.length) api.setNodesSelected({ nodes: off, newValue: false, source: "api" });
  };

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
        defaultColDef={{ sortable: true, resizable: true, suppressHeaderMenuButton: true }}
        getRowId={(p) => String(p.data.index)}
        rowSelection={rowSelection}
        selectionColumnDef={{ width: 52, pinned: "left", headerTooltip: "Tick to send", sortable: false, resizable: false }}
        quickFilterText={props.search}
        cacheQuickFilter
        isExternalFilterPresent={() => filterRef.current !== "all"}
        doesExternalFilterPass={(node) => (node.data ? passesFilter(filterRef.current, node.data) : true)}
        rowClassRules={{
          "row-invalid": (p) => Boolean(p.data && !p.data.valid),
          "row-duplicate": (p) => Boolean(p.data?.valid && p.data.duplicate),
        }}
        onGridReady={(e) => {
          apiRef.current = e.api;
          syncTicks();
        }}
        onRowDataUpdated={() => syncTicks()}
        onSelectionChanged={(e) => {
          if (e.source === "api") return;
          e.api.forEachNode((n) => {
            if (n.data) n.data.include = n.isSelected() === true;
          });
          propsRef.current.onTicksChanged();
        }}
        onCellValueChanged={() => propsRef.current.onEdited()}
        stopEditingWhenCellsLoseFocus
        tooltipShowDelay={400}
        enableBrowserTooltips={false}
        animateRows={false}
        suppressDragLeaveHidesColumns
        overlayNoRowsTemplate="No rows match."
      />
    </div>
  );
});
